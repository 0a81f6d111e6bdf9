#include "support/ui_fixture.h"

#include "core/routines.h"

namespace ui_test {

void UiTest::core_print(int font, int lx, int ly, int fg, int bg, const char* text) {
  core::cg_prts(lx, ly, fg, bg, font, static_cast<int>(std::strlen(text)), text);
}

}  // namespace ui_test
