// The view scroll bars: slider places from the now time and the current
// track, their hot spots, key steps and drags with the mouse.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/screen.h"
#include "scroll_input.h"
#include "store/goto.h"
#include "store/report.h"
#include "store/song.h"
#include "ui/scrlbars.h"

namespace {

using namespace ui;
using toolkit::event;

int now_shown = 0;

class ScrollBarTest : public scrolltest::InputTest {
 protected:
  void SetUp() override {
    InputTest::SetUp();
    store::reset_report();
    store::report.show_now_time = [] { ++now_shown; };
    now_shown = 0;
    core::screen_view = 0;
    store::current_track = 1;
    store::now_time = 0;
    store::sd.highest_time = 0;
    highlight_vert_scrl_bar();
  }
  void TearDown() override {
    store::reset_report();
    InputTest::TearDown();
  }
  // The events the queue holds now.
  std::vector<event> drain() {
    std::vector<event> out;
    while (event* e = toolkit::get_event(0)) out.push_back(*e);
    return out;
  }
  void show_both() {
    disp_horz_scroll_bar(toolkit::kDefaultFont);
    disp_vert_scroll_bar(toolkit::kDefaultFont);
  }
};

TEST_F(ScrollBarTest, HorizontalSliderFollowsTheNowTime) {
  struct {
    uint32_t now, highest;
    int x;
  } cases[] = {
      {0, 0, 32},          // an empty song: left end
      {500, 0, 32},        // still nothing to measure against
      {0, 1000, 32},       //
      {500, 1000, 627},    // 32 + trunc(0.5 * 1191)
      {1000, 1000, 1223},  //
      {5000, 1000, 1223},  // beyond the end
      {1, 3, 429},         // 32 + trunc(0.33333334 * 1191) = 32 + 397
  };
  for (const auto& c : cases)
    EXPECT_EQ(h_slide_for(c.now, c.highest), c.x) << c.now << "/" << c.highest;

  store::sd.highest_time = 1000;
  store::now_time = 250;
  disp_horz_scroll_bar(toolkit::kDefaultFont);
  EXPECT_EQ(h_slide_x, 32 + 297);
  EXPECT_EQ(at(h_slide_x + 14, 213), 4);
  store::now_time = 750;
  update_horz_scroll_bar();
  EXPECT_EQ(h_slide_x, 32 + 893);
  EXPECT_EQ(at(h_slide_x + 14, 213), 4);
  // The old place is channel again: pattern and white, no slider.
  int old_x = 32 + 297;
  bool slider_left = false;
  for (int x = old_x + 2; x < old_x + 26; x += 2)
    for (int y = 204; y < 222; y += 2) slider_left |= at(x, y) == 4;
  EXPECT_FALSE(slider_left);
  shot("scrollbars");
}

TEST_F(ScrollBarTest, ClicksOnTheBarsPartsGiveTheirCodes) {
  store::sd.highest_time = 1000;
  store::now_time = 500;      // horizontal slider at 627
  store::current_track = 30;  // vertical slider top 596
  show_both();
  shot("scrollbars_both");
  EXPECT_EQ(v_slide_y, 596);
  struct {
    int x, y;
    int code;
  } cases[] = {
      {15, 213, 240},   {1264, 213, 241}, {300, 213, 243},  {1000, 213, 242}, {640, 213, 246},
      {1264, 903, 248}, {1264, 242, 249}, {1264, 750, 251}, {1264, 400, 250}, {1264, 585, 247},
  };
  for (const auto& c : cases) click(c.x, c.y);
  std::vector<event> got = drain();
  ASSERT_EQ(got.size(), std::size(cases));
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].code, cases[i].code) << i;
    EXPECT_EQ(got[i].scan, toolkit::kMarkView) << i;
  }
  // Asleep during playback: the same clicks are plain presses.
  disable_horz_hot_spots();
  click(15, 213);
  click(640, 213);
  got = drain();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].scan, 0);
  EXPECT_EQ(got[1].scan, 0);
  enable_horz_hot_spots();
  click(640, 213);
  got = drain();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].code, 246);
}

TEST_F(ScrollBarTest, VerticalSliderForTheCurrentTrack) {
  struct {
    int track;
    int drawn, clicked;
  } cases[] = {
      {1, 886, 890}, {2, 876, 880}, {60, 296, 300}, {61, 287, 290}, {62, 287, 287}, {72, 287, 287},
  };
  for (const auto& c : cases) {
    store::current_track = static_cast<int16_t>(c.track);
    disp_vert_scroll_bar(toolkit::kDefaultFont);
    EXPECT_EQ(v_slide_y, c.drawn) << c.track;
    EXPECT_EQ(at(1264, v_slide_y - 14), 4) << c.track;
    EXPECT_EQ(do_vert_scroll_bar(0), 0);
    EXPECT_EQ(v_slide_y, c.clicked) << c.track;
  }
  EXPECT_EQ(toolkit::hot_spot_count(), 5);  // pushed once, moved afterwards
}

TEST_F(ScrollBarTest, KeySteps) {
  struct {
    int view;
    int from;
    int key;
    int to;
  } cases[] = {
      {0, 800, 0x4900, 886},  // PgUp stops at the top
      {0, 700, 0x4900, 820}, {0, 880, 0x4800, 886}, {0, 500, 0x4800, 510},
      {0, 500, 0x5000, 490}, {0, 290, 0x5000, 287}, {0, 400, 0x5100, 287},
      {0, 500, 0x5100, 380}, {3, 500, 0x4800, 506}, {3, 500, 0x5000, 494},
  };
  for (const auto& c : cases) {
    core::screen_view = static_cast<uint16_t>(c.view);
    disp_vert_scroll_bar(toolkit::kDefaultFont);
    undraw_v_slide();
    v_slide_y = static_cast<int16_t>(c.from);
    draw_v_slide(4);
    EXPECT_EQ(do_vert_scroll_bar(c.key), 0);
    EXPECT_EQ(v_slide_y, c.to) << c.view << " " << c.from << " " << std::hex << c.key;
    EXPECT_EQ(at(1264, c.to - 14), 4);
  }
  // Anything else is a fault of the caller, reported in a box (taken away
  // here by Enter); the slider stays.
  int before = v_slide_y;
  key(0x1C0D);
  EXPECT_EQ(do_vert_scroll_bar(0x4D00), 0);
  EXPECT_EQ(v_slide_y, before);
  EXPECT_EQ(toolkit::get_event(0), nullptr);
  // Only at the hot spots' new place does a click reach the slider.
  click(1264, v_slide_y - 14);
  std::vector<event> got = drain();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].code, 247);
}

TEST_F(ScrollBarTest, DraggingTheHorizontalSliderSetsTheNowTime) {
  store::sd.highest_time = 119100;
  struct {
    int to_x;
    uint32_t now;
    int slide_x;
  } cases[] = {
      {2000, 118700, 1217},  // far right: f = 1187 / 1191
      {-300, 200, 32},       // far left: f = 2 / 1191
      {644, 60100, 631},     // grabbed 13 units in (the press lands on pixel 320)
  };
  for (const auto& c : cases) {
    store::now_time = 59550;  // slider at 627
    disp_horz_scroll_bar(toolkit::kDefaultFont);
    ASSERT_EQ(h_slide_x, 627);
    press(641, 213);
    move((641 + c.to_x) / 2, 215);
    move(c.to_x, 230);  // off the bar: only x counts
    release(c.to_x, 230);
    std::vector<event> got;
    event* e = toolkit::get_event(1);
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->code, 246);
    int shown_before = now_shown;
    // f is single precision: the product may land one tick low.
    EXPECT_NEAR(do_hscroll_slide(), c.now, 1) << c.to_x;
    EXPECT_LE(store::now_time, c.now);
    EXPECT_EQ(h_slide_x, c.slide_x);
    EXPECT_EQ(now_shown, shown_before + 1);
    EXPECT_EQ(at(c.slide_x + 14, 213), 4);
    EXPECT_EQ(drain().size(), 0u);
  }
}

TEST_F(ScrollBarTest, DraggingTheVerticalSliderGivesTheFirstTrack) {
  struct {
    int view;
    int to_y;
    int result;
    int top;
  } cases[] = {
      {0, 100, 60, 287},   // (886 - 287) / 10 + 1
      {0, 950, 1, 886},    //
      {0, 700, 18, 710},   // grabbed 9 below the top at 706: (886 - 710) / 10 + 1
      {3, 100, 0, 287},    // piano roll: (top - 287) / 5
      {3, 950, 119, 886},  //
  };
  for (const auto& c : cases) {
    core::screen_view = static_cast<uint16_t>(c.view);
    store::current_track = 19;  // top at 706
    piano_key_pos = 83;         // 287 + 5 * 83 = 702
    disp_vert_scroll_bar(toolkit::kDefaultFont);
    int start_top = v_slide_y;
    press(1264, start_top - 10);
    move(1264, c.to_y - 5);
    move(1264, c.to_y);
    release(1264, c.to_y);
    event* e = toolkit::get_event(1);
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->code, 247);
    EXPECT_EQ(do_vert_scroll_bar(247), c.result) << c.view << " " << c.to_y;
    EXPECT_EQ(v_slide_y, c.top);
  }
}

TEST_F(ScrollBarTest, PianoRollBarAndItsParking) {
  core::screen_view = 3;
  piano_key_pos = 10;
  disp_vert_scroll_bar(toolkit::kDefaultFont);
  EXPECT_EQ(v_slide_y, 337);
  lowlight_vert_scrl_bar();
  EXPECT_EQ(v_slide_y, 587);
  EXPECT_EQ(at(1264, 573), 7);
  EXPECT_NE(at(1264, 323), 4);
  disp_vert_scroll_bar(toolkit::kDefaultFont);  // redrawn at zoom 4: still parked, grey
  EXPECT_EQ(at(1264, 573), 7);
  highlight_vert_scrl_bar();
  EXPECT_EQ(v_slide_y, 337);
  EXPECT_EQ(at(1264, 323), 4);
  EXPECT_NE(at(1264, 573), 7);
}

TEST_F(ScrollBarTest, RemovingTheVerticalBarLeavesTheHorizontalOne) {
  show_both();
  EXPECT_EQ(toolkit::hot_spot_count(), 10);
  del_vert_scroll_bar();
  EXPECT_EQ(toolkit::hot_spot_count(), 5);
  for (int y = 230; y < 918; y += 20) EXPECT_EQ(at(1264, y), 15) << y;
  click(1264, 903);
  click(640, 213);
  std::vector<event> got = drain();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].scan, 0);
  EXPECT_EQ(got[1].code, 242);  // right of the slider, which is at its left end
  // Around a dialog: off the stack and back on top, in the same places.
  pop_horz_scroll_hot_spots();
  EXPECT_EQ(toolkit::hot_spot_count(), 0);
  push_horz_scroll_hot_spots();
  click(15, 213);
  got = drain();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].code, 240);
}

TEST_F(ScrollBarTest, EitherBarComesOffWhicheverWasPushedFirst) {
  for (bool vertical_first : {true, false}) {
    if (vertical_first) {
      disp_vert_scroll_bar(toolkit::kDefaultFont);
      disp_horz_scroll_bar(toolkit::kDefaultFont);
      del_vert_scroll_bar();
    } else {
      show_both();
      pop_horz_scroll_hot_spots();
    }
    ASSERT_EQ(toolkit::hot_spot_count(), 5) << vertical_first;
    click(15, 213);
    click(1264, 903);
    std::vector<event> got = drain();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].code, vertical_first ? 240 : 0) << vertical_first;
    EXPECT_EQ(got[1].code, vertical_first ? 0 : 248) << vertical_first;
    pop_vert_scroll_hot_spots();
    pop_horz_scroll_hot_spots();
    EXPECT_EQ(toolkit::hot_spot_count(), 0);
  }
}

}  // namespace
