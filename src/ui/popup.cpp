/*
 * Runs modal dialogs built from tables of popup_item records. run_popup saves every editable
 * value, then draws the frame, the buttons and the items, with one hot spot for each clickable
 * part, and loops over events until OK, Cancel, Enter, Escape or one of a question's buttons ends
 * it. Keys are turned into the same hot-spot press events that clicks make, so popup_press is the
 * one place where items change. Check boxes and radios change the int16_t that data points to,
 * while flip and text fields are edited in their text buffers by getflip and get_some_text. Cancel
 * puts back the saved values. The open dialog's items and focus are held in open_items and
 * popup_focus, and each run saves and restores them, so a dialog opened inside another leaves the
 * outer one's state as it was.
 */
#include "ui/popup.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "core/routines.h"
#include "toolkit/events.h"
#include "toolkit/gfx.h"
#include "toolkit/keys.h"
#include "toolkit/text.h"
#include "ui/get_dir.h"
#include "ui/getflip.h"
#include "ui/gettext.h"
#include "ui/messages.h"
#include "ui/scrlbars.h"

namespace ui {

// Index into the open dialog's items. It is set to 0 when a dialog opens, whatever kind item 0 is,
// and the key handlers read it to pick the item a key acts on.
int popup_focus = 0;

namespace {

constexpr int kDialogBg = 6;
constexpr int kFont = toolkit::kDefaultFont;
// A saved field text: up to 60 characters, the most field_width allows, plus the terminating NUL.
constexpr int kTextSlot = 61;

// Relies on kCheckBox to kTextField being numbered 1 to 4 in order, so labels and message lines
// fall outside the range.
bool is_active(const popup_item& it) {
  return it.kind >= kCheckBox && it.kind <= kTextField;
}

int16_t& value_of(popup_item& it) {
  return *static_cast<int16_t*>(it.data);
}
char* text_of(popup_item& it) {
  return static_cast<char*>(it.data);
}

// The font's line length doubled; every label and button width in this file is measured this way.
int text_width(const char* text) {
  return toolkit::get_line_len(kFont, text, static_cast<int>(std::strlen(text))) * 2;
}

// Clamped to 1..60 so every copy of the text fits a kTextSlot buffer; a width of 0 or less shows
// one character.
int field_width(const popup_item& it) {
  if (it.width < 1) return 1;
  return it.width > 60 ? 60 : it.width;
}

// The dialog's geometry, in logical units.
struct frame_rect {
  int left, bottom, right, top;
};

// A filled disc, black when on and white when off, with a black ring drawn over it so the outline
// stays after each change.
void draw_radio(const frame_rect& f, const popup_item& it, int on) {
  toolkit::hidden_pointer h;
  toolkit::circle(f.left + it.x + 10, f.bottom + it.y + 10, 10, toolkit::kFill | (on ? 0 : 15));
  toolkit::circle(f.left + it.x + 10, f.bottom + it.y + 10, 10, 0);
}

void draw_check(const frame_rect& f, popup_item& it) {
  int x = f.left + it.x, y = f.bottom + it.y;
  {
    toolkit::hidden_pointer h;
    toolkit::box(x, y, x + 20, y + 20, toolkit::kFill | 15);
    toolkit::box(x, y, x + 20, y + 20, 0);
  }
  // The X is drawn after the box's hidden_pointer scope has ended, because draw_x hides the
  // pointer itself.
  if (value_of(it) == 1) draw_x(x, y, 0);
}

// White face, a three-unit black border, the inside filled with the dialog colour from a point
// just inside the border, and a patterned strip below and to the right of the frame; the title is
// centred on x = 640 with a rule under it.
void draw_box(const frame_rect& f, const char* title) {
  using namespace toolkit;
  box(f.left, f.bottom, f.right, f.top, kFill | 15);
  for (int i = 0; i < 3; ++i) box(f.left + i, f.bottom + i, f.right - i, f.top - i, 0);
  fastfill(f.left + 5, f.bottom + 5, kDialogBg, 0);
  set_fill_pat(scroll_pat, 7, kTransparent);
  box(f.left + 5, f.bottom - 20, f.right + 2, f.bottom - 1, 0x9007);
  box(f.right + 1, f.bottom - 20, f.right + 20, f.top - 10, 0x9007);

  int len = static_cast<int>(std::strlen(title));
  core::cg_prts(640 - text_width(title) / 2, f.top - 35, 13, kDialogBg, kFont, len, title);
  draw_line(f.left, f.top - 48, f.right, f.top - 48, 0);
}

// The text a flip field shows: its value, or "-" for the blank of a "D"
// or "E" list.
const char* shown_text(const popup_item& it) {
  return flip_shown(static_cast<const char*>(it.data), it.flip_list);
}

// Puts back every value saved at the opening.
void restore(popup_item* items, int count, const int16_t* saved,
             const char (*saved_text)[kTextSlot]) {
  for (int i = 0; i < count; ++i) {
    popup_item& it = items[i];
    // Only items that still point at data are touched, and only the four editable kinds are
    // written.
    if (!it.data) continue;
    if (it.kind == kCheckBox || it.kind == kRadio) value_of(it) = saved[i];
    if (it.kind == kFlipField || it.kind == kTextField) std::strcpy(text_of(it), saved_text[i]);
  }
}

// The items of the dialog now on screen, so draw_pu_box_cursor can find an item from its index
// alone; null when no dialog is open.
popup_item* open_items = nullptr;
void (*idle_hook)() = nullptr;

}  // namespace

void set_popup_idle(void (*fn)()) {
  idle_hook = fn;
}
void popup_idle() {
  if (idle_hook) idle_hook();
}

// Example: for a label 100 units wide, a flip field with gap 30 has its value at x + 130, and a
// text field has it at x + 120, which matches draw_popup_text.
int popup_value_offset(const popup_item& item) {
  int lw = text_width(item.label);
  return item.kind == kFlipField ? lw + item.gap : lw + 20;
}

// Widths 4 and 10 get their own offsets and every other width gets 60. draw_pu_box_cursor's focus
// ring uses these values less 10.
int popup_arrows_offset(int width) {
  return width == 4 ? 70 : width == 10 ? 180 : 60;
}

// Logical y grows upward while pixel y grows downward, so the spot's pixel top comes from y2 and
// its bottom from y1. The code is cut to 8 bits, so codes must stay below 256.
void make_popup_hot_spot(int x1, int y1, int x2, int y2, int code) {
  toolkit::hot_spot spot{};
  spot.left = static_cast<int16_t>(toolkit::logical_to_px(x1));
  spot.top = static_cast<int16_t>(toolkit::logical_to_py(y2));
  spot.right = static_cast<int16_t>(toolkit::logical_to_px(x2));
  spot.bottom = static_cast<int16_t>(toolkit::logical_to_py(y1));
  spot.code = static_cast<uint8_t>(code);
  spot.marker = toolkit::kMarkDialog;
  spot.flags = 1;
  toolkit::push_hot_spot(&spot);
}

void draw_x(int x, int y, int erase) {
  // With erase set, the same strokes are drawn in white, the colour of the check box's face.
  int c = erase ? 15 : 0;
  toolkit::hidden_pointer h;
  // Two strokes, each three lines thick, between points inset 2 and 4 units.
  toolkit::draw_line(x + 2, y + 4, x + 16, y + 18, c);
  toolkit::draw_line(x + 3, y + 3, x + 17, y + 17, c);
  toolkit::draw_line(x + 4, y + 2, x + 18, y + 16, c);
  toolkit::draw_line(x + 2, y + 16, x + 16, y + 2, c);
  toolkit::draw_line(x + 3, y + 17, x + 17, y + 3, c);
  toolkit::draw_line(x + 4, y + 18, x + 18, y + 4, c);
}

// The value is printed on white, cut by snprintf to width characters. The hot spot spans width 'X'
// glyphs, so its size does not depend on the current text.
void draw_popup_text(int x, int y, int font, const char* text, const char* label, int width,
                     int code) {
  if (width > 60) width = 60;
  if (width < 1) width = 1;
  core::cg_prts(x, y, 0, kDialogBg, font, static_cast<int>(std::strlen(label)), label);
  int fx = x + text_width(label) + 20;
  char value[61];
  std::snprintf(value, sizeof value, "%.*s", width, text);
  core::cg_prts(fx, y, 0, 15, font, width, value);
  char xs[61];
  std::memset(xs, 'X', static_cast<size_t>(width));
  int w = toolkit::get_line_len(font, xs, width) * 2;
  make_popup_hot_spot(fx, y, fx + w, y + 20, code);
}

// The label is followed by gap units, then the value, and the arrows box popup_arrows_offset
// further on. Three codes come from the id: id + 30 over the value, id + 50 over the upper half of
// the arrows and the id itself over the lower half. For id 103 these are 133, 153 and 103, which
// popup_press decodes back to item 3.
void draw_popup_plus_minus(int x, int y, int font, const char* text, int width, const char* label,
                           int32_t gap_and_code) {
  // The low half is read as a signed 16-bit gap and the high half as the signed id.
  int gap = static_cast<int16_t>(gap_and_code & 0xFFFF);
  int id = static_cast<int16_t>((gap_and_code >> 16) & 0xFFFF);
  if (width > 60) width = 60;
  if (width < 1) width = 1;
  core::cg_prts(x, y, 0, kDialogBg, font, static_cast<int>(std::strlen(label)), label);
  int vx = x + text_width(label) + gap;
  core::draw_plus_minus(vx, y, font, text, width, 0, kDialogBg);
  int ax = vx + popup_arrows_offset(width);
  make_popup_hot_spot(vx, y, ax, y + 20, id + 30);
  make_popup_hot_spot(ax, y + 10, ax + 20, y + 30, id + 50);
  make_popup_hot_spot(ax, y - 10, ax + 20, y + 10, id);
}

// Draws a focus outline around an item of open_items, or wipes it in the dialog colour when erase
// is set. Each kind gets a ring a few units outside its own shape; labels get none.
void draw_pu_box_cursor(int erase, int item, int left, int bottom) {
  if (!open_items || item < 0) return;
  const popup_item& it = open_items[item];
  int c = erase ? kDialogBg : 0;
  int x = left + it.x, y = bottom + it.y;
  toolkit::hidden_pointer h;
  switch (it.kind) {
    case kCheckBox:
      toolkit::box(x - 6, y - 6, x + 26, y + 26, c);
      break;
    case kRadio:
      toolkit::circle(x + 10, y + 10, 16, c);
      break;
    case kFlipField: {
      int vx = x + popup_value_offset(it);
      int w = field_width(it);
      // For every width, reach + 40 equals popup_arrows_offset + 30, so the ring always reaches
      // past the arrows box.
      int reach = w == 4 ? 60 : w == 10 ? 170 : 50;
      toolkit::box(vx - 6, y - 16, vx + reach + 40, y + 20 + 14, c);
      break;
    }
    case kTextField: {
      int fx = x + popup_value_offset(it);
      toolkit::box(fx - 12, y - 10, fx + field_width(it) * char_space + 16, y + 20 + 6, c);
      break;
    }
    default:
      break;
  }
}

namespace {

// The open dialog, as its event loop and the item handlers share it.
struct popup_run {
  popup_item* items = nullptr;
  int count = 0;
  frame_rect f{};
  // Where the typeover mark stands: the lower-right corner, 20 units in.
  int corner_x = 0, corner_y = 0;
  bool any_active = false;
  int enter_text = -1;   // the first text field, entered at once
  bool pending = false;  // ev holds an event left by the field editor
  // A question's own buttons, left to right (none: OK and CANCEL), and the
  // one chosen.
  const char* const* choices = nullptr;
  int num_choices = 0;
  // Stays 0 when Enter closes the dialog, so Enter picks the first button.
  int chosen = 0;
};

// What an event leaves the loop to do; `press` means ev now holds a hot-spot
// event to be handled as if clicked.
enum class popup_outcome { keep_open, press, close_ok, close_cancel };

// Keeps the values of every item with something to edit, for Cancel.
void save_values(popup_item* items, int count, int16_t* saved, char (*saved_text)[kTextSlot]) {
  // Slots of items with no data, or of kinds without a value, keep -1 and an empty text, and
  // restore never reads them. A field text longer than 60 characters is cut in the copy.
  for (int i = 0; i < count; ++i) {
    popup_item& it = items[i];
    saved[i] = -1;
    saved_text[i][0] = '\0';
    if (!it.data) continue;
    if (it.kind == kCheckBox || it.kind == kRadio) saved[i] = value_of(it);
    if (it.kind == kFlipField || it.kind == kTextField)
      std::snprintf(saved_text[i], kTextSlot, "%s", text_of(it));
  }
}

// Space between neighbouring question buttons. choice_buttons_width counts it too, so the row
// stays centred.
constexpr int kChoiceGap = 40;

// A question's own buttons, centred in a row; the first one takes Enter and
// gets the pointer.
void draw_choice_buttons(const frame_rect& f, const char* const* labels, int n) {
  using namespace toolkit;
  // The buttons sit 30 units above the frame's bottom and are 60 tall. The row starts at 640 minus
  // half its total width.
  int by1 = f.bottom + 30, by2 = by1 + 60;
  int x = 640 - choice_buttons_width(labels, n) / 2;
  for (int i = 0; i < n; ++i) {
    int bw = choice_buttons_width(labels + i, 1);
    draw_return_button(x, by1, x + bw, by2, labels[i]);
    make_popup_hot_spot(x, by1, x + bw, by2, kChoiceCode + i);
    if (i == 0) mouse_set_crsr(logical_to_px(x + bw / 2), logical_to_py((by1 + by2) / 2));
    x += bw + kChoiceGap;
  }
}

void draw_buttons(const frame_rect& f, int buttons) {
  using namespace toolkit;
  // Any buttons value other than 1 gives two buttons; only kYesNoButtons changes their labels.
  bool yes_no = buttons == kYesNoButtons;
  const char* ok = yes_no ? "YES" : "OK";
  const char* cancel = yes_no ? "NO" : "CANCEL";
  // Both buttons share one width: the wider label plus 80. With a lone OK, CANCEL's label is not
  // counted.
  int bw = std::max(text_width(ok), buttons == 1 ? 0 : text_width(cancel)) + 80;
  int by1 = f.bottom + 30, by2 = by1 + 60;
  // A pair stands 100 units apart around x = 640, with OK ending at 590 and CANCEL starting at
  // 690.
  int okx1 = buttons == 1 ? 640 - bw / 2 : 590 - bw;
  draw_return_button(okx1, by1, okx1 + bw, by2, ok);
  make_popup_hot_spot(okx1, by1, okx1 + bw, by2, kOkCode);
  if (buttons != 1) {
    draw_return_button(690, by1, 690 + bw, by2, cancel);
    make_popup_hot_spot(690, by1, 690 + bw, by2, kCancelCode);
  }
  mouse_set_crsr(logical_to_px(okx1 + bw / 2), logical_to_py((by1 + by2) / 2));
}

// Besides drawing item i and its hot spot, this records the first text field for immediate entry
// and notes whether any editable item exists, for Tab and the step keys.
void draw_popup_item(popup_run& r, int i) {
  popup_item& it = r.items[i];
  int x = r.f.left + it.x, y = r.f.bottom + it.y;
  int len = static_cast<int>(std::strlen(it.label));
  if (is_active(it) && !it.data) return;  // nothing to edit: not shown
  switch (it.kind) {
    case kCheckBox:
      draw_check(r.f, it);
      // The label starts 60 units right of the 20-unit square, and the hot spot covers only the
      // square.
      core::cg_prts(x + 60, y, 0, kDialogBg, kFont, len, it.label);
      make_popup_hot_spot(x, y, x + 20, y + 20, it.id);
      break;
    case kRadio:
      draw_radio(r.f, it, value_of(it) == 1);
      core::cg_prts(x + 60, y, 0, kDialogBg, kFont, len, it.label);
      make_popup_hot_spot(x, y, x + 20, y + 20, it.id);
      break;
    case kFlipField:
      // The id goes into the high 16 bits and the gap into the low ones, which is the packing
      // draw_popup_plus_minus unpacks.
      draw_popup_plus_minus(x, y, kFont, shown_text(it), field_width(it), it.label,
                            (static_cast<int32_t>(it.id) << 16) | (it.gap & 0xFFFF));
      break;
    case kTextField:
      draw_popup_text(x, y, kFont, text_of(it), it.label, field_width(it), it.id);
      if (r.enter_text < 0) r.enter_text = i;
      break;
    case kLabel:
    case kMessageLine:
      core::cg_prts(x, y, 0, kDialogBg, kFont, len, it.label);
      break;
    default:
      break;
  }
  if (is_active(it)) r.any_active = true;
}

void set_focus(const popup_run& r, int i) {
  // The old ring is erased before popup_focus changes, because draw_pu_box_cursor finds the item
  // through that index.
  draw_pu_box_cursor(1, popup_focus, r.f.left, r.f.bottom);
  popup_focus = i;
  draw_pu_box_cursor(0, popup_focus, r.f.left, r.f.bottom);
}

// Makes ev the dialog's hot-spot event of `code`, as a click would.
void make_press(int code) {
  // The event is reset first so that no key, position or double-click flag from the previous event
  // survives.
  ev = toolkit::event{};
  ev.code = static_cast<uint8_t>(code);
  ev.scan = toolkit::kMarkDialog;
  ev.flags = toolkit::kEvPress;
}

// Puts the next event into ev; false when there is none yet.
bool next_popup_event(popup_run& r) {
  // Order matters. First comes the entry into the first text field, only once. Next comes an event
  // the field editor left in ev, which a new read would overwrite. Only then are the idle hook and
  // the queue used; a null from get_event makes the loop ask again.
  if (r.enter_text >= 0) {
    make_press(r.items[r.enter_text].id);
    r.enter_text = -1;
  } else if (r.pending) {
    r.pending = false;
  } else {
    popup_idle();
    toolkit::event* e = toolkit::get_event(1);
    if (!e) return false;
    ev = *e;
  }
  return true;
}

// --- keys ---------------------------------------------------------------------

// Tab (dir 1) and Shift-Tab (dir -1): the next item with something to edit;
// a text field is entered as if clicked.
popup_outcome popup_key_tab(popup_run& r, int dir) {
  // any_active is set only for editable items with data, so the search of at most count steps
  // always stops on one. Example: with 5 items and focus 4, Tab gives (4 + 1 + 5) % 5 = 0; with
  // focus 0, Shift-Tab gives 4.
  if (!r.any_active || r.count == 0) return popup_outcome::keep_open;
  int i = popup_focus;
  for (int k = 0; k < r.count; ++k) {
    i = (i + dir + r.count) % r.count;
    if (is_active(r.items[i]) && r.items[i].data) break;
  }
  set_focus(r, i);
  if (r.items[i].kind != kTextField) return popup_outcome::keep_open;
  // The text field is entered through a press, so popup_press does the editing.
  make_press(r.items[i].id);
  return popup_outcome::press;
}

// Space on a check box or radio, "+" and "-" on a flip field: a click on the
// item or on its up or down arrow.
popup_outcome popup_key_step(popup_run& r, int key) {
  const popup_item& it = r.items[popup_focus];
  int code = -1;
  if (key == ' ' && (it.kind == kCheckBox || it.kind == kRadio)) {
    code = it.id;
  } else if (key == '+' && it.kind == kFlipField) {
    // '+' is a press on the upper arrow (id + 50); '-' is a press on the lower arrow, whose code
    // is the id itself.
    code = it.id + 50;
  } else if (key == '-' && it.kind == kFlipField) {
    code = it.id;
  }
  // A key that fits no case still overwrites ev with a press of code 0, which would mean CANCEL,
  // but keep_open keeps it from being handled.
  make_press(code < 0 ? 0 : code);
  return code < 0 ? popup_outcome::keep_open : popup_outcome::press;
}

popup_outcome popup_key(popup_run& r) {
  // Plain characters arrive in code. Keys with no character code have it 0 and are matched as
  // their scan code times 256.
  int key = ev.code ? ev.code : ev.scan * 256;
  if (key == toolkit::kTab || key == toolkit::kShiftTab)
    return popup_key_tab(r, key == toolkit::kTab ? 1 : -1);
  if (key == toolkit::kEnter) return popup_outcome::close_ok;
  if (key == toolkit::kEsc) return popup_outcome::close_cancel;
  // The popup_focus < r.count test guards the index into items; with no editable item the step
  // keys do nothing.
  if ((key == ' ' || key == '+' || key == '-') && r.any_active && popup_focus < r.count)
    return popup_key_step(r, key);
  return popup_outcome::keep_open;
}

// --- hot spots, by item kind ----------------------------------------------------

void popup_press_check_box(const popup_run& r, popup_item& it) {
  // Toggles between 0 and 1. When the box turns off, draw_x with erase set paints the X over in
  // white.
  value_of(it) = value_of(it) == 1 ? 0 : 1;
  draw_x(r.f.left + it.x, r.f.bottom + it.y, value_of(it) == 1 ? 0 : 1);
}

void popup_press_radio(const popup_run& r, popup_item& it) {
  // Pressing a radio that is already on changes nothing. Otherwise each radio of the same group
  // that is on is turned off and redrawn first, leaving the pressed one as the only one on in its
  // group.
  if (value_of(it) == 1) return;
  for (int k = 0; k < r.count; ++k) {
    popup_item& other = r.items[k];
    if (other.kind == kRadio && other.data && other.group == it.group && value_of(other) == 1) {
      value_of(other) = 0;
      draw_radio(r.f, other, 0);
    }
  }
  value_of(it) = 1;
  draw_radio(r.f, it, 1);
}

void step_flip(const popup_run& r, popup_item& it, int up) {
  int vx = r.f.left + it.x + popup_value_offset(it);
  // up chooses the direction. getflip changes the text in data and redraws the value at the
  // field's value position.
  getflip(vx, r.f.bottom + it.y, text_of(it), it.flip_list, up, kFont, it.num_choices,
          field_width(it), 0, kDialogBg, it.shift_step);
}

// Typed entry into a flip field's value; leaves the ending event in ev.
void type_flip(const popup_run& r, popup_item& it) {
  using namespace toolkit;
  int w = field_width(it);
  int vx = r.f.left + it.x + popup_value_offset(it), y = r.f.bottom + it.y;
  char text[kTextSlot];
  std::snprintf(text, sizeof text, "%s", shown_text(it));
  // The value is edited left-justified and shown right-justified again afterwards.
  core::leftj(text);
  int accepted = get_some_text(vx, y, r.corner_x, r.corner_y, text, &it);
  if (accepted == 1) {
    // Lists other than choice lists hold numbers, and the typed text is right-justified into w
    // characters. Choice lists and fields without a list take the text cut to w characters.
    if (it.flip_list && flip_kind(it.flip_list) != flip_kind_t::choice) {
      // The number as stepping leaves it; a "-" typed is the blank value.
      if (std::strcmp(text, "-") == 0)
        std::strcpy(text, flip_kind(it.flip_list) == flip_kind_t::number_blank_128 ? "128" : "0");
      // Example: with w = 3, a typed "-" becomes "128" on a number_blank_128 list and "  0" on any
      // other numeric list.
      core::rightj(text_of(it), text, w);
    } else {
      std::snprintf(text_of(it), static_cast<size_t>(w) + 1, "%s", text);
    }
  }
  // The field is redrawn whether or not the edit was accepted, which clears the editor's drawing
  // and shows the kept value right-justified.
  char shown[kTextSlot];
  core::rightj(shown, shown_text(it), w);
  {
    hidden_pointer h;
    box(vx - 4, y - 4, vx + w * char_space, y + 22, kFill | kDialogBg);
  }
  core::cg_prts(vx, y, 0, kDialogBg, kFont, w, shown);
}

// part: 0 the down arrow, 1 the value, 2 the up arrow.
void popup_press_flip(popup_run& r, popup_item& it, int part) {
  using namespace toolkit;
  if (part != 1) {
    step_flip(r, it, part == 2);
    return;
  }
  // A single click on the value does nothing; only a double click opens typed entry.
  if (!(ev.flags & kEvDouble)) return;
  coor_pt pt{};
  pt.sx = ev.x;
  pt.sy = ev.y;
  convert_coor_pt(&pt, kScreenToLogical);
  // A double click on the arrows steps, like any click there.
  int ax = r.f.left + it.x + popup_value_offset(it) + popup_arrows_offset(field_width(it));
  if (pt.lx >= ax) return;
  type_flip(r, it);
  // type_flip leaves the event that ended the editing in ev, and pending makes the loop handle
  // that event next instead of reading a new one.
  r.pending = true;
}

void popup_press_text(popup_run& r, popup_item& it) {
  get_some_text(r.f.left + it.x + popup_value_offset(it), r.f.bottom + it.y, r.corner_x, r.corner_y,
                text_of(it), &it);
  // The editor writes straight into the item's text. Its ending event is handled next, so a click
  // on another item both ends this edit and acts on that item.
  r.pending = true;
}

popup_outcome popup_press(popup_run& r) {
  // Only dialog presses are handled; every other event leaves the dialog open.
  if (ev.scan != toolkit::kMarkDialog || !(ev.flags & toolkit::kEvPress))
    return popup_outcome::keep_open;
  // Question buttons are checked before OK and CANCEL. A question draws neither of those, and its
  // codes start at 2.
  if (r.choices && ev.code >= kChoiceCode && ev.code < kChoiceCode + r.num_choices) {
    r.chosen = ev.code - kChoiceCode;
    return popup_outcome::close_ok;
  }
  if (ev.code == kOkCode) return popup_outcome::close_ok;
  if (ev.code == kCancelCode) return popup_outcome::close_cancel;
  // Item codes assume id = 100 + index. 100..129 is the item or a flip field's down arrow,
  // 130..149 a flip value and 150..169 an up arrow, so the ranges tell the parts apart only while
  // flip fields sit at indexes below 20 and all items below 30.
  int code = ev.code;
  int part = 0;  // 0 the item (or a down arrow), 1 a flip value, 2 an up arrow
  int i = code - 100;
  if (code >= 130 && code < 150) {
    part = 1;
    i = code - 130;
  } else if (code >= 150 && code < 170) {
    part = 2;
    i = code - 150;
  }
  // Codes that land outside the table, or on an item with no data, are ignored.
  if (i < 0 || i >= r.count || !r.items[i].data) return popup_outcome::keep_open;
  popup_item& it = r.items[i];
  // Any press moves the focus ring to the item, so a later Space, '+' or '-' acts on it.
  set_focus(r, i);
  switch (it.kind) {
    case kCheckBox:
      popup_press_check_box(r, it);
      break;
    case kRadio:
      popup_press_radio(r, it);
      break;
    case kFlipField:
      popup_press_flip(r, it, part);
      break;
    case kTextField:
      popup_press_text(r, it);
      break;
    default:
      break;
  }
  return popup_outcome::keep_open;
}

popup_outcome popup_event(popup_run& r) {
  // A key returns its outcome at once unless popup_key turned it into a press. Presses and all
  // non-key events go on to popup_press.
  if (ev.flags == toolkit::kEvKey) {
    popup_outcome o = popup_key(r);
    if (o != popup_outcome::press) return o;
  }
  return popup_press(r);
}

int16_t run_popup(int width, int height, const char* title, int buttons, popup_item* items,
                  int count, const char* const* choices, int num_choices, int* chosen) {
  using namespace toolkit;
  if (count < 0) count = 0;
  // At least one slot is allocated, so a dialog with no items still has its buffers.
  int n = count > 0 ? count : 1;
  std::unique_ptr<int16_t[]> saved(new (std::nothrow) int16_t[n]);
  std::unique_ptr<char[][kTextSlot]> saved_text(new (std::nothrow) char[n][kTextSlot]);
  // With no memory the dialog is not drawn, 0 is returned and *chosen keeps the caller's value.
  if (!saved || !saved_text) {
    ui::msg_mem_alloc_err();
    return 0;
  }
  // Values are saved before anything is drawn or edited, so Cancel can bring them all back.
  save_values(items, count, saved.get(), saved_text.get());

  popup_run r;
  r.items = items;
  r.count = count;
  r.choices = choices;
  r.num_choices = num_choices;
  frame_rect& f = r.f;
  // The frame is centred on (640, 480), the screen centre in logical units.
  f.left = 640 - width / 2;
  f.bottom = 480 - height / 2;
  f.right = f.left + width;
  f.top = f.bottom + height;
  // The typeover mark's corner: one character cell plus 20 units in from the right edge, and 20
  // units up from the bottom.
  r.corner_x = f.right - 20 - char_space;
  r.corner_y = f.bottom + 20;

  // The outer dialog's items and focus are kept here and put back at the end, so a dialog opened
  // while another runs returns that one intact.
  popup_item* outer_items = open_items;
  int outer_focus = popup_focus;
  int spots_before;
  {
    hidden_pointer h;
    // The saved screen area is given in pixels: the logical width and height halved, plus 12 to
    // take in the shadow that runs 20 units past the right and bottom edges.
    push_video_block(logical_to_px(f.left), logical_to_py(f.top), width / 2 + 12, height / 2 + 12);
    draw_box(f, title);

    // Every hot spot already present is put to sleep so that only the dialog's spots respond;
    // spots_before marks where the dialog's own spots start on the stack.
    sleep_all_hot_spots();
    spots_before = hot_spot_count();
    if (choices)
      draw_choice_buttons(f, choices, num_choices);
    else
      draw_buttons(f, buttons);

    open_items = items;
    for (int i = 0; i < count; ++i) draw_popup_item(r, i);
    // Focus starts on item 0, whatever its kind, and no ring is drawn yet.
    popup_focus = 0;
  }

  popup_outcome outcome = popup_outcome::keep_open;
  // Spins, calling the idle hook on each pass that reads the queue, until an outcome other than
  // keep_open.
  while (outcome == popup_outcome::keep_open)
    if (next_popup_event(r)) outcome = popup_event(r);
  if (outcome == popup_outcome::close_cancel) restore(items, count, saved.get(), saved_text.get());

  wake_hot_spots();
  // Every spot pushed since the dialog opened is removed, buttons and items alike, leaving the
  // stack as it was.
  pop_hot_spots(hot_spot_count() - spots_before);
  {
    hidden_pointer h;
    pop_video_block();
  }
  open_items = outer_items;
  popup_focus = outer_focus;
  // OK gives the index of the question button pressed (0 for Enter); any other close gives -1.
  if (chosen) *chosen = outcome == popup_outcome::close_ok ? r.chosen : -1;
  return outcome == popup_outcome::close_ok ? 1 : 0;
}

}  // namespace

int16_t get_from_popup(int width, int height, const char* title, int buttons, popup_item* items,
                       int count) {
  return run_popup(width, height, title, buttons, items, count, nullptr, 0, nullptr);
}

int get_choice_from_popup(int width, int height, const char* title, const char* const* buttons,
                          int num_buttons, popup_item* items, int count) {
  int chosen = -1;
  // Counts outside 1..kMaxChoices are clamped, so button codes stay within
  // kChoiceCode..kChoiceCode + 5.
  num_buttons = std::clamp(num_buttons, 1, kMaxChoices);
  run_popup(width, height, title, 0, items, count, buttons, num_buttons, &chosen);
  return chosen;
}

int choice_buttons_width(const char* const* buttons, int num_buttons) {
  int w = 0;
  // Example: labels 60 and 100 units wide give (60 + 80) + (100 + 80 + 40) = 360, the same spacing
  // draw_choice_buttons uses.
  for (int i = 0; i < num_buttons; ++i) w += text_width(buttons[i]) + 80 + (i ? kChoiceGap : 0);
  return w;
}

}  // namespace ui
