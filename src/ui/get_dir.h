// The file selector's pieces that other dialogs share.
#pragma once

namespace ui {

// A button face with its text centred.
void draw_return_button(int x1, int y1, int x2, int y2, const char* text);

}  // namespace ui
