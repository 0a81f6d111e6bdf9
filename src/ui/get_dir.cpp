#include "ui/get_dir.h"

#include <cstring>

#include "core/routines.h"
#include "toolkit/events.h"
#include "toolkit/gfx.h"
#include "toolkit/text.h"

namespace ui {

void draw_return_button(int x1, int y1, int x2, int y2, const char* text) {
  using namespace toolkit;
  mouse_hide_crsr();
  box(x1, y1, x2, y2, kFill | 7);
  box(x1, y1, x2, y2, 0);
  // Inner face 10 units in, joined to the corners by bevel lines; the lower
  // and right bevels are in shadow.
  int ix1 = x1 + 10, iy1 = y1 + 10, ix2 = x2 - 10, iy2 = y2 - 10;
  box(ix1, iy1, ix2, iy2, 0);
  draw_line(x1, y2, ix1, iy2, 0);
  draw_line(x2, y2, ix2, iy2, 0);
  draw_line(x1, y1, ix1, iy1, 0);
  draw_line(x2, y1, ix2, iy1, 0);
  box(ix1, y1 + 1, ix2, iy1 - 1, kFill | 8);
  box(ix2 + 1, iy1, x2 - 1, iy2, kFill | 8);
  int len = static_cast<int>(std::strlen(text));
  int w = get_line_len(kDefaultFont, text, len) * 2;
  core::cg_prts((x1 + x2) / 2 - w / 2, y1 + (y2 - y1) / 3, 0, 7, kDefaultFont, len, text);
  mouse_show_crsr();
}

}  // namespace ui
