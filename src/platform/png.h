// A PNG writer for screen shots: 8-bit RGB, no interlace.
#pragma once
#include <cstdint>

namespace platform {

// rgb holds width * height pixels of three bytes, rows top to bottom.
bool write_png_rgb(const char* path, const uint8_t* rgb, int width, int height);

}  // namespace platform
