// The one-line text editor and what it shares with the dialogs.
#pragma once

#include "toolkit/events.h"

namespace ui {

struct popup_item;

// Width in logical units of one character of the dialog font.
extern int char_space;
int get_size_of_char(int font);

// The event being handled; the editor leaves in it the event that ended
// the editing, for the dialog to act on next.
extern toolkit::event ev;

// Edits `text` in place in a field of item->width characters at (x, y),
// with the item's character and leaving checks. The typeover mark "T" is
// shown at the corner point. Returns 1 when the field was left with its
// text accepted, 0 when the text was put back (Escape, the CANCEL button).
int get_some_text(int x, int y, int corner_x, int corner_y, char* text, popup_item* item);

void draw_field(int x, int y, const char* text, int width);
void draw_cursor(int x, int y, int position);
void erase_cursor(int x, int y, int position);
// Selects by dragging from a press at (x, y) in logical units, until the
// button is let go; field_right is the field's right edge.
void mouse_on_field(int x, int y, int field_x, int field_right, char* text);

}  // namespace ui
