/*
 * Defines the screen-wide state declared in screen.h and opens the program's memory fonts, each
 * into its own handle, in the table's order.
 */
#include "core/screen.h"

#include "toolkit/text.h"

namespace core {

const char* const version_num = "1.50";
uint16_t screen_view = kTrackView;

int dflt_fh = 0, popup_fh = 0, keys_fh = 0, note_fh = 0, led_fh = 0, staff_note_fh = 0, clef_fh = 0;

char starting_dir[4096];
char dir_path[4096];
int16_t crit_err_flag = 0;

const char* open_fonts() {
  struct font_slot {
    const toolkit::mem_font* data;
    int* handle;
  };
  const font_slot fonts[] = {
      {&toolkit::font_rmn1_18, &popup_fh},      {&toolkit::font_rmn1_11, &keys_fh},
      {&toolkit::font_note20, &note_fh},        {&toolkit::font_led15_92, &led_fh},
      {&toolkit::font_note603, &staff_note_fh}, {&toolkit::font_clefs, &clef_fh},
  };
  // The first font whose open gives 0 ends the loop and is named; handles opened before it keep
  // their values, and the led spacing is not set.
  for (const font_slot& f : fonts)
    if ((*f.handle = toolkit::open_mem_font(f.data)) == 0) return f.data->name;
  toolkit::font_spacing(led_fh, 2);
  return nullptr;
}

}  // namespace core
