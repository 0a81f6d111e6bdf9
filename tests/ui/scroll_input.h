// A blank screen in the program's logical view with the pointer shown, and
// keys and mouse input pushed into the host queue, for the scroll-bar and
// file-selector tests.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/input.h"
#include "platform/video.h"
#include "support/frame_fixture.h"
#include "toolkit/events.h"
#include "toolkit/gfx.h"
#include "toolkit/menus.h"
#include "toolkit/text.h"
#include "ui/scrlbars.h"

namespace scrolltest {

class InputTest : public toolkit_test::FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    toolkit::set_root_menu(nullptr);
    ASSERT_NE(toolkit::mouse_reset(), 0);
    toolkit::init_mouse();
    drop_spots();
    toolkit::mouse_set_bounds(0, 0, 639, 479);
    toolkit::mouse_show_crsr();
    toolkit::flush_event_q();
    while (toolkit::get_event(0)) {
    }
    clear(15);
  }
  void TearDown() override {
    drop_spots();
    toolkit::mouse_hide_crsr();
    FrameTest::TearDown();
  }
  static void drop_spots() {
    ui::pop_vert_scroll_hot_spots();
    ui::pop_horz_scroll_hot_spots();
    toolkit::pop_hot_spots(toolkit::hot_spot_count());
    while (toolkit::hot_spots_asleep()) toolkit::wake_hot_spots();
  }

  uint32_t now = 100000;
  uint8_t held = 0;
  uint32_t step = 1000;  // between events: no double clicks unless asked for

  void key(uint16_t k) {
    platform::HostEvent e{};
    e.kind = platform::HostEventKind::Key;
    e.key = k;
    e.time_ms = now;
    platform::push_host_event(e);
  }
  // At a logical point.
  void mouse(int lx, int ly, uint8_t bits) {
    platform::HostEvent e{};
    e.kind = platform::HostEventKind::Mouse;
    if (bits & platform::kLeftPressed) held |= 1;
    if (bits & platform::kLeftReleased) held &= ~1;
    e.buttons = held;
    e.mouse_bits = bits;
    e.x = static_cast<int16_t>(toolkit::logical_to_px(lx));
    e.y = static_cast<int16_t>(toolkit::logical_to_py(ly));
    e.time_ms = now;
    now += step;
    platform::push_host_event(e);
  }
  void press(int lx, int ly) { mouse(lx, ly, platform::kLeftPressed); }
  void move(int lx, int ly) { mouse(lx, ly, platform::kMouseMoved); }
  void release(int lx, int ly) { mouse(lx, ly, platform::kLeftReleased); }
  void click(int lx, int ly) {
    press(lx, ly);
    release(lx, ly);
  }
  void double_click(int lx, int ly) {
    step = 20;
    click(lx, ly);
    click(lx, ly);
    step = 1000;
    now += step;
  }

  // The colour at a logical point.
  static int at(int lx, int ly) {
    return pix(toolkit::logical_to_px(lx), toolkit::logical_to_py(ly));
  }

  // With ORV_SHOTS set, the screen as a PNG in the temporary folder, to
  // look at.
  static void shot(const std::string& name) {
    if (!std::getenv("ORV_SHOTS")) return;
    std::string path = ::testing::TempDir() + name + ".png";
    platform::write_png(path.c_str());
  }
};

}  // namespace scrolltest
