/*
 * A one-line text editor for popup fields, with its cursor and field drawing. get_some_text loads
 * the file-scope editor_state ed and loops on events. Keys edit the caller's buffer in place, in
 * insert or typeover mode. A press in the field passes to mouse_on_field to drag a selection,
 * another press, Tab or Enter ends through the item's exit check, and Esc or Cancel restore the
 * saved text. paint redraws the whole field from ed after each change. Events taken during a drag
 * are stashed and handled first on the next pass.
 */
#include "ui/gettext.h"

#include <algorithm>
#include <cstring>

#include "core/routines.h"
#include "toolkit/gfx.h"
#include "toolkit/keys.h"
#include "toolkit/text.h"
#include "ui/popup.h"

namespace ui {

// Logical units per character; every field position is x + position * char_space.
int char_space = 16;
// The last event get_some_text took.
toolkit::event ev{};

int get_size_of_char(int font) {
  static const char kDigits[] =
      "1234567890123456789012345678901234567890123456789012345678901234567890";
  // Pixels to logical units: two a pixel.
  return toolkit::get_line_len(font, kDigits, 70) * 2 / 70;
}

namespace {

constexpr int kFont = toolkit::kDefaultFont;
constexpr int kMaxWidth = 60;

// fresh: the whole initial text is marked, and the first typed character replaces it.
// sel_start..sel_end is a half-open range. saved is the text that Esc and Cancel restore.
struct editor_state {
  int x = 0, y = 0, width = 0;
  int len = 0, cursor = 0;
  char saved[kMaxWidth + 1] = {};
  bool fresh = false;
  int sel_start = 0, sel_end = 0;
  bool sel_shown = false;
  bool insert = true;
  char* text = nullptr;
};
editor_state ed;

// An event taken while a drag was being followed, to be handled next.
bool have_stash = false;
toolkit::event stash{};

void to_logical(int px, int py, int* lx, int* ly) {
  toolkit::coor_pt pt{};
  pt.sx = static_cast<int16_t>(px);
  pt.sy = static_cast<int16_t>(py);
  toolkit::convert_coor_pt(&pt, toolkit::kScreenToLogical);
  *lx = pt.lx;
  *ly = pt.ly;
}

int field_right(int x, int width) {
  return x + width * char_space;
}

// Prints characters [from, to) of the text (blanks past its end) on bg.
void print_part(int x, int y, const char* text, int len, int from, int to, int bg) {
  // Characters past len print as blanks, so a selection beyond the text still shows its highlight.
  if (to <= from) return;
  char part[kMaxWidth + 1];
  int n = 0;
  for (int i = from; i < to && n < kMaxWidth; ++i) part[n++] = i < len ? text[i] : ' ';
  part[n] = '\0';
  core::cg_prts(x + from * char_space, y, 0, bg, kFont, n, part);
}

// The field as the state says: box, text with its highlight, cursor.
void paint(bool with_cursor) {
  using namespace toolkit;
  hidden_pointer h;
  box(ed.x - 4, ed.y - 4, field_right(ed.x, ed.width), ed.y + 22, kFill | 15);
  if (ed.fresh) {
    // A fresh field gets a strip in the highlight colour left of the text as well.
    box(ed.x - 4, ed.y, ed.x - 1, ed.y + 19, kFill | 12);
    print_part(ed.x, ed.y, ed.text, ed.len, 0, ed.len, 12);
  } else if (ed.sel_shown && ed.sel_end > ed.sel_start) {
    print_part(ed.x, ed.y, ed.text, ed.len, 0, ed.sel_start, 15);
    print_part(ed.x, ed.y, ed.text, ed.len, ed.sel_start, ed.sel_end, 12);
    print_part(ed.x, ed.y, ed.text, ed.len, ed.sel_end, ed.len, 15);
  } else {
    print_part(ed.x, ed.y, ed.text, ed.len, 0, ed.len, 15);
  }
  if (with_cursor) draw_cursor(ed.x, ed.y, ed.cursor);
}

void unshow_selection() {
  ed.sel_shown = false;
  ed.fresh = false;
}

void append_blanks_to_cursor() {
  while (ed.len < ed.cursor && ed.len < ed.width) ed.text[ed.len++] = ' ';
  ed.text[ed.len] = '\0';
}

void delete_range(int from, int to) {
  from = std::clamp(from, 0, ed.len);
  to = std::clamp(to, from, ed.len);
  // Moves the tail with its terminator: "abcdef" with from 1 and to 3 becomes "adef", len 4.
  std::memmove(ed.text + from, ed.text + to, static_cast<size_t>(ed.len - to + 1));
  ed.len -= to - from;
}

int position_of(int lx) {
  int d = lx - ed.x;
  if (d < 0) d = 0;
  int pos = d / char_space;
  // Rounds to the nearest boundary: with 16 units a character, d = 25 gives 1 with remainder 9 >
  // 8, so 2.
  if (d % char_space > char_space / 2) ++pos;
  return std::clamp(pos, 0, ed.width);
}

int run_exit_check(popup_item* item) {
  // With no item or no check, leaving is allowed.
  if (!item || !item->exit_check) return 1;
  return item->exit_check(ed.text, item);
}

void show_mode(int cx, int cy) {
  // "T" marks typeover mode; insert mode shows a blank.
  core::cg_prts(cx, cy, 0, 6, kFont, 1, ed.insert ? " " : "T");
}

}  // namespace

void draw_cursor(int x, int y, int position) {
  // A vertical line one unit left of the character position; erase_cursor draws the same line in
  // the background colour 15.
  int cx = x + position * char_space - 1;
  toolkit::hidden_pointer h;
  toolkit::draw_line(cx, y - 4, cx, y + 22, 0);
}

void erase_cursor(int x, int y, int position) {
  int cx = x + position * char_space - 1;
  toolkit::hidden_pointer h;
  toolkit::draw_line(cx, y - 4, cx, y + 22, 15);
}

void draw_field(int x, int y, const char* text, int width) {
  if (width > kMaxWidth) width = kMaxWidth;
  int len = std::min(static_cast<int>(std::strlen(text)), width);
  toolkit::hidden_pointer h;
  toolkit::box(x - 4, y - 4, field_right(x, width), y + 22, toolkit::kFill | 15);
  // The fresh marker shows only if this text is the one being edited.
  bool fresh = ed.text == text && ed.fresh;
  if (fresh) toolkit::box(x - 4, y, x - 1, y + 19, toolkit::kFill | 12);
  print_part(x, y, text, len, 0, len, fresh ? 12 : 15);
  draw_cursor(x, y, len);
}

void mouse_on_field(int x, int y, int field_x, int field_right_x, char* text) {
  (void)y;
  (void)text;
  auto clamp_x = [&](int lx) { return std::clamp(lx, field_x, field_right_x); };
  int from = position_of(clamp_x(x));
  int to = from;
  // Follows the drag while button 1 is held. Any event taken meanwhile is stashed and ends the
  // following; the selection then runs from the press to the pointer, with the cursor at its far
  // end.
  while (toolkit::mouse_state.buttons & 1) {
    if (toolkit::event* e = toolkit::get_event(0)) {
      // Anything but the release: keep it for afterwards.
      stash = *e;
      have_stash = true;
    }
    int lx, ly;
    to_logical(toolkit::mouse_state.x, toolkit::mouse_state.y, &lx, &ly);
    int now = position_of(clamp_x(lx));
    // Repaints only when the end moves, or on the first pass.
    if (now != to || !ed.sel_shown) {
      to = now;
      ed.sel_start = std::min(from, to);
      ed.sel_end = std::max(from, to);
      ed.sel_shown = true;
      paint(false);
    }
    if (have_stash) break;
  }
  int lx, ly;
  to_logical(toolkit::mouse_state.x, toolkit::mouse_state.y, &lx, &ly);
  to = position_of(clamp_x(lx));
  ed.sel_start = std::min(from, to);
  ed.sel_end = std::max(from, to);
  ed.sel_shown = true;
  ed.cursor = ed.sel_end;
  append_blanks_to_cursor();
  paint(true);
}

int get_some_text(int x, int y, int corner_x, int corner_y, char* text, popup_item* item) {
  // Each call starts from a clean state.
  ed = editor_state{};
  ed.x = x;
  ed.y = y;
  ed.width = std::clamp<int>(item ? item->width : kMaxWidth, 1, kMaxWidth);
  ed.text = text;
  // A text longer than the field is cut to its width in place.
  if (static_cast<int>(std::strlen(text)) > ed.width) text[ed.width] = '\0';
  ed.len = static_cast<int>(std::strlen(text));
  std::memcpy(ed.saved, text, static_cast<size_t>(ed.len) + 1);
  ed.fresh = true;
  ed.insert = true;
  ed.cursor = ed.len;
  ed.sel_start = 0;
  ed.sel_end = ed.len;
  ed.sel_shown = true;
  have_stash = false;
  show_mode(corner_x, corner_y);
  paint(true);

  int result = 1;
  for (;;) {
    if (have_stash) {
      ev = stash;
      have_stash = false;
    } else {
      popup_idle();
      toolkit::event* e = toolkit::get_event(1);
      if (!e) continue;
      ev = *e;
    }
    if (ev.flags == toolkit::kEvKey) {
      int key = ev.code ? ev.code : ev.scan * 256;
      if (key == toolkit::kTab || key == toolkit::kEnter || key == toolkit::kShiftTab) {
        // Leaving needs the exit check to return 1; otherwise the box beeps and editing goes on.
        if (run_exit_check(item) == 1) break;
        core::beep_it();
        paint(true);
      } else if (key == toolkit::kEsc) {
        std::memcpy(text, ed.saved, std::strlen(ed.saved) + 1);
        ed.len = static_cast<int>(std::strlen(text));
        result = 0;
        break;
      } else if (key >= 32 && key <= 127) {
        if (ed.sel_shown) {
          // A selection is deleted before the character is checked, so a character refused by
          // char_check still removes it.
          delete_range(ed.sel_start, ed.sel_end);
          ed.cursor = std::min(ed.sel_start, ed.len);
          unshow_selection();
        }
        char typed[2] = {static_cast<char>(key), '\0'};
        if (item && item->char_check && item->char_check(typed) != 1) {
          paint(true);
          continue;
        }
        if (ed.insert) {
          // Insert at full width beeps. Typeover at the end extends the text by one; elsewhere it
          // replaces the character under the cursor.
          if (ed.len >= ed.width) {
            core::beep_it();
            paint(true);
            continue;
          }
          std::memmove(text + ed.cursor + 1, text + ed.cursor,
                       static_cast<size_t>(ed.len - ed.cursor + 1));
          ++ed.len;
        } else if (ed.cursor >= ed.len && ed.cursor < ed.width) {
          ++ed.len;
          text[ed.len] = '\0';
        }
        // With the cursor at width nothing is written.
        if (ed.cursor < ed.width) text[ed.cursor++] = static_cast<char>(key);
        paint(true);
      } else if (key == toolkit::kBackspace) {
        if (ed.cursor == 0) continue;
        if (ed.sel_shown) unshow_selection();
        // A cursor past the text only moves back.
        if (ed.cursor > ed.len) {
          --ed.cursor;
        } else {
          delete_range(ed.cursor - 1, ed.cursor);
          --ed.cursor;
        }
        paint(true);
      } else if (key == toolkit::kDelete) {
        if (ed.sel_shown) {
          delete_range(ed.sel_start, ed.sel_end);
          ed.cursor = std::min(ed.sel_start, ed.len);
          unshow_selection();
        } else if (ed.cursor < ed.len) {
          delete_range(ed.cursor, ed.cursor + 1);
        }
        paint(true);
      } else if (key == toolkit::kLeft) {
        unshow_selection();
        if (ed.cursor > 0) --ed.cursor;
        paint(true);
      } else if (key == toolkit::kRight) {
        unshow_selection();
        if (ed.cursor < ed.width) ++ed.cursor;
        append_blanks_to_cursor();
        paint(true);
      } else if (key == toolkit::kInsert) {
        ed.insert = !ed.insert;
        show_mode(corner_x, corner_y);
      } else {
        core::beep_it();
      }
    } else if (ev.flags & toolkit::kEvPress) {
      int lx, ly;
      to_logical(ev.x, ev.y, &lx, &ly);
      int right = field_right(x, ed.width);
      // A press inside the field's box starts a drag selection.
      if (lx > x - 4 && lx < right && ly > y && ly < y + 25) {
        ed.fresh = false;
        ed.sel_shown = false;
        paint(false);
        mouse_on_field(lx, ly, x, right, text);
      } else if (ev.scan == toolkit::kMarkDialog && ev.code == kCancelCode) {
        std::memcpy(text, ed.saved, std::strlen(ed.saved) + 1);
        ed.len = static_cast<int>(std::strlen(text));
        result = 0;
        break;
      } else if (run_exit_check(item) == 1) {
        break;
      } else {
        core::beep_it();
        paint(true);
      }
    }
  }
  // Plain, without cursor; the length may have changed by the check.
  ed.len = std::min(static_cast<int>(std::strlen(text)), ed.width);
  ed.fresh = false;
  ed.sel_shown = false;
  paint(false);
  return result;
}

}  // namespace ui
