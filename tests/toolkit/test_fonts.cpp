// The linked-in fonts: well-formed tables, the characters the programs
// print, and the shapes whose placement other code relies on.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "support/frame_fixture.h"
#include "toolkit/text.h"

namespace {

using toolkit::mem_font;

// Pairs a font table with the name its own name field must carry; TablesAreWellFormed compares the
// two, and both tests that loop over kFonts pass the name to SCOPED_TRACE so a failure says which
// font.
struct Named {
  const mem_font* font;
  const char* name;
};
// Both TablesAreWellFormed and FontPrint walk this list, so a font added here is checked for
// layout and printed glyph by glyph.
const Named kFonts[] = {
    {&toolkit::font_default, "default"},   {&toolkit::font_rmn1_18, "rmn1_18"},
    {&toolkit::font_rmn1_11, "rmn1_11"},   {&toolkit::font_note20, "note20"},
    {&toolkit::font_led15_92, "led15_92"}, {&toolkit::font_note603, "note603"},
    {&toolkit::font_clefs, "clefs"},
};

// A code outside first..last gives 0, as does a stored width of 0; every helper and test reads
// width 0 as "character absent".
int width(const mem_font& f, int c) {
  return c < f.first || c > f.last ? 0 : f.widths[c - f.first];
}
// Each glyph row takes (w + 7) / 8 whole bytes, and the leftmost pixel is the byte's top bit.
// Example: w = 10 gives 2 bytes per row, so pixel (9, 3) is byte offset + 3 * 2 + 1 under mask
// 0x80 >> 1 = 0x40. An absent character or a point outside the glyph gives false, so callers may
// probe past the edges.
bool ink(const mem_font& f, int c, int x, int y) {
  int w = width(f, c);
  if (!w || x < 0 || x >= w || y < 0 || y >= f.height) return false;
  const uint8_t* g = f.bits + f.offsets[c - f.first] + y * ((w + 7) / 8);
  return g[x / 8] & (0x80 >> (x % 8));
}
// Counts set pixels in row y across the glyph's width; an absent character counts 0.
int row_ink(const mem_font& f, int c, int y) {
  int n = 0;
  for (int x = 0; x < width(f, c); ++x) n += ink(f, c, x, y);
  return n;
}
int col_ink(const mem_font& f, int c, int x) {
  int n = 0;
  for (int y = 0; y < f.height; ++y) n += ink(f, c, x, y);
  return n;
}
// The tests use this total both as a rough shape measure to compare glyphs and as the exact pixel
// count a printed glyph must produce.
int total_ink(const mem_font& f, int c) {
  int n = 0;
  for (int y = 0; y < f.height; ++y) n += row_ink(f, c, y);
  return n;
}
// Copies the glyph's raw bytes (height rows of (w + 7) / 8 bytes) so that shapes compare exactly.
// Unlike ink, there is no range check: c must lie within first..last.
std::vector<uint8_t> glyph_bytes(const mem_font& f, int c) {
  int w = width(f, c);
  const uint8_t* g = f.bits + f.offsets[c - f.first];
  return {g, g + f.height * ((w + 7) / 8)};
}

TEST(Fonts, TablesAreWellFormed) {
  for (const auto& [f, name] : kFonts) {
    SCOPED_TRACE(name);
    EXPECT_STREQ(f->name, name);
    ASSERT_LE(f->first, f->last);
    ASSERT_GT(f->height, 0);
    EXPECT_LT(f->baseline, f->height);
    // Glyphs lie one after another in character order, none overlapping
    // another and no bytes lost between them.
    uint32_t next = 0;
    // Counts characters with nonzero width; a font with fewer than ten fails.
    int present = 0;
    for (int c = f->first; c <= f->last; ++c) {
      int w = width(*f, c);
      if (!w) continue;
      ++present;
      // next starts at 0, so the first present glyph must begin at byte 0 of bits and each later
      // one right where the previous one ended.
      EXPECT_EQ(f->offsets[c - f->first], next) << "character " << c;
      // Example: height 12 and width 10 take 2 bytes per row, so the glyph spans 24 bytes and next
      // becomes offset + 24.
      next = f->offsets[c - f->first] + f->height * ((w + 7) / 8);
      // Padding bits right of the glyph are clear.
      for (int y = 0; y < f->height; ++y)
        for (int x = w; x < (w + 7) / 8 * 8; ++x) {
          // x runs from the width up to the next multiple of 8; for w = 10 that is columns 10..15
          // of the second byte.
          const uint8_t* g = f->bits + f->offsets[c - f->first] + y * ((w + 7) / 8);
          EXPECT_FALSE(g[x / 8] & (0x80 >> (x % 8))) << "character " << c << " row " << y;
        }
      // Only space, 0xA0 and 0xFF may be blank; any other present character needs at least one set
      // pixel.
      if (c != ' ' && c != 0xA0 && c != 0xFF) {
        EXPECT_GT(total_ink(*f, c), 0) << "character " << c << " is blank";
      }
    }
    EXPECT_GE(present, 10);
  }
}

TEST(Fonts, TextFacesCarryTheCharactersTheProgramsPrint) {
  // These graphic codes must carry ink; 0x10, 0x11, 0x1E and 0x1F are also checked for direction
  // below.
  const int graphics[] = {0x0E, 0x10, 0x11, 0x19, 0x1D, 0x1E, 0x1F, 0xB0};
  for (const mem_font* f :
       {&toolkit::font_default, &toolkit::font_rmn1_18, &toolkit::font_rmn1_11}) {
    SCOPED_TRACE(f->name);
    for (int c = 32; c < 127; ++c) EXPECT_GT(width(*f, c), 0) << "character " << c;
    for (int c : graphics) EXPECT_GT(total_ink(*f, c), 0) << "character " << c;
    // Arrow-box glyphs point the way the scroll bars and spinners mean.
    auto widest_row = [&](int c) {
      int best = 0;
      for (int y = 1; y < f->height; ++y)
        if (row_ink(*f, c, y) > row_ink(*f, c, best)) best = y;
      return best;
    };
    // Returns -1 for a glyph without ink.
    auto first_row = [&](int c) {
      for (int y = 0; y < f->height; ++y)
        if (row_ink(*f, c, y)) return y;
      return -1;
    };
    // An up arrow widens below its tip, so its widest row lies below its first inked row; a down
    // arrow is widest at its top.
    EXPECT_GT(widest_row(0x1E), first_row(0x1E)) << "up arrow";
    EXPECT_EQ(widest_row(0x1F), first_row(0x1F)) << "down arrow";
    int w = width(*f, 0x10);
    // A right arrow's base is at column 0, so that column holds more ink than the middle one.
    EXPECT_GT(col_ink(*f, 0x10, 0), col_ink(*f, 0x10, w / 2)) << "right arrow";
    // right backs up from the last column to the last one with ink, stopping at 0, so the base of
    // a left arrow is measured even when the glyph has blank columns on its right.
    int w11 = width(*f, 0x11), right = w11 - 1;
    while (right > 0 && !col_ink(*f, 0x11, right)) --right;
    EXPECT_GT(col_ink(*f, 0x11, right), col_ink(*f, 0x11, 0)) << "left arrow";
    // The light shade is lighter than the dark shade.
    EXPECT_LT(total_ink(*f, 0xB0), total_ink(*f, 0xB2));
  }
}

// Only present glyphs are checked, and each must be 8 wide.
TEST(Fonts, DefaultFontIsMonospacedAndTwentyUnitsHigh) {
  const mem_font& f = toolkit::font_default;
  // Dialog layouts count characters: every glyph is one cell wide.
  for (int c = f.first; c <= f.last; ++c) {
    if (width(f, c)) {
      EXPECT_EQ(width(f, c), 8) << "character " << c;
    }
  }
  // Holds only for a height of 10 rows.
  EXPECT_EQ(f.height * 2, 20);
}

TEST(Fonts, LedDigitsShareOneWidth) {
  const mem_font& f = toolkit::font_led15_92;
  // The set keeps one entry per distinct bitmap, so a size of 10 means no two digits share a
  // shape.
  std::set<std::vector<uint8_t>> shapes;
  for (int c = '0'; c <= '9'; ++c) {
    EXPECT_EQ(width(f, c), width(f, '0')) << char(c);
    shapes.insert(glyph_bytes(f, c));
  }
  EXPECT_EQ(shapes.size(), 10u) << "two digits look the same";
  // A right-justified counter pads with blanks as wide as its digits.
  EXPECT_EQ(width(f, ' '), width(f, '0'));
  for (int c : {':', '.', '-'}) EXPECT_GT(total_ink(f, c), 0) << char(c);
  // A full LED 8 lights more segments than a 1.
  EXPECT_GT(total_ink(f, '8'), total_ink(f, '1'));
}

// note603's placement contract: the anchor row lies on the staff position,
// an up stem stands in column 8 and a down stem in column 1 (where the
// beams meet them), heads are 9 rows tall.
TEST(Fonts, StaffGlyphsShareTheAnchorAndStemColumns) {
  const mem_font& f = toolkit::font_note603;
  // The baseline counts up from the bottom row, and the anchor is the same row counted down from
  // the top. Example: height 40 and baseline 10 give anchor 29.
  const int anchor = f.height - 1 - f.baseline;
  const int codes[] = {7,   8,   9,   10,  11,  12,  13,  14,  15,  16,  28,  29,
                       39,  40,  41,  42,  43,  71,  72,  73,  74,  75,  103, 104,
                       105, 106, 107, '#', 'b', 'n', '.', '[', ']', '{', '}'};
  for (int c : codes) EXPECT_GT(total_ink(f, c), 0) << "character " << c;
  // Counts the rows from..to, inclusive, that hold any ink.
  auto rows_with_ink = [&](int c, int from, int to) {
    int n = 0;
    for (int y = from; y <= to; ++y) n += row_ink(f, c, y) > 0;
    return n;
  };
  // Each type 7..11 appears in four forms offset by 0, 32, 64 and 96; forms 0 and 64 are stem-up.
  // Example: type 9 in form 64 is code 73.
  for (int type = 7; type <= 11; ++type)
    for (int form : {0, 32, 64, 96}) {
      int c = type + form;
      bool up = form == 0 || form == 64;
      SCOPED_TRACE(c);
      // left and right close in on the outermost inked pixels of the anchor row; a head must span
      // at least 7 columns there.
      int left = 0, right = width(f, c) - 1;
      while (left < right && !ink(f, c, left, anchor)) ++left;
      while (right > left && !ink(f, c, right, anchor)) --right;
      EXPECT_GE(right - left, 6) << "head not across the anchor row";
      // Type 7 has no stem, so rows 6 or more away from the anchor on either side stay blank.
      if (type == 7) {
        EXPECT_EQ(rows_with_ink(c, 0, anchor - 6), 0);
        EXPECT_EQ(rows_with_ink(c, anchor + 6, f.height - 1), 0);
        continue;
      }
      // The stem must be unbroken from 6 to 28 rows away from the anchor, and the side opposite
      // the stem stays blank beyond 6 rows.
      int stem_col = up ? 8 : 1;
      for (int k = 6; k <= 28; ++k)
        EXPECT_TRUE(ink(f, c, stem_col, up ? anchor - k : anchor + k)) << "stem row " << k;
      if (up) {
        EXPECT_EQ(rows_with_ink(c, anchor + 6, f.height - 1), 0);
      } else {
        EXPECT_EQ(rows_with_ink(c, 0, anchor - 6), 0);
      }
    }
  // Flags only on the unbeamed eighth and sixteenth: right of an up stem.
  EXPECT_GT(total_ink(f, 10), total_ink(f, 9));
  EXPECT_GT(total_ink(f, 11), total_ink(f, 10));
  // Code 73 (type 9, form 64) must carry more ink than code 9 (type 9, form 0).
  EXPECT_GT(total_ink(f, 73), total_ink(f, 9)) << "dotted quarter without its dot";
}

TEST(Fonts, ClefFontHoldsClefsAndNarrowDigits) {
  const mem_font& f = toolkit::font_clefs;
  EXPECT_GT(total_ink(f, 'G'), total_ink(f, 'F'));
  EXPECT_GT(total_ink(f, 'F'), 0);
  for (int c = '0'; c <= '9'; ++c) {
    // Two digits of a time signature stand 6.5 pixels apart.
    EXPECT_LE(width(f, c), 6) << char(c);
    // Every digit has ink in at least one of the bottom two rows.
    EXPECT_GT(row_ink(f, c, f.height - 1) + row_ink(f, c, f.height - 2), 0) << char(c);
  }
}

TEST(Fonts, IconFontHoldsTheToolBarGlyphs) {
  const mem_font& f = toolkit::font_note20;
  for (int c : {1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15, 16, 18, 20, 21, 22, 23, 24, 30, 31})
    EXPECT_GT(total_ink(f, c), 0) << "glyph " << c;
  for (int c = '0'; c <= '9'; ++c) EXPECT_GT(total_ink(f, c), 0) << char(c);
  // Measure numbers are printed right-justified in three characters.
  EXPECT_EQ(width(f, ' '), width(f, '0'));
}

// Uses the frame fixture's clear and count to read what print_font drew.
class FontPrint : public toolkit_test::FrameTest {};

TEST_F(FontPrint, EveryFontOpensAndPrintsItsGlyphs) {
  for (const auto& [f, name] : kFonts) {
    SCOPED_TRACE(name);
    // The default font is used through kDefaultFont; every other font is opened from its table,
    // and the handle must be positive.
    int handle = f == &toolkit::font_default ? toolkit::kDefaultFont : toolkit::open_mem_font(f);
    ASSERT_GT(handle, 0);
    EXPECT_EQ(toolkit::font_height(handle), f->height);
    for (int c = f->first; c <= f->last; ++c) {
      if (!width(*f, c)) continue;
      // Clearing before each glyph makes count(15) measure this glyph alone. With a transparent
      // background only set bits are painted, so the count must equal the glyph's total ink, as
      // long as the glyph at (100, 400) lies wholly on screen.
      clear(0);
      toolkit::curr_font(handle);
      toolkit::font_color(handle, 15, toolkit::kTransparent);
      char text = char(c);
      toolkit::print_font(100, 400, &text, 1);
      ASSERT_EQ(count(15), total_ink(*f, c)) << "character " << c;
    }
  }
}

}  // namespace
