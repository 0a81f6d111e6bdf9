// What the input side and the tests need of the screen beyond video.h: the
// window's geometry, and switching the back end at run time.
#pragma once
#include <cstdint>
#include <vector>

union SDL_Event;
struct SDL_Window;

namespace platform {

// Where the frame lands in a drawable of out_w x out_h: the largest whole
// multiple of 640 x 480 that fits, centred, black bars around it. A drawable
// smaller than the frame shrinks it, keeping 4:3.
struct Letterbox {
  int x, y, w, h;
};
Letterbox letterbox(int out_w, int out_h);

// A point of the drawable -> the frame pixel under it, kept on the frame.
void drawable_to_frame(const Letterbox& lb, int dx, int dy, int* fx, int* fy);

// The whole window scale that fits a desktop's usable area with room for
// the window's frame (at least 1). Before the window manager has said how
// wide its frame is, a title bar is allowed for.
inline constexpr int kTitleBarGuess = 32;
int window_scale_for(int usable_w, int usable_h, int frame_w = 0, int frame_h = kTitleBarGuess);

// Full screen on the display the window is on (the picture letterboxed at
// the largest whole scale), or back to the window as it was. Alt-Enter.
void video_toggle_fullscreen();
bool video_fullscreen();

// The window exists and SDL's event queue is ours to read.
bool video_sdl_active();
SDL_Window* video_window();  // null without one
// A window point (as SDL reports the mouse) -> frame pixel.
void video_window_to_frame(int wx, int wy, int* fx, int* fy);
// The window point at the middle of a frame pixel (for warping the mouse).
void video_frame_to_window(int fx, int fy, int* wx, int* wy);
// Moves the host's mouse to a frame pixel when it is over the window, as
// the mouse driver moves its pointer.
void video_warp_mouse(int fx, int fy);
// Window events (exposure, resizing) that call for a redraw.
void video_window_event(const SDL_Event& e);
// The frame, palette or pointer changed, or the window needs a redraw.
bool video_needs_present();

// ORVINDALE_VIDEO picks the back end at start; tests switch it here. Only
// while graphics mode is off; returns false otherwise.
bool video_set_headless(bool headless);

// Renders the window's contents as they would be presented and reads them
// back (ARGB, out_w x out_h). False without a window.
bool video_window_pixels(std::vector<uint32_t>* px, int* out_w, int* out_h);

// Why the last video_graphics(true) failed.
const char* video_error();

void video_set_title(const char* title);

}  // namespace platform
