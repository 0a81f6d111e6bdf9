// Pull-down menus, driven by keys and clicks through the host queue. An
// open pull-down runs inside get_event; the idle hook is where a test looks
// at the screen and gives the next input.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/input.h"
#include "support/frame_fixture.h"
#include "toolkit/events.h"
#include "toolkit/menus.h"
#include "toolkit/text.h"

namespace {

using platform::HostEvent;
using platform::HostEventKind;
using namespace toolkit;

// Key words as pushed to the host queue. The high byte is what an event later reports as scan:
// kAltM is 0x3200, and DisabledPullDownDoesNotOpen expects scan 0x32 from it.
enum : uint16_t {
  kAltF = 0x2100,
  kAltE = 0x1200,
  kAltM = 0x3200,
  kUp = 0x4800,
  kDown = 0x5000,
  kLeft = 0x4B00,
  kRight = 0x4D00,
  kEnd = 0x4F00,
  kEnter = 0x1C0D,
  kEsc = 0x011B,
};

// Steps for the menu idle hook, run one per call in queue order. A test queues them before the
// get_event that opens a pull-down, and each step must give the input that moves the open menu on.
// SetUp clears the queue.
std::deque<std::function<void()>> idle_steps;
// Idle calls that found no step queued; TearDown expects none.
int idle_overruns = 0;

void push_key(uint16_t k) {
  HostEvent e{};
  e.kind = HostEventKind::Key;
  e.key = k;
  platform::push_host_event(e);
}

// Installed by SetUp and called while a pull-down is open inside get_event. With no step left it
// counts an overrun and queues Esc, so the test still gets back from get_event and fails in
// TearDown instead of hanging.
void idle() {
  if (idle_steps.empty()) {
    // The menu is still open where the test thought it closed.
    ++idle_overruns;
    push_key(kEsc);
    return;
  }
  // The step leaves the queue before it runs, so any idle call it causes sees the next step.
  auto step = std::move(idle_steps.front());
  idle_steps.pop_front();
  step();
}

class MenuTest : public toolkit_test::FrameTest {
 protected:
  // Field order: flags, Alt key, first item index, item count, title. File owns items 0..4 and
  // Edit owns 5..6, so Up from File's first item wraps to 4 and Right to Edit highlights 5. Misc
  // is disabled.
  pd_menu_rec pdm[3] = {
      {0, kAltF, 0, 5, "File"},
      {0, kAltE, 5, 2, "Edit"},
      {kItemDisabled, kAltM, 7, 1, "Misc"},
  };
  // Indexed across all menus; the index is the code chosen() returns. Cut's 't' and Transpose's
  // 'T' differ only in case, and KeyboardChoosesTheRightItem tells them apart.
  item_rec items[8] = {
      {0, 'N', "New             ALT-N"},
      {0, 'O', "Open...         ALT-O"},
      {kItemDisabled, 'S', "Save"},
      {kItemChecked | kItemSeparator, 'u', "Auto-save"},
      {0, 'Q', "Quit            ALT-Q"},
      {kItemChecked, 't', "Cut"},
      {0, 'T', "Transpose"},
      {0, 'M', "Metronome..."},
  };
  menu_bar_rec bar = {3, pdm};
  item_list_rec list = {8, items};
  menu_dim_rec dim = {};
  // Holds pointers to the records above, so edits to pdm or items reach the screen only after
  // set_root_menu(&def) is called again.
  menu_def def = {&bar, &list, &dim};

  // Left-button state carried between mouse() calls in bit 0.
  uint8_t held = 0;
  // Each mouse event is stamped 1000 ms after the one before.
  uint32_t now = 900000;

  // Starts each test from a reset mouse, no hot spots, no sleeping hot spots and an empty queue.
  // The screen is painted 15 before the menu is installed, so the bar is drawn over a known
  // background.
  void SetUp() override {
    FrameTest::SetUp();
    ASSERT_NE(mouse_reset(), 0);
    init_mouse();
    pop_hot_spots(hot_spot_count());
    while (hot_spots_asleep()) wake_hot_spots();
    mouse_show_crsr();
    flush_event_q();
    clear(15);
    init_auto_gfx_menu(1, 0, 3, kDefaultFont, 640, 480);
    reset_auto_cs_layout(0);
    set_root_menu(&def);
    idle_steps.clear();
    idle_overruns = 0;
    set_menu_idle(idle);
  }
  // The hook is removed before the overrun check and before the root menu goes away.
  void TearDown() override {
    set_menu_idle(nullptr);
    EXPECT_EQ(idle_overruns, 0) << "a pull-down stayed open";
    set_root_menu(nullptr);
    mouse_hide_crsr();
    FrameTest::TearDown();
  }

  // buttons reports the state after this event's own press or release, so a release event already
  // shows the button up.
  void mouse(int x, int y, uint8_t bits) {
    HostEvent e{};
    e.kind = HostEventKind::Mouse;
    if (bits & platform::kLeftPressed) held |= 1;
    if (bits & platform::kLeftReleased) held &= ~1;
    e.buttons = held;
    e.mouse_bits = bits;
    e.x = static_cast<int16_t>(x);
    e.y = static_cast<int16_t>(y);
    e.time_ms = now += 1000;
    platform::push_host_event(e);
  }
  void click(int x, int y) {
    mouse(x, y, platform::kLeftPressed);
    mouse(x, y, platform::kLeftReleased);
  }
  // Inclusive on all sides, as count_in loops with <=.
  struct rect {
    int l = 0, t = 0, r = 0, b = 0;
    int cx() const { return (l + r) / 2; }
    int cy() const { return (t + b) / 2; }
  };
  static rect title(int m) {
    rect q;
    EXPECT_TRUE(menu_title_rect(m, &q.l, &q.t, &q.r, &q.b));
    return q;
  }
  static rect item_box(int k) {
    rect q;
    EXPECT_TRUE(open_menu_item_rect(k, &q.l, &q.t, &q.r, &q.b));
    return q;
  }
  // Number of pixels of colour c inside q, edges included.
  static int count_in(const rect& q, uint8_t c) {
    int n = 0;
    for (int y = q.t; y <= q.b; ++y)
      for (int x = q.l; x <= q.r; ++x) n += pix(x, y) == c;
    return n;
  }
  // The code of the menu event get_event gives, -1 for none.
  static int chosen() {
    event* e = get_event(0);
    if (!e) return -1;
    EXPECT_EQ(e->scan, kMarkMenu);
    EXPECT_EQ(e->flags, kEvMenu);
    // Any other event maps to -100 minus its code, so it cannot match an item code or -1. For
    // example, a key with code 'x' (120) gives -220.
    return e->scan == kMarkMenu ? e->code : -100 - e->code;
  }
};

TEST_F(MenuTest, BarFitsAboveTheProgramsDrawing) {
  int h = menu_bar_height();
  EXPECT_GT(h, 8);
  EXPECT_LE(h, 20);
  EXPECT_EQ(pix(2, 2), 7);
  EXPECT_EQ(pix(320, h - 1), 0);
  // The bar's last row is 0, and the row under it keeps the 15 from SetUp.
  EXPECT_EQ(pix(320, h), 15);  // nothing below the bar
  rect f = title(0);
  EXPECT_GT(count_in(f, 0), 10);  // "File" in black
  EXPECT_EQ(count_in(f, 8), 0);
  EXPECT_GT(count_in(title(2), 8), 10);  // disabled "Misc" in grey
  EXPECT_EQ(count_in(title(2), 0), 0);

  // Flags changed and the menu re-installed: the bar follows.
  pdm[0].flags |= kItemDisabled;
  // f was measured before the change, so the same rectangle shows the redrawn title.
  set_root_menu(&def);
  EXPECT_EQ(count_in(f, 0), 0);
  EXPECT_GT(count_in(f, 8), 10);
}

TEST_F(MenuTest, KeyboardChoosesTheRightItem) {
  struct Case {
    const char* what;
    std::vector<uint16_t> keys;
    int code;
  } cases[] = {
      {"Enter on the first", {kAltF, kEnter}, 0},
      {"Down", {kAltF, kDown, kEnter}, 1},
      {"Up wraps to the last", {kAltF, kUp, kEnter}, 4},
      {"End then Up", {kAltF, kEnd, kUp, kEnter}, 3},
      {"mnemonic", {kAltF, 'O'}, 1},
      {"mnemonic, other case", {kAltF, 'o'}, 1},
      {"mnemonic of the last", {kAltF, 'q'}, 4},
      {"Right to Edit", {kAltF, kRight, kEnter}, 5},
      {"one letter in both cases: 't' is Cut", {kAltE, 't'}, 5},
      {"and 'T' Transpose", {kAltE, 'T'}, 6},
      {"Right skips the disabled menu", {kAltE, kRight, kEnter}, 0},
      {"Left skips it too", {kAltF, kLeft, kDown, kEnter}, 6},
      {"another menu's Alt key", {kAltF, kAltE, kDown, kEnter}, 6},
      {"disabled item: Enter does nothing", {kAltF, kDown, kDown, kEnter, kEsc}, -1},
      {"disabled item's mnemonic does nothing", {kAltF, 's', kEsc}, -1},
      {"Esc", {kAltF, kEsc}, -1},
      {"own Alt key closes", {kAltE, kAltE}, -1},
  };
  // One snapshot for all cases: each case must leave the screen exactly as it was.
  std::vector<uint8_t> before = snapshot();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The whole key sequence is queued before the menu opens. Any idle call would find idle_steps
    // empty and count an overrun.
    for (uint16_t k : c.keys) push_key(k);
    EXPECT_EQ(chosen(), c.code);
    // The keys used inside the menu must not leak out as events.
    EXPECT_EQ(get_event(0), nullptr);
    EXPECT_EQ(open_menu(), -1);
    EXPECT_TRUE(changed(before).empty()) << "the screen under the menu was not put back";
  }
}

// The Alt-F sequence and 'x' are all pending before anything reads them. The menu uses the first
// three keys, and 'x' must reach the program afterwards.
TEST_F(MenuTest, InputAlreadyQueuedReachesTheOpenMenuInOrder) {
  for (uint16_t k : {uint16_t{kAltF}, uint16_t{kDown}, uint16_t{kEnter}, uint16_t{'x'}})
    push_key(k);
  // Counting presses takes in everything pending, keys included.
  mouse_get_button_press_info(0, nullptr);
  EXPECT_EQ(chosen(), 1);
  event* e = get_event(0);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->code, 'x');
}

TEST_F(MenuTest, DisabledPullDownDoesNotOpen) {
  std::vector<uint8_t> before = snapshot();
  push_key(kAltM);
  event* e = get_event(0);
  ASSERT_NE(e, nullptr);  // the key goes on to the program
  EXPECT_EQ(e->flags, kEvKey);
  // The Alt key of a disabled menu comes through as an ordinary key event carrying kAltM's high
  // byte.
  EXPECT_EQ(e->scan, 0x32);
  rect m = title(2);
  // A click on the disabled title also comes through as a plain press.
  click(m.cx(), m.cy());
  e = get_event(0);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->flags, kEvPress);
  EXPECT_TRUE(changed(before).empty());
}

TEST_F(MenuTest, ClickOnTitleThenOnItem) {
  rect f = title(0);
  click(f.cx(), f.cy());
  // Runs with File open: it checks that the open menu is 0 and clicks item 1.
  idle_steps.push_back([&] {
    EXPECT_EQ(open_menu(), 0);
    rect open = item_box(1);
    click(open.cx(), open.cy());
  });
  EXPECT_EQ(chosen(), 1);
  // The step must have been used, proving the click came through the idle hook.
  EXPECT_TRUE(idle_steps.empty());
}

TEST_F(MenuTest, ClickOnDisabledItemKeepsTheMenuOpen) {
  rect f = title(0);
  click(f.cx(), f.cy());
  // Clicking disabled Save leaves the menu open, so idle runs again and the second step closes it
  // with Esc.
  idle_steps.push_back([&] {
    rect save = item_box(2);
    click(save.cx(), save.cy());
  });
  idle_steps.push_back([&] {
    EXPECT_EQ(open_menu(), 0);
    push_key(kEsc);
  });
  EXPECT_EQ(chosen(), -1);
  EXPECT_TRUE(idle_steps.empty());
}

// Press on Edit's title and keep the button held. Inside the menu, move near item box 1 and
// release on it. Edit starts at item 5, so box 1 is code 6.
TEST_F(MenuTest, DragFromTitleAndReleaseOnItem) {
  rect e = title(1);
  mouse(e.cx(), e.cy(), platform::kLeftPressed);
  idle_steps.push_back([&] {
    rect paste = item_box(1);
    mouse(paste.cx(), paste.cy() - 2, platform::kMouseMoved);
    mouse(paste.cx(), paste.cy(), platform::kLeftReleased);
  });
  EXPECT_EQ(chosen(), 6);
}

TEST_F(MenuTest, ClickElsewhereClosesAndIsUsedUp) {
  std::vector<uint8_t> before = snapshot();
  push_key(kAltF);
  // The click outside closes the menu and is used up, so both get_event calls return nothing.
  idle_steps.push_back([&] { click(500, 400); });
  EXPECT_EQ(get_event(0), nullptr);
  EXPECT_EQ(get_event(0), nullptr);
  EXPECT_TRUE(changed(before).empty());
}

// A Quit queued behind Alt-F first closes the menu, then comes out as a key event with scan 0x10.
TEST_F(MenuTest, WindowCloseClosesTheMenuThenAsksToQuit) {
  push_key(kAltF);
  HostEvent q{};
  q.kind = HostEventKind::Quit;
  platform::push_host_event(q);
  event* e = get_event(0);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->flags, kEvKey);
  EXPECT_EQ(e->scan, 0x10);
  EXPECT_EQ(open_menu(), -1);
}

// With the hot spots asleep, Alt-F arrives as a key and a click on File arrives as a press with
// code 0. The hot spots are woken again at the end.
TEST_F(MenuTest, DeafWhileADialogHasTheHotSpotsAsleep) {
  sleep_all_hot_spots();
  push_key(kAltF);
  event* e = get_event(0);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->flags, kEvKey);
  rect f = title(0);
  click(f.cx(), f.cy());
  e = get_event(0);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->flags, kEvPress);
  EXPECT_EQ(e->code, 0);
  wake_hot_spots();
}

TEST_F(MenuTest, PullDownLookAndExactRestore) {
  std::vector<uint8_t> before = snapshot();
  push_key(kAltF);
  idle_steps.push_back([&] {
    EXPECT_GT(count_in(title(0), 15), 10) << "the open title is inverted";
    rect first = item_box(0), save = item_box(2), autosave = item_box(3), quit = item_box(4);
    EXPECT_GT(count_in(first, 0), first.r - first.l) << "the bar on the first item";
    EXPECT_GT(count_in(save, 8), 10) << "disabled item etched in grey";
    EXPECT_GT(count_in(save, 15), 10);
    EXPECT_EQ(count_in(save, 0), 0);
    // The first 16 columns of the item's row hold exactly 14 black pixels for Auto-save's check
    // and none for Quit.
    rect check{autosave.l, autosave.t, autosave.l + 15, autosave.b};
    EXPECT_EQ(count_in(check, 0), 14) << "the check mark";
    rect no_check{quit.l, quit.t, quit.l + 15, quit.b};
    EXPECT_EQ(count_in(no_check, 0), 0);
    // The separator under "Auto-save", between it and "Quit".
    rect gap{autosave.l, autosave.b + 1, autosave.r, quit.t - 1};
    EXPECT_GE(count_in(gap, 8), autosave.r - autosave.l);
    // Border and shadow.
    EXPECT_EQ(pix(first.l - 1, first.cy()), 0);
    // Two pixels right of the items and three below Quit lies grey 8.
    EXPECT_EQ(pix(first.r + 2, quit.b + 3), 8);
    std::string path = ::testing::TempDir() + "menu_open.png";
    // The file is only a help for looking; nothing depends on whether it was written.
    if (platform::write_png(path.c_str())) std::printf("pull-down written to %s\n", path.c_str());
    // Esc closes the menu, so the get_event below returns nothing.
    push_key(kEsc);
  });
  EXPECT_EQ(get_event(0), nullptr);
  EXPECT_TRUE(idle_steps.empty());
  EXPECT_TRUE(changed(before).empty());
}

TEST_F(MenuTest, ClearMenusWithNothingOpenChangesNothing) {
  std::vector<uint8_t> before = snapshot();
  // With no pull-down open, clearing must not touch the screen.
  clear_menus();
  EXPECT_TRUE(changed(before).empty());
}

}  // namespace
