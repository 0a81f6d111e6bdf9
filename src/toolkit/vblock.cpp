// Saved screen blocks: the pixels under a dialog or pull-down, put back
// when it closes.
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "platform/video.h"
#include "toolkit/gfx.h"

namespace toolkit {

namespace {

constexpr int kMaxBlocks = 10;

struct Block {
  int x = 0, y = 0, w = 0, h = 0;  // already clipped to the screen
  std::vector<uint8_t> pixels;     // keeps its capacity for the next push
};
std::array<Block, kMaxBlocks> blocks;
int count = 0;

}  // namespace

int push_video_block(int x, int y, int width, int height) {
  if (count >= kMaxBlocks) return 0;
  // A block wholly off the screen is still pushed (empty) so that every
  // push keeps its pop.
  int64_t x1 = std::max<int64_t>(x, 0), y1 = std::max<int64_t>(y, 0);
  int64_t x2 = std::min<int64_t>(int64_t{x} + std::max(width, 0), platform::kScreenW);
  int64_t y2 = std::min<int64_t>(int64_t{y} + std::max(height, 0), platform::kScreenH);
  Block& b = blocks[count++];
  b.x = static_cast<int>(x1);
  b.y = static_cast<int>(y1);
  b.w = static_cast<int>(std::max<int64_t>(x2 - x1, 0));
  b.h = static_cast<int>(std::max<int64_t>(y2 - y1, 0));
  if (b.w == 0 || b.h == 0) b.w = b.h = 0;
  b.pixels.resize(static_cast<size_t>(b.w) * b.h);
  const uint8_t* f = platform::frame();
  for (int r = 0; r < b.h; ++r)
    std::memcpy(b.pixels.data() + static_cast<size_t>(r) * b.w,
                f + (b.y + r) * platform::kScreenW + b.x, b.w);
  return count;
}

int pop_video_block() {
  if (count == 0) return 0;
  Block& b = blocks[--count];
  uint8_t* f = platform::frame();
  for (int r = 0; r < b.h; ++r)
    std::memcpy(f + (b.y + r) * platform::kScreenW + b.x,
                b.pixels.data() + static_cast<size_t>(r) * b.w, b.w);
  platform::video_touch();
  return 1;
}

}  // namespace toolkit
