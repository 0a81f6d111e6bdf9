/*
 * Each of the three commands opens a one-field time dialog preset to the current now, from or thru
 * time, and on OK passes the entered time to the matching store setter. The shared helper turns
 * ticks into the field's text and the text back into ticks.
 */
#include "edit/do_pop.h"

#include "store/goto.h"
#include "toolkit/menus.h"
#include "ui/dialogs.h"
#include "ui/popup.h"

namespace edit {

namespace {

// Opens a one-field time dialog preset to `time`; on OK hands the entered
// time on.
void ask_time(const char* title, ui::popup_item* items, char* buffer, uint32_t time,
              void (*set)(uint32_t)) {
  toolkit::clear_menus();
  store::time_to_char(time, buffer);
  // Any result but 1 (OK) leaves the time as it was; so does text that edit_time reads as kNoTime.
  if (ui::get_from_popup(500, 300, title, 2, items, 1) != 1) return;
  uint32_t entered = store::edit_time(buffer);
  if (entered != store::kNoTime) set(entered);
}

}  // namespace

void do_set_from_time() {
  ask_time("Set FROM Time", ui::set_from_time_struct, ui::set_from_time_buf, store::from_time,
           store::set_from_time);
}

void do_set_thru_time() {
  ask_time("Set THRU Time", ui::set_thru_time_struct, ui::set_thru_time_buf, store::thru_time,
           store::set_thru_time);
}

void do_get_now_time() {
  ask_time("Set NOW Time", ui::get_now_time_struct, ui::get_now_time_buf, store::now_time,
           store::set_now_time);
}

}  // namespace edit
