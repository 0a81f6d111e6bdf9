/*
 * Keeps the 16-colour frame and its palette, and shows them in an SDL window or nowhere
 * (headless). The low four bits of each frame byte pick one of 16 attribute registers, whose value
 * picks a 6-bit-per-channel DAC entry; pixel_rgb combines the two, and both build_argb and
 * write_png use it. Every change to the frame, palette or pointer has to call video_touch.
 * video_present then redraws only when that dirty flag is set or the window was exposed or
 * resized, letterboxing the picture. letterbox, video_window_to_frame and video_frame_to_window
 * share one geometry, so mouse mapping matches the picture.
 */
#include "platform/video.h"

#include <SDL.h>
#include <errno.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/png.h"
#include "platform/script.h"
#include "platform/video_host.h"

namespace platform {

namespace {

// One byte per pixel; only the low four bits are read.
std::array<uint8_t, kScreenW * kScreenH> the_frame{};

// Power-on attribute registers: the EGA colours, with brown at 20 and the
// bright set at 56..63.
constexpr std::array<uint8_t, 16> kDefaultRegisters = {0,  1,  2,  3,  4,  5,  20, 7,
                                                       56, 57, 58, 59, 60, 61, 62, 63};
// Each holds a DAC index; writes mask it to 0..63.
std::array<uint8_t, 16> registers = kDefaultRegisters;

// DAC 0..63 start as the EGA's 64 colours: bits 0-2 add 2/3 of blue, green,
// red and bits 3-5 another 1/3.
std::array<Rgb6, 256> make_default_dac() {
  std::array<Rgb6, 256> d{};
  for (int i = 0; i < 64; ++i) {
    auto level = [i](int hi, int lo) {
      // For example, i = 20: red 42 from bit 2, green 21 from bit 4, blue 0, which is the brown.
      // Entries 64..255 stay black.
      return static_cast<uint8_t>(((i >> hi) & 1) * 42 + ((i >> lo) & 1) * 21);
    };
    d[i] = Rgb6{level(2, 5), level(1, 4), level(0, 3)};
  }
  return d;
}
std::array<Rgb6, 256> dac_table = make_default_dac();

// Set by anything that changes the picture and cleared when it is presented; starting true makes
// the first present draw.
std::atomic<bool> dirty{true};
bool graphics_on = false;

// Back end: -1 not chosen yet (ORVINDALE_VIDEO decides), 0 window, 1 headless.
int headless_choice = -1;

// Frame pixel of the arrow's tip; the arrow is clipped at the frame edges.
int pointer_x = 0, pointer_y = 0;
bool pointer_visible = false;

std::string last_error;
std::string title;

// SDL state; foreground only.
SDL_Window* window = nullptr;
SDL_Renderer* renderer = nullptr;
SDL_Texture* texture = nullptr;
bool sdl_video_up = false;
bool window_stale = true;  // exposed or resized: draw even if nothing changed
// Scratch ARGB picture, rebuilt on each render.
std::vector<uint32_t> argb(size_t{kScreenW} * kScreenH);

// The classic arrow, hot spot at its tip: 'X' black outline, '.' white.
constexpr const char* kArrow[] = {
    "X           ", "XX          ", "X.X         ", "X..X        ", "X...X       ", "X....X      ",
    "X.....X     ", "X......X    ", "X.......X   ", "X........X  ", "X.....XXXXX ", "X..X..X     ",
    "X.X X..X    ", "XX  X..X    ", "X    X..X   ", "     X..X   ", "      XX    ",
};

// Scales 0..63 to 0..255: 21 gives 85, 42 gives 170, 63 gives 255.
uint8_t to8(uint8_t v6) {
  return static_cast<uint8_t>((v6 & 0x3F) * 255 / 63);
}

void build_argb() {
  uint32_t lut[16];
  // The 16 colours are computed once per picture rather than once per pixel.
  for (int i = 0; i < 16; ++i) lut[i] = 0xFF000000u | pixel_rgb(static_cast<uint8_t>(i));
  const uint8_t* src = the_frame.data();
  uint32_t* dst = argb.data();
  for (size_t i = 0; i < the_frame.size(); ++i) dst[i] = lut[src[i] & 0x0F];
  if (!pointer_visible) return;
  for (int row = 0; row < int(std::size(kArrow)); ++row) {
    int y = pointer_y + row;
    if (y < 0 || y >= kScreenH) continue;
    for (int col = 0; kArrow[row][col]; ++col) {
      int x = pointer_x + col;
      char c = kArrow[row][col];
      // Spaces are transparent; the arrow is clipped pixel by pixel.
      if (x < 0 || x >= kScreenW || c == ' ') continue;
      dst[size_t(y) * kScreenW + x] = c == 'X' ? 0xFF000000u : 0xFFFFFFFFu;
    }
  }
}

void destroy_window() {
  if (texture) SDL_DestroyTexture(texture);
  if (renderer) SDL_DestroyRenderer(renderer);
  if (window) SDL_DestroyWindow(window);
  // Nulling the pointers makes a second call do nothing.
  texture = nullptr;
  renderer = nullptr;
  window = nullptr;
}

void shut_down_sdl() {
  destroy_window();
  if (sdl_video_up) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  sdl_video_up = false;
  // The last part of SDL to go shuts SDL down.
  if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}

int scale_from_env() {
  const char* s = std::getenv("ORVINDALE_SCALE");
  if (!s || !*s) return 0;
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(s, &end, 10);
  // Only 1..16 with nothing after the digits counts; anything else gives 0, which means choose
  // automatically.
  if (errno || *end || v < 1 || v > 16) return 0;
  return static_cast<int>(v);
}

const char* default_title() {
  // A title that was set wins; otherwise the name the program was started under chooses one.
  if (!title.empty()) return title.c_str();
  return std::strcmp(program_invocation_short_name, "orviset") == 0 ? "OrviSet" : "Orvindale";
}

bool open_window() {
  // An existing window is shown, raised and marked for a full redraw.
  if (window) {
    SDL_ShowWindow(window);
    SDL_RaiseWindow(window);
    window_stale = true;
    return true;
  }
  if (!sdl_video_up) {
    // The program handles Ctrl-C itself; SDL must not turn it into a quit.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      last_error = SDL_GetError();
      return false;
    }
    sdl_video_up = true;
    // Registered once per process, even if SDL video is later shut down and opened again.
    static bool registered = false;
    if (!registered) {
      registered = true;
      std::atexit(shut_down_sdl);
    }
  }
  const int chosen = scale_from_env();
  SDL_Rect usable;
  const bool desktop_known = SDL_GetDisplayUsableBounds(0, &usable) == 0;
  // ORVINDALE_SCALE first, then the largest scale fitting the usable desktop, else 1.
  int scale = chosen ? chosen : desktop_known ? window_scale_for(usable.w, usable.h) : 1;
  window = SDL_CreateWindow(default_title(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                            kScreenW * scale, kScreenH * scale, SDL_WINDOW_RESIZABLE);
  if (!window) {
    last_error = SDL_GetError();
    return false;
  }
  // Once the window manager tells the frame's real size, the scale is
  // chosen again: a thin title bar may leave room for one more step.
  int top = 0, left = 0, bottom = 0, right = 0;
  if (!chosen && desktop_known &&
      SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) == 0 &&
      top + left + bottom + right > 0) {
    int better = window_scale_for(usable.w, usable.h, left + right, top + bottom);
    if (better != scale) {
      SDL_SetWindowSize(window, kScreenW * better, kScreenH * better);
      SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    }
  }
  SDL_SetWindowMinimumSize(window, kScreenW / 2, kScreenH / 2);
  renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
  // Falls back to a software renderer when no accelerated one is available.
  if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (renderer)
    texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                kScreenW, kScreenH);
  // A half-made window is torn down, so window stays null after a failure.
  if (!renderer || !texture) {
    last_error = SDL_GetError();
    destroy_window();
    return false;
  }
  // Our pointer is drawn into the picture; the system's would sit on top.
  SDL_ShowCursor(SDL_DISABLE);
  SDL_StopTextInput();
  window_stale = true;
  return true;
}

// Draws the frame into the renderer's back buffer, letterboxed.
void render() {
  build_argb();
  SDL_UpdateTexture(texture, nullptr, argb.data(), kScreenW * 4);
  int ow = 0, oh = 0;
  SDL_GetRendererOutputSize(renderer, &ow, &oh);
  Letterbox lb = letterbox(ow, oh);
  SDL_Rect dst{lb.x, lb.y, lb.w, lb.h};
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  // Clearing to black gives the letterbox bars their colour.
  SDL_RenderClear(renderer);
  SDL_RenderCopy(renderer, texture, nullptr, &dst);
}

}  // namespace

// Writers into this buffer must call video_touch, or the change is not shown.
uint8_t* frame() {
  return the_frame.data();
}
void video_touch() {
  dirty.store(true, std::memory_order_relaxed);
}

void set_palette_register(int index, int dac_index) {
  // Out-of-range indices are ignored; the DAC index is masked, so 70 becomes 6.
  if (index < 0 || index > 15) return;
  registers[index] = static_cast<uint8_t>(dac_index & 0x3F);
  video_touch();
}
int palette_register(int index) {
  return index < 0 || index > 15 ? 0 : registers[index];
}

void set_dac(int dac_index, Rgb6 c) {
  if (dac_index < 0 || dac_index > 255) return;
  // Each component is masked to 6 bits.
  dac_table[dac_index] = Rgb6{uint8_t(c.r & 0x3F), uint8_t(c.g & 0x3F), uint8_t(c.b & 0x3F)};
  video_touch();
}
Rgb6 dac(int dac_index) {
  return dac_index < 0 || dac_index > 255 ? Rgb6{} : dac_table[dac_index];
}

uint32_t pixel_rgb(uint8_t value) {
  // Two lookups: value 6 gives register 20, DAC 20 is (42,21,0), and the result is 0xAA5500.
  const Rgb6& c = dac_table[registers[value & 0x0F]];
  return uint32_t{to8(c.r)} << 16 | uint32_t{to8(c.g)} << 8 | to8(c.b);
}

bool video_headless() {
  if (headless_choice < 0) {
    const char* v = std::getenv("ORVINDALE_VIDEO");
    // Read on the first call unless video_set_headless chose first; only exactly "headless"
    // selects it.
    headless_choice = v && std::strcmp(v, "headless") == 0 ? 1 : 0;
  }
  return headless_choice == 1;
}

bool video_set_headless(bool headless) {
  // Refused while graphics are on; switching to headless also closes the window.
  if (graphics_on) return false;
  headless_choice = headless ? 1 : 0;
  if (headless) destroy_window();
  return true;
}

bool video_graphics(bool on) {
  script_start_from_env();
  if (!on) {
    // Turning graphics off only hides the window.
    if (window) SDL_HideWindow(window);
    graphics_on = false;
    return true;
  }
  // Headless mode needs no window.
  if (!video_headless() && !open_window()) return false;
  graphics_on = true;
  video_touch();
  return true;
}

bool video_graphics_on() {
  return graphics_on;
}

bool video_sdl_active() {
  return window != nullptr;
}
SDL_Window* video_window() {
  return window;
}

bool video_needs_present() {
  return dirty.load(std::memory_order_relaxed) || (window && window_stale);
}

void video_present() {
  if (!window || !graphics_on) {
    // Without a shown window the flag is cleared anyway, so it does not keep asking for presents.
    dirty.store(false, std::memory_order_relaxed);
    return;
  }
  // exchange tests and clears the flag in one step.
  if (!dirty.exchange(false, std::memory_order_relaxed) && !window_stale) return;
  window_stale = false;
  render();
  SDL_RenderPresent(renderer);
}

void video_set_pointer(int x, int y, bool visible) {
  if (x == pointer_x && y == pointer_y && visible == pointer_visible) return;
  // A pointer that moves while hidden and stays hidden causes no redraw.
  bool seen = visible || pointer_visible;
  pointer_x = x;
  pointer_y = y;
  pointer_visible = visible;
  if (seen) video_touch();
}

bool write_png(const char* path) {
  // The pointer is left out: a shot shows what the program drew.
  std::vector<uint8_t> rgb(the_frame.size() * 3);
  uint32_t lut[16];
  for (int i = 0; i < 16; ++i) lut[i] = pixel_rgb(static_cast<uint8_t>(i));
  for (size_t i = 0; i < the_frame.size(); ++i) {
    uint32_t c = lut[the_frame[i] & 0x0F];
    rgb[i * 3] = static_cast<uint8_t>(c >> 16);
    rgb[i * 3 + 1] = static_cast<uint8_t>(c >> 8);
    rgb[i * 3 + 2] = static_cast<uint8_t>(c);
  }
  return write_png_rgb(path, rgb.data(), kScreenW, kScreenH);
}

Letterbox letterbox(int out_w, int out_h) {
  if (out_w <= 0 || out_h <= 0) return Letterbox{0, 0, kScreenW, kScreenH};
  // The largest whole scale that fits both ways; below 1x it shrinks to a 4:3 box. A zero or
  // negative output gives the frame's own size at the origin.
  int s = std::min(out_w / kScreenW, out_h / kScreenH);
  int w, h;
  if (s >= 1) {
    w = kScreenW * s;
    h = kScreenH * s;
  } else {
    w = std::min(out_w, out_h * 4 / 3);
    h = std::max(1, w * 3 / 4);
    w = std::max(1, w);
  }
  return Letterbox{(out_w - w) / 2, (out_h - h) / 2, w, h};
}

void drawable_to_frame(const Letterbox& lb, int dx, int dy, int* fx, int* fy) {
  // int64_t keeps the products from overflowing; clamping maps points in the bars to the nearest
  // edge pixel.
  int64_t x = lb.w > 0 ? (int64_t{dx} - lb.x) * kScreenW / lb.w : 0;
  int64_t y = lb.h > 0 ? (int64_t{dy} - lb.y) * kScreenH / lb.h : 0;
  *fx = static_cast<int>(std::clamp<int64_t>(x, 0, kScreenW - 1));
  *fy = static_cast<int>(std::clamp<int64_t>(y, 0, kScreenH - 1));
}

int window_scale_for(int usable_w, int usable_h, int frame_w, int frame_h) {
  // Window border sizes are subtracted from the usable area (negatives count as 0); the result is
  // clamped to 1..16, so a tiny desktop still gets 1.
  int s = std::min((usable_w - std::max(frame_w, 0)) / kScreenW,
                   (usable_h - std::max(frame_h, 0)) / kScreenH);
  return std::clamp(s, 1, 16);
}

void video_toggle_fullscreen() {
  if (!window) return;
  // Shared across calls and recorded only when entering fullscreen, so leaving fullscreen restores
  // the last windowed geometry.
  static int saved_x, saved_y, saved_w, saved_h;
  bool full = !video_fullscreen();
  if (full) {
    SDL_GetWindowPosition(window, &saved_x, &saved_y);
    SDL_GetWindowSize(window, &saved_w, &saved_h);
  }
  // If the switch fails, nothing else is changed.
  if (SDL_SetWindowFullscreen(window, full ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) return;
  if (!full) {
    // Without a window manager nobody else puts the window back.
    SDL_SetWindowSize(window, saved_w, saved_h);
    SDL_SetWindowPosition(window, saved_x, saved_y);
  }
  window_stale = true;
}

bool video_fullscreen() {
  return window && (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

void video_window_to_frame(int wx, int wy, int* fx, int* fy) {
  int ww = kScreenW, wh = kScreenH, ow = kScreenW, oh = kScreenH;
  if (window) {
    SDL_GetWindowSize(window, &ww, &wh);
    if (renderer) SDL_GetRendererOutputSize(renderer, &ow, &oh);
  }
  // The mouse comes in window points; the drawable may have more pixels.
  int dx = ww > 0 ? static_cast<int>(int64_t{wx} * ow / ww) : wx;
  int dy = wh > 0 ? static_cast<int>(int64_t{wy} * oh / wh) : wy;
  drawable_to_frame(letterbox(ow, oh), dx, dy, fx, fy);
}

void video_frame_to_window(int fx, int fy, int* wx, int* wy) {
  int ww = kScreenW, wh = kScreenH, ow = kScreenW, oh = kScreenH;
  if (window) {
    SDL_GetWindowSize(window, &ww, &wh);
    if (renderer) SDL_GetRendererOutputSize(renderer, &ow, &oh);
  }
  Letterbox lb = letterbox(ow, oh);
  // The middle of the pixel, so the way back lands on the same one.
  int64_t dx = lb.x + (int64_t{fx} * 2 + 1) * lb.w / (2 * kScreenW);
  int64_t dy = lb.y + (int64_t{fy} * 2 + 1) * lb.h / (2 * kScreenH);
  *wx = ow > 0 ? static_cast<int>(dx * ww / ow) : static_cast<int>(dx);
  *wy = oh > 0 ? static_cast<int>(dy * wh / oh) : static_cast<int>(dy);
}

void video_warp_mouse(int fx, int fy) {
  // Warps only while the window has mouse focus, so the pointer is not pulled in from elsewhere.
  if (!window || !graphics_on || SDL_GetMouseFocus() != window) return;
  int wx, wy;
  video_frame_to_window(fx, fy, &wx, &wy);
  SDL_WarpMouseInWindow(window, wx, wy);
}

void video_window_event(const SDL_Event& e) {
  if (e.type != SDL_WINDOWEVENT) return;
  switch (e.window.event) {
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_RESIZED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
      window_stale = true;
      break;
    default:
      break;
  }
}

bool video_window_pixels(std::vector<uint32_t>* px, int* out_w, int* out_h) {
  if (!window || !renderer) return false;
  int ow = 0, oh = 0;
  SDL_GetRendererOutputSize(renderer, &ow, &oh);
  if (ow <= 0 || oh <= 0) return false;
  // Draws a fresh picture and reads it from the back buffer before presenting, since the back
  // buffer's contents are undefined after a present; rows are ow * 4 bytes of ARGB.
  render();
  px->assign(size_t(ow) * oh, 0);
  if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, px->data(), ow * 4) != 0)
    return false;
  SDL_RenderPresent(renderer);
  dirty.store(false, std::memory_order_relaxed);
  window_stale = false;
  *out_w = ow;
  *out_h = oh;
  return true;
}

const char* video_error() {
  return last_error.c_str();
}

void video_set_title(const char* t) {
  // A null title clears it, bringing back the default.
  title = t ? t : "";
  if (window) SDL_SetWindowTitle(window, default_title());
}

}  // namespace platform
