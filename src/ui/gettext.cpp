#include "ui/gettext.h"

#include "toolkit/text.h"

namespace ui {

int char_space = 16;

int get_size_of_char(int font) {
  static const char kDigits[] =
      "1234567890123456789012345678901234567890123456789012345678901234567890";
  // Pixels to logical units: two a pixel.
  return toolkit::get_line_len(font, kDigits, 70) * 2 / 70;
}

}  // namespace ui
