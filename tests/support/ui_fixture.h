// A blank screen, the mouse and an empty hot-spot stack for each dialog
// test, and a script of inputs fed one step at a time whenever a dialog or
// field editor waits, so that each step can look at the screen first.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/input.h"
#include "store/song.h"
#include "support/frame_fixture.h"
#include "toolkit/events.h"
#include "toolkit/menus.h"
#include "toolkit/text.h"
#include "ui/gettext.h"
#include "ui/popup.h"

namespace ui_test {

using toolkit_test::H;
using toolkit_test::W;

// Keys as the keyboard gives them.
enum : uint16_t {
  kTab = 0x0F09,
  kBackTab = 0x0F00,
  kEnter = 0x1C0D,
  kEsc = 0x011B,
  kBackspace = 0x0E08,
  kDelete = 0x5300,
  kInsert = 0x5200,
  kHome = 0x4700,
  kEnd = 0x4F00,
  kLeft = 0x4B00,
  kRight = 0x4D00,
  kSpace = 0x3920,
  kPlus = 0x4E2B,
  kMinus = 0x4A2D,
};

class UiTest : public toolkit_test::FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    toolkit::set_root_menu(nullptr);
    ASSERT_NE(toolkit::mouse_reset(), 0);
    toolkit::init_mouse();
    toolkit::pop_hot_spots(toolkit::hot_spot_count());
    while (toolkit::hot_spots_asleep()) toolkit::wake_hot_spots();
    toolkit::mouse_show_crsr();
    toolkit::flush_event_q();
    while (toolkit::get_event(0)) {
    }
    store::sd.numerator = 4;
    store::sd.denominator = 4;
    store::set_time_base();
    ui::char_space = 16;
    steps().clear();
    ran_dry() = 0;
    ui::set_popup_idle(&UiTest::idle);
    set_shift(0);
  }
  void TearDown() override {
    ui::set_popup_idle(nullptr);
    toolkit::mouse_hide_crsr();
    FrameTest::TearDown();
  }

  static std::deque<std::function<void()>>& steps() {
    static std::deque<std::function<void()>> s;
    return s;
  }
  // Times the script ran out and Escape was sent to end the dialog.
  static int& ran_dry() {
    static int n = 0;
    return n;
  }
  static void idle() {
    if (steps().empty()) {
      ++ran_dry();
      key(kEsc);
      return;
    }
    auto step = std::move(steps().front());
    steps().pop_front();
    step();
  }
  static void then(std::function<void()> f) { steps().push_back(std::move(f)); }
  // A step that only lets already queued input through.
  static void then_nothing() {
    then([] {});
  }
  static void then_key(uint16_t k, uint8_t shift = 0) {
    then([k, shift] { key(k, shift); });
  }
  static void then_text(const char* s) {
    for (const char* p = s; *p; ++p) then_key(static_cast<uint8_t>(*p));
  }

  static uint32_t& now() {
    static uint32_t t = 1000000;
    return t;
  }
  static uint8_t& held() {
    static uint8_t h = 0;
    return h;
  }
  static void set_shift(uint8_t shift) {
    platform::HostEvent e{};
    e.kind = platform::HostEventKind::Mouse;
    e.shift = shift;
    e.x = static_cast<int16_t>(toolkit::pointer_x());
    e.y = static_cast<int16_t>(toolkit::pointer_y());
    e.buttons = held();
    e.time_ms = now() += 1000;
    platform::push_host_event(e);
    // Let the toolkit take it so that the shift state is current.
    while (toolkit::get_event(0)) {
    }
  }
  static void key(uint16_t k, uint8_t shift = 0) {
    platform::HostEvent e{};
    e.kind = platform::HostEventKind::Key;
    e.key = k;
    e.shift = shift;
    e.time_ms = now() += 50;
    platform::push_host_event(e);
  }
  static void mouse_px(int x, int y, uint8_t bits, uint8_t shift = 0, uint32_t gap = 1000) {
    platform::HostEvent e{};
    e.kind = platform::HostEventKind::Mouse;
    if (bits & platform::kLeftPressed) held() |= 1;
    if (bits & platform::kLeftReleased) held() &= ~1;
    e.buttons = held();
    e.mouse_bits = bits;
    e.shift = shift;
    e.x = static_cast<int16_t>(x);
    e.y = static_cast<int16_t>(y);
    e.time_ms = now() += gap;
    platform::push_host_event(e);
  }
  // Wheel notches where the pointer is, > 0 turned away from the user.
  static void wheel(int notches, uint8_t shift = 0) {
    platform::HostEvent e{};
    e.kind = platform::HostEventKind::Mouse;
    e.buttons = held();
    e.shift = shift;
    e.x = static_cast<int16_t>(toolkit::pointer_x());
    e.y = static_cast<int16_t>(toolkit::pointer_y());
    e.wheel_y = static_cast<int8_t>(notches);
    e.time_ms = now() += 1000;
    platform::push_host_event(e);
  }
  // A click at a logical point.
  static void click(int lx, int ly, uint8_t shift = 0) {
    int x = toolkit::logical_to_px(lx), y = toolkit::logical_to_py(ly);
    mouse_px(x, y, platform::kLeftPressed, shift);
    mouse_px(x, y, platform::kLeftReleased, shift, 20);
  }
  static void double_click(int lx, int ly) {
    click(lx, ly);
    int x = toolkit::logical_to_px(lx), y = toolkit::logical_to_py(ly);
    mouse_px(x, y, platform::kLeftPressed, 0, 100);
    mouse_px(x, y, platform::kLeftReleased, 0, 20);
  }
  // A press at one logical point dragged to another and let go there.
  static void drag(int lx1, int ly1, int lx2, int ly2) {
    mouse_px(toolkit::logical_to_px(lx1), toolkit::logical_to_py(ly1), platform::kLeftPressed);
    mouse_px(toolkit::logical_to_px(lx2), toolkit::logical_to_py(ly2), platform::kMouseMoved, 0,
             20);
    mouse_px(toolkit::logical_to_px(lx2), toolkit::logical_to_py(ly2), platform::kLeftReleased, 0,
             20);
  }

  // The logical rectangle of a dialog of this size.
  struct box_at {
    int left, bottom, right, top;
  };
  static box_at dialog(int width, int height) {
    box_at b;
    b.left = 640 - width / 2;
    b.bottom = 480 - height / 2;
    b.right = b.left + width;
    b.top = b.bottom + height;
    return b;
  }
  // Centre of the OK and CANCEL buttons of a two-button dialog.
  static int button_y(const box_at& b) { return b.bottom + 60; }
  static int ok_x() {
    int bw = toolkit::get_line_len(toolkit::kDefaultFont, "CANCEL", 6) * 2 + 80;
    return 590 - bw / 2;
  }
  static int cancel_x() {
    int bw = toolkit::get_line_len(toolkit::kDefaultFont, "CANCEL", 6) * 2 + 80;
    return 690 + bw / 2;
  }
  static int px(int lx) { return toolkit::logical_to_px(lx); }
  static int py(int ly) { return toolkit::logical_to_py(ly); }

  // Whether the frame at a logical rectangle's pixels equals what the
  // text looks like printed there: prints it, compares, puts the frame back.
  static bool shows_text(int lx, int ly, int fg, int bg, const char* text) {
    return shows_text_in(toolkit::kDefaultFont, lx, ly, fg, bg, text);
  }
  static bool shows_text_in(int font, int lx, int ly, int fg, int bg, const char* text) {
    int x1 = px(lx), y2 = py(ly);
    int w = toolkit::get_line_len(font, text, static_cast<int>(std::strlen(text)));
    int h = toolkit::font_height(font);
    std::vector<uint8_t> before(platform::frame(), platform::frame() + W * H);
    core_print(font, lx, ly, fg, bg, text);
    bool same = true;
    for (int y = y2 - h + 1; y <= y2 && same; ++y)
      for (int x = x1; x < x1 + w; ++x)
        if (platform::frame()[y * W + x] != before[y * W + x]) {
          same = false;
          break;
        }
    std::memcpy(platform::frame(), before.data(), before.size());
    return same;
  }
  static void core_print(int font, int lx, int ly, int fg, int bg, const char* text);
};

}  // namespace ui_test
