// Saved screen blocks.
#include <gtest/gtest.h>

#include "support/frame_fixture.h"
#include "toolkit/gfx.h"

namespace toolkit_test {
namespace {

using namespace toolkit;

class VideoBlock : public FrameTest {
 protected:
  // Something different at every pixel, so a block put back one pixel off
  // or one row short shows.
  static void scribble(int seed) {
    for (int i = 0; i < W * H; ++i) frame()[i] = static_cast<uint8_t>((i * 7 + i / W + seed) & 15);
  }
};

TEST_F(VideoBlock, NestedBlocksRestoreExactlyInReverseOrder) {
  scribble(0);
  auto original = snapshot();
  ASSERT_NE(push_video_block(100, 50, 200, 120), 0);
  box(0, 959, 1279, 0, 0x4001);
  auto with_first = snapshot();
  ASSERT_NE(push_video_block(150, 60, 33, 17), 0);
  box(0, 959, 1279, 0, 0x4002);

  EXPECT_EQ(pop_video_block(), 1);
  // Only the second block's area is back (it held colour 1), the rest is 2.
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      ASSERT_EQ(pix(x, y), x >= 150 && x < 183 && y >= 60 && y < 77 ? 1 : 2) << x << "," << y;

  EXPECT_EQ(pop_video_block(), 1);
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      bool in = x >= 100 && x < 300 && y >= 50 && y < 170;
      ASSERT_EQ(pix(x, y), in ? original[y * W + x] : 2) << x << "," << y;
    }
  }
  EXPECT_EQ(pop_video_block(), 0);
}

TEST_F(VideoBlock, StackHoldsTenBlocks) {
  for (int i = 0; i < 10; ++i) EXPECT_NE(push_video_block(i, i, 10, 10), 0) << i;
  EXPECT_EQ(push_video_block(0, 0, 10, 10), 0);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(pop_video_block(), 1) << i;
  EXPECT_EQ(pop_video_block(), 0);
  // Usable again after emptying.
  EXPECT_NE(push_video_block(0, 0, 640, 480), 0);
  EXPECT_EQ(pop_video_block(), 1);
}

TEST_F(VideoBlock, BlocksClipToTheScreenAndStillPairUp) {
  scribble(3);
  auto original = snapshot();
  ASSERT_NE(push_video_block(-10, -20, 50, 60), 0);    // top-left, 40 x 40 visible
  ASSERT_NE(push_video_block(620, 470, 100, 100), 0);  // bottom-right, 20 x 10 visible
  ASSERT_NE(push_video_block(700, 10, 20, 20), 0);     // wholly off the screen
  ASSERT_NE(push_video_block(10, 10, -5, 0), 0);       // empty
  clear(0);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(pop_video_block(), 1);
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      bool in = (x < 40 && y < 40) || (x >= 620 && y >= 470);
      ASSERT_EQ(pix(x, y), in ? original[y * W + x] : 0) << x << "," << y;
    }
  }
  EXPECT_EQ(pop_video_block(), 0);
}

}  // namespace
}  // namespace toolkit_test
