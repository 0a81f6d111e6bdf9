// The dispatcher: keys, scroll-bar codes, clicks and menu choices reaching
// the commands, the views and the bottom panel.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/kb_mse.h"
#include "app/orvindal.h"
#include "core/routines.h"
#include "core/screen.h"
#include "engine/ctimer.h"
#include "engine/midiplay.h"
#include "files/file_io.h"
#include "platform/input.h"
#include "record/rec_byte.h"
#include "store/bufmove.h"
#include "store/goto.h"
#include "store/song.h"
#include "support/ui_fixture.h"
#include "toolkit/gfx.h"
#include "toolkit/menus.h"
#include "ui/dialogs.h"
#include "ui/scrlbars.h"
#include "ui/tracks.h"
#include "views/track.h"

namespace {

using namespace ui_test;

// Key words as press hands them to check_kb: the high byte and the low byte go as separate
// arguments.
enum : int {
  kUp = 0x4800,
  kDown = 0x5000,
  kPgUp = 0x4900,
  kPgDn = 0x5100,
  kLeftKey = 0x4B00,
  kRightKey = 0x4D00,
};

// One call that reached a view handler, with the view current at that time.
struct handed {
  int view, x, y, action;
};

class DispatchTest : public UiTest {
 protected:
  // Every view handler is swapped for recorder, so a test sees what the dispatcher hands on
  // without any view running. TearDown puts the handlers back from wired.
  void SetUp() override {
    UiTest::SetUp();
    // Room for 4000 event records; 1 means the allocation succeeded.
    ASSERT_EQ(store::alloc_event_array_records(4000), 1);
    store::init_new_seq();
    store::sd.tempo = 120;
    // The song ends at measure 20, which clamps time steps and Page moves.
    store::sd.highest_time = 20 * store::tpm;
    store::now_time = store::from_time = store::thru_time = 0;
    core::screen_view = 0;
    engine::PLAY_RECORD = 0;
    beeps() = 0;
    app::dispatch_beep = [] { ++beeps(); };
    got().clear();
    std::memcpy(wired, app::view_handler, sizeof wired);
    for (auto& h : app::view_handler) h = recorder;
    set_current(1, 1);
  }
  void TearDown() override {
    // Redrawing the track sheet puts the bars up; their spots come off
    // while they are still on top of the stack.
    ui::pop_vert_scroll_hot_spots();
    ui::pop_horz_scroll_hot_spots();
    ui::del_vert_scroll_bar();
    engine::PLAY_RECORD = 0;
    std::memcpy(app::view_handler, wired, sizeof wired);
    app::dispatch_beep = core::beep_it;
    toolkit::set_menu_idle(nullptr);
    toolkit::set_root_menu(nullptr);
    store::free_event_array();
    UiTest::TearDown();
  }

  // The nine handlers saved from app::view_handler before recorder replaced them.
  app::view_fn wired[9];

  // recorder and the beep hook have no object to reach, so their log and count live in function
  // statics that SetUp clears.
  static int& beeps() {
    static int n = 0;
    return n;
  }
  static std::vector<handed>& got() {
    static std::vector<handed> g;
    return g;
  }
  static void recorder(int x, int y, int, int action) {
    got().push_back({core::screen_view, x, y, action});
  }

  // The current track and the first row of the page, as the views keep them.
  static void set_current(int track, int first) {
    for (int t = 0; t < store::kNumTracks; ++t) {
      store::selected_tracks[t] = 0;
      store::tc[t].current_mark = 0;
    }
    store::current_track = static_cast<int16_t>(track);
    store::first_track = static_cast<int16_t>(first);
    store::selected_tracks[track] = 1;
    store::tc[track].current_mark = 1;
    // Every track's bits are cleared first, so only this track is current and none is marked.
    ui::track_page_vpos = static_cast<int16_t>(track - first + 1);
  }

  // For example, 0x8400 is passed as 0x84 and 0x00.
  static void press(int k) { app::check_kb(k >> 8, k & 0xFF); }
  // Scroll-bar codes reach check_kb with kMarkView in place of a scan code.
  static void bar(int code) { app::check_kb(toolkit::kMarkView, code); }
  // A press at a logical point, as the main loop hands it over.
  static int16_t mouse(int lx, int ly, int buttons, bool dbl = false, int kind = 0) {
    int flags = toolkit::kEvPress | (dbl ? toolkit::kEvDouble : 0);
    return app::check_mouse_pos(px(lx), py(ly), kind, buttons, flags);
  }
};

// A page holds 12 tracks and the last page starts at 61. Stepping past a page edge makes the new
// track head its page: 12 to 13 gives first 13, and 13 back to 12 gives first 12. Stepping inside
// the last page keeps first at 61 (61 to 62). The ends at 1 and 72 do not move.
TEST_F(DispatchTest, TrackSteppingMovesTheMarkerAndKeepsThePageInRange) {
  struct Case {
    int track, first, key;
    int want_track, want_first;
  } cases[] = {
      {1, 1, 0x8400, 1, 1},                               // Ctrl-PgUp at track 1
      {72, 61, 0x7600, 72, 61},                           // Ctrl-PgDn at track 72
      {5, 1, 0x8400, 4, 1},     {12, 1, 0x7600, 13, 13},  // off the page: the new track heads it
      {13, 13, 0x8400, 12, 12}, {60, 49, 0x7600, 61, 61}, {61, 61, 0x7600, 62, 61},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "track " << c.track << " key " << std::hex << c.key);
    set_current(c.track, c.first);
    // Mark bit 2 stays on the old track. It ends as 2 when the current track moves away, or 3 when
    // it stays.
    store::selected_tracks[c.track] |= 2;  // marked too: the mark stays
    press(c.key);
    EXPECT_EQ(store::current_track, c.want_track);
    EXPECT_EQ(store::first_track, c.want_first);
    EXPECT_EQ(ui::track_page_vpos, c.want_track - c.want_first + 1);
    EXPECT_EQ(store::selected_tracks[c.want_track] & 1, 1);
    EXPECT_EQ(store::tc[c.want_track].current_mark, 1);
    if (c.want_track != c.track) {
      EXPECT_EQ(store::selected_tracks[c.track], 2);
      EXPECT_EQ(store::tc[c.track].current_mark, 0);
    } else {
      EXPECT_EQ(store::selected_tracks[c.track], 3);
    }
  }
  EXPECT_EQ(beeps(), 0);
}

// The help screen's lines for the track keys say what the keys do.
TEST_F(DispatchTest, TheHelpScreenTellsWhichWayTheTrackKeysStep) {
  struct Case {
    const char* key_name;
    int key;
  } cases[] = {{"Ctrl-Pg Up", 0x8400}, {"Ctrl-Pg Dn", 0x7600}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key_name);
    const char* line = nullptr;
    for (const ui::popup_item& it : ui::help_struct)
      if (std::strncmp(it.label, c.key_name, std::strlen(c.key_name)) == 0) line = it.label;
    ASSERT_NE(line, nullptr);
    set_current(5, 1);
    press(c.key);
    const char* said = std::strstr(line, "Increment")   ? "Increment"
                       : std::strstr(line, "Decrement") ? "Decrement"
                                                        : "neither";
    EXPECT_STREQ(said, store::current_track > 5 ? "Increment" : "Decrement");
  }
}

// Comma toggles mark bit 2. In view 0 only a track with data can be marked; view 2 marks any
// track. A second comma always brings the track back to 1 (current only).
TEST_F(DispatchTest, CommaMarksTheCurrentTrackByViewAndData) {
  ASSERT_EQ(store::create_new_track(3), 0);
  struct Case {
    int view, track;
    uint8_t want;
  } cases[] = {
      {0, 3, 3},  // Track view, data
      {0, 5, 1},  // Track view, no data: nothing
      {2, 3, 3},
      {2, 5, 3},  // Measure view marks it anyway
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "view " << c.view << " track " << c.track);
    core::screen_view = static_cast<uint16_t>(c.view);
    set_current(c.track, 1);
    press(',');
    EXPECT_EQ(store::selected_tracks[c.track], c.want);
    press(',');
    EXPECT_EQ(store::selected_tracks[c.track], 1) << "a second comma unmarks";
  }
}

// 'A' marks every track with data and 'a' unmarks them, leaving bit 0 of the current track. 'T'
// flips the mark on tracks with data only: 2 goes to 0, 4 to 3, 9 to 2. Track 5 has no data and
// keeps its mark.
TEST_F(DispatchTest, MarkAllTogglesAndSwapOnlyTouchesTracksWithData) {
  for (int t : {2, 4, 9}) ASSERT_EQ(store::create_new_track(t), 0);
  set_current(4, 1);
  press('A');
  for (int t : {2, 4, 9}) EXPECT_EQ(store::selected_tracks[t] & 2, 2) << t;
  EXPECT_EQ(store::selected_tracks[3], 0);
  press('a');
  for (int t : {2, 4, 9}) EXPECT_EQ(store::selected_tracks[t] & 2, 0) << t;
  EXPECT_EQ(store::selected_tracks[4], 1) << "the current track stays current";

  store::selected_tracks[2] |= 2;
  store::selected_tracks[5] |= 2;  // no data: left as it is
  core::screen_view = 2;
  press('T');
  EXPECT_EQ(store::selected_tracks[2], 0);
  EXPECT_EQ(store::selected_tracks[4], 3);
  EXPECT_EQ(store::selected_tracks[9], 2);
  EXPECT_EQ(store::selected_tracks[5], 2);
}

// In view 0 the bar's arrow moves time one measure, while the keyboard's Right goes to the view.
// In the mixer both move time, a bar page moves ten measures (from 2 to 12), and the next page
// stops at highest_time.
TEST_F(DispatchTest, ScrollBarArrowMovesTimeButKeyboardArrowGoesToTheTrackView) {
  const uint32_t m = store::tpm;
  bar(ui::kHRightArrow);
  EXPECT_EQ(store::now_time, m);
  EXPECT_TRUE(got().empty());
  press(kRightKey);
  EXPECT_EQ(store::now_time, m) << "the keyboard's Right is the view's";
  ASSERT_EQ(got().size(), 1u);
  EXPECT_EQ(got()[0].action, kRightKey);
  bar(ui::kHLeftArrow);
  bar(ui::kHLeftArrow);
  EXPECT_EQ(store::now_time, 0u);

  core::screen_view = 1;  // Mixer: both are time
  got().clear();
  bar(ui::kHRightArrow);
  press(kRightKey);
  EXPECT_EQ(store::now_time, 2 * m);
  bar(ui::kHRightPage);
  EXPECT_EQ(store::now_time, 12 * m);
  bar(ui::kHRightPage);
  EXPECT_EQ(store::now_time, store::sd.highest_time) << "not beyond the end";
  press(kRightKey);
  EXPECT_EQ(store::now_time, store::sd.highest_time);
  EXPECT_TRUE(got().empty());
}

// Each step lands on a measure start. Left from 2m + 50 goes to m rather than 2m, and from m / 2
// to 0. 0x7300 and 0x7400 step ten measures, so 12m + 1 goes to 2m, 5m stops at 0 and 3m goes to
// 13m. 0x4F00 goes to 20m, the start of the last measure, although highest_time is 20m + 7.
TEST_F(DispatchTest, MeasureViewStepsFromMeasureStartToMeasureStart) {
  core::screen_view = 2;
  const uint32_t m = store::tpm;
  store::sd.highest_time = 20 * m + 7;
  struct Case {
    uint32_t from;
    int key;
    uint32_t to;
  } cases[] = {
      {2 * m + 50, kLeftKey, m}, {m / 2, kLeftKey, 0},        {2 * m + 50, kRightKey, 3 * m},
      {5 * m, 0x7300, 0},        {12 * m + 1, 0x7300, 2 * m}, {3 * m, 0x7400, 13 * m},
      {0, 0x4F00, 20 * m},
  };
  for (const Case& c : cases) {
    store::now_time = c.from;
    press(c.key);
    EXPECT_EQ(store::now_time, c.to) << c.from << " key " << std::hex << c.key;
  }
}

TEST_F(DispatchTest, KeyboardArrowsReachTheTrackSheetItself) {
  // The real handlers are put back, so the track sheet's own handler takes the key.
  std::memcpy(app::view_handler, wired, sizeof wired);
  views::draw_track();
  const int col = views::tv_cursor_col;
  press(kRightKey);
  // Right moves the sheet's cursor and leaves time alone, while the bar's arrow moves time and
  // leaves the cursor.
  EXPECT_NE(views::tv_cursor_col, col);
  EXPECT_EQ(store::now_time, 0u);
  const int moved = views::tv_cursor_col;
  bar(ui::kHRightArrow);
  EXPECT_EQ(views::tv_cursor_col, moved);
  EXPECT_EQ(store::now_time, store::tpm);
  ui::pop_vert_scroll_hot_spots();
  ui::pop_horz_scroll_hot_spots();
  ui::del_vert_scroll_bar();
}

// In view 5 the horizontal bar's codes become list moves: the seven codes yield just the four keys
// checked, and time stays put. The vertical bar's page-down also arrives as PgDn.
TEST_F(DispatchTest, EventViewTakesTheHorizontalBarAsListMoves) {
  core::screen_view = 5;
  store::now_time = 3 * store::tpm;
  for (int code : {240, 241, 242, 243, 244, 245, 252}) bar(code);
  std::vector<int> keys;
  for (const handed& h : got()) keys.push_back(h.action);
  EXPECT_EQ(keys, (std::vector<int>{kUp, kDown, kPgDn, kPgUp}));
  EXPECT_EQ(store::now_time, 3 * store::tpm);
  got().clear();
  bar(ui::kVDownPage);
  ASSERT_EQ(got().size(), 1u);
  EXPECT_EQ(got()[0].action, kPgDn);
}

// Each case sets the view, whether the transport runs and step entry through NV_MODE, then checks
// whether the key reached the view unchanged.
TEST_F(DispatchTest, EachViewGetsItsOwnKeys) {
  struct Case {
    int view, key;
    bool running, step_entry;
    bool handed;
  } cases[] = {
      {4, ' ', false, true, true},                                    // step over in step entry
      {4, ' ', true, true, true},      {4, '3', false, false, true},  // note value
      {4, '3', true, false, false},                                   // not while running
      {3, '9', false, false, true},                                   // tool
      {3, '9', true, false, false},    {3, ']', true, false, true},   // zoom works while running
      {3, kPgUp, false, false, true},  {6, '[', false, false, true},
      {8, ']', false, false, true},    {2, 0x5200, false, false, true},  // Insert a measure
      {2, 0x5300, false, false, true}, {1, 'M', false, false, false},  // the mixer takes no letters
      {5, 0x4F00, false, false, true},                                 // End moves through the list
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "view " << c.view << " key " << std::hex << c.key);
    core::screen_view = static_cast<uint16_t>(c.view);
    engine::PLAY_RECORD = c.running ? engine::kPlaying : 0;
    engine::NV_MODE = c.step_entry ? 3 : 0;
    got().clear();
    press(c.key);
    if (c.handed) {
      ASSERT_EQ(got().size(), 1u);
      EXPECT_EQ(got()[0].action, c.key);
    } else {
      EXPECT_TRUE(got().empty());
    }
  }
  engine::NV_MODE = 0;
  EXPECT_EQ(beeps(), 0);
  // '=' is the unshifted key of '+': the track sheet steps by one with it.
  core::screen_view = 0;
  engine::PLAY_RECORD = 0;
  got().clear();
  // The dispatcher hands '=' to the sheet as '+'.
  press('=');
  ASSERT_EQ(got().size(), 1u);
  EXPECT_EQ(got()[0].action, '+');
}

// Shift-Left steps ten measures (15 to 5) and stops at zero rather than going below it.
TEST_F(DispatchTest, ShiftLeftInTheMixerStepsTenMeasuresDownToZero) {
  core::screen_view = 1;
  store::now_time = 15 * store::tpm;
  set_shift(platform::kShiftLeft);
  press(kLeftKey);
  EXPECT_EQ(store::now_time, 5 * store::tpm);
  press(kLeftKey);
  EXPECT_EQ(store::now_time, 0u);
  set_shift(0);
}

// While the transport runs, time keys are dropped without a beep and now_time stays one measure.
TEST_F(DispatchTest, TimeKeysWaitWhileTheTransportRuns) {
  core::screen_view = 1;
  store::now_time = store::tpm;
  engine::PLAY_RECORD = engine::kPlaying;
  for (int k : {int{kLeftKey}, int{kRightKey}, 0x4F00, 0x7400}) press(k);
  EXPECT_EQ(store::now_time, store::tpm);
  EXPECT_EQ(beeps(), 0) << "ignored, not refused";
}

// Function keys switch views while running, and each checks menu item 20 + view. F3 beeps while
// running and leaves from_time; once stopped, it sets from_time to now_time, 2 measures.
TEST_F(DispatchTest, ViewKeysWorkWhileRunningButRefusedKeysBeep) {
  engine::PLAY_RECORD = engine::kPlaying;
  store::now_time = 2 * store::tpm;
  const struct {
    int key, view;
  } views[] = {{0x4000, 1}, {0x4100, 2}, {0x4200, 3}, {0x4300, 4},
               {0x4400, 5}, {0x1500, 6}, {0x3F00, 0}};
  for (const auto& v : views) {
    press(v.key);
    EXPECT_EQ(core::screen_view, v.view) << std::hex << v.key;
    EXPECT_TRUE(ui::choices[20 + v.view].flags & toolkit::kItemChecked);
  }
  EXPECT_EQ(beeps(), 0);
  press(0x3D00);  // F3
  EXPECT_EQ(beeps(), 1);
  EXPECT_EQ(store::from_time, 0u);
  engine::PLAY_RECORD = 0;
  press(0x3D00);
  EXPECT_EQ(store::from_time, 2 * store::tpm);
  EXPECT_EQ(beeps(), 1);
}

// While the transport runs Save, Open, Undo and Quit are refused: their
// Ctrl forms beep as the Alt forms do, where a key for the view would not.
TEST_F(DispatchTest, CtrlSOZQAreTheAltKeys) {
  engine::PLAY_RECORD = engine::kPlaying;
  const struct {
    int ctrl, alt;
  } keys[] = {{0x1F13, 0x1F00}, {0x180F, 0x1800}, {0x2C1A, 0x2C00}, {0x1011, 0x1000}};
  for (const auto& k : keys) {
    for (int key : {k.alt, k.ctrl}) {
      beeps() = 0;
      press(key);
      EXPECT_EQ(beeps(), 1) << std::hex << key;
    }
  }
  // Another Ctrl letter is no command.
  beeps() = 0;
  press(0x2004);  // Ctrl-D
  EXPECT_EQ(beeps(), 0);
}

// Up or Down on a page edge scrolls one track, PgUp and PgDn move twelve, and the moved-to track
// heads the page. 57 with first 55 stops at first 61, and 8 with first 5 stops at 1. Both views
// behave the same, and none of these keys reaches the view.
TEST_F(DispatchTest, PageKeysScrollTheTrackPageWithinItsEnds) {
  struct Case {
    int track, first, key;
    int want_track, want_first;
  } cases[] = {
      {5, 5, kUp, 4, 4},        // Up on the first row scrolls
      {1, 1, kUp, 1, 1},        // not above track 1
      {16, 5, kDown, 17, 6},    // Down on the last row
      {72, 61, kDown, 72, 61},  // not below track 72
      {8, 5, kPgUp, 1, 1},     {30, 25, kPgUp, 13, 13},
      {57, 55, kPgDn, 61, 61},  // the first row stops at 61
      {20, 13, kPgDn, 25, 25},
  };
  for (int view : {0, 2}) {
    core::screen_view = static_cast<uint16_t>(view);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "view " << view << " track " << c.track);
      set_current(c.track, c.first);
      got().clear();
      press(c.key);
      EXPECT_EQ(store::current_track, c.want_track);
      EXPECT_EQ(store::first_track, c.want_first);
      EXPECT_EQ(ui::track_page_vpos, c.want_track - c.want_first + 1);
      EXPECT_EQ(store::selected_tracks[c.want_track], 1);
      EXPECT_TRUE(got().empty());
    }
    // Track 7 is on the page's third row, so Up stays inside the page and is the view's own key.
    set_current(7, 5);
    press(kUp);  // within the page: the view's
    ASSERT_EQ(got().size(), 1u);
    EXPECT_EQ(got()[0].action, kUp);
    EXPECT_EQ(store::current_track, 7);
  }
}

// A single left click is handed as 0 and a double click as 1. A right click is handed as 2 only in
// views 0, 1 and 2. The round trip through pixels may move the point a little, hence the tolerance
// of 2.
TEST_F(DispatchTest, RightClickOnlyReachesTheTrackMixerAndMeasureViews) {
  struct Case {
    int view, buttons;
    bool dbl;
    int want;  // -1: not handed on
  } cases[] = {
      {0, 2, false, 2},  {0, 1, false, 0}, {0, 1, true, 1},  {1, 2, false, 2},  {2, 2, false, 2},
      {3, 2, false, -1}, {3, 1, true, 1},  {3, 1, false, 0}, {5, 2, false, -1}, {8, 1, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "view " << c.view << " buttons " << c.buttons);
    core::screen_view = static_cast<uint16_t>(c.view);
    got().clear();
    EXPECT_EQ(mouse(600, 500, c.buttons, c.dbl), 0);
    if (c.want < 0) {
      EXPECT_TRUE(got().empty());
    } else {
      ASSERT_EQ(got().size(), 1u);
      EXPECT_EQ(got()[0].action, c.want);
      EXPECT_NEAR(got()[0].x, 600, 2);
      EXPECT_NEAR(got()[0].y, 500, 2);
    }
  }
  got().clear();
  mouse(600, 925, 1);  // the menu bar's strip
  mouse(600, 226, 1);
  EXPECT_TRUE(got().empty());
}

// At y 140 the press at x 210 returns 1 with or without kind 1. Rewind at x 450 is refused with a
// beep for kind 1 and works otherwise. Presses above the faces or between buttons do nothing, and
// fast forward from 0 reaches measure 10.
TEST_F(DispatchTest, TransportButtonsByStateAndPosition) {
  store::now_time = 3 * store::tpm;
  EXPECT_EQ(mouse(210, 140, 1, false, 1), 1) << "stop while running";
  EXPECT_EQ(mouse(210, 140, 1), 1);
  EXPECT_EQ(mouse(450, 140, 1, false, 1), 0);
  EXPECT_EQ(beeps(), 1) << "rewind refused while running";
  EXPECT_EQ(store::now_time, 3 * store::tpm);
  EXPECT_EQ(mouse(450, 175, 1), 0);  // above the faces
  EXPECT_EQ(mouse(150, 140, 1), 0);  // between two buttons
  EXPECT_EQ(store::now_time, 3 * store::tpm);
  EXPECT_EQ(beeps(), 1);
  EXPECT_EQ(mouse(450, 140, 1), 0);
  EXPECT_EQ(store::now_time, 0u);
  EXPECT_EQ(mouse(570, 110, 1), 0);  // fast forward, on the bottom edge
  EXPECT_EQ(store::now_time, 10 * store::tpm);
}

// The menu-idle hook notes which pull-down is open and then closes it with Esc, and opens gives -1
// when none opened. While running only pull-down 2 opens; the hot-spot count is unchanged and the
// bars' spots stay on top.
TEST_F(DispatchTest, WhileRunningOnlyTheWindowPullDownOpens) {
  toolkit::set_root_menu(&ui::root_menu);
  ui::push_horz_scroll_hot_spots();
  ui::push_vert_scroll_hot_spots();
  const int spots = toolkit::hot_spot_count();
  static int opened;
  toolkit::set_menu_idle([] {
    opened = toolkit::open_menu();
    key(kEsc);
  });
  auto opens = [](uint16_t alt_key) {
    opened = -1;
    key(alt_key);
    while (toolkit::get_event(0)) {
    }
    return opened;
  };
  ui::disable_enable_menus();  // the transport starts
  EXPECT_EQ(toolkit::hot_spot_count(), spots);
  EXPECT_TRUE(ui::v_bar.spots_at(0)) << "the bars' spots stay on top";
  EXPECT_EQ(toolkit::hot_spot_at(spots - 6), ui::h_hot_slide_ptr);
  const uint16_t alt_keys[6] = {0x2100, 0x1200, 0x1100, 0x1400, 0x2200, 0x3200};
  for (int m = 0; m < 6; ++m) EXPECT_EQ(opens(alt_keys[m]), m == 2 ? 2 : -1) << m;
  // Stopping re-installs the menu before the horizontal bar wakes up again.
  ui::disable_horz_hot_spots();
  // Stopping keeps a disabled horizontal bar disabled until enable_horz_hot_spots wakes it.
  ui::disable_enable_menus();
  EXPECT_FALSE(ui::h_hot_left_arrow_ptr->flags & 1) << "the bar stays asleep";
  ui::enable_horz_hot_spots();
  for (int m = 0; m < 6; ++m) EXPECT_EQ(opens(alt_keys[m]), m) << m;
  EXPECT_TRUE(ui::v_bar.spots_at(0));
  ui::pop_vert_scroll_hot_spots();
  ui::pop_horz_scroll_hot_spots();
  EXPECT_EQ(toolkit::hot_spot_count(), spots - 10);
}

// The then callback counts changed pixels while the help box is up and then presses Enter. After
// the box closes, the frame must match its state before the box exactly. While running, F1 only
// beeps and no script step is used.
TEST_F(DispatchTest, HelpScreenDrawsAndCloses) {
  std::vector<uint8_t> before(platform::frame(), platform::frame() + W * H);
  static int changed_pixels;
  changed_pixels = 0;
  then([before] {
    for (int i = 0; i < W * H; ++i) changed_pixels += platform::frame()[i] != before[i];
    key(kEnter);
  });
  press(0x3B00);  // F1
  EXPECT_GT(changed_pixels, 400 * 350 / 2) << "an 800 x 700 box";
  EXPECT_EQ(ran_dry(), 0);
  EXPECT_EQ(std::memcmp(platform::frame(), before.data(), before.size()), 0);
  engine::PLAY_RECORD = engine::kPlaying;
  press(0x3B00);
  EXPECT_EQ(beeps(), 1);
  EXPECT_EQ(ran_dry(), 0) << "no dialog while running";
}

// The arrows at x 1130 step by 1: the upper half up and the lower half down, so 120 becomes 121
// and then 119. Shift makes it 10 (119 to 129), and 240 plus one wraps to 8. A single click on the
// number opens nothing, while a double click takes the three backspaces and the typed "96".
TEST_F(DispatchTest, TempoBoxStepsAndTakesATypedTempo) {
  const int arrows = 1060 + 70, upper = 150 + 20, lower = 150;
  mouse(arrows, upper, 1);
  EXPECT_EQ(store::sd.tempo, 121);
  mouse(arrows, lower, 1);
  mouse(arrows, lower, 1);
  EXPECT_EQ(store::sd.tempo, 119);
  set_shift(platform::kShiftLeft);
  mouse(arrows, upper, 1);
  set_shift(0);
  EXPECT_EQ(store::sd.tempo, 129);
  store::sd.tempo = 240;
  mouse(arrows, upper, 1);
  EXPECT_EQ(store::sd.tempo, 8) << "wraps at the top";

  mouse(1080, 160, 1);  // one click on the number: nothing
  EXPECT_EQ(ran_dry(), 0);
  then_key(kBackspace);
  then_key(kBackspace);
  then_key(kBackspace);
  then_text("96");
  then_key(kEnter);
  then_nothing();
  mouse(1080, 160, 1, true);
  EXPECT_EQ(store::sd.tempo, 96);
  EXPECT_EQ(ran_dry(), 0);
  EXPECT_TRUE(shows_text(1060, 150, 15, 9, " 96"));
}

TEST_F(DispatchTest, TitleBoxOnlyOpensOnADoubleClick) {
  std::strcpy(store::sd.title, "Old");
  mouse(900, 120, 1);
  EXPECT_EQ(ran_dry(), 0);
  then_key(kBackspace);
  then_key(kBackspace);
  then_key(kBackspace);
  then_text("Night Song");
  then_key(kEnter);
  then_nothing();
  mouse(900, 120, 1, true);
  EXPECT_STREQ(store::sd.title, "Night Song");
  EXPECT_EQ(ran_dry(), 0);
}

// Input here goes through app::main_loop_step as host events; 20 steps give the queue time to
// drain. A right press and release one second apart reach the measure view as a single action 2.
TEST_F(DispatchTest, InputThroughTheMainLoopReachesTheDispatcher) {
  auto run_queue = [] {
    for (int i = 0; i < 20; ++i) app::main_loop_step();
  };
  core::screen_view = 1;
  ui::disp_horz_scroll_bar(toolkit::kDefaultFont);
  click(1264, 213);  // the bar's right arrow
  run_queue();
  EXPECT_EQ(store::now_time, store::tpm);
  click(15, 213);
  run_queue();
  EXPECT_EQ(store::now_time, 0u);
  ui::pop_horz_scroll_hot_spots();

  key(0x4000 + 0x100);  // F7
  run_queue();
  EXPECT_EQ(core::screen_view, 2);
  got().clear();
  const int x = px(600), y = py(500);
  for (uint8_t bits : {uint8_t{platform::kRightPressed}, uint8_t{platform::kRightReleased}}) {
    platform::HostEvent e{};
    e.kind = platform::HostEventKind::Mouse;
    e.buttons = bits == platform::kRightPressed ? 2 : 0;
    e.mouse_bits = bits;
    e.x = static_cast<int16_t>(x);
    e.y = static_cast<int16_t>(y);
    e.time_ms = now() += 1000;
    platform::push_host_event(e);
  }
  run_queue();
  ASSERT_EQ(got().size(), 1u);
  EXPECT_EQ(got()[0].action, 2);

  // The pointer is hidden twice, and one Alt-F1 must still show it.
  toolkit::mouse_hide_crsr();
  toolkit::mouse_hide_crsr();
  ASSERT_FALSE(toolkit::pointer_shown());
  key(0x6800);  // Alt-F1
  run_queue();
  EXPECT_TRUE(toolkit::pointer_shown());
}

// Before each item, now_time is set to measure 4 and from and thru to 1, so each check shows what
// that command alone set. Item 39 switches MIDI thru off and its check mark with it. set_midi_thru
// turns both back on.
TEST_F(DispatchTest, MenuItemsRunTheirCommands) {
  struct Case {
    int item;
    void (*check)();
  } cases[] = {
      {15, [] { EXPECT_EQ(store::from_time, 4 * store::tpm); }},
      {16, [] { EXPECT_EQ(store::thru_time, 4 * store::tpm - 1); }},
      {19,
       [] {
         EXPECT_EQ(store::from_time, 0u);
         EXPECT_EQ(store::thru_time, store::sd.highest_time);
       }},
      {36, [] { EXPECT_EQ(store::now_time, store::sd.highest_time); }},
      {35, [] { EXPECT_EQ(store::now_time, 0u); }},
      {22, [] { EXPECT_EQ(core::screen_view, 2); }},
      {28, [] { EXPECT_EQ(core::screen_view, 8); }},
      {39,
       [] {
         EXPECT_EQ(record::midi_thru_mode, 0);
         EXPECT_FALSE(ui::choices[39].flags & toolkit::kItemChecked);
       }},
      {41, [] { EXPECT_EQ(engine::auto_rewind, 0); }},
      {24, [] { EXPECT_EQ(core::screen_view, 4); }},
      // The Guess Rests dialog opens (the script, empty, cancels it).
      {46,
       [] {
         EXPECT_EQ(beeps(), 0);
         EXPECT_EQ(ran_dry(), 1);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    store::now_time = 4 * store::tpm;
    store::from_time = store::thru_time = 1;
    beeps() = 0;
    app::run_menu_command(c.item);
    c.check();
  }
  app::set_midi_thru();
  app::set_auto_rewind();
  EXPECT_EQ(record::midi_thru_mode, 1);
  EXPECT_TRUE(ui::choices[39].flags & toolkit::kItemChecked);
  beeps() = 0;
  // Item 49 and -1 must run without a beep.
  app::run_menu_command(49);
  app::run_menu_command(-1);
  EXPECT_EQ(beeps(), 0);
}

// Save As takes a long Linux name; a typed .mid or .kmf (any case) chooses
// the type, else the chosen type's extension is added.
TEST_F(DispatchTest, SaveAsTakesALongNameAndATypedExtensionChoosesTheType) {
  const std::string dir = ::testing::TempDir() + "orv_save_as_" + std::to_string(getpid());
  ASSERT_EQ(std::system(("rm -rf '" + dir + "' && mkdir '" + dir + "'").c_str()), 0);
  std::snprintf(core::dir_path, sizeof core::dir_path, "%s", dir.c_str());
  files::current_path[0] = 0;
  struct {
    const char* typed;
    int16_t mid_chosen;
    const char* written;
    const char* magic;
  } cases[] = {
      {"Long tune name 1.MID", 0, "Long tune name 1.MID", "MThd"},
      {"take 2 (slow).kmf", 1, "take 2 (slow).kmf", nullptr},
      {"no extension", 1, "no extension.mid", "MThd"},
      {"no extension", 0, "no extension.kmf", nullptr},
      // Twenty characters at most, as the status line shows them.
      {"twenty-two characters", 0, "twenty-two character.kmf", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    // Whatever the last save's message boxes were sent is not for this dialog.
    toolkit::flush_event_q();
    steps().clear();
    ui::save_as_name[0] = 0;
    files::current_path[0] = 0;
    // Once the dialog is up: the name typed, Tab on to .MID to choose it.
    then([&c] {
      for (const char* p = c.typed; *p; ++p) key(static_cast<uint8_t>(*p));
      if (c.mid_chosen)
        for (uint16_t k : {kTab, kTab, kTab, kSpace}) key(k);
      key(kEnter);
    });
    char path[512];
    ASSERT_EQ(app::ask_save_as(path, sizeof path), 1);
    EXPECT_EQ(std::string(path), dir + "/" + c.written);
    ASSERT_EQ(files::do_save_as(path), 1);
    FILE* f = std::fopen(path, "rb");
    ASSERT_NE(f, nullptr);
    char head[5] = {};
    EXPECT_EQ(std::fread(head, 1, 4, f), 4u);
    std::fclose(f);
    if (c.magic)
      EXPECT_STREQ(head, c.magic);
    else
      EXPECT_STRNE(head, "MThd");
    EXPECT_EQ(std::string(store::current_file), std::string(c.written).substr(0, 20));
  }
  std::system(("rm -rf '" + dir + "'").c_str());
}

}  // namespace
