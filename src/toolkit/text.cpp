// Bitmap fonts and text output.
//
// A handle indexes a small table. Handle 2 is the toolkit's own font;
// open_mem_font hands out the others. Opening the same font data again
// returns its existing handle with its colours and spacing back at their
// defaults, so a program that sets up its screen again (after a DOS shell,
// or a second start in the same process) does not run out of handles.
#include <algorithm>
#include <array>
#include <cstring>

#include "platform/video.h"
#include "toolkit/gfx.h"
#include "toolkit/text.h"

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

// The glyph's set bits in colour fg, its top row at pixel row `top`.
void blit_glyph(const uint8_t* g, int bpr, int w, int h, int x, int top, uint8_t fg) {
  uint8_t* f = platform::frame();
  int r0 = std::max(0, -top), r1 = std::min(h, H - top);
  bool inside = x >= 0 && x + w <= W;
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
        if (inside || (px >= 0 && px < W)) line[px] = fg;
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
      if (opaque) fill_cell(px, advance, top, bottom, bg);
      blit_glyph(f.bits + f.offsets[c - f.first], (w + 7) / 8, w, h, px, top, fg);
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
