// mkfonts: renders the programs' bitmap fonts from free outline fonts and
// writes them as C++ tables under src/toolkit/fonts/, plus a specimen
// picture of every glyph for checking by eye.
//
//   mkfonts <repository root> [specimen.ppm]
//
// The outline fonts come from Debian's fonts-dejavu-core and lilypond-fonts
// packages; see docs/fonts.md for the licences and the character layouts.
// Everything is rendered with FreeType's hinted one-bit rasteriser, which
// keeps small text crisp; the shapes that must line up pixel-exactly
// (stems, box drawing, shades, arrows, LED segments) are drawn here.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/";
const char* kEmmentaler = "/usr/share/lilypond/2.24.1/fonts/otf/emmentaler-20.otf";

struct Bitmap {
  int w = 0, h = 0;
  std::vector<uint8_t> p;
  Bitmap() = default;
  Bitmap(int w_, int h_) : w(w_), h(h_), p(size_t(std::max(w_, 0)) * std::max(h_, 0)) {}
  bool get(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h && p[y * w + x]; }
  void set(int x, int y, bool v = true) {
    if (x >= 0 && y >= 0 && x < w && y < h) p[y * w + x] = v;
  }
  void hline(int x0, int x1, int y) {
    for (int x = std::min(x0, x1); x <= std::max(x0, x1); ++x) set(x, y);
  }
  void vline(int x, int y0, int y1) {
    for (int y = std::min(y0, y1); y <= std::max(y0, y1); ++y) set(x, y);
  }
  void fill(int x0, int y0, int x1, int y1) {
    for (int y = y0; y <= y1; ++y) hline(x0, x1, y);
  }
  // Ors `b` in with its top-left corner at (x, y).
  void blit(const Bitmap& b, int x, int y) {
    for (int r = 0; r < b.h; ++r)
      for (int c = 0; c < b.w; ++c)
        if (b.get(c, r)) set(x + c, y + r);
  }
  bool empty() const { return std::find(p.begin(), p.end(), 1) == p.end(); }
};

// A glyph is as wide as its advance and as tall as its font's cell.
struct Glyph {
  Bitmap b;
  std::string what;  // for the comment in the generated file
};

struct Font {
  Font(std::string n, std::string sym, std::string fl, std::string src, std::string lic)
      : name(n), symbol(sym), file(fl), source(src), licence(lic) {}
  std::string name, symbol, file, source, licence;
  std::vector<std::string> notes;  // header comment lines
  int height = 0, baseline = 0;
  bool art = false;  // draw every glyph as a picture in the generated file
  std::map<int, Glyph> glyphs;
  Bitmap& cell(int code, int w, const std::string& what) {
    Glyph& g = glyphs[code];
    g.b = Bitmap(w, height);
    g.what = what;
    return g.b;
  }
};

// ---------------------------------------------------------------- FreeType

FT_Library ft;

FT_Face open_face(const std::string& path) {
  FT_Face f;
  if (FT_New_Face(ft, path.c_str(), 0, &f)) {
    std::fprintf(stderr, "mkfonts: cannot open %s\n", path.c_str());
    std::exit(1);
  }
  return f;
}

// One rendered glyph: its bitmap, the pen offset of its left column, the
// rows its top lies above the baseline, and its advance.
struct Raster {
  Bitmap b;
  int left = 0, top = 0, advance = 0;
};

// Renders glyph index `gi` with `px_x` by `px_y` pixels to the em.
Raster render_index(FT_Face f, FT_UInt gi, double px_x, double px_y, bool hint = true) {
  Raster r;
  if (!gi) return r;
  // Hinting works on a square em; a narrower or wider shape is made by
  // transforming the hinted outline.
  FT_Set_Char_Size(f, 0, FT_F26Dot6(std::lround(px_y * 64)), 72, 72);
  FT_Matrix m{FT_Fixed(std::lround(px_x / px_y * 65536)), 0, 0, 0x10000};
  FT_Set_Transform(f, &m, nullptr);
  FT_Int32 flags = FT_LOAD_TARGET_MONO | (hint ? 0 : FT_LOAD_NO_HINTING);
  if (FT_Load_Glyph(f, gi, flags) || FT_Render_Glyph(f->glyph, FT_RENDER_MODE_MONO)) return r;
  const FT_Bitmap& bm = f->glyph->bitmap;
  r.b = Bitmap(int(bm.width), int(bm.rows));
  for (int y = 0; y < int(bm.rows); ++y)
    for (int x = 0; x < int(bm.width); ++x)
      if (bm.buffer[y * bm.pitch + x / 8] & (0x80 >> (x % 8))) r.b.set(x, y);
  r.left = f->glyph->bitmap_left;
  r.top = f->glyph->bitmap_top;
  r.advance = int(std::lround(f->glyph->advance.x / 64.0));
  return r;
}

Raster render_char(FT_Face f, unsigned long ch, double px, bool hint = true) {
  return render_index(f, FT_Get_Char_Index(f, ch), px, px, hint);
}

Raster render_named(FT_Face f, const char* name, double px_x, double px_y, bool hint = true) {
  FT_UInt gi = FT_Get_Name_Index(f, const_cast<char*>(name));
  if (!gi) {
    std::fprintf(stderr, "mkfonts: glyph %s missing\n", name);
    std::exit(1);
  }
  return render_index(f, gi, px_x, px_y, hint);
}

// Puts a raster into a cell with its pen origin at column `x`, its baseline
// on row `base_row` (the row just above the baseline).
void place(Bitmap& cell, const Raster& r, int x, int base_row) {
  cell.blit(r.b, x + r.left, base_row - r.top + 1);
}

// ---------------------------------------------------------------- CP437

// Unicode of code page 437's characters 1..31 and 127..255.
const uint16_t kCp437Low[32] = {0,      0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
                                0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
                                0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
                                0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};
const uint16_t kCp437High[129] = {
    0x2302, 0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8,
    0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB,
    0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3,
    0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB,
    0x00BB, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551,
    0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E,
    0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565,
    0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590,
    0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9,
    0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7,
    0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

unsigned cp437_unicode(int c) {
  if (c < 32) return kCp437Low[c];
  if (c < 127) return unsigned(c);
  return kCp437High[c - 127];
}

// Box-drawing arms of 0xB3..0xDA: up, down, left, right; 1 single, 2 double.
const char* kBoxArms[40] = {"1100", "1110", "1120", "2210", "0210", "0120", "2220", "2200",
                            "0220", "2020", "2010", "1020", "0110", "1001", "1011", "0111",
                            "1101", "0011", "1111", "1102", "2201", "2002", "0202", "2022",
                            "0222", "2202", "0022", "2222", "1022", "2011", "0122", "0211",
                            "2001", "1002", "0102", "0201", "2211", "1122", "1010", "0101"};

void draw_box_char(Bitmap& b, int c) {
  const char* a = kBoxArms[c - 0xB3];
  int cx = (b.w - 1) / 2, cy = (b.h - 1) / 2;
  int up = a[0] - '0', down = a[1] - '0', left = a[2] - '0', right = a[3] - '0';
  // A double arm ends on the far line of a crossing double arm and on the
  // near line of a single one, which joins corners and tees cleanly.
  bool vd = up == 2 || down == 2, hd = left == 2 || right == 2;
  auto vert = [&](int kind, int y0, int y1, bool to_top) {
    if (kind == 1) b.vline(cx, y0, y1);
    if (kind == 2) {
      int reach_near = hd ? cy - 1 : cy, reach_far = hd ? cy + 1 : cy;
      if (to_top) {
        b.vline(cx - 1, 0, left == 2 ? reach_near : reach_far);
        b.vline(cx + 1, 0, right == 2 ? reach_near : reach_far);
        if (!hd && down != 2) b.vline(cx - 1, 0, cy), b.vline(cx + 1, 0, cy);
      } else {
        b.vline(cx - 1, left == 2 ? cy + 1 : (hd ? cy - 1 : cy), b.h - 1);
        b.vline(cx + 1, right == 2 ? cy + 1 : (hd ? cy - 1 : cy), b.h - 1);
      }
    }
  };
  auto horz = [&](int kind, bool to_left) {
    if (kind == 1) {
      if (to_left)
        b.hline(0, cx, cy);
      else
        b.hline(cx, b.w - 1, cy);
    }
    if (kind == 2) {
      if (to_left) {
        b.hline(0, up == 2 ? cx - 1 : (vd ? cx + 1 : cx), cy - 1);
        b.hline(0, down == 2 ? cx - 1 : (vd ? cx + 1 : cx), cy + 1);
      } else {
        b.hline(up == 2 ? cx + 1 : (vd ? cx - 1 : cx), b.w - 1, cy - 1);
        b.hline(down == 2 ? cx + 1 : (vd ? cx - 1 : cx), b.w - 1, cy + 1);
      }
    }
  };
  if (up == 1) b.vline(cx, 0, hd ? cy + 1 : cy);
  if (down == 1) b.vline(cx, hd ? cy - 1 : cy, b.h - 1);
  if (up == 2) vert(2, 0, cy, true);
  if (down == 2) vert(2, cy, b.h - 1, false);
  horz(left, true);
  horz(right, false);
}

// Shades, blocks, triangles and arrows: drawn so they fill or centre in
// the cell exactly. Returns false for other characters.
bool draw_graphic(Bitmap& b, int c, int base_row) {
  int w = b.w, h = b.h;
  switch (c) {
    case 0xB0:
    case 0xB1:
    case 0xB2:
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          bool light = (y % 2 == 0) ? x % 4 == 0 : x % 4 == 2;
          bool medium = (x + y) % 2 == 0;
          b.set(x, y, c == 0xB0 ? light : c == 0xB1 ? medium : !light);
        }
      return true;
    case 0xDB:
      b.fill(0, 0, w - 1, h - 1);
      return true;
    case 0xDC:
      b.fill(0, h / 2, w - 1, h - 1);
      return true;
    case 0xDF:
      b.fill(0, 0, w - 1, h / 2 - 1);
      return true;
    case 0xDD:
      b.fill(0, 0, w / 2 - 1, h - 1);
      return true;
    case 0xDE:
      b.fill(w / 2, 0, w - 1, h - 1);
      return true;
    case 0xFE: {
      int s = std::max(2, w / 2), y0 = base_row - s + 1 - (base_row - s + 1 > h / 4 ? 1 : 0);
      b.fill((w - s) / 2, y0, (w - s) / 2 + s - 1, y0 + s - 1);
      return true;
    }
    case 0x16:
      b.fill(0, base_row - h / 5, w - 2, base_row);
      return true;
    default:
      break;
  }
  if (c >= 0xB3 && c <= 0xDA) {
    draw_box_char(b, c);
    return true;
  }
  if (c == 0x0D || c == 0x0E) {
    // One note, or two beamed: the outlines blur into a smudge this small.
    int top = std::max(0, base_row - std::max(6, base_row * 8 / 10));
    int hw = std::max(3, (w - 1) / 3), hh = std::max(2, hw * 2 / 3);
    auto note = [&](int x0) {
      b.fill(x0, base_row - hh + 1, x0 + hw - 1, base_row);
      if (hw >= 4) b.set(x0, base_row - hh + 1, false), b.set(x0 + hw - 1, base_row, false);
      b.vline(x0 + hw - 1, top, base_row);
    };
    if (c == 0x0E) {
      int x1 = w - 1 - hw;
      note(0);
      note(x1);
      b.fill(hw - 1, top, x1 + hw - 1, top + std::max(1, hh / 2));
    } else {
      note(1);
      for (int k = 1; k <= std::min(3, (base_row - top) / 2); ++k) b.set(hw + k, top + k);
    }
    return true;
  }
  // Solid triangles, the largest that fit the cell's letter height.
  int lh = std::min(w - 1, base_row + 1);  // the triangle's length along its point
  if (c == 0x1E || c == 0x1F) {
    int half = (w - 1) / 2;  // rows: half + 1
    int rows = half + 1, y0 = base_row - rows + 1 - std::max(0, (base_row + 1 - rows) / 3);
    for (int r = 0; r < rows; ++r) {
      int k = c == 0x1E ? r : rows - 1 - r;
      b.hline(half - k, half + k, y0 + r);
    }
    return true;
  }
  if (c == 0x10 || c == 0x11) {
    int len = std::min(w - 1, (lh + 1) / 2 + 1), rows = 2 * len - 1;
    int y0 = base_row - rows + 1 - std::max(0, (base_row + 1 - rows) / 3);
    if (y0 < 0) y0 = 0;
    for (int r = 0; r < rows; ++r) {
      int k = len - 1 - std::abs(r - (len - 1));
      if (c == 0x10)
        b.hline(0, k, y0 + r);
      else
        b.hline(len - 1 - k, len - 1, y0 + r);
    }
    return true;
  }
  // Arrows: a one-pixel shaft with an open head.
  int cx = (w - 1) / 2;
  int top = std::max(0, base_row - std::max(5, (base_row * 9) / 10)), bot = base_row;
  int cy = (top + bot) / 2;
  int head = std::max(2, std::min(cx, (bot - top) / 3));
  auto up_head = [&](int y) {
    for (int k = 1; k <= head; ++k) b.set(cx - k, y + k), b.set(cx + k, y + k);
  };
  auto down_head = [&](int y) {
    for (int k = 1; k <= head; ++k) b.set(cx - k, y - k), b.set(cx + k, y - k);
  };
  int x0 = 0, x1 = w - 2;
  auto left_head = [&](int x) {
    for (int k = 1; k <= std::min(head, cy - top); ++k) b.set(x + k, cy - k), b.set(x + k, cy + k);
  };
  auto right_head = [&](int x) {
    for (int k = 1; k <= std::min(head, cy - top); ++k) b.set(x - k, cy - k), b.set(x - k, cy + k);
  };
  switch (c) {
    case 0x18:
      b.vline(cx, top, bot);
      up_head(top);
      return true;
    case 0x19:
      b.vline(cx, top, bot);
      down_head(bot);
      return true;
    case 0x12:
      b.vline(cx, top, bot);
      up_head(top);
      down_head(bot);
      return true;
    case 0x17:
      b.vline(cx, top, bot - 2);
      up_head(top);
      down_head(bot - 2);
      b.hline(cx - head, cx + head, bot);
      return true;
    case 0x1A:
      b.hline(x0, x1, cy);
      right_head(x1);
      return true;
    case 0x1B:
      b.hline(x0, x1, cy);
      left_head(x0);
      return true;
    case 0x1D:
      b.hline(x0, x1, cy);
      left_head(x0);
      right_head(x1);
      return true;
    default:
      return false;
  }
}

// A text face over code page 437: outlines for letters and most symbols,
// drawn shapes for the graphics. `fixed` > 0 makes every glyph that wide.
void text_font(Font& f, FT_Face face, FT_Face fallback, double px, int fixed, int graphic_w) {
  int base_row = f.height - f.baseline - 1;
  for (int c = 1; c < 256; ++c) {
    unsigned u = cp437_unicode(c);
    char what[32];
    if (c >= 32 && c < 127)
      std::snprintf(what, sizeof what, "'%c'", c == '\'' ? '`' : c);
    else
      std::snprintf(what, sizeof what, "U+%04X", u);
    bool graphic = (c >= 0xB0 && c <= 0xDF) || c == 0xFE || c == 0x16 || c == 0x0D || c == 0x0E ||
                   c == 0x10 || c == 0x11 || c == 0x12 || c == 0x17 || (c >= 0x18 && c <= 0x1B) ||
                   c == 0x1D || c == 0x1E || c == 0x1F;
    if (graphic) {
      int w = fixed ? fixed : graphic_w;
      Bitmap& b = f.cell(c, w, what);
      if (!draw_graphic(b, c, base_row)) std::fprintf(stderr, "mkfonts: no drawing for %d\n", c);
      continue;
    }
    FT_Face use = FT_Get_Char_Index(face, u) ? face : fallback;
    if (!FT_Get_Char_Index(use, u)) continue;
    Raster r = render_char(use, u, px);
    int w, x;
    if (fixed) {
      w = fixed;
      x = r.b.w ? (fixed - r.b.w) / 2 - r.left : 0;  // centre the ink
      if (c == ' ' || c == 0xA0) x = 0;
    } else {
      x = std::max(0, -r.left);
      w = std::max(r.advance + x, x + r.left + r.b.w);
      if (c == ' ' || c == 0xA0) w = std::max(r.advance, 2);
    }
    if (w <= 0) continue;
    Bitmap& b = f.cell(c, w, what);
    // A low underscore or descender would fall out of a tight cell: lift it.
    int overflow = base_row - r.top + 1 + r.b.h - f.height;
    place(b, r, x, base_row - std::max(0, overflow));
  }
}

// ---------------------------------------------------------------- LED

// Seven segments two pixels thick, ends clipped so neighbours only touch
// at a corner, the way the lit bars of a display look.
void led_font(Font& f) {
  const int w = 9, h = f.height;  // 15
  auto segs = [&](Bitmap& b, const char* on) {
    const int t = 2, mid = 6;  // middle bar rows mid..mid+1
    for (const char* s = on; *s; ++s) switch (*s) {
        case 'a':
          b.fill(t, 0, w - 1 - t, t - 1);
          break;
        case 'b':
          b.fill(w - t, t, w - 1, mid - 1);
          break;
        case 'c':
          b.fill(w - t, mid + t, w - 1, h - 1 - t);
          break;
        case 'd':
          b.fill(t, h - t, w - 1 - t, h - 1);
          break;
        case 'e':
          b.fill(0, mid + t, t - 1, h - 1 - t);
          break;
        case 'f':
          b.fill(0, t, t - 1, mid - 1);
          break;
        case 'g':
          b.fill(t, mid, w - 1 - t, mid + 1);
          break;
      }
  };
  const char* digits[10] = {"abcdef", "bc",     "abged", "abgcd",   "fgbc",
                            "afgcd",  "afgedc", "abc",   "abcdefg", "abcdfg"};
  for (int d = 0; d < 10; ++d) {
    char what[8];
    std::snprintf(what, sizeof what, "'%d'", d);
    segs(f.cell('0' + d, w, what), digits[d]);
  }
  f.cell(' ', w, "' '");
  segs(f.cell('-', w, "'-'"), "g");
  Bitmap& colon = f.cell(':', 4, "':'");
  colon.fill(1, 3, 2, 4);
  colon.fill(1, 10, 2, 11);
  Bitmap& dot = f.cell('.', 4, "'.'");
  dot.fill(1, h - 2, 2, h - 1);
  // Hex letters in segment form, for any counter that wants them.
  const char* letters[6] = {"abcefg", "cdefg", "ged", "bcdeg", "adefg", "aefg"};
  for (int i = 0; i < 6; ++i) {
    char what[8];
    std::snprintf(what, sizeof what, "'%c'", 'A' + i);
    segs(f.cell('A' + i, w, what), letters[i]);
  }
}

// ---------------------------------------------------------------- music

// Emmentaler draws one staff space as a quarter of its em.
struct Music {
  FT_Face face;
  double sx, sy;  // pixels per staff space, across and down
  Raster glyph(const char* name, double scale_x = 1, double scale_y = 1, bool hint = true) const {
    return render_named(face, name, 4 * sx * scale_x, 4 * sy * scale_y, hint);
  }
};

// A note drawn into `b` with its head's centre on row `cy`, its left edge at
// column `x0`. `type`: 0 whole, 1 half, 2 quarter, 3 eighth, 4 sixteenth,
// 5 thirty-second. The stem runs `stem` rows from the centre at column
// `x0 + head_w - 1` (up) or `x0` + `down_col` (down).
struct NoteShape {
  int head_w, stem, down_col;
};

void draw_note(Bitmap& b, const Music& m, const NoteShape& s, int x0, int cy, int type, bool up,
               bool dotted) {
  const char* heads[3] = {"noteheads.s0", "noteheads.s1", "noteheads.s2"};
  Raster head = m.glyph(heads[std::min(type, 2)]);
  // Centre the head's ink on (x0 .. x0 + head_w - 1, cy).
  int hx = x0 + (s.head_w - head.b.w) / 2, hy = cy - head.b.h / 2;
  if (type == 0) hx = x0 + (s.head_w - head.b.w) / 2;
  b.blit(head.b, hx, hy);
  int sx = up ? x0 + s.head_w - 1 : x0 + s.down_col;
  int tip = up ? cy - s.stem : cy + s.stem;
  if (type > 0) b.vline(sx, up ? tip : cy, up ? cy : tip);
  if (type >= 3) {
    // Flags are drawn: at these sizes a pixel pattern reads better than a
    // scaled outline. Each string is one row from the stem outward.
    static const std::vector<std::string> big8 = {"#",      "##",    ".##",    "..##",
                                                  "...##",  "...##", "....##", "....##",
                                                  "....##", "....#", "...##",  "...#"};
    static const std::vector<std::string> big16 = {"#",     "##",    ".##",   "..##", "...##",
                                                   "...##", "....#", "...##", "...#"};
    static const std::vector<std::string> small8 = {"#", "##", ".##", "..##", "..##", "..#", ".#"};
    static const std::vector<std::string> small16 = {"#", "##", ".##", "..##", "..#"};
    bool big = s.stem > 20;
    const auto& shape = type == 3 ? (big ? big8 : small8) : (big ? big16 : small16);
    int step = big ? 5 : 3;
    for (int k = 0; k < type - 2; ++k)
      for (size_t r = 0; r < shape.size(); ++r)
        for (size_t c = 0; c < shape[r].size(); ++c)
          if (shape[r][c] == '#') {
            int row = int(r) + k * step;
            b.set(sx + 1 + int(c), up ? tip + row : tip - row);
          }
  }
  if (dotted) {
    int dx = (type == 0 ? hx + head.b.w : x0 + s.head_w) + 2;
    b.fill(dx, cy - 3, dx + 1, cy - 2);
  }
}

std::string art_name(int type) {
  const char* n[6] = {"whole", "half", "quarter", "eighth", "sixteenth", "thirty-second"};
  return n[type];
}

// note603: the staff font. Every glyph shares one anchor row: the row that
// lies on the note's staff position.
constexpr int kStaffH = 81, kStaffAnchor = 40;  // rows from the top

void staff_font(Font& f, FT_Face emm) {
  f.height = kStaffH;
  f.baseline = kStaffH - 1 - kStaffAnchor;
  const int cy = kStaffAnchor;
  Music heads{emm, 9.0 / 1.30, 9.0 / 1.09};  // a 9 x 9 filled head
  Music signs{emm, 5.5 / 1.10, 8.0};         // a sharp 6 pixels wide
  NoteShape shape{9, 32, 1};
  const int types[5] = {7, 8, 9, 10, 11};
  for (int t = 0; t < 5; ++t) {
    int type = t == 0 ? 0 : t;  // whole, half, quarter, eighth, sixteenth
    for (int dot = 0; dot < 2; ++dot)
      for (int up = 1; up >= 0; --up) {
        int code = types[t] + (up ? 0 : 32) + (dot ? 64 : 0);
        int w = shape.head_w + (type >= 3 && up ? 7 : 0) + (dot ? 5 : 0) + (t == 0 ? 4 : 0);
        std::string what = (dot ? "dotted " : "") + art_name(type) +
                           (t == 0 ? ""
                            : up   ? ", stem up"
                                   : ", stem down");
        draw_note(f.cell(code, w, what), heads, shape, 0, cy, type, up, dot);
      }
  }
  // Rests keep Emmentaler's origins: the whole rest hangs from its line,
  // the half rest sits on it, the others centre on it.
  const char* rests[5] = {"rests.0", "rests.1", "rests.2", "rests.3", "rests.4"};
  for (int i = 0; i < 5; ++i) {
    Raster r = heads.glyph(rests[i], 1.0, 1.0);
    if (i <= 1) {  // the block rests: as wide as a head, two rows thicker for legibility
      Bitmap& b = f.cell(12 + i, shape.head_w + 2, art_name(i) + " rest");
      if (i == 0)
        b.fill(0, cy, shape.head_w + 1, cy + 4);
      else
        b.fill(0, cy - 4, shape.head_w + 1, cy);
      continue;
    }
    Bitmap& b = f.cell(12 + i, r.b.w + 1, art_name(i) + " rest");
    place(b, r, -r.left, cy);
  }
  // Chord heads.
  {
    Raster open = heads.glyph("noteheads.s1"), full = heads.glyph("noteheads.s2");
    Bitmap& o = f.cell(28, shape.head_w, "open head");
    o.blit(open.b, (shape.head_w - open.b.w) / 2, cy - open.b.h / 2);
    Bitmap& c = f.cell(29, shape.head_w, "filled head");
    c.blit(full.b, (shape.head_w - full.b.w) / 2, cy - full.b.h / 2);
  }
  Bitmap& dot = f.cell('.', 3, "dot");
  dot.fill(0, cy - 3, 1, cy - 2);
  const char* acc[3][2] = {{"accidentals.sharp", "sharp"},
                           {"accidentals.flat", "flat"},
                           {"accidentals.natural", "natural"}};
  const int acc_code[3] = {'#', 'b', 'n'};
  for (int i = 0; i < 3; ++i) {
    Raster r = signs.glyph(acc[i][0]);
    Bitmap& b = f.cell(acc_code[i], std::max(r.b.w, 4), acc[i][1]);
    place(b, r, std::max(0, -r.left), cy);
  }
  // Tie ends: a third of an arc each, 11 pixels long, rising 3 pixels.
  const int tw = 11;
  const int rise[tw] = {0, 1, 1, 2, 2, 2, 3, 3, 3, 3, 3};
  struct TieGlyph {
    int code;
    bool above, start;
    const char* what;
  } ties[4] = {{'[', true, true, "tie start, arching up"},
               {']', true, false, "tie end, arching up"},
               {'{', false, true, "tie start, arching down"},
               {'}', false, false, "tie end, arching down"}};
  for (const auto& t : ties) {
    Bitmap& b = f.cell(t.code, tw, t.what);
    for (int x = 0; x < tw; ++x) {
      int k = rise[t.start ? x : tw - 1 - x];
      int y = t.above ? cy - k : cy + k;
      b.set(x, y);
      if (k == 3) b.set(x, t.above ? y + 1 : y - 1);  // thicker crown, as a tie swells
    }
  }
  f.notes = {
      "Layout: codes follow the notation view's note types. Every glyph's",
      "staff-position row is row 40 of the 81-row cell (40 rows above the cell's",
      "bottom): print at logical (x, y - 80) to put it on the staff position y.",
      "  7..11   whole, half, quarter, eighth, sixteenth note, stem up",
      "  39..43  the same, stem down (39 is the whole note again)",
      "  71..75, 103..107  the dotted forms of 7..11 and 39..43",
      "  12..16  whole, half, quarter, eighth, sixteenth rest",
      "  28 open head, 29 filled head (chord heads, no stem)",
      "  '.' dot, '#' sharp, 'b' flat, 'n' natural",
      "  '[' ']' tie start and end arching up, '{' '}' arching down",
      "Heads are 9 x 9 pixels at columns 0..8; an up stem stands in column 8,",
      "a down stem in column 1, 32 rows long from the anchor row.",
  };
}

// clefs: treble and bass clefs and the time signature's digits.
constexpr int kClefH = 72;

void clef_font(Font& f, FT_Face emm, FT_Face digits_face) {
  f.height = kClefH;
  f.baseline = 0;
  const int bottom = kClefH - 1;
  // The view prints the treble clef 25 pixels below its G line and the bass
  // clef 18 pixels below its F line; the clefs' own line sits on that row.
  Music g{emm, 9.5, 9.5}, fc{emm, 8.8, 8.8};
  Raster tr = g.glyph("clefs.G"), bs = fc.glyph("clefs.F");
  place(f.cell('G', tr.b.w + tr.left + 1, "treble clef"), tr, 0, bottom - 25);
  place(f.cell('F', bs.b.w + bs.left + 1, "bass clef"), bs, 0, bottom - 18);
  // Time-signature digits: 19 rows tall, 6 columns wide, bottom on the cell's
  // bottom row (two digits stand 6.5 pixels apart).
  for (int d = 0; d < 10; ++d) {
    Bitmap& b = f.cell('0' + d, 6, std::string("time signature ") + char('0' + d));
    Raster r = render_index(digits_face, FT_Get_Char_Index(digits_face, '0' + d), 11.0, 26.0);
    place(b, r, (6 - r.b.w) / 2 - r.left, bottom);
  }
  f.notes = {
      "Layout: 'G' treble clef, its G line 25 rows above the cell's bottom row;",
      "'F' bass clef, its F line 18 rows above the bottom row; '0'..'9' the",
      "time signature's digits, 6 pixels wide, standing on the bottom row.",
  };
}

// note20: the tool bars' icons, twenty rows.
void icon_font(Font& f, FT_Face emm, FT_Face sans, FT_Face sans_bold) {
  f.height = 20;
  f.baseline = 2;
  const int base = 17;  // row of a head's centre and of the digits' baseline
  Music m{emm, 6.0 / 1.30, 6.0 / 1.09};
  NoteShape shape{7, 14, 0};
  for (int t = 0; t < 6; ++t) {
    int w = shape.head_w + (t >= 3 ? 6 : 0) + (t == 0 ? 2 : 0);
    Bitmap& b = f.cell(1 + t, w, art_name(t) + " note");
    draw_note(b, m, shape, t == 0 ? 1 : 0, base - 2, t, true, false);
  }
  Bitmap& dot = f.cell(8, 6, "dot");
  dot.fill(1, base - 5, 3, base - 3);
  dot.hline(2, 2, base - 6), dot.hline(2, 2, base - 2), dot.set(0, base - 4), dot.set(4, base - 4);
  {
    Raster r = render_char(sans_bold, '3', 14);
    Bitmap& b = f.cell(9, r.advance + 1, "triplet");
    place(b, r, 0, base);
  }
  {
    // User-defined length: a quarter note marked with a question mark.
    Bitmap& b = f.cell(10, 14, "user-defined length");
    draw_note(b, m, shape, 0, base - 2, 2, true, false);
    Raster q = render_char(sans_bold, '?', 11);
    place(b, q, 8, base - 5);
  }
  {
    // Edit tool: the mouse arrow.
    Bitmap& b = f.cell(11, 11, "edit tool (arrow)");
    const char* arrow[] = {"X",      "XX",      "XXX",      "XXXX",    "XXXXX",
                           "XXXXXX", "XXXXXXX", "XXXXXXXX", "XXXXX",   "XX XXX",
                           "X  XXX", "    XXX", "    XXX",  "     XXX"};
    for (int r = 0; r < 14; ++r)
      for (int c = 0; arrow[r][c]; ++c)
        if (arrow[r][c] == 'X') b.set(c + 1, 3 + r);
  }
  {
    // Delete tool: a bold cross.
    Bitmap& b = f.cell(12, 12, "delete tool (cross)");
    for (int k = 0; k < 10; ++k) {
      b.fill(1 + k, 5 + k, 2 + k, 5 + k);
      b.fill(9 - k, 5 + k, 10 - k, 5 + k);
    }
  }
  Music signs{emm, 5.0, 5.5};
  const char* acc[3] = {"accidentals.sharp", "accidentals.flat", "accidentals.natural"};
  const char* acc_what[3] = {"sharp", "flat", "natural"};
  for (int i = 0; i < 3; ++i) {
    Raster r = signs.glyph(acc[i]);
    Bitmap& b = f.cell(13 + i, r.b.w + 2, acc_what[i]);
    place(b, r, 1 - r.left, 10);
  }
  {
    // Step entry: three white keys and two black keys of a keyboard.
    Bitmap& b = f.cell(16, 15, "step entry (keyboard)");
    int top = 4, bot = 17;
    b.hline(0, 13, top), b.hline(0, 13, bot);
    for (int k = 0; k <= 3; ++k) b.vline(k * 13 / 3 + (k == 3 ? 0 : 0), top, bot);
    for (int k = 1; k <= 2; ++k) b.fill(k * 13 / 3 - 1, top, k * 13 / 3 + 1, top + 7);
  }
  {
    // Insert tool: a pencil, point down-left.
    Bitmap& b = f.cell(18, 14, "insert tool (pencil)");
    for (int k = 0; k < 11; ++k) {
      int x = 3 + k, y = 15 - k;
      b.set(x, y - 2), b.set(x + 1, y - 1), b.set(x + 2, y);  // the pencil's two edges
      if (k > 1) b.set(x + 1, y - 2);
    }
    b.set(1, 17), b.set(2, 16), b.set(2, 17), b.set(3, 16), b.set(1, 16);  // the point
    b.fill(11, 3, 12, 4);                                                  // the rubber
  }
  const char* rests[5] = {"rests.0", "rests.1", "rests.2", "rests.3", "rests.4"};
  for (int i = 0; i < 5; ++i) {
    Bitmap& b = f.cell(20 + i, 12, art_name(i) + " rest");
    if (i == 0) {  // hanging from a short line
      b.hline(0, 11, 8);
      b.fill(3, 9, 8, 11);
    } else if (i == 1) {  // sitting on one
      b.hline(0, 11, 13);
      b.fill(3, 10, 8, 12);
    } else {
      Raster r = m.glyph(rests[i], 1.2, 1.2);
      place(b, r, (12 - r.b.w) / 2 - r.left, 10);
    }
  }
  Bitmap& up = f.cell(30, 9, "pointer, pointing up");
  for (int r = 0; r < 5; ++r) up.hline(4 - r, 4 + r, base - 4 + r);
  Bitmap& down = f.cell(31, 9, "pointer, pointing down");
  for (int r = 0; r < 5; ++r) down.hline(r, 8 - r, base - 4 + r);
  f.cell(' ', 7, "' '");
  for (int d = 0; d < 10; ++d) {
    Raster r = render_char(sans, '0' + d, 12);
    Bitmap& b = f.cell('0' + d, 7, std::string("'") + char('0' + d) + "'");
    place(b, r, (7 - r.b.w) / 2 - r.left, base);
  }
  f.notes = {
      "Layout: 1..6 whole .. thirty-second note, 8 dot, 9 triplet, 10 user-defined",
      "length, 11 edit tool, 12 delete tool, 13 sharp, 14 flat, 15 natural,",
      "16 step entry, 18 insert tool, 20..24 whole .. sixteenth rest, 30 pointer",
      "up, 31 pointer down, ' ' and '0'..'9' for measure numbers. Icons fill rows",
      "3..18 of the 20; digits stand on row 17.",
  };
}

// ---------------------------------------------------------------- output

std::string hex(int v) {
  char b[8];
  std::snprintf(b, sizeof b, "0x%02X", v);
  return b;
}

bool write_font(const Font& f, const std::string& root) {
  std::string path = root + "/src/toolkit/fonts/" + f.file;
  FILE* o = std::fopen(path.c_str(), "w");
  if (!o) return false;
  int first = f.glyphs.begin()->first, last = f.glyphs.rbegin()->first;
  std::fprintf(o, "// Generated by tools/mkfonts: do not edit, run the tool again.\n");
  std::fprintf(o, "// Font \"%s\": %d rows, %d below the baseline, characters %d..%d.\n",
               f.name.c_str(), f.height, f.baseline, first, last);
  std::fprintf(o, "// Source: %s\n// Licence: %s\n", f.source.c_str(), f.licence.c_str());
  for (const auto& n : f.notes) std::fprintf(o, "// %s\n", n.c_str());
  std::fprintf(o, "#include <cstdint>\n\n#include \"toolkit/text.h\"\n\nnamespace toolkit {\n\n");
  std::fprintf(o, "namespace {\n\nconst uint8_t kWidths[] = {");
  for (int c = first; c <= last; ++c) {
    auto it = f.glyphs.find(c);
    std::fprintf(o, "%s%d,", (c - first) % 20 ? " " : "\n    ",
                 it == f.glyphs.end() ? 0 : it->second.b.w);
  }
  std::fprintf(o, "\n};\n\nconst uint32_t kOffsets[] = {");
  uint32_t off = 0;
  for (int c = first; c <= last; ++c) {
    auto it = f.glyphs.find(c);
    std::fprintf(o, "%s%u,", (c - first) % 10 ? " " : "\n    ", off);
    if (it != f.glyphs.end()) off += uint32_t((it->second.b.w + 7) / 8 * f.height);
  }
  std::fprintf(o, "\n};\n\nconst uint8_t kBits[] = {\n");
  for (const auto& [c, g] : f.glyphs) {
    int bpr = (g.b.w + 7) / 8;
    std::fprintf(o, "    // %d %s, %d wide\n", c, g.what.c_str(), g.b.w);
    if (f.art) {
      for (int y = 0; y < f.height; ++y) {
        std::string line = "   ", pic;
        for (int k = 0; k < bpr; ++k) {
          int v = 0;
          for (int bit = 0; bit < 8; ++bit)
            if (g.b.get(k * 8 + bit, y)) v |= 0x80 >> bit;
          line += " " + hex(v) + ",";
        }
        for (int x = 0; x < g.b.w; ++x) pic += g.b.get(x, y) ? '#' : '.';
        std::fprintf(o, "%-40s // %s\n", line.c_str(), pic.c_str());
      }
    } else {
      std::string line = "   ";
      int n = 0;
      for (int y = 0; y < f.height; ++y)
        for (int k = 0; k < bpr; ++k) {
          int v = 0;
          for (int bit = 0; bit < 8; ++bit)
            if (g.b.get(k * 8 + bit, y)) v |= 0x80 >> bit;
          line += " " + hex(v) + ",";
          if (++n % 16 == 0) {
            std::fprintf(o, "%s\n", line.c_str());
            line = "   ";
          }
        }
      if (line.size() > 3) std::fprintf(o, "%s\n", line.c_str());
    }
  }
  std::fprintf(o, "};\n\n}  // namespace\n\n");
  std::fprintf(o,
               "extern const mem_font %s = {\"%s\", %d, %d, %d, %d, kWidths, kOffsets, kBits};\n",
               f.symbol.c_str(), f.name.c_str(), f.height, f.baseline, first, last);
  std::fprintf(o, "\n}  // namespace toolkit\n");
  return std::fclose(o) == 0;
}

// The specimen: every font's glyphs in rows on a white page, as a PPM.
void write_specimen(const std::vector<Font*>& fonts, const std::string& path) {
  const int W = 800, H = 1100;
  std::vector<uint8_t> px(W * H, 255);
  int y = 2;
  for (const Font* f : fonts) {
    int x = 2;
    for (const auto& [c, g] : f->glyphs) {
      (void)c;
      if (x + g.b.w + 1 > W) {
        x = 2;
        y += f->height + 2;
      }
      if (y + f->height > H) break;
      for (int r = 0; r < f->height; ++r)
        for (int k = 0; k < g.b.w; ++k) {
          uint8_t& p = px[(y + r) * W + x + k];
          if (g.b.get(k, r))
            p = 0;
          else if (f->art)
            p = 235;  // show the cells of the music fonts
        }
      x += g.b.w + (f->art ? 2 : 0);
    }
    y += f->height + 4;
  }
  FILE* o = std::fopen(path.c_str(), "wb");
  if (!o) return;
  std::fprintf(o, "P5\n%d %d\n255\n", W, H);
  std::fwrite(px.data(), 1, px.size(), o);
  std::fclose(o);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: mkfonts <repository root> [specimen.pgm]\n");
    return 2;
  }
  std::string root = argv[1];
  FT_Init_FreeType(&ft);
  std::string dj = kDejaVu;
  FT_Face mono = open_face(dj + "DejaVuSansMono-Bold.ttf");
  FT_Face sans = open_face(dj + "DejaVuSans.ttf");
  FT_Face sans_bold = open_face(dj + "DejaVuSans-Bold.ttf");
  FT_Face serif = open_face(dj + "DejaVuSerif.ttf");
  FT_Face serif_cond = open_face(dj + "DejaVuSerifCondensed.ttf");
  FT_Face emm = open_face(kEmmentaler);

  const std::string dejavu_lic =
      "Bitstream Vera licence with DejaVu changes in the public domain (Debian "
      "fonts-dejavu-core); glyphs modified and added, so this is not a Vera font";
  const std::string emm_lic =
      "SIL Open Font License 1.1 (Debian lilypond-fonts, mf/*); a bitmap derivative, "
      "not named after the reserved names Emmentaler or Feta";

  Font dflt{"default", "font_default", "default.cpp",
            "DejaVu Sans Mono Bold, 10 pixels; "
            "graphics drawn by tools/mkfonts",
            dejavu_lic};
  dflt.height = 10, dflt.baseline = 2;
  dflt.notes = {"Code page 437, 8 x 10 cells."};
  text_font(dflt, mono, sans, 10, 8, 8);

  Font r18{"rmn1_18", "font_rmn1_18", "rmn1_18.cpp",
           "DejaVu Serif, 15 pixels; graphics drawn by tools/mkfonts", dejavu_lic};
  r18.height = 18, r18.baseline = 4;
  r18.notes = {"Code page 437, proportional."};
  text_font(r18, serif, sans, 15, 0, 9);

  Font r11{"rmn1_11", "font_rmn1_11", "rmn1_11.cpp",
           "DejaVu Serif Condensed, 10 pixels; graphics drawn by tools/mkfonts", dejavu_lic};
  r11.height = 11, r11.baseline = 2;
  r11.notes = {"Code page 437, proportional."};
  text_font(r11, serif_cond, sans, 10, 0, 7);

  Font led{"led15_92", "font_led15_92", "led15_92.cpp", "drawn by tools/mkfonts",
           "part of Orvindale"};
  led.height = 15, led.baseline = 0, led.art = true;
  led.notes = {"Seven-segment digits 9 x 15, ' ', '-', '.', ':', 'A'..'F'."};
  led_font(led);

  Font staff{"note603", "font_note603", "note603.cpp",
             "Emmentaler (emmentaler-20.otf); stems, dots, ties drawn by tools/mkfonts", emm_lic};
  staff.art = true;
  staff_font(staff, emm);

  Font clefs{"clefs", "font_clefs", "clefs.cpp",
             "Emmentaler (emmentaler-20.otf) clefs; digits from DejaVu Sans Condensed Bold",
             emm_lic + "; digits: " + dejavu_lic};
  clefs.art = true;
  FT_Face cond_bold = open_face(dj + "DejaVuSansCondensed-Bold.ttf");
  clef_font(clefs, emm, cond_bold);

  Font icons{"note20", "font_note20", "note20.cpp",
             "Emmentaler (emmentaler-20.otf) heads, flags, rests and accidentals; DejaVu Sans "
             "digits; the rest drawn by tools/mkfonts",
             emm_lic + "; digits: " + dejavu_lic};
  icons.art = true;
  icon_font(icons, emm, sans, sans_bold);

  std::vector<Font*> all = {&dflt, &r18, &r11, &led, &icons, &staff, &clefs};
  for (Font* f : all)
    if (!write_font(*f, root)) {
      std::fprintf(stderr, "mkfonts: cannot write %s\n", f->file.c_str());
      return 1;
    }
  if (argc > 2) write_specimen(all, argv[2]);
  return 0;
}
