// A blank graphics screen in the usual logical view for each test, written
// to a PNG in the test's temporary folder when the test fails.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/video.h"
#include "toolkit/gfx.h"

namespace toolkit_test {

constexpr int W = platform::kScreenW;
constexpr int H = platform::kScreenH;

class FrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(toolkit::set_video_mode(), 2);
    toolkit::logical_int_view(0, 959, 1279, 0);
    toolkit::set_fill_solid(0);
    toolkit::set_line_pat(0xFFFF);
    clear(0);
  }
  void TearDown() override {
    if (HasFailure()) {
      const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
      std::string path =
          ::testing::TempDir() + info->test_suite_name() + "." + info->name() + ".png";
      if (platform::write_png(path.c_str())) std::printf("frame written to %s\n", path.c_str());
    }
  }

  static uint8_t* frame() { return platform::frame(); }
  static uint8_t& pix(int x, int y) { return platform::frame()[y * W + x]; }
  static void clear(uint8_t c) { std::memset(platform::frame(), c, W * H); }
  static std::vector<uint8_t> snapshot() { return {platform::frame(), platform::frame() + W * H}; }
  static int count(uint8_t c) {
    int n = 0;
    for (int i = 0; i < W * H; ++i) n += platform::frame()[i] == c;
    return n;
  }
  // Pixels that differ from `before`, as "x,y" for readable failures.
  static std::vector<std::string> changed(const std::vector<uint8_t>& before) {
    std::vector<std::string> out;
    for (int i = 0; i < W * H; ++i)
      if (platform::frame()[i] != before[i])
        out.push_back(std::to_string(i % W) + "," + std::to_string(i / W));
    return out;
  }
};

}  // namespace toolkit_test
