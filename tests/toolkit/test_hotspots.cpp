// Hot spots: what a press inside one queues, sleeping and waking around
// modal boxes, and the highlight under the pointer.
#include <gtest/gtest.h>

#include <vector>

#include "platform/input.h"
#include "support/frame_fixture.h"
#include "toolkit/events.h"
#include "toolkit/menus.h"

namespace {

using platform::HostEvent;
using platform::HostEventKind;
using namespace toolkit;

class HotSpotTest : public toolkit_test::FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    set_root_menu(nullptr);
    ASSERT_NE(mouse_reset(), 0);
    init_mouse();
    pop_hot_spots(hot_spot_count());
    while (hot_spots_asleep()) wake_hot_spots();
    mouse_show_crsr();
    flush_event_q();
  }
  void TearDown() override {
    mouse_hide_crsr();
    pop_hot_spots(hot_spot_count());
    FrameTest::TearDown();
  }

  uint32_t now = 500000;

  void mouse(int x, int y, uint8_t bits, uint8_t buttons) {
    HostEvent e{};
    e.kind = HostEventKind::Mouse;
    e.buttons = buttons;
    e.mouse_bits = bits;
    e.x = static_cast<int16_t>(x);
    e.y = static_cast<int16_t>(y);
    e.time_ms = now += 1000;  // never a double click here
    platform::push_host_event(e);
  }
  void move(int x, int y) { mouse(x, y, platform::kMouseMoved, 0); }
  // The event a left (or right) click at (x, y) queues.
  event click(int x, int y, int button = 1) {
    mouse(x, y, button == 1 ? platform::kLeftPressed : platform::kRightPressed,
          static_cast<uint8_t>(button));
    mouse(x, y, button == 1 ? platform::kLeftReleased : platform::kRightReleased, 0);
    event* e = get_event(0);
    event out{};
    if (e) out = *e;
    EXPECT_EQ(get_event(0), nullptr);
    return out;
  }
  static int push(int l, int t, int r, int b, uint8_t code, uint8_t marker = kMarkDialog,
                  uint8_t flags = 1) {
    hot_spot s{};
    s.left = static_cast<int16_t>(l);
    s.top = static_cast<int16_t>(t);
    s.right = static_cast<int16_t>(r);
    s.bottom = static_cast<int16_t>(b);
    s.code = code;
    s.marker = marker;
    s.flags = flags;
    return push_hot_spot(&s);
  }
};

TEST_F(HotSpotTest, PressInsideQueuesCodeAndMarker) {
  push(100, 100, 149, 119, 7);
  push(300, 300, 310, 310, 9, kMarkView);
  push(400, 400, 450, 450, 5, kMarkDialog, /*flags=*/0);  // not active
  struct Case {
    int x, y, button;
    uint8_t code, scan;
  } cases[] = {
      {100, 100, 1, 7, kMarkDialog},                       // corners are inside
      {149, 119, 1, 7, kMarkDialog}, {150, 119, 1, 0, 0},  // one past the right edge
      {125, 110, 2, 0, 0},                                 // the right button is not the hot spot's
      {305, 305, 1, 9, kMarkView},   {420, 420, 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    event e = click(c.x, c.y, c.button);
    EXPECT_EQ(e.flags, kEvPress);
    EXPECT_EQ(e.code, c.code);
    EXPECT_EQ(e.scan, c.scan);
    EXPECT_EQ(e.x, c.x);
    EXPECT_EQ(e.y, c.y);
    EXPECT_EQ(e.buttons, c.button);
  }
}

TEST_F(HotSpotTest, NewestSpotWinsWhereSpotsOverlap) {
  push(0, 0, 200, 200, 1);
  push(50, 50, 60, 60, 2);
  EXPECT_EQ(click(55, 55).code, 2);
  EXPECT_EQ(click(10, 10).code, 1);
}

TEST_F(HotSpotTest, SleepAndWakeNestLikeModalBoxes) {
  int view = push(10, 10, 20, 20, 30, kMarkView);
  EXPECT_EQ(view, 0);
  sleep_all_hot_spots();  // a dialog opens
  push(100, 100, 120, 120, 1);
  EXPECT_EQ(hot_spot_count(), 2);

  // Clicks outside the dialog's own spots are plain presses, also on the
  // sleeping view spot.
  event e = click(15, 15);
  EXPECT_EQ(e.flags, kEvPress);
  EXPECT_EQ(e.code, 0);
  EXPECT_EQ(e.scan, 0);
  EXPECT_EQ(click(110, 110).code, 1);

  sleep_all_hot_spots();  // a message box over the dialog
  push(200, 200, 220, 220, 2);
  EXPECT_EQ(click(110, 110).code, 0);
  EXPECT_EQ(click(210, 210).code, 2);
  wake_hot_spots();
  pop_hot_spots(1);
  EXPECT_EQ(click(110, 110).code, 1);
  EXPECT_EQ(click(15, 15).code, 0);

  wake_hot_spots();  // the dialog closes
  pop_hot_spots(1);
  EXPECT_EQ(hot_spot_count(), 1);
  EXPECT_FALSE(hot_spots_asleep());
  EXPECT_EQ(click(15, 15).code, 30);
  EXPECT_EQ(click(110, 110).code, 0);
}

TEST_F(HotSpotTest, RecordsStayPutAndCanBeMoved) {
  int a = push(10, 10, 20, 20, 1);
  hot_spot* rec = hot_spot_at(a);
  ASSERT_NE(rec, nullptr);
  for (int i = 0; i < 20; ++i) push(500, 400, 510, 410, 2);
  pop_hot_spots(19);
  EXPECT_EQ(hot_spot_at(a), rec);
  // A scroll bar slides its thumb's spot along.
  rec->left = 40;
  rec->right = 50;
  EXPECT_EQ(click(15, 15).code, 0);
  EXPECT_EQ(click(45, 15).code, 1);
  EXPECT_EQ(hot_spot_at(hot_spot_count()), nullptr);
  EXPECT_EQ(hot_spot_at(-1), nullptr);
  pop_hot_spots(1000);
  EXPECT_EQ(hot_spot_count(), 0);
}

TEST_F(HotSpotTest, StackRefusesWhenFull) {
  int n = 0;
  while (push(0, 0, 1, 1, 1) >= 0) ++n;
  EXPECT_GT(n, 40);  // dialogs with many fields over views with scroll bars
  EXPECT_EQ(hot_spot_count(), n);
}

TEST_F(HotSpotTest, CurrentHotSpotFollowsThePointer) {
  push(100, 100, 120, 120, 1);
  int b = push(200, 200, 220, 220, 2);
  mouse_set_crsr(210, 210);  // as a dialog puts the pointer on its OK button
  EXPECT_EQ(current_hot_spot(), b);
  move(5, 5);
  get_event(0);
  EXPECT_EQ(current_hot_spot(), -1);
  sleep_all_hot_spots();
  mouse_set_crsr(210, 210);
  EXPECT_EQ(current_hot_spot(), -1);
  wake_hot_spots();
}

TEST_F(HotSpotTest, HighlightInvertsAFrameAndLeavesBeforeDrawing) {
  clear(15);
  push(100, 100, 139, 119, 1);
  std::vector<uint8_t> plain = snapshot();
  move(120, 110);
  get_event(0);
  std::vector<std::string> lit = changed(plain);
  // A one-pixel frame just inside the spot: 38 x 18 pixels around.
  EXPECT_EQ(lit.size(), 2u * 38 + 2u * 16);
  EXPECT_EQ(pix(101, 101), 0);
  EXPECT_EQ(pix(138, 118), 0);
  EXPECT_EQ(pix(100, 100), 15);
  EXPECT_EQ(pix(120, 110), 15);

  // Hiding the pointer (before any drawing) takes it off exactly.
  mouse_hide_crsr();
  EXPECT_TRUE(changed(plain).empty());
  mouse_show_crsr();
  EXPECT_EQ(changed(plain).size(), lit.size());

  // Somebody drew over part of it while the pointer showed: their pixels
  // stay when the pointer leaves.
  pix(110, 101) = 4;
  move(300, 300);
  get_event(0);
  std::vector<std::string> left = changed(plain);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0], "110,101");
}

TEST_F(HotSpotTest, HighlightGoesWithItsSpot) {
  clear(15);
  push(100, 100, 139, 119, 1);
  std::vector<uint8_t> plain = snapshot();
  mouse_set_crsr(120, 110);
  EXPECT_FALSE(changed(plain).empty());
  sleep_all_hot_spots();
  EXPECT_TRUE(changed(plain).empty());
  wake_hot_spots();
  EXPECT_FALSE(changed(plain).empty());
  pop_hot_spots(1);
  EXPECT_TRUE(changed(plain).empty());
}

}  // namespace
