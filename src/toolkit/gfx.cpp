// Drawing into the 640 x 480 frame of palette indices.
//
// Everything is drawn in pixels after one conversion of the logical
// coordinates, and every primitive clips to the frame on its own, so a
// shape partly or wholly off the screen is safe to draw.
//
// Fill patterns are 16-bit masks read as a 4 x 4 tile: bits 15..12 are the
// top row, the most significant bit of a row its leftmost pixel. The tile
// is anchored to the screen (pixel x & 3, y & 3), so neighbouring patterned
// areas join without seams and a redrawn area looks the same as before.
// A set bit takes the colour of the colour word; a clear bit is left alone
// when the word or the pattern is transparent (0x8000), otherwise it takes
// the background colour given to set_fill_pat.
//
// The line pattern is a dash mask read from its most significant bit, one
// bit per pixel along the line's major axis, starting again at every line.
#include "toolkit/gfx.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/video.h"
#include "toolkit/text.h"

namespace toolkit {

namespace {

constexpr int W = platform::kScreenW;
constexpr int H = platform::kScreenH;

struct View {
  int x1 = 0, y1 = 959, x2 = 1279, y2 = 0;
};
View view;

struct Fill {
  uint16_t pattern = 0xFFFF;
  int background = 0;
  bool transparent = false;
};
Fill fill;
uint16_t line_pat = 0xFFFF;

int64_t floor_div(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}
int64_t ceil_div(int64_t a, int64_t b) {
  return -floor_div(-a, b);
}

// Logical units spanned by the screen along an axis, signed: negative when
// the logical axis runs against the pixel axis (y in the usual view).
int64_t span(int a, int b) {
  return b >= a ? int64_t{b} - a + 1 : int64_t{b} - a - 1;
}

int64_t to_px(int64_t lx) {
  return floor_div((lx - view.x1) * W, span(view.x1, view.x2));
}
int64_t to_py(int64_t ly) {
  return floor_div((ly - view.y1) * H, span(view.y1, view.y2));
}

// The first logical unit (from the view's origin) that lands on the pixel.
int64_t to_lx(int64_t px) {
  int64_t s = span(view.x1, view.x2);
  int64_t u = ceil_div(px * std::llabs(s), W);
  return view.x1 + (s < 0 ? -u : u);
}
int64_t to_ly(int64_t py) {
  int64_t s = span(view.y1, view.y2);
  int64_t u = ceil_div(py * std::llabs(s), H);
  return view.y1 + (s < 0 ? -u : u);
}

int16_t clamp16(int64_t v) {
  return static_cast<int16_t>(std::clamp<int64_t>(v, -32768, 32767));
}

inline uint8_t* row(int y) {
  return platform::frame() + y * W;
}

bool is_filled(uint16_t color) {
  return (color & (kFill | kPatternFill)) != 0;
}

// A filled horizontal run of pixels x1..x2 on row y, in the colour word's
// solid colour or its fill pattern. Clips.
void span_fill(int y, int64_t x1, int64_t x2, uint16_t color) {
  if (y < 0 || y >= H) return;
  if (x1 > x2) std::swap(x1, x2);
  if (x2 < 0 || x1 >= W) return;
  int a = static_cast<int>(std::max<int64_t>(x1, 0));
  int b = static_cast<int>(std::min<int64_t>(x2, W - 1));
  uint8_t* p = row(y);
  uint8_t c = color & kColorMask;
  if (!(color & kPatternFill) || fill.pattern == 0xFFFF) {
    std::memset(p + a, c, b - a + 1);
    return;
  }
  unsigned bits = (fill.pattern >> (12 - 4 * (y & 3))) & 0xF;
  bool transparent = fill.transparent || (color & kTransparent);
  uint8_t bg = static_cast<uint8_t>(fill.background);
  for (int x = a; x <= b; ++x) {
    if (bits & (8u >> (x & 3)))
      p[x] = c;
    else if (!transparent)
      p[x] = bg;
  }
}

inline void plot(int64_t x, int64_t y, uint8_t c) {
  if (x >= 0 && x < W && y >= 0 && y < H) row(static_cast<int>(y))[x] = c;
}

// Bresenham between two pixels, both inclusive, the dash mask stepping
// once per pixel when `pattern` is not all ones.
void pixel_line(int64_t x0, int64_t y0, int64_t x1, int64_t y1, uint8_t c, uint16_t pattern) {
  if ((x0 < 0 && x1 < 0) || (y0 < 0 && y1 < 0) || (x0 >= W && x1 >= W) || (y0 >= H && y1 >= H))
    return;
  if (pattern == 0xFFFF && y0 == y1) {
    span_fill(static_cast<int>(y0), x0, x1, c);
    return;
  }
  int64_t dx = std::llabs(x1 - x0), dy = -std::llabs(y1 - y0);
  int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  int64_t err = dx + dy;
  unsigned i = 0;
  for (;;) {
    if (pattern & (0x8000u >> (i++ & 15))) plot(x0, y0, c);
    if (x0 == x1 && y0 == y1) break;
    int64_t e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x0 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y0 += sy;
    }
  }
}

// Lines with an end far off the screen are first cut down to a margin
// around it, so the loop above stays short whatever the caller passes.
void clipped_line(int64_t x0, int64_t y0, int64_t x1, int64_t y1, uint8_t c, uint16_t pattern) {
  constexpr int64_t kFar = 32768;
  auto far = [](int64_t v, int64_t lim) { return v < -kFar || v > lim + kFar; };
  if (far(x0, W) || far(x1, W) || far(y0, H) || far(y1, H)) {
    // Liang-Barsky against the widened rectangle.
    double lo = -1024.0, hix = W + 1024.0, hiy = H + 1024.0;
    double t0 = 0, t1 = 1;
    double fx = static_cast<double>(x0), fy = static_cast<double>(y0);
    double ddx = static_cast<double>(x1 - x0), ddy = static_cast<double>(y1 - y0);
    double p[4] = {-ddx, ddx, -ddy, ddy};
    double q[4] = {fx - lo, hix - fx, fy - lo, hiy - fy};
    for (int k = 0; k < 4; ++k) {
      if (p[k] == 0) {
        if (q[k] < 0) return;
        continue;
      }
      double t = q[k] / p[k];
      if (p[k] < 0)
        t0 = std::max(t0, t);
      else
        t1 = std::min(t1, t);
      if (t0 > t1) return;
    }
    x0 = std::llround(fx + t0 * ddx);
    y0 = std::llround(fy + t0 * ddy);
    x1 = std::llround(fx + t1 * ddx);
    y1 = std::llround(fy + t1 * ddy);
  }
  pixel_line(x0, y0, x1, y1, c, pattern);
}

}  // namespace

void logical_int_view(int x1, int y1, int x2, int y2) {
  view = View{x1, y1, x2, y2};
}

int logical_to_px(int lx) {
  return static_cast<int>(to_px(lx));
}
int logical_to_py(int ly) {
  return static_cast<int>(to_py(ly));
}

void convert_coor_pt(coor_pt* pt, int mode) {
  if (!pt) return;
  switch (mode) {
    case kLogicalToScreen:
      pt->sx = clamp16(to_px(pt->lx));
      pt->sy = clamp16(to_py(pt->ly));
      break;
    case kScreenToLogical:
      pt->lx = clamp16(to_lx(pt->sx));
      pt->ly = clamp16(to_ly(pt->sy));
      break;
    case kScreenWidthToLogical:
      pt->lx = clamp16(int64_t{pt->sx} * std::llabs(span(view.x1, view.x2)) / W);
      break;
    default:
      break;
  }
}

void box(int x1, int y1, int x2, int y2, uint16_t color) {
  int64_t a = to_px(x1), b = to_px(x2), t = to_py(y1), u = to_py(y2);
  if (a > b) std::swap(a, b);
  if (t > u) std::swap(t, u);
  if (b < 0 || a >= W || u < 0 || t >= H) return;
  if (is_filled(color)) {
    int top = static_cast<int>(std::max<int64_t>(t, 0));
    int bottom = static_cast<int>(std::min<int64_t>(u, H - 1));
    for (int y = top; y <= bottom; ++y) span_fill(y, a, b, color);
  } else {
    uint8_t c = color & kColorMask;
    uint16_t pattern = (color & kLinePattern) ? line_pat : 0xFFFF;
    pixel_line(a, t, b, t, c, pattern);
    pixel_line(a, u, b, u, c, pattern);
    pixel_line(a, t, a, u, c, pattern);
    pixel_line(b, t, b, u, c, pattern);
  }
  platform::video_touch();
}

void draw_line(int x1, int y1, int x2, int y2, uint16_t color) {
  uint16_t pattern = (color & kLinePattern) ? line_pat : 0xFFFF;
  clipped_line(to_px(x1), to_py(y1), to_px(x2), to_py(y2), color & kColorMask, pattern);
  platform::video_touch();
}

void circle(int cx, int cy, int radius, uint16_t color) {
  if (radius < 0) return;
  int64_t x0 = to_px(cx), y0 = to_py(cy);
  // The radius is measured along x, where W pixels cover the view's width;
  // pixels are square, so the same count serves for y.
  int64_t r = int64_t{radius} * W / std::llabs(span(view.x1, view.x2));
  r = std::min<int64_t>(r, 1 << 16);
  if (x0 + r < 0 || x0 - r >= W || y0 + r < 0 || y0 - r >= H) return;
  bool filled = is_filled(color);
  uint8_t c = color & kColorMask;
  // half[d]: the widest x offset the outline reaches on the rows d above
  // and below the centre; a filled disc is exactly the outline's inside.
  static std::vector<int64_t> half;
  if (filled) half.assign(static_cast<size_t>(r) + 1, -1);
  int64_t x = 0, y = r, d = 1 - r;
  while (x <= y) {
    if (filled) {
      half[y] = std::max(half[y], x);
      half[x] = std::max(half[x], y);
    } else {
      plot(x0 + x, y0 + y, c);
      plot(x0 - x, y0 + y, c);
      plot(x0 + x, y0 - y, c);
      plot(x0 - x, y0 - y, c);
      plot(x0 + y, y0 + x, c);
      plot(x0 - y, y0 + x, c);
      plot(x0 + y, y0 - x, c);
      plot(x0 - y, y0 - x, c);
    }
    if (d < 0) {
      d += 2 * x + 3;
    } else {
      d += 2 * (x - y) + 5;
      --y;
    }
    ++x;
  }
  if (filled) {
    for (int64_t dy = 0; dy <= r; ++dy) {
      int64_t hw = half[dy];
      if (hw < 0) continue;
      if (y0 - dy >= 0 && y0 - dy < H)
        span_fill(static_cast<int>(y0 - dy), x0 - hw, x0 + hw, color);
      if (dy != 0 && y0 + dy >= 0 && y0 + dy < H)
        span_fill(static_cast<int>(y0 + dy), x0 - hw, x0 + hw, color);
    }
  }
  platform::video_touch();
}

void fastfill(int x, int y, int color, int /*unused*/) {
  int64_t sx = to_px(x), sy = to_py(y);
  if (sx < 0 || sx >= W || sy < 0 || sy >= H) return;
  uint8_t* f = platform::frame();
  const uint8_t old = f[sy * W + sx];
  const uint8_t c = static_cast<uint8_t>(color & kColorMask);
  if (old == c) return;
  // Scan-line fill: each entry is a pixel known to be in the region; the
  // whole run through it is filled, then the start of every run of the old
  // colour directly above and below (within the run's own columns, so
  // diagonal neighbours never join) is pushed.
  struct Seed {
    int16_t x, y;
  };
  static std::vector<Seed> stack;
  stack.clear();
  stack.push_back({static_cast<int16_t>(sx), static_cast<int16_t>(sy)});
  while (!stack.empty()) {
    Seed s = stack.back();
    stack.pop_back();
    uint8_t* p = f + s.y * W;
    if (p[s.x] != old) continue;
    int l = s.x, r = s.x;
    while (l > 0 && p[l - 1] == old) --l;
    while (r < W - 1 && p[r + 1] == old) ++r;
    std::memset(p + l, c, r - l + 1);
    for (int ny : {s.y - 1, s.y + 1}) {
      if (ny < 0 || ny >= H) continue;
      const uint8_t* q = f + ny * W;
      for (int i = l; i <= r; ++i) {
        if (q[i] == old && (i == l || q[i - 1] != old))
          stack.push_back({static_cast<int16_t>(i), static_cast<int16_t>(ny)});
      }
    }
  }
  platform::video_touch();
}

void set_fill_pat(uint16_t pattern, int color, uint16_t flags) {
  fill.pattern = pattern;
  fill.background = color & kColorMask;
  fill.transparent = (flags & kTransparent) != 0;
}

void set_fill_solid(int color) {
  fill.pattern = 0xFFFF;
  fill.background = color & kColorMask;
  fill.transparent = false;
}

void set_line_pat(uint16_t pattern) {
  line_pat = pattern;
}

void map_EGA_palette(int index, int value) {
  if (index < 0 || index > 15) return;
  platform::set_palette_register(index, value & 0x3F);
}

void set_vga_color(int index, int red, int green, int blue) {
  if (index < 0 || index > 255) return;
  auto level = [](int v) { return static_cast<uint8_t>(std::clamp(v, 0, 63)); };
  platform::set_dac(index, platform::Rgb6{level(red), level(green), level(blue)});
}

namespace {
void clear_frame() {
  std::memset(platform::frame(), 0, size_t{W} * H);
  platform::video_touch();
}
}  // namespace

int set_video_mode() {
  if (!platform::video_graphics(true)) return 0;
  clear_frame();
  return kDefaultFont;
}

void screen(int mode) {
  if (mode == 0x8012) {
    if (platform::video_graphics(true)) clear_frame();
  } else if (mode == 0) {
    platform::video_graphics(false);
  }
}

}  // namespace toolkit
