// The view scroll bars.
#pragma once
#include <cstdint>

namespace ui {

// The shading of scroll-bar channels and drop shadows: a 4 x 4 tile, one
// row a nibble from the top, here every other pixel.
inline constexpr uint16_t scroll_pat = 0xA5A5;

}  // namespace ui
