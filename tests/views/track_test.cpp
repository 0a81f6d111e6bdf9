// The track sheet: its rows and headers, the field cursor, clicks and keys,
// mute and solo, the number fields, the write-back into the track table and
// the bank and patch messages.
#include <cstring>

#include "app/orvindal.h"
#include "engine/sequart.h"
#include "platform/input.h"
#include "store/goto.h"
#include "track_fixture.h"

namespace {

using namespace views_test;
using namespace views;
using store::sd;
using store::tc;

TEST_F(TrackView, DrawsHeadersAndRows) {
  tc[2].transpose = -12;
  tc[2].velocity = 20;
  tc[2].channel = 3;
  tc[2].bank = 5;
  tc[2].patch = 33;
  store::selected_tracks[2] = 2;
  disp_track_data();
  shot("views_track_sheet");

  const struct {
    int x;
    const char* text;
  } headers[] = {{60, "Name"},  {405, "S"},    {453, "M"},      {517, "Trans"},  {660, "Vel"},
                 {787, "Chan"}, {913, "Bank"}, {1036, "Patch"}, {1150, "Events"}};
  for (const auto& h : headers) EXPECT_TRUE(shows_text(h.x, 886, 0, 15, h.text)) << h.text;

  // Current arrow on track 1, the mark of track 2, nothing on track 3.
  EXPECT_TRUE(shows_text(5, row_y(1), 4, 15, "\x10"));
  EXPECT_TRUE(shows_text(5, row_y(2), 4, 15, "\x1D"));
  EXPECT_TRUE(shows_text(5, row_y(3), 15, 15, "\x10"));

  EXPECT_TRUE(shows_text(20, row_y(1), 0, 15, " 1"));
  EXPECT_TRUE(shows_text(20, row_y(12), 0, 15, "12"));
  // The table's name, else the row's own.
  EXPECT_TRUE(shows_text(60, row_y(1), 0, 15, "Piano"));
  EXPECT_TRUE(shows_text(60, row_y(3), 0, 15, "Strings"));

  // Buttons: black frames with a shadow; solo white; mute yellow while
  // playing, red for the empty track, which is muted.
  EXPECT_EQ(at(400, row_y(1) + 10), 0);
  EXPECT_EQ(at(425, row_y(1) + 10), 0);
  EXPECT_EQ(at(414, row_y(1) - 2), 0);
  EXPECT_EQ(solo_fill(1), 15);
  EXPECT_EQ(mute_fill(1), 14);
  EXPECT_EQ(mute_fill(2), 14);
  EXPECT_EQ(mute_fill(3), 4);

  // Numbers, with "-" for no channel, bank or patch, and their arrows.
  const struct {
    int x;
    const char *row1, *row2;
  } numbers[] = {{515, "  0", "-12"},
                 {645, "  0", " 20"},
                 {775, "  -", "  3"},
                 {905, "  -", "  5"},
                 {1035, "  -", " 33"}};
  for (const auto& n : numbers) {
    EXPECT_TRUE(shows_text(n.x, row_y(1), 0, 15, n.row1)) << n.x;
    EXPECT_TRUE(shows_text(n.x, row_y(2), 0, 15, n.row2)) << n.x;
    EXPECT_GT(count_in(n.x + 60, row_y(1) - 10, n.x + 80, row_y(1) + 30, 14), 40) << n.x;
  }

  // Event counts: the end record included; "0" for the empty track.
  EXPECT_TRUE(shows_text(1150, row_y(1), 0, 15, "    4"));
  EXPECT_TRUE(shows_text(1150, row_y(2), 0, 15, "    3"));
  EXPECT_TRUE(shows_text(1150, row_y(3), 0, 15, "    0"));

  // The cursor box around the current track's name, and both scroll bars.
  EXPECT_TRUE(cursor_at(kColName, 1));
  EXPECT_GT(count_in(1250, 260, 1279, 900, 4), 50);
  EXPECT_GT(count_in(0, 200, 1279, 226, 4), 50);
}

TEST_F(TrackView, SecondPageShowsItsTracks) {
  store::first_track = 61;
  add_notes(72, 0x90, 1);
  std::strcpy(sd.tracks[72].name, "Last");
  disp_track_data();
  EXPECT_TRUE(shows_text(20, row_y(1), 0, 15, "61"));
  EXPECT_TRUE(shows_text(20, row_y(12), 0, 15, "72"));
  EXPECT_TRUE(shows_text(60, row_y(12), 0, 15, "Last"));
  EXPECT_TRUE(shows_text(1150, row_y(12), 0, 15, "    2"));
}

TEST_F(TrackView, ArrowKeysMoveTheCursorAcrossColumns) {
  struct {
    int from, key, to;
  } cases[] = {
      {kColName, toolkit::kRight, kColTrans},
      {kColTrans, toolkit::kLeft, kColName},
      {kColName, toolkit::kLeft, kColPatch},
      {kColPatch, toolkit::kRight, kColName},
      {kColVel, toolkit::kLeft, kColTrans},
      {kColBank, toolkit::kRight, kColPatch},
      {kColMute, toolkit::kRight, kColTrans},
      {kColSolo, toolkit::kRight, kColMute},
      {kColChan, '+', kColChan},
      {kColVel, toolkit::kEnter + 0x1000, kColVel},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " key " << c.key);
    tv_cursor_col = int16_t(c.from);
    disp_track_data();
    press(c.key);
    EXPECT_EQ(tv_cursor_col, c.to);
    EXPECT_EQ(tv_cursor_row, 1);
    EXPECT_TRUE(cursor_at(c.to, 1));
    if (c.from != c.to) {
      EXPECT_FALSE(cursor_at(c.from, 1));
    }
  }
}

TEST_F(TrackView, UpAndDownMoveTheCurrentTrackWithinThePage) {
  press(toolkit::kDown);
  EXPECT_EQ(store::current_track, 2);
  EXPECT_EQ(ui::track_page_vpos, 2);
  EXPECT_EQ(store::selected_tracks[1], 0);
  EXPECT_EQ(store::selected_tracks[2], 1);
  EXPECT_EQ(tc[1].current_mark, 0);
  EXPECT_EQ(tc[2].current_mark, 1);
  EXPECT_TRUE(shows_text(5, row_y(2), 4, 15, "\x10"));
  EXPECT_TRUE(shows_text(5, row_y(1), 15, 15, "\x10"));
  EXPECT_TRUE(cursor_at(kColName, 2));
  EXPECT_FALSE(cursor_at(kColName, 1));

  press(toolkit::kUp);
  press(toolkit::kUp);
  EXPECT_EQ(store::current_track, 1);
  EXPECT_TRUE(cursor_at(kColName, 1));

  for (int i = 0; i < 13; ++i) press(toolkit::kDown);
  EXPECT_EQ(store::current_track, 12);
  EXPECT_TRUE(cursor_at(kColName, 12));

  // On a later page the row gives the track from the first one.
  store::first_track = 30;
  ui::track_page_vpos = 1;
  store::current_track = 30;
  draw_track();
  press(toolkit::kDown);
  EXPECT_EQ(store::current_track, 31);
  // A marked track keeps its mark when it becomes current.
  store::selected_tracks[32] = 2;
  press(toolkit::kDown);
  EXPECT_EQ(store::selected_tracks[32], 3);
  EXPECT_EQ(store::selected_tracks[31], 0);
}

TEST_F(TrackView, ClicksPickTheRowAndCell) {
  click_cell(kColVel, 3);
  EXPECT_EQ(store::current_track, 3);
  EXPECT_EQ(tv_cursor_row, 3);
  EXPECT_EQ(tv_cursor_col, kColVel);
  EXPECT_TRUE(cursor_at(kColVel, 3));

  // Past the columns the row still becomes current; the cursor keeps its
  // column.
  left_click(1200, row_y(2) + 5);
  EXPECT_EQ(store::current_track, 2);
  EXPECT_TRUE(cursor_at(kColVel, 2));

  // Between two rows' bands, above the page and below it: nothing.
  auto before = snapshot();
  for (int y : {row_y(1) - 17, 900, 230}) left_click(100, y);
  EXPECT_EQ(store::current_track, 2);
  EXPECT_TRUE(changed(before).empty());
}

TEST_F(TrackView, RightClickMarksTracksWithData) {
  right_click(100, row_y(2) + 5);
  EXPECT_EQ(store::selected_tracks[2], 2);
  EXPECT_EQ(store::current_track, 1);
  EXPECT_TRUE(shows_text(5, row_y(2), 4, 15, "\x1D"));
  right_click(100, row_y(2) + 5);
  EXPECT_EQ(store::selected_tracks[2], 0);
  EXPECT_TRUE(shows_text(5, row_y(2), 15, 15, "\x1D"));

  right_click(100, row_y(1) + 5);
  EXPECT_EQ(store::selected_tracks[1], 3);
  EXPECT_TRUE(shows_text(5, row_y(1), 4, 15, "\x10"));

  // A track without data: nothing.
  auto before = snapshot();
  right_click(100, row_y(3) + 5);
  EXPECT_EQ(store::selected_tracks[3], 0);
  EXPECT_EQ(store::current_track, 1);
  EXPECT_TRUE(changed(before).empty());
}

TEST_F(TrackView, PressesThroughTheMainLoopReachTheSheet) {
  auto press_px = [](int lx, int ly, uint8_t down, uint8_t up, uint8_t buttons) {
    for (uint8_t bits : {down, up}) {
      platform::HostEvent e{};
      e.kind = platform::HostEventKind::Mouse;
      e.buttons = bits == down ? buttons : 0;
      e.mouse_bits = bits;
      e.x = static_cast<int16_t>(px(lx));
      e.y = static_cast<int16_t>(py(ly));
      e.time_ms = now() += 1000;
      platform::push_host_event(e);
    }
    for (int i = 0; i < 10; ++i) app::main_loop_step();
  };
  press_px(100, row_y(2) + 5, platform::kRightPressed, platform::kRightReleased, 2);
  EXPECT_EQ(store::selected_tracks[2], 2);
  EXPECT_EQ(store::current_track, 1);
  EXPECT_TRUE(shows_text(5, row_y(2), 4, 15, "\x1D"));
  press_px(460, row_y(2) + 10, platform::kLeftPressed, platform::kLeftReleased, 1);
  EXPECT_EQ(store::current_track, 2);
  EXPECT_EQ(tc[2].play, 0);
  EXPECT_EQ(mute_fill(2), 4);
}

TEST_F(TrackView, TheWheelStepsTheCurrentTrackAsTheBarsArrowsDo) {
  auto turn = [](int notches) {
    wheel(notches);
    for (int i = 0; i < 40; ++i) app::main_loop_step();
  };
  turn(-1);
  EXPECT_EQ(store::current_track, 2);
  turn(-3);
  EXPECT_EQ(store::current_track, 5);
  turn(1);
  EXPECT_EQ(store::current_track, 4);
  // Past the page's last row the page scrolls, as the down arrow does.
  turn(-ui::tracks_per_page);
  EXPECT_EQ(store::current_track, 4 + ui::tracks_per_page);
  EXPECT_EQ(store::first_track, 4 + 1);
  // With Shift the wheel takes the horizontal bar: the now time moves.
  store::now_time = 0;
  wheel(-1, platform::kShiftLeft);
  for (int i = 0; i < 10; ++i) app::main_loop_step();
  EXPECT_EQ(store::current_track, 4 + ui::tracks_per_page);
  EXPECT_GT(store::now_time, 0u);
}

TEST_F(TrackView, MuteTogglesTracksWithData) {
  press('M');
  EXPECT_EQ(tc[1].play, 0);
  EXPECT_EQ(sd.tracks[1].play, 0);
  EXPECT_EQ(mute_fill(1), 4);
  EXPECT_TRUE(cursor_at(kColMute, 1));
  press('m');
  EXPECT_EQ(tc[1].play, 1);
  EXPECT_EQ(mute_fill(1), 14);

  // A click on a mute button acts on its row.
  left_click(460, row_y(2) + 10);
  EXPECT_EQ(store::current_track, 2);
  EXPECT_EQ(tc[2].play, 0);
  EXPECT_EQ(mute_fill(2), 4);

  // The empty track stays as it is.
  click_cell(kColName, 3);
  press('M');
  EXPECT_EQ(tc[3].play, 0);
  EXPECT_EQ(mute_fill(3), 4);
}

TEST_F(TrackView, SoloIsExclusiveAndRestoresTheMutesWhenSwitchedOff) {
  add_notes(3, 0x90, 1);
  // Track 3 muted before any solo.
  click_cell(kColName, 3);
  press('M');
  ASSERT_EQ(tc[3].play, 0);
  click_cell(kColName, 1);

  press('S');
  EXPECT_EQ(solo_active, 1);
  EXPECT_EQ(tc[1].solo, 1);
  EXPECT_EQ(sd.tracks[1].solo, 1);
  EXPECT_EQ(tc[1].play, 1);
  EXPECT_EQ(tc[2].play, 0);
  EXPECT_EQ(tc[3].play, 0);
  EXPECT_EQ(solo_fill(1), 14);
  EXPECT_EQ(mute_fill(1), 14);
  EXPECT_EQ(mute_fill(2), 4);

  // While soloed, mutes do not respond to keys or clicks.
  press('M');
  EXPECT_EQ(tc[1].play, 1);
  left_click(460, row_y(2) + 10);
  EXPECT_EQ(store::current_track, 2);
  EXPECT_EQ(tc[2].play, 0);
  EXPECT_EQ(mute_fill(2), 4);

  // "S" on another track moves the solo.
  press('s');
  EXPECT_EQ(tc[1].solo, 0);
  EXPECT_EQ(sd.tracks[1].solo, 0);
  EXPECT_EQ(solo_fill(1), 15);
  EXPECT_EQ(tc[2].solo, 1);
  EXPECT_EQ(tc[2].play, 1);
  EXPECT_EQ(tc[1].play, 0);
  EXPECT_EQ(mute_fill(1), 4);
  EXPECT_EQ(mute_fill(2), 14);
  EXPECT_EQ(solo_fill(2), 14);
  shot("views_track_solo");

  // Off again: the mutes from before the first solo come back.
  press('S');
  EXPECT_EQ(solo_active, 0);
  EXPECT_EQ(tc[2].solo, 0);
  EXPECT_EQ(sd.tracks[2].solo, 0);
  EXPECT_EQ(tc[1].play, 1);
  EXPECT_EQ(tc[2].play, 1);
  EXPECT_EQ(tc[3].play, 0);
  EXPECT_EQ(sd.tracks[2].play, 1);
  EXPECT_EQ(solo_fill(2), 15);
  EXPECT_EQ(mute_fill(1), 14);
  EXPECT_EQ(mute_fill(2), 14);
  EXPECT_EQ(mute_fill(3), 4);

  // A track without data cannot be soloed.
  click_cell(kColName, 4);
  press('S');
  EXPECT_EQ(solo_active, 0);
  EXPECT_EQ(tc[4].solo, 0);
}

TEST_F(TrackView, SoloFromASongFileSwitchesOffWithoutTouchingTheMutes) {
  tc[2].solo = 1;
  tc[1].play = 0;
  for (int16_t& p : saved_play) p = 0;  // nothing this sheet saved
  disp_track_data();
  ASSERT_EQ(solo_fill(2), 14);
  click_cell(kColName, 2);
  press('S');
  EXPECT_EQ(tc[2].solo, 0);
  EXPECT_EQ(sd.tracks[2].solo, 0);
  EXPECT_EQ(solo_fill(2), 15);
  EXPECT_EQ(tc[2].play, 1);
  EXPECT_EQ(tc[1].play, 0);
  EXPECT_EQ(solo_active, 0);
}

TEST_F(TrackView, UpAndDownInTheMuteColumnToggleTheRowsTheyReach) {
  press('M');
  ASSERT_EQ(tc[1].play, 0);
  press(toolkit::kDown);
  EXPECT_EQ(store::current_track, 2);
  EXPECT_EQ(tc[2].play, 0);
  EXPECT_EQ(tc[1].play, 0);
}

struct step_case {
  const char* what;
  int col;
  int16_t store::track_row::*row_field;
  int16_t store::track_rec::*table_field;
  int16_t start;
  int key;
  bool shift;
  int16_t want;
  const char* shown;
};

TEST_F(TrackView, PlusAndMinusStepTheNumbersAndWrap) {
  using R = store::track_row;
  using T = store::track_rec;
  const step_case cases[] = {
      {"transpose up", kColTrans, &R::transpose, &T::transpose, 0, '+', false, 1, "  1"},
      {"shift past the maximum gives the minimum", kColTrans, &R::transpose, &T::transpose, 45, '+',
       true, -48, "-48"},
      {"velocity shift down past the minimum", kColVel, &R::velocity, &T::velocity, -95, '-', true,
       99, " 99"},
      {"channel 16 up is none", kColChan, &R::channel, &T::channel, 16, '+', false, 0, "  -"},
      {"no channel down is 16", kColChan, &R::channel, &T::channel, 0, '-', false, 16, " 16"},
      {"bank 0 down is none", kColBank, &R::bank, &T::bank, 0, '-', false, 128, "  -"},
      {"patch 128 up is none", kColPatch, &R::patch, &T::patch, 128, '+', false, 0, "  -"},
      {"patch shift down wraps", kColPatch, &R::patch, &T::patch, 5, '-', true, 128, "128"},
  };
  for (const step_case& c : cases) {
    SCOPED_TRACE(c.what);
    tc[1].*c.row_field = c.start;
    tv_cursor_col = int16_t(c.col);
    disp_track_data();
    set_shift(c.shift ? platform::kShiftLeft : 0);
    press(c.key);
    set_shift(0);
    EXPECT_EQ(tc[1].*c.row_field, c.want);
    EXPECT_EQ(sd.tracks[1].*c.table_field, c.want);
    EXPECT_TRUE(shows_text(tvf.f[c.col].x, row_y(1), 0, 15, c.shown));
    EXPECT_TRUE(cursor_at(c.col, 1));
  }
}

TEST_F(TrackView, ClicksOnTheArrowsStep) {
  const int x = tvf.f[kColTrans].x + 70, y = row_y(2);
  left_click(x, y + 20);  // upper arrow
  EXPECT_EQ(tc[2].transpose, 1);
  left_click(x, y);  // lower arrow
  left_click(x, y - 5);
  EXPECT_EQ(tc[2].transpose, -1);
  left_click(x, y - 12);  // the band's strip below the lower arrow counts as up
  EXPECT_EQ(tc[2].transpose, 0);
  // A click on the number itself only moves the cursor.
  click_cell(kColTrans, 2);
  EXPECT_EQ(tc[2].transpose, 0);
  // A double click on the arrows is a single click: no dialog.
  double_click_at(x, y + 20);
  EXPECT_EQ(tc[2].transpose, 1);
  EXPECT_EQ(ran_dry(), 0);
  EXPECT_TRUE(shows_text(tvf.f[kColTrans].x, y, 0, 15, "  1"));
}

TEST_F(TrackView, DoubleClickOrEnterTypesAValue) {
  tc[1].channel = 5;
  disp_track_data();
  then([] {
    shot("views_track_value_dialog");
    key('-');
  });
  then_key(ui_test::kEnter);
  double_click_at(tvf.f[kColChan].x + 10, row_y(1) + 5);
  EXPECT_EQ(ran_dry(), 0);
  EXPECT_EQ(tc[1].channel, 0);
  EXPECT_EQ(sd.tracks[1].channel, 0);
  EXPECT_TRUE(shows_text(tvf.f[kColChan].x, row_y(1), 0, 15, "  -"));

  EXPECT_TRUE(cursor_at(kColChan, 1));
  press(toolkit::kLeft);
  press(toolkit::kLeft);
  ASSERT_EQ(tv_cursor_col, kColTrans);
  then_text("-12");
  then_key(ui_test::kEnter);
  press(toolkit::kEnter);
  EXPECT_EQ(ran_dry(), 0);
  EXPECT_EQ(tc[1].transpose, -12);
  EXPECT_TRUE(shows_text(tvf.f[kColTrans].x, row_y(1), 0, 15, "-12"));

  // A value outside the list keeps the user in the field; Escape leaves
  // the value as it was.
  then_text("99");
  then_key(ui_test::kEnter);
  then_key(ui_test::kEsc);
  press(toolkit::kEnter);
  EXPECT_EQ(ran_dry(), 0);
  EXPECT_EQ(tc[1].transpose, -12);
  EXPECT_TRUE(shows_text(tvf.f[kColTrans].x, row_y(1), 0, 15, "-12"));
}

TEST_F(TrackView, NameDialogRenamesTheTrack) {
  then([] {
    shot("views_track_name_dialog");
    key('L');
  });
  then_text("ead Synth");
  then_key(ui_test::kEnter);
  double_click_at(100, row_y(2) + 5);
  EXPECT_EQ(ran_dry(), 0);
  EXPECT_STREQ(sd.tracks[2].name, "Lead Synth");
  EXPECT_STREQ(tc[2].name, "Lead Synth");
  EXPECT_TRUE(shows_text(60, row_y(2), 0, 15, "Lead Synth          "));
  EXPECT_TRUE(cursor_at(kColName, 2));

  // A single click on the name opens nothing.
  left_click(100, row_y(2) + 5);
  EXPECT_EQ(ran_dry(), 0);
}

TEST_F(TrackView, EditsAreWrittenIntoTheTrackTable) {
  // Every setting of the row reaches the table, with the current mark.
  tc[2] = store::track_row{};
  tc[2].play = 1;
  tc[2].transpose = -3;
  tc[2].velocity = 4;
  tc[2].reserved1 = 8;
  tc[2].reserved2 = 9;
  tc[2].channel = 6;
  tc[2].bank = 128;
  tc[2].patch = 0;
  sd.tracks[2].active = 0;
  click_cell(kColName, 2);
  const store::track_rec& t = sd.tracks[2];
  EXPECT_STREQ(t.name, "Bass");  // the name shown is kept
  EXPECT_STREQ(tc[2].name, "Bass");
  EXPECT_EQ(t.current_mark, 1);
  EXPECT_EQ(t.active, 1);
  EXPECT_EQ(t.play, 1);
  EXPECT_EQ(t.solo, 0);
  EXPECT_EQ(t.transpose, -3);
  EXPECT_EQ(t.velocity, 4);
  EXPECT_EQ(t.reserved2, 9);
  EXPECT_EQ(t.channel, 6);
  EXPECT_EQ(t.bank, 128);
  EXPECT_EQ(t.patch, 0);

  // A track without data takes its row's name but stays inactive.
  click_cell(kColName, 3);
  EXPECT_STREQ(sd.tracks[3].name, "Strings");
  EXPECT_EQ(sd.tracks[3].active, 0);
  EXPECT_EQ(sd.tracks[3].current_mark, 1);
}

std::vector<int> pending() {
  std::vector<int> out;
  for (auto& m : engine::pc) {
    if (m[0] == engine::kEmptyMessage) continue;
    for (auto& b : m) out.push_back(b);
  }
  return out;
}

TEST_F(TrackView, BankAndPatchGoOutAtOnceWhileStopped) {
  // Track 2 plays on channel 3 (0x92): no patch yet, so program 1 is
  // filled in and shown.
  tv_cursor_col = kColBank;
  store::current_track = 2;
  ui::track_page_vpos = 2;
  draw_track();
  tv_cursor_col = kColBank;
  disp_track_data();
  tc[2].bank = 127;
  press('+');
  EXPECT_EQ(tc[2].bank, 128);
  EXPECT_TRUE(sent.empty());
  press('+');
  EXPECT_EQ(tc[2].bank, 0);
  EXPECT_EQ(sent, (std::vector<int>{0xB2, 0, 0, 0xB2, 32, 0, 0xC2, 0}));
  EXPECT_EQ(tc[2].patch, 1);
  EXPECT_EQ(sd.tracks[2].patch, 1);
  EXPECT_TRUE(shows_text(tvf.f[kColPatch].x, row_y(2), 0, 15, "  1"));

  // The patch with a set channel.
  sent.clear();
  tc[2].channel = 10;
  tv_cursor_col = kColPatch;
  disp_track_data();
  press('+');
  EXPECT_EQ(tc[2].patch, 2);
  EXPECT_EQ(sent, (std::vector<int>{0xB9, 0, 0, 0xB9, 32, 0, 0xC9, 1}));

  // An empty track gets channel 1, shown at once.
  sent.clear();
  click_cell(kColName, 3);
  tv_cursor_col = kColPatch;
  press('+');
  EXPECT_EQ(tc[3].channel, 1);
  EXPECT_EQ(tc[3].patch, 1);
  EXPECT_EQ(sent, (std::vector<int>{0xC0, 0}));
  EXPECT_TRUE(shows_text(tvf.f[kColChan].x, row_y(3), 0, 15, "  1"));
  EXPECT_TRUE(pending().empty());
}

TEST_F(TrackView, BankAndPatchWaitForTheTickWhilePlaying) {
  engine::PLAY_RECORD = engine::kPlaying;
  store::current_track = 2;
  ui::track_page_vpos = 2;
  draw_track();
  tv_cursor_col = kColBank;
  disp_track_data();
  tc[2].bank = 3;
  press('+');
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(pending(), (std::vector<int>{0xB2, 0, 4, 0xB2, 32, 0, 0xC2, 0, 0xFF}));
  EXPECT_EQ(tc[2].patch, 1);
  EXPECT_TRUE(shows_text(tvf.f[kColPatch].x, row_y(2), 0, 15, "  1"));

  engine::clear_program_change();
  tv_cursor_col = kColPatch;
  press('+');
  EXPECT_EQ(pending(), (std::vector<int>{0xC2, 1, 0xFF}));

  // A muted track gets nothing.
  engine::clear_program_change();
  engine::PLAY_RECORD = 0;
  press('M');
  engine::PLAY_RECORD = engine::kPlaying;
  tv_cursor_col = kColPatch;
  press('+');
  EXPECT_EQ(tc[2].patch, 3);
  EXPECT_TRUE(pending().empty());
  EXPECT_TRUE(sent.empty());
}

TEST_F(TrackView, ShowNumEventsReprintsTheCount) {
  add_notes(3, 0x90, 2);
  show_num_events(3, F);
  EXPECT_TRUE(shows_text(1150, row_y(3), 0, 15, "    3"));
  // Off the page, or in another view, nothing is drawn.
  add_notes(20, 0x90, 1);
  auto before = snapshot();
  show_num_events(20, F);
  core::screen_view = 2;
  show_num_events(3, F);
  core::screen_view = 0;
  EXPECT_TRUE(changed(before).empty());
}

TEST_F(TrackView, StoreChangesRedrawTheRow) {
  store::report.redraw_track_row = views::redraw_track_row;
  store::delete_track(2);
  EXPECT_TRUE(shows_text(1150, row_y(2), 0, 15, "    0"));
  EXPECT_EQ(mute_fill(2), 4);
  EXPECT_TRUE(shows_text(60, row_y(2), 0, 15, "                    "));
}

TEST_F(TrackView, NewSongClearsTheRowsAndSelectsTrack1) {
  tc[5].transpose = 7;
  tc[5].bank = 3;
  std::strcpy(tc[5].name, "x");
  store::selected_tracks[5] = 3;
  store::current_track = 5;
  store::first_track = 2;
  solo_active = 1;
  clear_track_screen();
  select_track_1();
  for (int t = 0; t < store::kNumTracks; ++t) {
    EXPECT_EQ(tc[t].transpose, 0);
    EXPECT_EQ(tc[t].bank, 128) << t;
    EXPECT_EQ(tc[t].name[0], 0);
    EXPECT_EQ(tc[t].current_mark, t == 1 ? 1 : 0);
  }
  EXPECT_EQ(solo_active, 0);
  EXPECT_EQ(store::current_track, 1);
  EXPECT_EQ(store::first_track, 1);
  EXPECT_EQ(ui::track_page_vpos, 1);
  EXPECT_EQ(store::selected_tracks[5], 2);
  EXPECT_EQ(store::selected_tracks[1], 1);
}

}  // namespace
