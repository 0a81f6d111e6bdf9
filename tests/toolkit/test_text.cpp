// Fonts and text output, with a small font made here so that every pixel
// of a glyph is known.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>

#include "support/frame_fixture.h"
#include "toolkit/text.h"

namespace toolkit_test {
namespace {

using namespace toolkit;

// 'A': 3 wide; 'B': 10 wide (two bytes a row); 0xC4 (a box-drawing
// character in the upper half): 4 wide. Everything else between is absent.
// Row bytes carry stray bits past each glyph's width, which must not show.
constexpr uint8_t kBits[] = {
    0x5F, 0xA1, 0xE0, 0xA3,                          // A: .#. #.# ### #.#
    0xFF, 0xFF, 0x80, 0x7F, 0x80, 0x40, 0xFF, 0xC0,  // B: frame, 10 x 4
    0x00, 0x00, 0xF7, 0x00,                          // 0xC4: a bar on row 2
};
constexpr const char* kA[] = {".#.", "#.#", "###", "#.#"};
constexpr const char* kB[] = {"##########", "#........#", "#........#", "##########"};
constexpr const char* kC4[] = {"....", "....", "####", "...."};

struct TinyFont {
  uint8_t widths[0xC4 - 'A' + 1] = {};
  uint32_t offsets[0xC4 - 'A' + 1] = {};
  mem_font font{"tiny", 4, 1, 'A', 0xC4, widths, offsets, kBits};
  TinyFont() {
    widths[0] = 3;
    offsets[0] = 0;
    widths[1] = 10;
    offsets[1] = 4;
    widths[0xC4 - 'A'] = 4;
    offsets[0xC4 - 'A'] = 12;
  }
};

class Text : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    handle = open_mem_font(&tiny.font);
    ASSERT_GT(handle, 2);
    curr_font(handle);
    font_color(handle, 14, 0x8000);
    font_spacing(handle, 0);
  }
  // The glyph's rows drawn at pixel (x, top): set pixels must be `fg`, the
  // others `bg` (or untouched when bg < 0, compared with `before`).
  void expect_glyph(const char* const* rows, int w, int x, int top, int fg, int bg,
                    const std::vector<uint8_t>& before) {
    for (int r = 0; r < 4; ++r) {
      for (int c = 0; c < w; ++c) {
        int y = top + r, px = x + c;
        if (px < 0 || px >= W || y < 0 || y >= H) continue;
        int want = rows[r][c] == '#' ? fg : bg >= 0 ? bg : before[y * W + px];
        EXPECT_EQ(pix(px, y), want) << "glyph pixel " << c << "," << r << " at " << px << "," << y;
      }
    }
  }
  TinyFont tiny;
  int handle = 0;
};

TEST_F(Text, GlyphsSitOnTheCellsLowerLeftCorner) {
  auto before = snapshot();
  // Logical (20, 100): left pixel 10, bottom row (959 - 100) / 2 = 429.
  print_font(20, 100, "AB", 2);
  expect_glyph(kA, 3, 10, 426, 14, -1, before);
  expect_glyph(kB, 10, 13, 426, 14, -1, before);
  EXPECT_EQ(count(14), 8 + 24);  // nothing else drawn
}

TEST_F(Text, TransparentBackgroundLeavesThePixelsBetweenTheGlyphs) {
  clear(9);
  auto before = snapshot();
  font_spacing(handle, 2);
  print_font(20, 100, "AAB", 3);
  expect_glyph(kA, 3, 10, 426, 14, -1, before);
  expect_glyph(kA, 3, 15, 426, 14, -1, before);
  expect_glyph(kB, 10, 20, 426, 14, -1, before);
  EXPECT_EQ(count(9), W * H - (8 + 8 + 24));
}

TEST_F(Text, OpaqueBackgroundPaintsEachCellIncludingItsSpacing) {
  clear(9);
  auto before = snapshot();
  font_color(handle, 14, 1);
  font_spacing(handle, 2);
  print_font(20, 100, "AB", 2);
  expect_glyph(kA, 3, 10, 426, 14, 1, before);
  expect_glyph(kB, 10, 15, 426, 14, 1, before);
  for (int y = 426; y <= 429; ++y)
    for (int x : {13, 14, 25, 26}) EXPECT_EQ(pix(x, y), 1) << "spacing " << x << "," << y;
  EXPECT_EQ(count(1) + count(14), 4 * (5 + 12));
  EXPECT_EQ(count(9), W * H - 4 * (5 + 12));
}

TEST_F(Text, LengthNulAndCharactersOutsideTheFont) {
  auto before = snapshot();
  // Exactly `length` characters; NUL and 'Z' are not in the font and take
  // no room; 0xC4 is above 0x7F and must not be read as negative.
  print_font(0, 959,
             "A\0ZA\xC4"
             "AAAA",
             5);
  expect_glyph(kA, 3, 0, 0 - 3, 14, -1, before);  // cell clipped at the top
  clear(0);
  print_font(0, 959 - 6,
             "A\0ZA\xC4"
             "AAAA",
             5);  // bottom row 3
  expect_glyph(kA, 3, 0, 0, 14, -1, before);
  expect_glyph(kA, 3, 3, 0, 14, -1, before);
  expect_glyph(kC4, 4, 6, 0, 14, -1, before);
  EXPECT_EQ(count(14), 8 + 8 + 4);
  print_font(0, 500, "AAA", 0);
  print_font(0, 500, "AAA", -3);
  print_font(0, 500, nullptr, 3);
  EXPECT_EQ(count(14), 8 + 8 + 4);

  EXPECT_EQ(get_line_len(handle, "A\0ZA\xC4", 5), 3 + 3 + 4);
  EXPECT_EQ(get_line_len(handle, "AB", 1), 3);
  EXPECT_EQ(get_line_len(handle, "AB", 0), 0);
  font_spacing(handle, 2);
  EXPECT_EQ(get_line_len(handle, "AB", 2), 3 + 2 + 10 + 2);
  EXPECT_EQ(get_line_len(99, "AB", 2), 0);
  EXPECT_EQ(font_height(handle), 4);
  EXPECT_EQ(font_height(-1), 0);
}

TEST_F(Text, TextClipsAtEveryEdgeWithoutWrapping) {
  // Right edge: 'B' from pixel 635 shows its first 5 columns; the rows
  // below must not get the rest at their start.
  auto before = snapshot();
  print_font(2 * 635, 100, "B", 1);
  expect_glyph(kB, 10, 635, 426, 14, -1, before);
  for (int y = 426; y <= 430; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(pix(x, y), 0) << x << "," << y;
  // Left edge and bottom edge.
  clear(0);
  print_font(-4, 0, "BA", 2);  // starts at pixel -2, bottom row 479
  expect_glyph(kB, 10, -2, 476, 14, -1, before);
  expect_glyph(kA, 3, 8, 476, 14, -1, before);
  EXPECT_EQ(count(14), 24 - 6 + 8);  // B loses its first two columns
  // Wholly outside, any distance: nothing.
  clear(0);
  for (auto [x, y] : std::initializer_list<std::pair<int, int>>{
           {-100000, 500}, {5000, 500}, {20, 5000}, {20, -5000}})
    print_font(x, y, "ABBA", 4);
  EXPECT_EQ(count(0), W * H);
}

TEST_F(Text, OpenMemFontRejectsUnusableData) {
  auto bad = [&](auto change) {
    TinyFont t;
    change(t.font);
    return open_mem_font(&t.font);
  };
  EXPECT_EQ(open_mem_font(nullptr), 0);
  EXPECT_EQ(bad([](mem_font& f) { f.height = 0; }), 0);
  EXPECT_EQ(bad([](mem_font& f) { f.height = 129; }), 0);
  EXPECT_EQ(bad([](mem_font& f) { f.baseline = 5; }), 0);
  EXPECT_EQ(bad([](mem_font& f) {
              f.first = 'C';
              f.last = 'B';
            }),
            0);
  EXPECT_EQ(bad([](mem_font& f) { f.widths = nullptr; }), 0);
  EXPECT_EQ(bad([](mem_font& f) { f.offsets = nullptr; }), 0);
  EXPECT_EQ(bad([](mem_font& f) { f.bits = nullptr; }), 0);
  TinyFont far;
  far.offsets[1] = 0xFFFFFFF0u;
  EXPECT_EQ(open_mem_font(&far.font), 0);

  // The same data opened again keeps its handle (with fresh settings);
  // a bad handle changes nothing.
  font_spacing(handle, 3);
  EXPECT_EQ(open_mem_font(&tiny.font), handle);
  EXPECT_EQ(get_line_len(handle, "A", 1), 3);
  curr_font(77);
  font_color(77, 1, 1);
  print_font(20, 100, "A", 1);
  EXPECT_EQ(count(15), 8);  // still the tiny font, in its fresh colour
}

}  // namespace
}  // namespace toolkit_test

namespace toolkit_test {
namespace {

using namespace toolkit;

class DefaultFont : public FrameTest {};

// Handle 2 is there without opening anything, and prints inside its cell.
TEST_F(DefaultFont, IsHandleTwoAndPrintsInsideItsCell) {
  const int h = font_height(kDefaultFont);
  ASSERT_EQ(h, font_default.height);
  const int w = get_line_len(kDefaultFont, "MM", 2);
  ASSERT_GT(w, 0);
  curr_font(kDefaultFont);
  font_color(kDefaultFont, 12, 0x8000);
  font_spacing(kDefaultFont, 0);
  print_font(200, 500, "MM", 2);  // left pixel 100, bottom row 229
  int n = 0;
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      if (pix(x, y) != 12) continue;
      ++n;
      EXPECT_TRUE(x >= 100 && x < 100 + w && y > 229 - h && y <= 229) << x << "," << y;
    }
  }
  EXPECT_GT(n, 4);
  // A character of the upper half is read as unsigned: the same width as
  // when measured through its code.
  const int rmn = open_mem_font(&font_rmn1_18);
  ASSERT_GT(rmn, 2);
  const unsigned char c4 = 0xC4;
  EXPECT_EQ(get_line_len(rmn, "\xC4", 1), font_rmn1_18.widths[c4 - font_rmn1_18.first]);
  EXPECT_GT(get_line_len(rmn, "\xC4", 1), 0);
}

TEST(PcChars, NamesFromFilesTakeThePcCharacters) {
  struct Case {
    const char* text;
    const char* shown;
  } const cases[] = {
      {"Fur Elise", "Fur Elise"},            // ASCII as it is
      {"F\xC3\xBCr Elise", "F\x81r Elise"},  // UTF-8
      {"F\xFCr Elise", "F\x81r Elise"},      // Latin-1
      {"Espa\xC3\xB1"
       "a \xC3\xA9t\xC3\xA9",
       "Espa\xA4"
       "a \x82t\x82"},
      {"Caf\xE9", "Caf\x82"},                   // Latin-1 ending in a UTF-8 lead
      {"F\x81r", "F\x81r"},                     // already the PC's own
      {"\xC3\x80 \xC3\xB8 \xC5\x91", "A o ?"},  // no such letter: plain, else ?
      {"\xE2\x80\x99Tis \xE2\x80\x93 \xF0\x9F\x8E\xB5", "'Tis - ?"},
      {"\xC3\xBC\xE2\x80", "\x81"},  // a field cut inside a character
      {"\xC0\xBC", "A\xAC"},         // overlong UTF-8 is not UTF-8
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    char out[64];
    EXPECT_EQ(to_pc_chars(c.text, out, sizeof out), int(std::strlen(c.shown)));
    EXPECT_STREQ(out, c.shown);
  }
  // The result fits the room given and never outgrows the text.
  char small[4];
  EXPECT_EQ(to_pc_chars("F\xC3\xBCr Elise", small, sizeof small), 3);
  EXPECT_STREQ(small, "F\x81r");
}

}  // namespace
}  // namespace toolkit_test
