// The one-line text editor and what it shares with the dialogs.
#pragma once

namespace ui {

// Width in logical units of one character of the dialog font.
extern int char_space;
int get_size_of_char(int font);

}  // namespace ui
