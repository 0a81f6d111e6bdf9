// The screen: a 640 x 480 frame of palette indices behind the VGA's
// attribute palette and DAC, shown in an SDL window or kept in memory.
#pragma once
#include <cstdint>

namespace platform {

inline constexpr int kScreenW = 640;
inline constexpr int kScreenH = 480;

// One byte per pixel, row 0 at the top, values 0..15. Whoever writes into
// it calls video_touch() afterwards so the next present shows the change.
uint8_t* frame();
void video_touch();

// The attribute controller's 16 palette registers (pixel value -> DAC
// index 0..63) and the DAC itself (6-bit levels). The defaults are the
// VGA's power-on values.
void set_palette_register(int index, int dac_index);
int palette_register(int index);
struct Rgb6 {
  uint8_t r, g, b;
};
void set_dac(int dac_index, Rgb6 c);
Rgb6 dac(int dac_index);
// The 24-bit colour a pixel value shows as, through both tables.
uint32_t pixel_rgb(uint8_t value);

// Graphics mode on (the window appears) or off (text mode: the window is
// hidden and standard output is the screen again). Returns false when the
// display cannot be opened.
bool video_graphics(bool on);
bool video_graphics_on();
bool video_headless();  // ORVINDALE_VIDEO=headless

// Shows the frame now if it changed (the input poll does this on its own,
// at most once a display refresh).
void video_present();

// The mouse pointer, drawn at present time, never into the frame.
void video_set_pointer(int x, int y, bool visible);

// The frame as the user sees it, at scale 1, as a PNG file (8-bit RGB,
// through the palette; the mouse pointer is left out).
bool write_png(const char* path);

}  // namespace platform
