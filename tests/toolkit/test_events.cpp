// The event queue and the mouse, driven through the platform's host queue
// as the window would drive them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/input.h"
#include "support/fake_input_clock.h"
#include "support/frame_fixture.h"
#include "toolkit/events.h"
#include "toolkit/menus.h"

namespace {

using platform::HostEvent;
using platform::HostEventKind;
using namespace toolkit;

// Each test starts with no root menu, a reset and shown mouse, an empty hot-spot stack and a
// drained queue. The helpers stamp host events with `now`, which tests move forward by hand to set
// the gaps between events.
class EventTest : public toolkit_test::FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    set_root_menu(nullptr);
    ASSERT_NE(mouse_reset(), 0);
    init_mouse();
    // Pops every spot, then wakes the stack until no sleeping level remains, so no hot spot
    // catches the test's clicks.
    pop_hot_spots(hot_spot_count());
    while (hot_spots_asleep()) wake_hot_spots();
    mouse_show_crsr();
    flush_event_q();
    // get_event(0) does not wait, so this loop only takes what is already queued.
    while (get_event(0)) {
    }
  }
  void TearDown() override {
    mouse_hide_crsr();
    FrameTest::TearDown();
  }

  uint32_t now = 100000;
  // Button bits kept across events, 1 for left and 2 for right, so each event reports what is
  // still held down.
  uint8_t held = 0;

  void key(uint16_t k, uint8_t shift = 0) {
    HostEvent e{};
    e.kind = HostEventKind::Key;
    e.key = k;
    e.shift = shift;
    e.time_ms = now;
    platform::push_host_event(e);
  }
  void mouse(int x, int y, uint8_t bits) {
    HostEvent e{};
    e.kind = HostEventKind::Mouse;
    // held is updated before it is copied into the event, so a release event already reports the
    // button as up.
    if (bits & platform::kLeftPressed) held |= 1;
    if (bits & platform::kLeftReleased) held &= ~1;
    if (bits & platform::kRightPressed) held |= 2;
    if (bits & platform::kRightReleased) held &= ~2;
    e.buttons = held;
    e.mouse_bits = bits;
    e.x = static_cast<int16_t>(x);
    e.y = static_cast<int16_t>(y);
    e.time_ms = now;
    platform::push_host_event(e);
  }
  void move(int x, int y) { mouse(x, y, platform::kMouseMoved); }
  // The press and the release get the same time stamp.
  void click(int x, int y, int button = 1) {
    mouse(x, y, button == 1 ? platform::kLeftPressed : platform::kRightPressed);
    mouse(x, y, button == 1 ? platform::kLeftReleased : platform::kRightReleased);
  }
  // Every event the queue gives until it is empty.
  std::vector<event> drain() {
    std::vector<event> out;
    while (event* e = get_event(0)) out.push_back(*e);
    return out;
  }
};

// The low byte of each key word is the character and the high byte the scan code. For example,
// 0x1E61 should give code 0x61 and scan 0x1E.
TEST_F(EventTest, KeysCarryCharacterScanCodeAndShift) {
  struct Case {
    uint16_t key;
    uint8_t shift;
  } cases[] = {
      {0x1E61, 0},                     // a
      {0x1E41, platform::kShiftLeft},  // A
      {0x1000, platform::kAlt},        // Alt-Q
      {0x3B00, 0},                     // F1
      {0x7400, platform::kCtrl},       // Ctrl-Right
      {0x1C0D, 0},                     // Enter
  };
  for (const Case& c : cases) key(c.key, c.shift);
  std::vector<event> got = drain();
  ASSERT_EQ(got.size(), std::size(cases));
  for (size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].flags, kEvKey);
    EXPECT_EQ(got[i].code, cases[i].key & 0xFF);
    EXPECT_EQ(got[i].scan, cases[i].key >> 8);
    EXPECT_EQ(got[i].shift, cases[i].shift);
    EXPECT_EQ(got[i].mouse_bits, 0);
  }
}

// The cases set the limits of a double click: a second press 390 ms and 2 px after the first still
// counts, but 700 ms or 12 px does not, and the right button doubles like the left.
TEST_F(EventTest, DoubleClickIsTwoPressesTheSecondWithFlags260) {
  struct Case {
    const char* what;
    uint32_t gap_ms;
    int dx;
    int button;
    int16_t second;
  } cases[] = {
      {"quick, same place", 200, 0, 1, kEvPress | kEvDouble},
      {"quick, a pixel off", 390, 2, 1, kEvPress | kEvDouble},
      {"too slow", 700, 0, 1, kEvPress},
      {"too far", 100, 12, 1, kEvPress},
      {"right button", 150, 0, 2, kEvPress | kEvDouble},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The 5000 ms step keeps one case's clicks from pairing with the previous case's.
    now += 5000;
    click(200, 200, c.button);
    now += c.gap_ms;
    click(200 + c.dx, 200, c.button);
    std::vector<event> got = drain();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].flags, kEvPress);
    EXPECT_EQ(got[1].flags, c.second);
    for (const event& e : got) {
      EXPECT_EQ(e.code, 0);
      EXPECT_EQ(e.scan, 0);
      EXPECT_EQ(e.buttons, c.button);
    }
    EXPECT_EQ(got[1].x, 200 + c.dx);
    EXPECT_EQ(got[1].y, 200);
  }
}

// Four clicks 100 ms apart give press, double, press, double, because the third press starts a new
// pair.
TEST_F(EventTest, AThirdQuickClickStartsAfresh) {
  for (int i = 0; i < 4; ++i) {
    click(50, 60);
    now += 100;
  }
  std::vector<event> got = drain();
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0].flags, kEvPress);
  EXPECT_EQ(got[1].flags, kEvPress | kEvDouble);
  EXPECT_EQ(got[2].flags, kEvPress);
  EXPECT_EQ(got[3].flags, kEvPress | kEvDouble);
}

// Presses inside an active spot carry its code in `code` and its marker in `scan`, and the double
// flag is still added on top.
TEST_F(EventTest, DoubleClickOnAHotSpotKeepsItsCode) {
  hot_spot s{};
  s.left = 40, s.top = 40, s.right = 80, s.bottom = 60;
  s.code = 12;
  s.marker = kMarkDialog;
  s.flags = 1;
  push_hot_spot(&s);
  click(50, 50);
  now += 150;
  click(51, 50);
  std::vector<event> got = drain();
  ASSERT_EQ(got.size(), 2u);
  for (const event& e : got) {
    EXPECT_EQ(e.code, 12);
    EXPECT_EQ(e.scan, kMarkDialog);
  }
  EXPECT_EQ(got[0].flags, kEvPress);
  EXPECT_EQ(got[1].flags, kEvPress | kEvDouble);
}

// A wheel turn is a press on a scroll bar's arrow, whichever bar has one
// awake: the vertical bar first, the horizontal bar without it, with Shift
// held or for a sideways wheel; nothing when no bar listens.
TEST_F(EventTest, WheelNotchesPressTheScrollBarArrows) {
  // A 10x10 spot at the origin with the given arrow code and the view marker; flags 1 makes it
  // active and 0 makes it inactive.
  auto arrow = [](uint8_t code, uint8_t flags = 1) {
    hot_spot s{0, 0, 9, 9, code, kMarkView, 0, flags, {}};
    return push_hot_spot(&s);
  };
  auto wheel = [&](int y, int x = 0, uint8_t shift = 0) {
    HostEvent e{};
    e.kind = HostEventKind::Mouse;
    e.x = 300;  // on no spot: the pointer's place does not matter
    e.y = 200;
    e.shift = shift;
    e.wheel_y = static_cast<int8_t>(y);
    e.wheel_x = static_cast<int8_t>(x);
    e.time_ms = now += 1000;
    platform::push_host_event(e);
    std::vector<int> codes;
    for (const event& ev : drain()) {
      EXPECT_EQ(ev.scan, kMarkView);
      EXPECT_TRUE(ev.flags & kEvPress);
      codes.push_back(ev.code);
    }
    return codes;
  };
  using V = std::vector<int>;
  EXPECT_EQ(wheel(1), V{});  // no bar at all
  arrow(kLeftArrowCode);
  arrow(kRightArrowCode);
  // With only the horizontal arrows present, a notch away from the user presses left, and -2
  // presses right twice, once per notch.
  EXPECT_EQ(wheel(1), V{kLeftArrowCode});  // only the horizontal bar
  EXPECT_EQ(wheel(-2), V({kRightArrowCode, kRightArrowCode}));
  arrow(kUpArrowCode);
  arrow(kDownArrowCode);
  const int shift = platform::kShiftLeft;
  struct {
    int y, x;
    uint8_t shift;
    V codes;
  } cases[] = {
      {1, 0, 0, {kUpArrowCode}},       {-3, 0, 0, {kDownArrowCode, kDownArrowCode, kDownArrowCode}},
      {1, 0, shift, {kLeftArrowCode}}, {-1, 0, shift, {kRightArrowCode}},
      {0, 1, 0, {kRightArrowCode}},    {0, -1, 0, {kLeftArrowCode}},
  };
  // With both bars present, plain notches go to the vertical arrows, while Shift or wheel_x goes
  // to the horizontal ones, a positive wheel_x pressing right.
  for (const auto& c : cases) EXPECT_EQ(wheel(c.y, c.x, c.shift), c.codes) << c.y << " " << c.x;
  // An inactive arrow is passed over, a sleeping bar is deaf.
  hot_spot_at(hot_spot_with(kMarkView, kUpArrowCode))->flags = 0;
  EXPECT_EQ(wheel(1), V{kLeftArrowCode});
  // While the stack sleeps, neither vertical nor sideways turns produce events.
  sleep_all_hot_spots();
  EXPECT_EQ(wheel(1), V{});
  EXPECT_EQ(wheel(-1, 1, 0), V{});
  wake_hot_spots();
  EXPECT_EQ(wheel(-1), V{kDownArrowCode});
  // Removes the arrows so they do not stay for later tests.
  pop_hot_spots(hot_spot_count());
}

// Only the press becomes an event. The release and both moves change only mouse_state, which ends
// at the last reported point (130,50) with no button down.
TEST_F(EventTest, MovesAndReleasesOnlyChangeTheMouseState) {
  move(123, 45);
  mouse(123, 45, platform::kLeftPressed);
  mouse(130, 50, platform::kLeftReleased | platform::kMouseMoved);
  std::vector<event> got = drain();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].flags, kEvPress);
  EXPECT_EQ(got[0].buttons, 1);
  EXPECT_TRUE(got[0].mouse_bits & platform::kLeftPressed);
  EXPECT_EQ(mouse_state.x, 130);
  EXPECT_EQ(mouse_state.y, 50);
  EXPECT_EQ(mouse_state.buttons, 0);
  EXPECT_TRUE(mouse_state.bits & platform::kMouseMoved);

  // The program clears "moved" once it has acted on it; it stays clear
  // until the pointer moves again.
  mouse_state.bits &= ~platform::kMouseMoved;
  // A key event does not set "moved"; only the following move does.
  key('x');
  drain();
  EXPECT_FALSE(mouse_state.bits & platform::kMouseMoved);
  move(131, 50);
  drain();
  EXPECT_TRUE(mouse_state.bits & platform::kMouseMoved);
}

// Positions are clamped to the bounds: (639,479) becomes (630,470), and mouse_set_crsr(700,-5)
// gives (630,0).
TEST_F(EventTest, PointerStaysWithinTheBounds) {
  mouse_set_bounds(0, 0, 630, 470);
  move(639, 479);
  drain();
  EXPECT_EQ(mouse_state.x, 630);
  EXPECT_EQ(mouse_state.y, 470);
  mouse_set_crsr(700, -5);
  EXPECT_EQ(pointer_x(), 630);
  EXPECT_EQ(pointer_y(), 0);
  // The bounds are set back to the full screen for later tests.
  mouse_set_bounds(0, 0, 639, 479);
}

// For button index 0 the call returns the number of presses since it was last asked, along with
// the place of the last press. Asking again returns 0, and button 1 had no presses.
TEST_F(EventTest, ButtonPressInfoCountsSinceLastAsked) {
  click(10, 20);
  now += 1000;
  click(30, 40);
  button_press_info info{};
  EXPECT_EQ(mouse_get_button_press_info(0, &info), 2);
  EXPECT_EQ(info.count, 2);
  EXPECT_EQ(info.x, 30);
  EXPECT_EQ(info.y, 40);
  EXPECT_EQ(mouse_get_button_press_info(0, &info), 0);
  EXPECT_EQ(mouse_get_button_press_info(1, &info), 0);
  // The presses still reach the program as events.
  EXPECT_EQ(drain().size(), 2u);
}

// The flush drops both the newly queued 'b' and the click that was still pending behind 'a'.
TEST_F(EventTest, FlushDiscardsQueuedAndPendingInput) {
  key('a');
  click(5, 5);
  ASSERT_NE(get_event(0), nullptr);  // 'a' taken, the click still pending
  key('b');
  flush_event_q();
  EXPECT_TRUE(drain().empty());
}

// Closing the window arrives as a key with code 0 and scan 0x10, the same scan as the Alt-Q case
// above. It is still there after the flush, while 'z' is dropped.
TEST_F(EventTest, WindowCloseBecomesAltQAndSurvivesAFlush) {
  HostEvent q{};
  q.kind = HostEventKind::Quit;
  platform::push_host_event(q);
  key('z');
  flush_event_q();
  std::vector<event> got = drain();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].flags, kEvKey);
  EXPECT_EQ(got[0].code, 0);
  EXPECT_EQ(got[0].scan, 0x10);
}

// After halt_q, neither a plain nor a waiting get_event returns anything. init_mouse starts the
// queue again but drops input typed while it was stopped.
TEST_F(EventTest, HaltedQueueGivesNothingUntilRestarted) {
  key('a');
  halt_q();
  EXPECT_EQ(get_event(0), nullptr);
  EXPECT_EQ(get_event(1), nullptr);
  init_mouse();
  EXPECT_TRUE(drain().empty());  // typed while stopped: not for the program
  key('b');
  std::vector<event> got = drain();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].code, 'b');
}

TEST_F(EventTest, WaitingGetEventReturnsTheNextEvent) {
  key('w');
  event* e = get_event(1);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->code, 'w');
}

// The input taken at fake time 0 is the last input. At 998 and 999 the idle poll waits 1 ms each
// time; at 1000 a full second has passed without input, so it waits 5 ms. A key taken at 1005
// brings the wait back to 1 ms.
TEST_F(EventTest, IdlePollWaitsAMillisecondThenFiveOnceASecondPassesWithoutInput) {
  using toolkit_test::FakeInputClock;
  // Installs itself as the input clock and removes it again at the end of this scope.
  FakeInputClock fake;
  // Formats each recorded wait as "at+ms" and clears the list, so each check sees only new waits.
  auto waits = [] {
    std::string out;
    for (const FakeInputClock::wait& w : FakeInputClock::waits())
      out += std::to_string(w.at_ms) + "+" + std::to_string(w.ms) + " ";
    FakeInputClock::waits().clear();
    return out;
  };
  key(0x1E61);
  ASSERT_NE(get_event(0), nullptr);  // queued input is taken without a wait
  EXPECT_EQ(waits(), "");
  FakeInputClock::now() = 998;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(get_event(0), nullptr);
  EXPECT_EQ(waits(), "998+1 999+1 1000+5 ");
  key(0x1E61);
  ASSERT_NE(get_event(0), nullptr);
  EXPECT_EQ(get_event(0), nullptr);
  EXPECT_EQ(waits(), "1005+1 ");
}

// Shows and hides nest as a counter with "shown" at the top. An extra show is ignored, every hide
// needs its own show to undo it, and a reset leaves the pointer hidden.
TEST_F(EventTest, CursorCounterNestsAsTheDriverDoes) {
  EXPECT_TRUE(pointer_shown());
  mouse_show_crsr();  // never above "shown"
  mouse_hide_crsr();
  EXPECT_FALSE(pointer_shown());
  mouse_hide_crsr();
  mouse_show_crsr();
  EXPECT_FALSE(pointer_shown());
  mouse_show_crsr();
  EXPECT_TRUE(pointer_shown());
  ASSERT_NE(mouse_reset(), 0);
  EXPECT_FALSE(pointer_shown());  // a reset driver starts hidden
  // Shows the pointer again so TearDown's hide starts from the same state as in other tests.
  mouse_show_crsr();
}

}  // namespace
