// mktitle: draws the opening picture, 640 x 480 in 16 colours, and writes
// it as a 4-plane PCX file.
//
//   mktitle <output.pcx>
//
// A night-blue ground dithered in ordered steps, a gold grand staff with a
// phrase on it, the name in large gold letters with a shadow, and a
// keyboard along the bottom. Text and music come from the DejaVu and
// Emmentaler fonts (see docs/fonts.md for their licences).
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int W = 640, H = 480;
uint8_t img[H][W];

enum : uint8_t {
  kNavy0,
  kNavy1,
  kNavy2,
  kNavy3,
  kNavy4,  // the ground, darkest first
  kGoldDark,
  kGold,
  kGoldLight,
  kBlack,
  kGrey,
  kLightGrey,
  kWhite,
  kRed,
  kIvory,
  kShadow,
  kSky
};
const uint8_t kPalette[16][3] = {{4, 6, 28},    {10, 18, 60},    {20, 36, 96},    {34, 58, 132},
                                 {56, 88, 168}, {136, 92, 20},   {216, 164, 48},  {252, 224, 128},
                                 {0, 0, 0},     {112, 112, 124}, {196, 196, 204}, {255, 255, 255},
                                 {184, 36, 36}, {244, 238, 220}, {2, 3, 14},      {150, 180, 232}};

void set(int x, int y, uint8_t c) {
  if (x >= 0 && y >= 0 && x < W && y < H) img[y][x] = c;
}
void fill(int x0, int y0, int x1, int y1, uint8_t c) {
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) set(x, y, c);
}

FT_Library ft;

FT_Face face(const char* path) {
  FT_Face f;
  if (FT_New_Face(ft, path, 0, &f)) {
    std::fprintf(stderr, "mktitle: cannot open %s\n", path);
    std::exit(1);
  }
  return f;
}

// Calls `plot(x, y)` for every pixel of the glyph's 1-bit rendering, pen at
// (x, baseline y); returns the advance.
template <class F>
int glyph(FT_Face f, FT_UInt gi, int size, int x, int y, F plot) {
  FT_Set_Pixel_Sizes(f, 0, size);
  if (FT_Load_Glyph(f, gi, FT_LOAD_TARGET_MONO) || FT_Render_Glyph(f->glyph, FT_RENDER_MODE_MONO))
    return 0;
  const FT_Bitmap& b = f->glyph->bitmap;
  for (unsigned r = 0; r < b.rows; ++r)
    for (unsigned c = 0; c < b.width; ++c)
      if (b.buffer[r * b.pitch + c / 8] & (0x80 >> (c % 8)))
        plot(x + f->glyph->bitmap_left + int(c), y - f->glyph->bitmap_top + int(r));
  return int(f->glyph->advance.x >> 6);
}

template <class F>
int text(FT_Face f, const std::string& s, int size, int x, int y, F plot) {
  for (unsigned char ch : s) x += glyph(f, FT_Get_Char_Index(f, ch), size, x, y, plot);
  return x;
}

int text_width(FT_Face f, const std::string& s, int size) {
  return text(f, s, size, 0, -1000, [](int, int) {});
}

// 4 x 4 ordered dither between two neighbouring colours.
const int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

void ground() {
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      // Light falls from the upper middle: bright at the top, dark below.
      double dx = (x - 320) / 420.0, dy = (y + 60) / 520.0;
      double t = std::clamp(1.0 - std::sqrt(dx * dx + dy * dy), 0.0, 1.0) * 4.2;
      int lo = std::min(int(t), 4), step = int((t - lo) * 16);
      img[y][x] = uint8_t(lo < 4 && step > kBayer[y % 4][x % 4] ? lo + 1 : lo);
    }
}

void staff(FT_Face music) {
  // Two staves across the middle, gold lines two pixels apart in shade.
  const int top[2] = {206, 262}, space = 9, left = 40, right = 600;
  for (int s = 0; s < 2; ++s)
    for (int l = 0; l < 5; ++l) {
      int y = top[s] + l * space;
      for (int x = left; x <= right; ++x) set(x, y, kGoldDark);
    }
  for (int x : {left, right - 2, right})
    for (int y = top[0]; y <= top[1] + 4 * space; ++y) set(x, y, kGoldDark);
  auto named = [&](const char* n, int x, int y, uint8_t c) {
    FT_UInt gi = FT_Get_Name_Index(music, const_cast<char*>(n));
    glyph(music, gi, space * 4, x, y, [&](int px, int py) { set(px, py, c); });
  };
  named("clefs.G", left + 6, top[0] + 3 * space, kGold);
  named("clefs.F", left + 6, top[1] + space, kGold);
  // A rising phrase in the treble and a walking bass under it.
  const int treble[] = {7, 6, 5, 4, 3, 4, 2, 1, 0, 1, 2, 3, 2};
  const int bass[] = {8, 6, 4, 6, 8, 5, 3, 5, 7, 6, 5, 4, 2};
  for (int i = 0; i < 13; ++i) {
    int x = 110 + i * 37;
    int ty = top[0] + treble[i] * space / 2, by = top[1] + bass[i] * space / 2;
    named("noteheads.s2", x, ty, kGoldLight);
    for (int y = ty - 3 * space; y <= ty; ++y) set(x + 10, y, kGoldLight);
    named("noteheads.s2", x + 6, by, kGold);
    for (int y = by; y <= by + 3 * space; ++y) set(x + 6, y, kGold);
    if (i % 4 == 3) {
      for (int y = top[0]; y <= top[1] + 4 * space; ++y) set(x + 24, y, kGoldDark);
    }
  }
}

void keyboard() {
  // Three octaves and a bit of white keys with their black keys, in a case.
  const int y0 = 398, y1 = 470, kw = 16, x0 = (W - 38 * kw) / 2;
  fill(x0 - 6, y0 - 8, x0 + 38 * kw + 5, y1 + 4, kBlack);
  fill(x0 - 4, y0 - 6, x0 + 38 * kw + 3, y0 - 2, kRed);
  for (int k = 0; k < 38; ++k) {
    int x = x0 + k * kw;
    fill(x, y0, x + kw - 2, y1, kIvory);
    fill(x, y1 - 3, x + kw - 2, y1, kLightGrey);
  }
  const bool black[7] = {true, true, false, true, true, true, false};  // after C D E F G A B
  for (int k = 0; k < 37; ++k)
    if (black[k % 7]) {
      int x = x0 + k * kw + kw - 5;
      fill(x, y0, x + 8, y0 + 44, kBlack);
      fill(x + 2, y0, x + 3, y0 + 40, kGrey);
    }
}

void title(FT_Face serif, FT_Face sans, FT_Face sans_bold) {
  const std::string name = "Orvindale";
  const int size = 104, base = 150;
  int x = (W - text_width(serif, name, size)) / 2;
  // Shadow, then the letters shaded from light at the top to dark below.
  text(serif, name, size, x + 5, base + 5, [](int px, int py) { set(px, py, kShadow); });
  text(serif, name, size, x, base, [&](int px, int py) {
    int from_top = py - (base - 76);
    uint8_t c = from_top < 26 ? kGoldLight : from_top < 58 ? kGold : kGoldDark;
    if (from_top >= 20 && from_top < 32 && kBayer[py % 4][px % 4] < (from_top - 20) * 16 / 12)
      c = kGold;
    if (from_top >= 52 && from_top < 64 && kBayer[py % 4][px % 4] >= (from_top - 52) * 16 / 12)
      c = kGold;
    set(px, py, c);
  });
  const std::string sub = "MIDI SEQUENCER";
  int sx = (W - text_width(sans_bold, sub, 20)) / 2;
  text(sans_bold, sub, 20, sx + 2, 188, [](int px, int py) { set(px, py, kShadow); });
  text(sans_bold, sub, 20, sx, 186, [](int px, int py) { set(px, py, kSky); });
  const std::string ver = "Version 1.50";
  text(sans, ver, 15, (W - text_width(sans, ver, 15)) / 2, 372,
       [](int px, int py) { set(px, py, kIvory); });
}

bool write_pcx(const char* path) {
  const int bpl = W / 8;
  std::vector<uint8_t> out(128, 0);
  out[0] = 0x0A, out[1] = 5, out[2] = 1, out[3] = 1;
  auto put16 = [&](int at, int v) { out[at] = uint8_t(v), out[at + 1] = uint8_t(v >> 8); };
  put16(8, W - 1), put16(10, H - 1), put16(12, 72), put16(14, 72);
  for (int i = 0; i < 16; ++i)
    for (int k = 0; k < 3; ++k) out[16 + i * 3 + k] = kPalette[i][k];
  out[65] = 4, put16(66, bpl), put16(68, 1);
  for (int y = 0; y < H; ++y)
    for (int p = 0; p < 4; ++p) {
      uint8_t plane[bpl] = {};
      for (int x = 0; x < W; ++x)
        if (img[y][x] & (1 << p)) plane[x / 8] |= uint8_t(0x80 >> (x % 8));
      for (int i = 0; i < bpl;) {
        int n = 1;
        while (i + n < bpl && n < 63 && plane[i + n] == plane[i]) ++n;
        if (n > 1 || (plane[i] & 0xC0) == 0xC0) out.push_back(uint8_t(0xC0 | n));
        out.push_back(plane[i]);
        i += n;
      }
    }
  std::FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: mktitle <output.pcx>\n");
    return 2;
  }
  FT_Init_FreeType(&ft);
  FT_Face serif = face("/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf");
  FT_Face sans = face("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  FT_Face sans_bold = face("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
  FT_Face music = face("/usr/share/lilypond/2.24.1/fonts/otf/emmentaler-20.otf");
  ground();
  staff(music);
  title(serif, sans, sans_bold);
  keyboard();
  if (!write_pcx(argv[1])) {
    std::fprintf(stderr, "mktitle: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
