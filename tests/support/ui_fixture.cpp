#include "support/ui_fixture.h"

#include "toolkit/events.h"
#include "toolkit/text.h"

namespace ui_test {

// As the views print a value, but with the bytes taken as the fonts' own
// characters: a test names the PC glyph it looks for (0xB1, a shade), which
// the views' print routines would read as a name's Latin-1.
void UiTest::core_print(int font, int lx, int ly, int fg, int bg, const char* text) {
  toolkit::hidden_pointer h;
  toolkit::curr_font(font);
  toolkit::font_color(font, fg, bg);
  toolkit::print_font(lx, ly, text, static_cast<int>(std::strlen(text)));
}

}  // namespace ui_test
