// Bitmap fonts and text output.
//
// A handle indexes a small table. Handle 2 is the toolkit's own font;
// open_mem_font hands out the others. Opening the same font data again
// returns its existing handle with its colours and spacing back at their
// defaults, so a program that sets up its screen again (after the Shell command,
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

namespace {

// Unicode of the PC set's characters 0x80..0xFF.
constexpr std::array<uint16_t, 128> kPcHigh = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Latin-1 letters from U+00C0 the PC set lacks, by their plain letter.
constexpr char kPlainLetters[] = "AAAAAAACEEEEIIIIDNOOOOOxOUUUUY?saaaaaaaceeeeiiiidnooooo/ouuuuy?y";

// A few marks typed by word processors into titles.
struct look_alike {
  uint32_t code;
  char c;
};
constexpr look_alike kLookAlikes[] = {{0x2018, '\''}, {0x2019, '\''}, {0x201C, '"'},
                                      {0x201D, '"'},  {0x2013, '-'},  {0x2014, '-'},
                                      {0x00A7, 0x15}, {0x00B6, 0x14}};

char pc_char(uint32_t code) {
  if (code < 0x80) return char(code);
  for (size_t i = 0; i < kPcHigh.size(); ++i)
    if (kPcHigh[i] == code) return char(0x80 + i);
  for (const look_alike& l : kLookAlikes)
    if (l.code == code) return l.c;
  if (code >= 0xC0 && code <= 0xFF) return kPlainLetters[code - 0xC0];
  return '?';
}

// The length of the UTF-8 sequence starting at p (its lead byte not ASCII)
// and its code, 0 when it is not one; `cut` when the text ends inside it.
int utf8_sequence(const uint8_t* p, uint32_t* code, bool* cut) {
  int n;
  uint32_t c;
  uint8_t lo = 0x80, hi = 0xBF;
  if (p[0] >= 0xC2 && p[0] <= 0xDF) {
    n = 2, c = p[0] & 0x1F;
  } else if (p[0] >= 0xE0 && p[0] <= 0xEF) {
    n = 3, c = p[0] & 0x0F;
    if (p[0] == 0xE0) lo = 0xA0;
    if (p[0] == 0xED) hi = 0x9F;
  } else if (p[0] >= 0xF0 && p[0] <= 0xF4) {
    n = 4, c = p[0] & 0x07;
    if (p[0] == 0xF0) lo = 0x90;
    if (p[0] == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  *cut = false;
  for (int i = 1; i < n; ++i) {
    if (!p[i]) {
      *cut = true;
      return i;
    }
    if (p[i] < lo || p[i] > hi) return 0;
    lo = 0x80, hi = 0xBF;
    c = c << 6 | (p[i] & 0x3F);
  }
  *code = c;
  return n;
}

// Whether the text reads as UTF-8: at least one whole sequence and nothing
// that is not one, but for a cut one at the end.
bool reads_as_utf8(const uint8_t* p) {
  bool whole = false;
  while (*p) {
    if (*p < 0x80) {
      ++p;
      continue;
    }
    uint32_t code;
    bool cut;
    const int n = utf8_sequence(p, &code, &cut);
    if (n == 0) return false;
    if (cut) return whole;
    whole = true;
    p += n;
  }
  return whole;
}

}  // namespace

int to_pc_chars(const char* text, char* out, int size) {
  if (size <= 0) return 0;
  const auto* p = reinterpret_cast<const uint8_t*>(text ? text : "");
  const bool utf8 = reads_as_utf8(p);
  int n = 0;
  while (*p && n < size - 1) {
    uint32_t code = *p;
    int step = 1;
    bool cut = false;
    if (utf8 && code >= 0x80) {
      step = utf8_sequence(p, &code, &cut);
      if (cut) break;
    } else if (code >= 0x80 && code < 0xA0) {
      out[n++] = char(code);
      ++p;
      continue;
    }
    out[n++] = pc_char(code);
    p += step;
  }
  out[n] = 0;
  return n;
}

}  // namespace toolkit
