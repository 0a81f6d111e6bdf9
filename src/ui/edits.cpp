/*
 * Supplies the character and leaving checks that popup items call, plus three helpers that load a
 * shared one-field table, show it with get_from_popup and copy the edited text back. The character
 * checks look only at typed[0]. Each helper clamps the width to 1..60 to fit the 61-byte shared
 * buffers.
 */
#include "ui/edits.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "core/routines.h"
#include "store/goto.h"
#include "ui/dialogs.h"
#include "ui/popup.h"

namespace ui {

namespace {

int refuse() {
  core::beep_it();
  return -1;
}

bool filename_char(char c) {
  if (std::isalnum(static_cast<unsigned char>(c))) return true;
  // The nul test matters: strchr matches the set's own terminator when given '\0', which would
  // otherwise pass as a filename character.
  return c != '\0' && std::strchr("_^$~!#%&-{}()@'`", c) != nullptr;
}

}  // namespace

int edit_number_loop_exit(const char* typed) {
  return std::isdigit(static_cast<unsigned char>(typed[0])) ? 1 : refuse();
}

int edit_filename_loop_exit(const char* typed) {
  return filename_char(typed[0]) ? 1 : refuse();
}

int edit_long_name_loop_exit(const char* typed) {
  const char c = typed[0];
  // Accepts space through '~' except the separators and wildcards. Any byte of 0x80 or above fails
  // whether char is signed or not.
  return c >= ' ' && c < 0x7F && !std::strchr("/\\*?", c) ? 1 : refuse();
}

int edit_path_loop_exit(const char* typed) {
  char c = typed[0];
  // The host's separator and dotted directory names besides the DOS forms.
  if (filename_char(c) || c == '\\' || c == ':' || c == '/' || c == '.') return 1;
  return refuse();
}

int edit_event_time(char* text, popup_item* item) {
  // Any width below 11 still gives 12 bytes; width 20 would give 21.
  size_t size = item && item->width >= 11 ? static_cast<size_t>(item->width) + 1 : 12;
  return store::edit_event_time(text, size);
}

int edit_flip_field(char* text, popup_item* item) {
  if (!item || !item->flip_list) return 1;
  int place = getplace(text, item->flip_list, item->num_choices);
  // Text that matches no entry of the list keeps the user in the field.
  if (place < 0) return -1;
  if (flip_kind(item->flip_list) == flip_kind_t::choice) {
    // The text becomes the list's spelling, cut to width + 1 bytes, or 5 when no width is set.
    size_t room = item->width > 0 ? static_cast<size_t>(item->width) + 1 : 5;
    std::snprintf(text, room, "%s", item->flip_list[place]);
  }
  return 1;
}

int16_t do_get_text_field(char* buffer, int width, const char* label) {
  if (width > 60) width = 60;
  if (width < 1) width = 1;
  popup_item& it = gen_text_struct[0];
  std::snprintf(gen_text_buf, sizeof gen_text_buf, "%.*s", width, buffer);
  it.width = static_cast<int16_t>(width);
  std::snprintf(it.label, sizeof it.label, "%.20s", label);
  int16_t result = get_from_popup(900, 300, "Enter Text", 2, gen_text_struct, 1);
  if (result == 1) std::snprintf(buffer, static_cast<size_t>(width) + 1, "%s", gen_text_buf);
  return result;
}

int16_t do_get_text_flip_field(char* text, flip_list_t list, int count, int width,
                               const char* label) {
  if (width > 60) width = 60;
  if (width < 1) width = 1;
  popup_item& it = gen_flip_text_struct[0];
  std::snprintf(gen_flip_text_buf, sizeof gen_flip_text_buf, "%.*s", width, text);
  it.width = static_cast<int16_t>(width);
  std::snprintf(it.label, sizeof it.label, "%.20s", label);
  it.flip_list = list;
  // A count of 0 is stored as -1 in the item, while getplace below still gets the raw count.
  it.num_choices = static_cast<int16_t>(count == 0 ? -1 : count);
  if (get_from_popup(500, 300, "Enter Text", 2, gen_flip_text_struct, 1) != 1) return 0;
  core::leftj(gen_flip_text_buf);
  int place = getplace(gen_flip_text_buf, list, count);
  if (place < 0) return 0;
  const char* value = flip_kind(list) == flip_kind_t::choice ? list[place] : gen_flip_text_buf;
  // At least 4 bytes are written even for a narrow width, so the text must hold the larger of
  // width + 1 and 4 bytes.
  std::snprintf(text, static_cast<size_t>(width) + 1 > 4 ? static_cast<size_t>(width) + 1 : 4, "%s",
                value);
  return 1;
}

int16_t do_get_time_field(char* text, int width, const char* label) {
  if (width > 60) width = 60;
  if (width < 1) width = 1;
  popup_item& it = get_time_struct[0];
  std::snprintf(get_time_buf, sizeof get_time_buf, "%.*s", width, text);
  it.width = static_cast<int16_t>(width);
  std::snprintf(it.label, sizeof it.label, "%.20s", label);
  if (get_from_popup(900, 300, "Enter Time", 2, get_time_struct, 1) != 1) return -1;
  uint32_t ticks = store::edit_time(get_time_buf);
  if (ticks == store::kNoTime) return -1;
  char standard[store::kTimeTextSize];
  store::time_to_char(ticks, standard);
  // A time whose standard form equals the current text counts as unchanged and returns -1, like a
  // cancel.
  if (std::strcmp(standard, text) == 0) return -1;
  // The check on leaving the field kept the measure within four digits.
  size_t n = std::strlen(standard);
  // At most 11 characters plus the nul are copied, so the text needs 12 bytes whatever the width.
  if (n > 11) n = 11;
  std::memcpy(text, standard, n);
  text[n] = '\0';
  return 1;
}

}  // namespace ui
