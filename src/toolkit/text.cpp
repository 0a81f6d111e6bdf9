// Bitmap fonts and text output.
//
// A handle indexes a small table. Handle 2 is the toolkit's own font;
// open_mem_font hands out the others. Opening the same font data again
// returns its existing handle with its colours and spacing back at their
// defaults, so a program that sets up its screen again (after a DOS shell,
// or a second start in the same process) does not run out of handles.
#include "toolkit/text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "platform/video.h"
#include "toolkit/gfx.h"

namespace toolkit {

namespace {

constexpr int W = platform::kScreenW;
constexpr int H = platform::kScreenH;
constexpr int kMaxFonts = 16;
// No glyph of a font linked into the program lies further into its bits.
constexpr uint64_t kMaxFontBytes = 1u << 24;

struct Slot {
  const mem_font* font = nullptr;
  int fg = 15;
  int bg = kTransparent;
  int spacing = 0;
};
std::array<Slot, kMaxFonts> slots;
int current = kDefaultFont;

bool usable(const mem_font* f) {
  if (!f || !f->widths || !f->offsets || !f->bits) return false;
  if (f->height < 1 || f->height > 128 || f->baseline > f->height) return false;
  if (f->first > f->last) return false;
  for (int i = 0; i <= f->last - f->first; ++i) {
    unsigned w = f->widths[i];
    if (w == 0) continue;
    uint64_t end = uint64_t{f->offsets[i]} + uint64_t{f->height} * ((w + 7) / 8);
    if (end > kMaxFontBytes) return false;
  }
  return true;
}

Slot* slot(int handle) {
  static bool defaults = false;
  if (!defaults) {
    defaults = true;
    if (usable(&font_default)) slots[kDefaultFont].font = &font_default;
  }
  if (handle < 0 || handle >= kMaxFonts || !slots[handle].font) return nullptr;
  return &slots[handle];
}

// Each byte of glyph bits as eight pixel masks (0xFF where the bit is
// set), the leftmost pixel in the lowest address.
struct Spread {
  uint64_t m[256];
  constexpr Spread() : m() {
    for (int b = 0; b < 256; ++b)
      for (int i = 0; i < 8; ++i)
        if (b & (0x80 >> i)) m[b] |= uint64_t{0xFF} << (8 * i);
  }
};
constexpr Spread spread;

// The glyph's set bits in colour fg, its top row at pixel row `top`,
// pixel by pixel with clipping: the path for characters on a screen edge.
void blit_glyph_clipped(const uint8_t* g, int bpr, int w, int h, int x, int top, uint8_t fg) {
  uint8_t* f = platform::frame();
  int r0 = std::max(0, -top), r1 = std::min(h, H - top);
  // Bits past the glyph's width in its last byte of a row are not its own.
  unsigned last_mask = (0xFF00u >> (w - (bpr - 1) * 8)) & 0xFF;
  for (int r = r0; r < r1; ++r) {
    const uint8_t* src = g + r * bpr;
    uint8_t* line = f + (top + r) * W;
    for (int k = 0; k < bpr; ++k) {
      unsigned b = src[k];
      if (k == bpr - 1) b &= last_mask;
      int base = x + k * 8;
      while (b) {
        int bit = __builtin_clz(b) - 24;
        b &= ~(0x80u >> bit);
        int px = base + bit;
        if (px >= 0 && px < W) line[px] = fg;
      }
    }
  }
}

void fill_cell(int x, int w, int top, int bottom, uint8_t c) {
  int a = std::max(x, 0), b = std::min(x + w, W);
  if (a >= b) return;
  int t = std::max(top, 0), u = std::min(bottom, H - 1);
  uint8_t* f = platform::frame();
  for (int y = t; y <= u; ++y) std::memset(f + y * W + a, c, b - a);
}

// One character: its glyph in fg and, when opaque, the rest of its cell
// (advance pixels wide, spacing included) in bg. Most characters lie wholly
// inside the screen's width and are written eight pixels at a time; the
// others go pixel by pixel.
void draw_char(const uint8_t* g, int w, int advance, int h, int x, int top, uint8_t fg, bool opaque,
               uint8_t bg) {
  const int bpr = (w + 7) / 8;
  const int cols = opaque ? std::max(advance, w) : w;
  const int nbytes = (cols + 7) / 8;
  if (std::endian::native != std::endian::little || x < 0 || x + nbytes * 8 > W) {
    if (opaque) fill_cell(x, cols, top, top + h - 1, bg);
    blit_glyph_clipped(g, bpr, w, h, x, top, fg);
    return;
  }
  const unsigned last_mask = (0xFF00u >> (w - (bpr - 1) * 8)) & 0xFF;
  const uint64_t fg8 = uint64_t{0x0101010101010101} * fg;
  const uint64_t bg8 = uint64_t{0x0101010101010101} * bg;
  // The columns of the last byte that still belong to the cell.
  const uint64_t tail = spread.m[(0xFF00u >> (cols - (nbytes - 1) * 8)) & 0xFF];
  uint8_t* f = platform::frame();
  const int r0 = std::max(0, -top), r1 = std::min(h, H - top);
  for (int r = r0; r < r1; ++r) {
    const uint8_t* src = g + r * bpr;
    uint8_t* p = f + (top + r) * W + x;
    for (int k = 0; k < nbytes; ++k, p += 8) {
      unsigned b = k < bpr ? src[k] : 0;
      if (k == bpr - 1) b &= last_mask;
      const uint64_t m = spread.m[b];
      uint64_t d;
      if (!opaque) {
        if (!b) continue;
        std::memcpy(&d, p, 8);
        d = (d & ~m) | (fg8 & m);
      } else if (k < nbytes - 1) {
        d = (bg8 & ~m) | (fg8 & m);
      } else {
        std::memcpy(&d, p, 8);
        d = (d & ~tail) | (bg8 & tail & ~m) | (fg8 & m);
      }
      std::memcpy(p, &d, 8);
    }
  }
}

}  // namespace

int open_mem_font(const mem_font* data) {
  if (!usable(data)) return 0;
  slot(kDefaultFont);  // settles the default font's slot first
  int free_handle = 0;
  for (int h = kDefaultFont + 1; h < kMaxFonts; ++h) {
    if (slots[h].font == data) {
      slots[h] = Slot{data};
      return h;
    }
    if (!slots[h].font && !free_handle) free_handle = h;
  }
  if (free_handle) slots[free_handle] = Slot{data};
  return free_handle;
}

void curr_font(int handle) {
  if (slot(handle)) current = handle;
}

void font_color(int handle, int fg, int bg) {
  if (Slot* s = slot(handle)) {
    s->fg = fg;
    s->bg = bg;
  }
}

void font_spacing(int handle, int spacing) {
  if (Slot* s = slot(handle)) s->spacing = std::clamp(spacing, 0, 255);
}

void print_font(int x, int y, const char* text, int length) {
  Slot* s = slot(current);
  if (!s || !text || length <= 0) return;
  const mem_font& f = *s->font;
  const uint8_t fg = s->fg & kColorMask;
  const bool opaque = !(s->bg & kTransparent);
  const uint8_t bg = s->bg & kColorMask;
  const int h = f.height;
  int px = logical_to_px(x);
  const int bottom = logical_to_py(y);
  const int top = bottom - h + 1;
  const bool rows_visible = bottom >= 0 && top < H;
  for (int i = 0; i < length && px < W; ++i) {
    unsigned c = static_cast<uint8_t>(text[i]);
    if (c < f.first || c > f.last) continue;
    int w = f.widths[c - f.first];
    if (w == 0) continue;
    int advance = w + s->spacing;
    if (rows_visible && px + advance > 0) {
      draw_char(f.bits + f.offsets[c - f.first], w, advance, h, px, top, fg, opaque, bg);
    }
    px += advance;
  }
  platform::video_touch();
}

int get_line_len(int handle, const char* text, int length) {
  Slot* s = slot(handle);
  if (!s || !text || length <= 0) return 0;
  const mem_font& f = *s->font;
  int len = 0;
  for (int i = 0; i < length; ++i) {
    unsigned c = static_cast<uint8_t>(text[i]);
    if (c < f.first || c > f.last || f.widths[c - f.first] == 0) continue;
    len += f.widths[c - f.first] + s->spacing;
  }
  return len;
}

int font_height(int handle) {
  Slot* s = slot(handle);
  return s ? s->font->height : 0;
}

}  // namespace toolkit
