// 16-colour pictures (PCX).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace toolkit {

// Returns a handle, 0 when the file cannot be read or is not a picture.
int open_fpic(const char* name, int mode);
// Draws the picture with its top-left corner at logical (x, y) and sets
// the palette from it; non-zero when drawn.
int put_fpic(int x, int y, int a, int b, int handle);
void close_fpic(int handle);

// A decoded picture: `width` x `height` pixel values 0..15, row 0 at the
// top, and the 16 colours as 8-bit red, green, blue.
struct pcx_image {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;
  uint8_t palette[16][3] = {};
};
// Decodes a PCX file held in memory (16 colours: 1 to 4 bit planes, or 4 or
// 8 bits per pixel with at most 16 colours used). False for anything else,
// and for damaged data, without reading past `size`.
bool decode_pcx(const uint8_t* data, size_t size, pcx_image* out);

}  // namespace toolkit
