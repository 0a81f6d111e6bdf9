// The measure view: the map of where tracks hold data, block selection by
// dragging over it, the left part's clicks and keys, Insert and Delete of
// measures with Undo, and the pointer following the now time.
#include "views/measure.h"

#include <cstring>
#include <string>
#include <vector>

#include "app/kb_mse.h"
#include "app/orvindal.h"
#include "core/screen.h"
#include "edit/undo.h"
#include "engine/ctimer.h"
#include "engine/getdelay.h"
#include "platform/png.h"
#include "store/bufmove.h"
#include "store/goto.h"
#include "store/report.h"
#include "store/song.h"
#include "support/ui_fixture.h"
#include "toolkit/menus.h"
#include "ui/scrlbars.h"
#include "ui/tracks.h"
#include "views/track.h"

namespace {

using namespace views;
using store::event_rec;
using store::sd;
using store::selected_tracks;
using store::tc;

std::vector<std::string> errors;

class MeasureView : public ui_test::UiTest {
 protected:
  static constexpr int F = toolkit::kDefaultFont;

  void SetUp() override {
    UiTest::SetUp();
    clear(15);
    toolkit::init_auto_gfx_menu(1, 0, 3, F, 640, 480);
    toolkit::reset_auto_cs_layout(0);
    core::dflt_fh = F;
    store::reset_report();
    store::report.undo_clear_all = edit::undo_clear_all;
    store::report.clear_track_screen = views::clear_track_screen;
    store::report.select_track_1 = views::select_track_1;
    store::report.goto_view = views::draw_measure;
    store::report.msg_general_err = [](const char* source, int) {
      errors.push_back(std::string("general ") + source);
    };
    store::report.msg_debug_err = [](const char* text, const char* source, int) {
      errors.push_back(std::string(text) + " " + source);
    };
    errors.clear();
    ASSERT_EQ(store::alloc_event_array_records(4000), 1);
    edit::init_undo_pointers();
    store::init_new_seq();
    engine::PLAY_RECORD = 0;
    store::now_time = store::from_time = store::thru_time = 0;
    reset_measure_positions();
    msolo_active = 0;
    M = store::tpm;

    // Track 1: measures 1 and 3, ending in measure 4. Track 2: measure 2,
    // ending at the start of measure 3. Track 3: named, no data. Track 4:
    // measure 6. Track 5: all in measure 1.
    fill(1, {{0, 60, 0x90, 60, 100}, {2 * M + 10, 60, 0x90, 62, 100}}, 3 * M + 5);
    fill(2, {{M, 60, 0x91, 40, 90}}, 2 * M);
    std::strcpy(tc[3].name, "Strings");
    fill(4, {{5 * M, 60, 0x92, 50, 80}}, 5 * M + 60);
    fill(5, {{0, 60, 0x90, 70, 80}}, 100);
    std::strcpy(sd.tracks[1].name, "Lead");
    for (int t = 2; t < store::kNumTracks; ++t) tc[t].current_mark = 0;
    core::screen_view = 0;
    draw_measure();
  }
  void TearDown() override {
    EXPECT_EQ(errors, std::vector<std::string>{});
    app::view_handler[2] = nullptr;
    ui::pop_vert_scroll_hot_spots();
    engine::PLAY_RECORD = 0;
    edit::set_undo_allocator(nullptr);
    edit::undo_clear_all();
    store::free_event_array();
    store::reset_report();
    toolkit::set_root_menu(nullptr);
    core::screen_view = 0;
    UiTest::TearDown();
  }

  static inline uint32_t M = 480;

  static void fill(int track, const std::vector<event_rec>& recs, uint32_t end) {
    if (!sd.tracks[track].start_td) {
      ASSERT_EQ(store::create_new_track(track), 0);
    }
    for (const event_rec& r : recs)
      ASSERT_EQ(store::insert_event(sd.tracks[track].end_td, &r, track), 0);
    sd.tracks[track].end_td->time = end;
    store::find_highest_time();
  }
  // Each record's time, the end record's last.
  static std::vector<uint32_t> times(int track) {
    std::vector<uint32_t> out;
    for (event_rec* p = sd.tracks[track].start_td; p && p <= sd.tracks[track].end_td; ++p)
      out.push_back(p->time);
    return out;
  }

  static void shot(const char* name) {
    if (!std::getenv("ORV_SHOTS")) return;
    std::string path = ::testing::TempDir() + name + ".png";
    if (platform::write_png(path.c_str())) std::printf("screen written to %s\n", path.c_str());
  }
  static int col_x(int col) { return mv_grid_xpos + mv_measure_space * col; }
  // The glyph and colour a map cell shows.
  static bool cell(int row, int col, int glyph, int colour) {
    const char text[2] = {char(glyph), 0};
    return shows_text(col_x(col), row_ypos(row), colour, 15, text);
  }
  static uint8_t at(int lx, int ly) { return pix(px(lx), py(ly)); }
  static bool pointer_at(int x) { return at(x - 4, 250) == 0 && at(x - 4, 700) == 0; }
  static void press(int key) { do_measure_view(0, 0, F, key); }
  static void left_click(int lx, int ly) { do_measure_view(lx, ly, F, 0); }
  static void right_click(int lx, int ly) { do_measure_view(lx, ly, F, 2); }
  static void pump() {
    for (int i = 0; i < 20; ++i) app::main_loop_step();
  }
  // A key through the dispatcher, as the keyboard gives it.
  static void dispatch(int key) { app::check_kb(key >> 8, key & 0xFF); }
  static bool arrow_on(int row) { return shows_text(marks_xpos, row_ypos(row), 4, 15, "\x10"); }
};

TEST_F(MeasureView, MapShowsWhereEachTrackHoldsData) {
  shot("views_measure_map");
  EXPECT_TRUE(shows_text(60, header_ypos, 0, 15, "Name"));
  EXPECT_TRUE(shows_text(60, row_ypos(1), 0, 15, "Lead"));
  EXPECT_TRUE(shows_text(60, row_ypos(3), 0, 15, "Strings"));
  EXPECT_TRUE(arrow_on(1));
  struct {
    int row, col, glyph, colour;
  } cases[] = {
      // From and thru both 0 take in measure 1 of the current track.
      {1, 0, 0x0E, 4}, {1, 1, 0xB1, 1},  // a gap before later data
      {1, 2, 0x0E, 1}, {1, 3, 0x0E, 1},  // the end record alone counts
      {1, 4, 0xB0, 7}, {2, 0, 0xB1, 1},  {2, 1, 0x0E, 1},  {2, 2, 0x0E, 1},
      {2, 3, 0xB0, 7}, {3, 0, 0xB0, 7},  {3, 34, 0xB0, 7},  // no data at all
      {4, 4, 0xB1, 1}, {4, 5, 0x0E, 1},  {4, 6, 0xB0, 7},  {5, 0, 0x0E, 1},
      {5, 1, 0xB0, 7}, {5, 34, 0xB0, 7},
  };
  for (const auto& c : cases)
    EXPECT_TRUE(cell(c.row, c.col, c.glyph, c.colour)) << "row " << c.row << " column " << c.col;
}

TEST_F(MeasureView, RangeShowsRedOnlyInCurrentOrMarkedTracks) {
  store::from_time = M;  // measures 2 and 3
  store::thru_time = 3 * M - 1;
  selected_tracks[4] = 2;
  draw_measure();
  EXPECT_TRUE(cell(1, 0, 0x0E, 1));
  EXPECT_TRUE(cell(1, 1, 0xB1, 4));
  EXPECT_TRUE(cell(1, 2, 0x0E, 4));
  EXPECT_TRUE(cell(1, 3, 0x0E, 1));
  EXPECT_TRUE(cell(2, 1, 0x0E, 1));  // neither current nor marked
  EXPECT_TRUE(cell(4, 1, 0xB1, 4));
  EXPECT_TRUE(cell(4, 3, 0xB1, 1));
  // A range ending on a measure's first tick takes that measure in.
  store::thru_time = 3 * M;
  draw_measure();
  EXPECT_TRUE(cell(1, 3, 0x0E, 4));
}

TEST_F(MeasureView, MeasureNumbersEveryTenColumns) {
  struct {
    int first;
    std::vector<int> numbers;
    int absent;  // a number not printed, 0 none
  } cases[] = {
      {1, {10, 20, 30}, 0},
      {5, {10, 20, 30}, 40},     // 40 would stand on the pointer's last column
      {6, {10, 20, 30, 40}, 0},  // the fourth fits
      {10, {20, 30, 40}, 10},    // the first column's own number is not printed
  };
  for (const auto& c : cases) {
    scroll_measure_view(F, c.first);
    EXPECT_EQ(first_mv_measure, c.first);
    for (int n : c.numbers) {
      const int x = col_x(n - c.first);
      EXPECT_TRUE(shows_text(x - 5, 886, 0, 15, std::to_string(n).c_str())) << c.first << " " << n;
      EXPECT_TRUE(shows_text(x, 864, 0, 15, "\x19")) << c.first << " " << n;
    }
    if (c.absent) {
      EXPECT_FALSE(
          shows_text(col_x(c.absent - c.first) - 5, 886, 0, 15, std::to_string(c.absent).c_str()))
          << c.first;
    }
  }
}

TEST_F(MeasureView, DraggingARectangleSelectsTracksAndMeasures) {
  app::view_handler[2] = do_measure_view;
  core::screen_view = 2;
  selected_tracks[5] = 2;
  // Around the cells of measure 3 on track 2 through measure 5 on track 4.
  drag(col_x(2) - 5, row_ypos(2) + 35, col_x(4) + 20, row_ypos(4) - 5);
  pump();
  shot("views_measure_block");
  EXPECT_EQ(store::from_time, 2 * M);
  EXPECT_EQ(store::thru_time, 5 * M - 1);
  EXPECT_EQ(store::current_track, 2);
  EXPECT_EQ(ui::track_page_vpos, 2);
  EXPECT_EQ(selected_tracks[1], 0);
  EXPECT_EQ(selected_tracks[2], 3);
  EXPECT_EQ(selected_tracks[3], 0);  // no data
  EXPECT_EQ(selected_tracks[4], 2);
  EXPECT_EQ(selected_tracks[5], 0);
  EXPECT_TRUE(arrow_on(2));
  EXPECT_TRUE(shows_text(marks_xpos, row_ypos(4), 4, 15, "\x1D"));
  EXPECT_TRUE(cell(2, 2, 0x0E, 4));
  EXPECT_TRUE(cell(2, 1, 0x0E, 1));
  EXPECT_TRUE(cell(4, 4, 0xB1, 4));
  EXPECT_TRUE(cell(4, 5, 0x0E, 1));
  EXPECT_TRUE(cell(1, 2, 0x0E, 1));  // unmarked now
  // No band left on the map.
  EXPECT_EQ(at(col_x(2) - 5, row_ypos(3)), 15);

  // A rectangle whose top cuts through a row's text leaves that row out.
  drag(col_x(2) - 5, row_ypos(2) + 20, col_x(4) + 20, row_ypos(4) - 5);
  pump();
  EXPECT_EQ(store::current_track, 3);
  EXPECT_EQ(selected_tracks[2], 0);
  EXPECT_EQ(selected_tracks[3], 1);
  EXPECT_EQ(selected_tracks[4], 2);
}

TEST_F(MeasureView, DragsThatSelectNothingChangeNothing) {
  app::view_handler[2] = do_measure_view;
  core::screen_view = 2;
  store::from_time = 7;
  store::thru_time = 9;
  selected_tracks[5] = 2;
  const std::vector<uint8_t> marks(selected_tracks, selected_tracks + store::kNumTracks);
  struct {
    int x1, y1, x2, y2;
  } cases[] = {
      {col_x(3), row_ypos(2) + 35, col_x(3), row_ypos(6)},           // ends at the x it began
      {col_x(2) - 5, 895, col_x(6), 875},                            // above every row
      {col_x(2) + 2, row_ypos(2) + 35, col_x(2) + 10, 300},          // no whole measure
      {col_x(2) - 5, row_ypos(3) + 20, col_x(6), row_ypos(3) + 10},  // inside one row's text
  };
  for (const auto& c : cases) {
    drag(c.x1, c.y1, c.x2, c.y2);
    pump();
    EXPECT_EQ(store::from_time, 7u) << c.x1 << "," << c.y1;
    EXPECT_EQ(store::thru_time, 9u);
    EXPECT_EQ(store::current_track, 1);
    EXPECT_EQ(std::vector<uint8_t>(selected_tracks, selected_tracks + store::kNumTracks), marks);
  }
}

TEST_F(MeasureView, RightClickMarksTracksWithDataOnly) {
  store::from_time = 0;
  store::thru_time = M - 1;
  right_click(100, row_ypos(3) + 5);
  EXPECT_EQ(selected_tracks[3], 0);
  right_click(100, row_ypos(5) + 5);
  EXPECT_EQ(selected_tracks[5], 2);
  EXPECT_EQ(store::current_track, 1);
  EXPECT_TRUE(shows_text(marks_xpos, row_ypos(5), 4, 15, "\x1D"));
  EXPECT_TRUE(cell(5, 0, 0x0E, 4));  // the mark turns its range red
  right_click(100, row_ypos(5) + 5);
  EXPECT_EQ(selected_tracks[5], 0);
  EXPECT_TRUE(cell(5, 0, 0x0E, 1));
  // On the map a right click marks nothing.
  right_click(col_x(0) + 5, row_ypos(5) + 5);
  EXPECT_EQ(selected_tracks[5], 0);
}

TEST_F(MeasureView, ClicksAndKeysOnTheLeftPart) {
  store::from_time = 0;
  store::thru_time = M - 1;
  left_click(100, row_ypos(5) + 5);
  EXPECT_EQ(store::current_track, 5);
  EXPECT_EQ(selected_tracks[5], 1);
  EXPECT_EQ(selected_tracks[1], 0);
  EXPECT_EQ(tc[5].current_mark, 1);
  EXPECT_EQ(tc[1].current_mark, 0);
  EXPECT_TRUE(arrow_on(5));
  EXPECT_FALSE(arrow_on(1));
  EXPECT_TRUE(cell(5, 0, 0x0E, 4));
  EXPECT_TRUE(cell(1, 0, 0x0E, 1));

  // Up and Down move the current track within the page.
  press(toolkit::kUp);
  EXPECT_EQ(store::current_track, 4);
  press(toolkit::kDown);
  press(toolkit::kDown);
  EXPECT_EQ(store::current_track, 6);

  // Mute by click and by "M"; an empty track's button does not answer.
  left_click(440, row_ypos(1) + 5);
  EXPECT_EQ(tc[1].play, 0);
  EXPECT_EQ(sd.tracks[1].play, 0);
  EXPECT_EQ(at(445, row_ypos(1) + 10), 4);
  press('m');
  EXPECT_EQ(tc[1].play, 1);
  EXPECT_EQ(at(445, row_ypos(1) + 10), 14);
  const int16_t empty_play = tc[3].play;
  left_click(440, row_ypos(3) + 5);
  EXPECT_EQ(tc[3].play, empty_play);
}

TEST_F(MeasureView, SoloHasItsOwnStateAndRestoresTheMutes) {
  tc[4].play = sd.tracks[4].play = 0;
  left_click(400, row_ypos(2) + 5);
  EXPECT_EQ(msolo_active, 1);
  EXPECT_EQ(views::solo_active, 0);  // the sheet's own is left alone
  EXPECT_EQ(tc[2].solo, 1);
  EXPECT_EQ(sd.tracks[2].solo, 1);
  EXPECT_EQ(tc[1].play, 0);
  EXPECT_EQ(at(445, row_ypos(1) + 10), 4);
  EXPECT_EQ(at(395, row_ypos(2) + 10), 14);

  // Mutes do not answer while a track is soloed; "S" on another moves it.
  left_click(440, row_ypos(2) + 5);
  EXPECT_EQ(tc[2].play, 1);
  left_click(100, row_ypos(1) + 5);
  press('s');
  EXPECT_EQ(tc[1].solo, 1);
  EXPECT_EQ(tc[2].solo, 0);
  EXPECT_EQ(tc[2].play, 0);
  press('s');
  EXPECT_EQ(msolo_active, 0);
  EXPECT_EQ(tc[1].play, 1);
  EXPECT_EQ(tc[2].play, 1);
  EXPECT_EQ(tc[4].play, 0);  // as it was before the first solo
}

TEST_F(MeasureView, EnterOnTheNameRenamesTheTrack) {
  then([] { key('B'); });
  then_text("ass");
  then_key(ui_test::kEnter);
  left_click(100, row_ypos(2) + 5);
  press(toolkit::kEnter);
  EXPECT_EQ(ran_dry(), 0);
  EXPECT_STREQ(sd.tracks[2].name, "Bass");
  EXPECT_STREQ(tc[2].name, "Bass");
  EXPECT_TRUE(shows_text(60, row_ypos(2), 0, 15, "Bass"));
}

TEST_F(MeasureView, InsertAndDeleteMeasuresWithUndo) {
  const auto t1 = times(1), t2 = times(2), t4 = times(4);
  selected_tracks[2] = 2;  // track 1 is current; 4 stays out
  store::now_time = M + 7;
  app::view_handler[2] = do_measure_view;
  core::screen_view = 2;

  dispatch(0x5200);  // Insert, handed on by the dispatcher
  EXPECT_EQ(times(1), (std::vector<uint32_t>{0, 3 * M + 10, 4 * M + 5}));
  EXPECT_EQ(times(2), (std::vector<uint32_t>{2 * M, 3 * M}));
  EXPECT_EQ(times(4), t4);
  EXPECT_EQ(sd.highest_time, 5 * M + 60);
  EXPECT_EQ(std::string(edit::undo_menu_text()).rfind("Undo INSERT", 0), 0u);
  EXPECT_TRUE(cell(1, 1, 0xB1, 1));
  EXPECT_TRUE(cell(1, 3, 0x0E, 1));
  EXPECT_TRUE(cell(1, 4, 0x0E, 1));
  edit::undo();
  EXPECT_EQ(times(1), t1);
  EXPECT_EQ(times(2), t2);

  // Track 1 has nothing in measure 2: its later data still comes back one
  // measure; track 2's note there goes.
  dispatch(0x5300);
  EXPECT_EQ(times(1), (std::vector<uint32_t>{0, M + 10, 2 * M + 5}));
  EXPECT_EQ(times(2), (std::vector<uint32_t>{0}));
  EXPECT_EQ(times(4), t4);
  EXPECT_EQ(std::string(edit::undo_menu_text()).rfind("Undo DELETE", 0), 0u);
  EXPECT_TRUE(cell(1, 1, 0x0E, 1));
  EXPECT_TRUE(cell(1, 3, 0xB0, 7));
  edit::undo();
  EXPECT_EQ(times(1), t1);
  EXPECT_EQ(times(2), t2);
}

TEST_F(MeasureView, InsertAndDeleteRefused) {
  const auto t1 = times(1);
  store::now_time = 0;
  engine::PLAY_RECORD = 1;
  press(0x5200);
  press(0x5300);
  EXPECT_EQ(times(1), t1);
  engine::PLAY_RECORD = 0;

  // No memory for the undo copy and the user cancels at the question.
  edit::set_undo_allocator([](size_t) -> void* { return nullptr; });
  press(0x5200);
  EXPECT_EQ(ran_dry(), 1);
  EXPECT_EQ(times(1), t1);
}

TEST_F(MeasureView, PointerFollowsTheMeasureKeys) {
  core::screen_view = 2;
  EXPECT_TRUE(pointer_at(mv_grid_xpos));
  dispatch(0x4D00);  // Right
  EXPECT_EQ(store::now_time, M);
  EXPECT_EQ(mv_cur_xpos, col_x(1));
  EXPECT_TRUE(pointer_at(col_x(1)));
  EXPECT_EQ(at(mv_grid_xpos - 4, 700), 15);
  for (int i = 0; i < 34; ++i) dispatch(0x4D00);
  EXPECT_EQ(mv_cur_xpos, mv_last_xpos);
  EXPECT_EQ(first_mv_measure, 1);
  // From the right edge the map scrolls and the pointer stays.
  dispatch(0x4D00);
  EXPECT_EQ(mv_cur_xpos, mv_last_xpos);
  EXPECT_EQ(first_mv_measure, 2);
  EXPECT_TRUE(pointer_at(mv_last_xpos));
  EXPECT_TRUE(cell(1, 0, 0xB1, 1));  // measure 2 in the first column
  dispatch(0x4B00);                  // Left
  EXPECT_EQ(mv_cur_xpos, col_x(34));
  EXPECT_EQ(first_mv_measure, 2);

  // Ten back from column 3 stops the pointer at the left edge and
  // scrolls the rest.
  store::now_time = 20 * M;
  mv_cur_xpos = int16_t(col_x(3));
  core::screen_view = 0;
  draw_measure();
  EXPECT_EQ(first_mv_measure, 18);
  dispatch(0x7300);  // Ctrl-Left
  EXPECT_EQ(store::now_time, 10 * M);
  EXPECT_EQ(mv_cur_xpos, mv_grid_xpos);
  EXPECT_EQ(first_mv_measure, 11);
  dispatch(0x7400);  // Ctrl-Right
  EXPECT_EQ(mv_cur_xpos, col_x(10));
  EXPECT_EQ(first_mv_measure, 11);
}

TEST_F(MeasureView, EnteringKeepsThePointersColumn) {
  struct {
    uint32_t measure;  // 0-based
    int column, expect_column, expect_first;
  } cases[] = {
      {2, 5, 2, 1},     // the song is not that far on: the pointer moves left
      {40, 5, 5, 36},   // the map scrolls to put the now measure there
      {40, 35, 35, 6},  // the right edge
  };
  for (const auto& c : cases) {
    core::screen_view = 0;
    store::now_time = c.measure * M + 3;
    mv_cur_xpos = int16_t(col_x(c.column));
    draw_measure();
    EXPECT_EQ(mv_cur_xpos, col_x(c.expect_column)) << c.measure;
    EXPECT_EQ(first_mv_measure, c.expect_first) << c.measure;
    EXPECT_TRUE(pointer_at(mv_cur_xpos));
  }
}

TEST_F(MeasureView, PlayMovesThePointerAMeasureAtATime) {
  core::screen_view = 2;
  store::now_time = 33 * M;
  draw_measure();
  EXPECT_EQ(mv_cur_xpos, col_x(33));
  store::now_time += M / 4;
  measure_follow_beat(2, false);
  EXPECT_EQ(mv_cur_xpos, col_x(33));
  store::now_time = 34 * M;
  measure_follow_beat(1, true);
  EXPECT_EQ(mv_cur_xpos, col_x(34));
  EXPECT_TRUE(pointer_at(col_x(34)));
  EXPECT_EQ(at(col_x(33) - 4, 700), 15);
  store::now_time = 35 * M;
  measure_follow_beat(1, true);
  store::now_time = 36 * M;
  measure_follow_beat(1, true);
  EXPECT_EQ(mv_cur_xpos, mv_last_xpos);
  EXPECT_EQ(first_mv_measure, 2);
  EXPECT_TRUE(pointer_at(mv_last_xpos));

  // Rewind: measure 1, pointer in the first column.
  reset_measure_positions();
  store::now_time = 0;
  draw_measure();
  EXPECT_EQ(first_mv_measure, 1);
  EXPECT_TRUE(pointer_at(mv_grid_xpos));
}

TEST_F(MeasureView, PageShowsTheTracksFromTheFirstRow) {
  fill(14, {{3 * M, 10, 0x90, 60, 90}}, 3 * M + 10);
  store::first_track = 13;
  store::current_track = 14;
  ui::track_page_vpos = 2;
  tc[1].current_mark = 0;
  tc[14].current_mark = 1;
  selected_tracks[1] = 0;
  selected_tracks[14] = 1;
  draw_measure();
  EXPECT_TRUE(shows_text(20, row_ypos(1), 0, 15, "13"));
  EXPECT_TRUE(cell(1, 0, 0xB0, 7));
  EXPECT_TRUE(cell(2, 3, 0x0E, 1));
  EXPECT_TRUE(cell(2, 2, 0xB1, 1));
  EXPECT_TRUE(arrow_on(2));
  // The last page stops at track 72.
  store::first_track = 61;
  draw_measure();
  EXPECT_TRUE(shows_text(20, row_ypos(12), 0, 15, "72"));
}

}  // namespace
