// Drawing in the logical coordinate space, colours, palette, the screen
// mode and the saved-block stack.
#pragma once
#include <cstdint>

namespace toolkit {

// Colour word bits.
enum : uint16_t {
  kColorMask = 0x000F,
  kLinePattern = 0x0400,  // on a line: use the line pattern
  kPatternFill = 0x1000,  // fill with the current fill pattern
  kFill = 0x4000,         // fill the shape
  kTransparent = 0x8000,  // with the pattern; as a text background: leave pixels
};

// A point in both spaces: screen pixels and logical units.
struct coor_pt {
  int16_t sx, sy;  // screen
  int16_t lx, ly;  // logical
};
enum : int {
  kLogicalToScreen = 0x205,
  kScreenToLogical = 0x105,
  kScreenWidthToLogical = 0x102,
};

// Sets the logical space: (x1, y1) is the screen's top-left corner and
// (x2, y2) its bottom-right; the programs use (0, 959, 1279, 0).
void logical_int_view(int x1, int y1, int x2, int y2);
void convert_coor_pt(coor_pt* pt, int mode);
int logical_to_px(int lx);  // convenience forms of the conversion
int logical_to_py(int ly);

void box(int x1, int y1, int x2, int y2, uint16_t color);
void draw_line(int x1, int y1, int x2, int y2, uint16_t color);
void circle(int cx, int cy, int radius, uint16_t color);
void fastfill(int x, int y, int color, int unused);
void set_fill_pat(uint16_t pattern, int color, uint16_t flags);
void set_fill_solid(int color);
void set_line_pat(uint16_t pattern);

// Palette: attribute register index -> DAC index, and a DAC register's
// red, green and blue (0..63).
void map_EGA_palette(int index, int value);
void set_vga_color(int index, int red, int green, int blue);

// Checks for the VGA and enters the 640 x 480 16-colour mode; returns the
// default font handle (2), or 0 when there is no usable display.
int set_video_mode();
// 0x8012: graphics mode; 0: back to text mode.
void screen(int mode);

// Saved screen blocks, in pixels, x and y the top-left corner; at most 10.
// push returns 0 when the stack is full.
int push_video_block(int x, int y, int width, int height);
int pop_video_block();

}  // namespace toolkit
