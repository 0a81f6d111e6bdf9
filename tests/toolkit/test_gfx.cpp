// Drawing primitives, checked pixel by pixel on the headless frame.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <initializer_list>
#include <set>
#include <utility>

#include "support/frame_fixture.h"
#include "toolkit/gfx.h"

namespace toolkit_test {
namespace {

using namespace toolkit;

// The logical point at the top-left of pixel (px, py) in the usual view.
int lx(int px) {
  return 2 * px;
}
int ly(int py) {
  return 959 - 2 * py;
}

class Gfx : public FrameTest {};

// --- coordinates ---

TEST_F(Gfx, LogicalToScreenFlipsYAndHalves) {
  struct Case {
    int lx, ly, sx, sy;
  } cases[] = {
      {0, 959, 0, 0},      {1, 958, 0, 0},       {2, 957, 1, 1},    {1279, 0, 639, 479},
      {1278, 1, 639, 479}, {640, 480, 320, 239}, {-1, 960, -1, -1}, {-2, 961, -1, -1},
      {-3, 962, -2, -2},   {1280, -1, 640, 480},
  };
  for (const auto& c : cases) {
    coor_pt pt{0, 0, static_cast<int16_t>(c.lx), static_cast<int16_t>(c.ly)};
    convert_coor_pt(&pt, kLogicalToScreen);
    EXPECT_EQ(pt.sx, c.sx) << "lx " << c.lx;
    EXPECT_EQ(pt.sy, c.sy) << "ly " << c.ly;
    EXPECT_EQ(logical_to_px(c.lx), c.sx);
    EXPECT_EQ(logical_to_py(c.ly), c.sy);
  }
  coor_pt w{37, 0, 0, 0};
  convert_coor_pt(&w, kScreenWidthToLogical);
  EXPECT_EQ(w.lx, 74);
}

// Every pixel converted to logical and back is the same pixel, in the
// usual view and in one with a different scale and origin.
TEST_F(Gfx, ScreenPointsSurviveTheRoundTrip) {
  struct View {
    int x1, y1, x2, y2;
  } views[] = {{0, 959, 1279, 0}, {100, 1519, 2019, 80}, {0, 0, 639, 479}, {1279, 0, 0, 959}};
  for (const auto& v : views) {
    logical_int_view(v.x1, v.y1, v.x2, v.y2);
    for (int sy = -2; sy < H + 2; ++sy) {
      for (int sx = -2; sx < W + 2; ++sx) {
        coor_pt pt{static_cast<int16_t>(sx), static_cast<int16_t>(sy), 0, 0};
        convert_coor_pt(&pt, kScreenToLogical);
        coor_pt back{0, 0, pt.lx, pt.ly};
        convert_coor_pt(&back, kLogicalToScreen);
        ASSERT_EQ(back.sx, sx) << "view x1 " << v.x1 << " sy " << sy;
        ASSERT_EQ(back.sy, sy) << "view x1 " << v.x1 << " sx " << sx;
      }
    }
  }
  logical_int_view(100, 1519, 2019, 80);
  EXPECT_EQ(logical_to_px(100), 0);
  EXPECT_EQ(logical_to_px(2019), 639);
  EXPECT_EQ(logical_to_py(1519), 0);
  EXPECT_EQ(logical_to_py(80), 479);
}

// --- boxes ---

TEST_F(Gfx, BoxCornersAreInclusiveAndFilledBoxCoversExactlyTheRect) {
  // Pixels 5..14 x 29..39, given in either corner order.
  box(lx(14), ly(29), lx(5), ly(39), 4);
  for (int y = 25; y < 45; ++y) {
    for (int x = 0; x < 20; ++x) {
      bool edge = (x == 5 || x == 14) && y >= 29 && y <= 39;
      edge |= (y == 29 || y == 39) && x >= 5 && x <= 14;
      EXPECT_EQ(pix(x, y), edge ? 4 : 0) << x << "," << y;
    }
  }
  clear(0);
  box(lx(5) + 1, ly(29), lx(14) + 1, ly(39) - 1, 0x4006);  // odd units land on the same pixels
  EXPECT_EQ(count(6), 10 * 11);
  EXPECT_EQ(pix(5, 29), 6);
  EXPECT_EQ(pix(14, 39), 6);
}

TEST_F(Gfx, BoxesClipToTheScreen) {
  box(-400, 1500, 100, 900, 0x4005);  // over the top-left corner
  EXPECT_EQ(count(5), 51 * 30);
  EXPECT_EQ(pix(0, 0), 5);
  EXPECT_EQ(pix(50, 29), 5);
  clear(0);
  box(1200, 40, 3000, -3000, 0x400C);  // over the bottom-right corner
  EXPECT_EQ(count(12), 40 * 21);
  EXPECT_EQ(pix(639, 479), 12);
  clear(0);
  box(-400, 1500, 3000, -3000, 3);  // outline wholly outside: nothing
  box(-400, 1500, -10, -3000, 0x4003);
  box(INT_MIN, INT_MAX, INT_MIN + 5, INT_MAX - 5, 0x4003);
  EXPECT_EQ(count(0), W * H);
  box(0, 959, 1279, 0, 2);  // the screen's own edge
  EXPECT_EQ(count(2), 2 * W + 2 * H - 4);
}

// --- fill patterns ---

TEST_F(Gfx, FillPatternIsAScreenAnchoredTile) {
  // 0x8421 is a diagonal: row r has its pixel in column r.
  clear(3);
  set_fill_pat(0x8421, 7, 0x8000);
  box(lx(5), ly(6), lx(17), ly(19), 0x9007);
  for (int y = 6; y <= 19; ++y)
    for (int x = 5; x <= 17; ++x)
      ASSERT_EQ(pix(x, y), (x & 3) == (y & 3) ? 7 : 3) << "transparent " << x << "," << y;
  EXPECT_EQ(pix(4, 4), 3);
  EXPECT_EQ(pix(18, 18), 3);

  // Opaque: the clear bits take the pattern's background colour.
  clear(3);
  set_fill_pat(0xF000, 2, 0);  // top row of the tile only
  box(lx(1), ly(1), lx(10), ly(10), 0x1009);
  for (int y = 1; y <= 10; ++y)
    for (int x = 1; x <= 10; ++x) ASSERT_EQ(pix(x, y), (y & 3) == 0 ? 9 : 2) << x << "," << y;

  // The colour word's 0x8000 alone makes it transparent.
  clear(3);
  box(lx(1), ly(1), lx(10), ly(10), 0x9009);
  EXPECT_EQ(pix(1, 1), 3);
  EXPECT_EQ(pix(1, 4), 9);

  // A solid fill makes the pattern bit a plain fill.
  set_fill_solid(0);
  box(lx(1), ly(1), lx(10), ly(10), 0x1009);
  EXPECT_EQ(count(9), 100);
}

// --- lines ---

TEST_F(Gfx, LinesIncludeBothEndsInAnyDirection) {
  struct Case {
    int x0, y0, x1, y1, pixels;
  } cases[] = {
      {10, 20, 30, 20, 21}, {30, 20, 10, 20, 21},  {7, 5, 7, 40, 36},
      {7, 40, 7, 5, 36},    {0, 0, 99, 99, 100},   {99, 0, 0, 99, 100},
      {3, 3, 3, 3, 1},      {0, 0, 639, 479, 640}, {639, 0, 0, 479, 640},
  };
  for (const auto& c : cases) {
    clear(0);
    draw_line(lx(c.x0), ly(c.y0), lx(c.x1), ly(c.y1), 0xE);
    EXPECT_EQ(count(0xE), c.pixels) << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1;
    EXPECT_EQ(pix(c.x0, c.y0), 0xE);
    EXPECT_EQ(pix(c.x1, c.y1), 0xE);
  }
  // A shallow line has one pixel per column, never further than half a
  // pixel from the true line.
  clear(0);
  draw_line(lx(0), ly(0), lx(639), ly(479), 1);
  for (int x = 0; x < W; ++x) {
    int hits = 0;
    for (int y = 0; y < H; ++y) {
      if (pix(x, y) != 1) continue;
      ++hits;
      EXPECT_LE(std::fabs(y - x * 479.0 / 639.0), 0.5 + 1e-9) << x << "," << y;
    }
    EXPECT_EQ(hits, 1) << "column " << x;
  }
}

TEST_F(Gfx, LinesClipWithoutWrappingOrRunningAway) {
  // Across the right edge: nothing may wrap into the next row's start.
  draw_line(lx(630), ly(100), lx(660), ly(100), 4);
  EXPECT_EQ(count(4), 10);
  EXPECT_EQ(pix(0, 101), 0);
  // From far outside to a point on the screen: the visible part matches the
  // line's own course (slope 1), up to the end point.
  clear(0);
  draw_line(-200000, 959 + 200000, lx(50), ly(50), 6);
  EXPECT_EQ(count(6), 51);
  for (int i = 0; i <= 50; ++i) EXPECT_EQ(pix(i, i), 6) << i;
  // Absurd coordinates finish and draw the visible anti-diagonal.
  clear(0);
  draw_line(INT_MIN / 2, INT_MIN / 2, INT_MAX / 2, INT_MAX / 2, 2);
  EXPECT_GT(count(2), 400);
  draw_line(INT_MIN, INT_MIN, INT_MIN, INT_MAX, 2);
  draw_line(-5000, -5000, -6000, 9000, 2);
}

TEST_F(Gfx, LinePatternDashesAndLeavesTheGaps) {
  clear(9);
  set_line_pat(0xF0F0);
  draw_line(lx(0), ly(10), lx(39), ly(10), 0x0400 | 3);
  for (int x = 0; x < 40; ++x) EXPECT_EQ(pix(x, 10), (x / 4) % 2 == 0 ? 3 : 9) << x;
  // Vertical, read from its first end point downwards on the screen.
  set_line_pat(0xC000);
  draw_line(lx(20), ly(40), lx(20), ly(20), 0x0400 | 3);
  for (int y = 20; y <= 40; ++y) {
    int i = 40 - y;  // steps from the first end
    EXPECT_EQ(pix(20, y), (i % 16) < 2 ? 3 : 9) << y;
  }
  // Without bit 0x0400 the pattern is not used.
  draw_line(lx(0), ly(50), lx(39), ly(50), 3);
  for (int x = 0; x < 40; ++x) EXPECT_EQ(pix(x, 50), 3);
}

// --- circles ---

std::set<std::pair<int, int>> offsets_of(uint8_t c, int cx, int cy) {
  std::set<std::pair<int, int>> s;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      if (platform::frame()[y * W + x] == c) s.insert({x - cx, y - cy});
  return s;
}

TEST_F(Gfx, CircleIsRoundAndSymmetric) {
  const int cx = 320, cy = 239, r = 50;
  circle(lx(cx), ly(cy), 2 * r, 5);  // the radius is in logical x units
  auto pts = offsets_of(5, cx, cy);
  ASSERT_FALSE(pts.empty());
  for (auto [dx, dy] : pts) {
    EXPECT_TRUE(pts.count({-dx, dy}) && pts.count({dx, -dy}) && pts.count({dy, dx}))
        << dx << "," << dy;
    EXPECT_LE(std::fabs(std::hypot(dx, dy) - r), 0.75) << dx << "," << dy;
  }
  for (auto p : std::initializer_list<std::pair<int, int>>{{r, 0}, {-r, 0}, {0, r}, {0, -r}})
    EXPECT_TRUE(pts.count(p)) << p.first << "," << p.second;

  // The filled disc is the outline with its inside: no pixel outside it, no
  // hole, area close to pi r^2.
  circle(lx(cx), ly(cy), 2 * r, 0x4006);
  auto disc = offsets_of(6, cx, cy);
  EXPECT_EQ(count(5), 0);  // covered every outline pixel
  for (auto [dx, dy] : disc) EXPECT_LE(std::hypot(dx, dy), r + 0.75);
  EXPECT_NEAR(static_cast<double>(disc.size()), M_PI * r * r, 0.02 * M_PI * r * r);
  for (int dy = -r; dy <= r; ++dy) {
    int lo = INT_MAX, hi = INT_MIN, n = 0;
    for (auto [x, y] : disc)
      if (y == dy) lo = std::min(lo, x), hi = std::max(hi, x), ++n;
    EXPECT_EQ(n, hi - lo + 1) << "row " << dy;
  }

  clear(0);
  circle(lx(cx), ly(cy), 0, 7);
  EXPECT_EQ(count(7), 1);
  EXPECT_EQ(pix(cx, cy), 7);
}

TEST_F(Gfx, CircleClipsAtTheCorner) {
  circle(lx(0), ly(0), 40, 0x4002);  // r = 20 pixels, centre at the corner
  int n = count(2);
  EXPECT_NEAR(n, M_PI * 21 * 21 / 4, 30);
  EXPECT_EQ(pix(0, 0), 2);
  EXPECT_EQ(pix(20, 0), 2);
  EXPECT_EQ(pix(0, 20), 2);
  EXPECT_EQ(pix(W - 1, 0), 0);  // no wrap to the row's other end
  EXPECT_EQ(pix(W - 1, H - 1), 0);
  circle(lx(0), ly(0), INT_MAX, 0x4002);  // huge: finishes
  circle(-100000, -100000, 10, 0x4002);
}

// --- flood fill ---

TEST_F(Gfx, FloodFillStopsAtItsBorder) {
  box(lx(10), ly(10), lx(30), ly(20), 1);
  auto before = snapshot();
  fastfill(lx(15), ly(15), 6, 0);
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 40; ++x) {
      bool inside = x > 10 && x < 30 && y > 10 && y < 20;
      EXPECT_EQ(pix(x, y), inside ? 6 : before[y * W + x]) << x << "," << y;
    }
  }
  // Seeding on the border fills the border's own colour region.
  fastfill(lx(10), ly(10), 2, 0);
  EXPECT_EQ(count(1), 0);
  EXPECT_EQ(count(2), 2 * 21 + 2 * 9);
  // Same colour as the seed, or off the screen: nothing.
  auto again = snapshot();
  fastfill(lx(15), ly(15), 6, 0);
  fastfill(-10, 5000, 3, 0);
  EXPECT_TRUE(changed(again).empty());
}

TEST_F(Gfx, FloodFillDoesNotLeakThroughADiagonalGap) {
  // A 45 degree line: the two sides touch only at pixel corners.
  draw_line(lx(0), ly(0), lx(479), ly(479), 1);
  fastfill(lx(0), ly(479), 4, 0);  // below-left of the line
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      uint8_t want = x < y ? 4 : x == y ? 1 : 0;
      ASSERT_EQ(pix(x, y), want) << x << "," << y;
    }
  }
}

TEST_F(Gfx, FloodFillCoversAMaze) {
  // Every other row a wall with one opening, alternating sides: the region
  // is one long corridor through the whole screen.
  for (int y = 1; y < H; y += 2) {
    int gap = (y / 2) % 2 ? 0 : W - 1;
    for (int x = 0; x < W; ++x)
      if (x != gap) pix(x, y) = 1;
  }
  int open = count(0);
  fastfill(lx(5), ly(0), 3, 0);
  EXPECT_EQ(count(3), open);
  // And the fill of a blank screen reaches every pixel.
  clear(0);
  fastfill(lx(100), ly(100), 8, 0);
  EXPECT_EQ(count(8), W * H);
}

// --- palette and mode ---

TEST_F(Gfx, PaletteReachesTheAttributeRegistersAndTheDac) {
  map_EGA_palette(3, 20);
  EXPECT_EQ(platform::palette_register(3), 20);
  set_vga_color(5, 63, -4, 70);
  auto c = platform::dac(5);
  EXPECT_EQ(c.r, 63);
  EXPECT_EQ(c.g, 0);
  EXPECT_EQ(c.b, 63);
  for (int i = 0; i < 16; ++i) map_EGA_palette(i, i);
  EXPECT_EQ(platform::palette_register(3), 3);
}

TEST_F(Gfx, VideoModeClearsTheScreenAndTextModeLeavesIt) {
  clear(7);
  screen(0);
  EXPECT_FALSE(platform::video_graphics_on());
  EXPECT_EQ(set_video_mode(), 2);
  EXPECT_TRUE(platform::video_graphics_on());
  EXPECT_EQ(count(0), W * H);
  clear(7);
  screen(0x8012);
  EXPECT_TRUE(platform::video_graphics_on());
  EXPECT_EQ(count(0), W * H);
}

}  // namespace
}  // namespace toolkit_test
