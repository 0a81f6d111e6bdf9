// 16-colour pictures (PCX).
#pragma once

namespace toolkit {

// Returns a handle, 0 when the file cannot be read or is not a picture.
int open_fpic(const char* name, int mode);
// Draws the picture with its top-left corner at logical (x, y) and sets
// the palette from it; non-zero when drawn.
int put_fpic(int x, int y, int a, int b, int handle);
void close_fpic(int handle);

}  // namespace toolkit
