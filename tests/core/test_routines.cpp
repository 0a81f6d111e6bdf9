/*
 * Checks the core text routines and two screen-drawing routines. rightj, leftj and uitoa are
 * tested as plain string functions over tables of cases. The drawing tests set a video mode and a
 * logical view, fill the frame with colour 9, call the routine, and then count pixel colours in a
 * region, so any colour other than 9 there was drawn. Each drawing test sets the shared store
 * globals it needs before it draws.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/routines.h"

using namespace core;

// Trailing spaces of the source are dropped, leading ones are kept, and the rest is right-aligned
// in width: " a b " keeps four characters and is padded by two. A source longer than width is cut,
// and the result is then 1.
TEST(Routines, Rightj) {
  struct Case {
    const char* src;
    int width;
    const char* out;
    int result;
  };
  const Case cases[] = {
      {"12  ", 5, "   12", 0}, {"12345", 5, "12345", 0}, {"123456", 5, "12345", 1},
      {"", 3, "   ", 0},       {"   ", 2, "  ", 0},      {" a b ", 6, "   a b", 0},
  };
  for (const Case& c : cases) {
    char dst[16];
    EXPECT_EQ(rightj(dst, c.src, c.width), c.result) << c.src;
    EXPECT_STREQ(dst, c.out) << c.src;
  }
}

TEST(Routines, LeftjAndUitoa) {
  char s[] = "   hello ";
  leftj(s);
  EXPECT_STREQ(s, "hello ");
  char none[] = "x";
  leftj(none);
  EXPECT_STREQ(none, "x");

  struct Case {
    uint16_t value;
    const char* text;
  };
  for (const Case& c : {Case{0, "    0"}, Case{7, "    7"}, Case{10, "   10"}, Case{1005, " 1005"},
                        Case{65535, "65535"}}) {
    // Six bytes hold five right-aligned digits and the terminator; 65535 fills all five.
    char out[6];
    uitoa(c.value, out);
    EXPECT_STREQ(out, c.text) << c.value;
  }
}

#include <vector>

#include "platform/video.h"
#include "store/song.h"
#include "toolkit/gfx.h"
#include "toolkit/text.h"

TEST(Routines, DispStickyMarksOnlyMarkedTracksThatAreNotCurrent) {
  ASSERT_NE(toolkit::set_video_mode(), 0);
  toolkit::logical_int_view(0, 959, 1279, 0);
  std::memset(platform::frame(), 9, platform::kScreenW * platform::kScreenH);
  store::first_track = 5;
  std::memset(store::selected_tracks, 0, sizeof store::selected_tracks);
  store::selected_tracks[5] = 2;  // marked
  store::selected_tracks[6] = 3;  // current and marked: left alone
  store::selected_tracks[7] = 1;  // current: left alone
  disp_sticky(10);
  // Counts each colour in the 8-by-10 pixel block at x 5 to 12 of the row-th track line from
  // first_track; 80 pixels of colour 9 mean nothing was drawn there.
  auto row_colours = [](int row) {
    std::vector<int> count(16);
    int top = toolkit::logical_to_py(836 - 53 * row) - 9;
    for (int y = top; y < top + 10; ++y)
      for (int x = 5; x < 13; ++x) count[platform::frame()[y * platform::kScreenW + x]]++;
    return count;
  };
  EXPECT_GT(row_colours(0)[4], 3) << "the mark of track 5";
  EXPECT_EQ(row_colours(1)[9], 80) << "track 6 is current";
  EXPECT_EQ(row_colours(2)[9], 80) << "track 7 is current";
  EXPECT_EQ(row_colours(3)[15], 80) << "track 8 is plain";
}

// A title in UTF-8 or in Latin-1 shows the font's own u-umlaut, padded to
// the same field as the name typed in the PC's characters.
TEST(Routines, NamesOutsideAsciiShowThePcGlyphs) {
  ASSERT_NE(toolkit::set_video_mode(), 0);
  toolkit::logical_int_view(0, 959, 1279, 0);
  const size_t size = size_t(platform::kScreenW) * platform::kScreenH;
  auto shown = [&](const char* text, bool raw) {
    std::memset(platform::frame(), 9, size);
    if (raw) {
      toolkit::curr_font(toolkit::kDefaultFont);
      toolkit::font_color(toolkit::kDefaultFont, 0, 15);
      toolkit::print_font(100, 500, text, int(std::strlen(text)));
    } else {
      cg_prts(100, 500, 0, 15, toolkit::kDefaultFont, 12, text);
    }
    return std::vector<uint8_t>(platform::frame(), platform::frame() + size);
  };
  // Nine characters plus three spaces make 12, the field width that the cg_prts calls below are
  // given.
  const auto want = shown("F\x81r Elise   ", true);
  EXPECT_EQ(shown("F\xC3\xBCr Elise", false), want) << "UTF-8";
  EXPECT_EQ(shown("F\xFCr Elise", false), want) << "Latin-1";
  EXPECT_NE(shown("Fur Elise", false), want);
}
