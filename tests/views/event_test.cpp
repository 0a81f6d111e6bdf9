// The event list: its columns for a small song, editing each kind of cell
// (typed through the dialogs, stepped with the keys and arrows), Undo of
// each edit, Insert and Delete, moving through the list with the keys and
// the scroll bar, and following the now time while the transport runs.
#include "views/event.h"

#include <cstring>
#include <vector>

#include "app/kb_mse.h"
#include "app/orvindal.h"
#include "core/screen.h"
#include "edit/undo.h"
#include "engine/ctimer.h"
#include "engine/getdelay.h"
#include "engine/routine2.h"
#include "platform/png.h"
#include "store/bufmove.h"
#include "store/debug.h"
#include "store/goto.h"
#include "store/report.h"
#include "store/song.h"
#include "support/ui_fixture.h"
#include "toolkit/menus.h"
#include "ui/scrlbars.h"

namespace {

using namespace views;
using store::event_rec;
using store::sd;

std::vector<std::string> errors;

class EventView : public ui_test::UiTest {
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
    store::report.msg_debug_err = [](const char* text, const char* source, int line) {
      errors.push_back(std::string(text) + " " + source + " " + std::to_string(line));
    };
    store::report.msg_general_err = [](const char* source, int) {
      errors.push_back(std::string("general ") + source);
    };
    store::report.msg_out_of_array_err = [] { errors.push_back("out of array"); };
    errors.clear();
    ASSERT_EQ(store::alloc_event_array_records(4000), 1);
    edit::init_undo_pointers();
    store::init_new_seq();
    engine::PLAY_RECORD = 0;
    store::now_time = store::from_time = store::thru_time = 0;
    reset_event_view();
    // Track 1: a note, a controller, a rest mark, a patch, a pitch bend and
    // a note on channel 2 whose key lies above 99.
    fill(1, {{0, 60, 0x90, 60, 100},
             {120, 0, 0xB0, 7, 90},
             {150, 0, 0xB0, 115, 64},
             {240, 0, 0xC0, 4, 0},
             {360, 0, 0xE0, 0, 64},
             {480, 120, 0x91, 100, 80}});
    store::selected_tracks[1] = 1;
    draw_event();
  }
  void TearDown() override {
    EXPECT_EQ(errors, std::vector<std::string>{});
    app::view_handler[5] = nullptr;
    ui::pop_vert_scroll_hot_spots();
    ui::pop_horz_scroll_hot_spots();
    engine::PLAY_RECORD = 0;
    engine::clear_did_event_occur();
    edit::undo_clear_all();
    store::free_event_array();
    store::reset_report();
    toolkit::set_root_menu(nullptr);
    core::screen_view = 0;
    UiTest::TearDown();
  }

  static void fill(int track, const std::vector<event_rec>& recs) {
    if (!sd.tracks[track].start_td) {
      ASSERT_EQ(store::create_new_track(track), 0);
    }
    for (const event_rec& r : recs)
      ASSERT_EQ(store::insert_event(sd.tracks[track].end_td, &r, track), 0);
    store::find_highest_time();
  }
  static std::vector<event_rec> records(int track) {
    std::vector<event_rec> out;
    for (event_rec* p = sd.tracks[track].start_td; p && p <= sd.tracks[track].end_td; ++p)
      out.push_back(*p);
    return out;
  }
  static std::string song_bytes() {
    return std::string(reinterpret_cast<const char*>(store::data_top),
                       size_t(sd.next_free - store::data_top) * sizeof(event_rec));
  }
  static const event_rec& rec(int track, int i) { return sd.tracks[track].start_td[i]; }

  static void shot(const char* name) {
    if (!std::getenv("ORV_SHOTS")) return;
    std::string path = ::testing::TempDir() + name + ".png";
    if (platform::write_png(path.c_str())) std::printf("screen written to %s\n", path.c_str());
  }
  static int line_y(int line) { return event_ypos(line); }
  static void press(int key) { do_event_view(0, 0, F, key); }
  // A click on a cell's value, or on its upper or lower arrow.
  static void click_cell(int col, int line, int action = 0) {
    do_event_view(evf.f[col].x + 10, line_y(line) + 5, F, action);
  }
  static void click_arrow(int col, int line, bool up) {
    const tv_field& f = evf.f[col];
    int ax = f.x + (f.width == 10 ? 180 : f.width == 4 ? 70 : 60) + 10;
    do_event_view(ax, line_y(line) + (up ? 20 : 0), F, 0);
  }
  static bool cursor_at(int col, int line) {
    const tv_field& f = evf.f[col];
    return pix(px(f.x - 7), py(line_y(line) - 14)) == 0 &&
           pix(px(f.x_end + 7), py(line_y(line) + 34)) == 0;
  }
  static int count_in(int lx1, int ly1, int lx2, int ly2, uint8_t c) {
    int n = 0;
    for (int y = py(ly2); y <= py(ly1); ++y)
      for (int x = px(lx1); x <= px(lx2); ++x) n += pix(x, y) == c;
    return n;
  }
  static bool arrow_on(int line) { return shows_text(10, line_y(line), 4, 15, "\x10"); }
};

TEST_F(EventView, ListShowsEveryColumnAndHidesRestMarks) {
  shot("views_event_list");
  const struct {
    int x;
    const char* text;
  } headers[] = {{35, "Track"}, {140, "Channel"},  {320, "Time"},     {500, "Event"},
                 {740, "Note"}, {915, "Velocity"}, {1070, "Duration"}};
  for (const auto& h : headers) EXPECT_TRUE(shows_text(h.x, 886, 0, 15, h.text)) << h.text;

  // Line by line: track (red inside from..thru, which is 0..0), channel,
  // time (red in even measures), kind in its colour, data 1, data 2 and
  // duration where the kind has them. The rest mark at 150 is not listed.
  struct cell {
    int x, fg;
    const char* text;
  };
  const std::vector<std::vector<cell>> lines = {
      {{50, 4, " 1"},
       {140, 0, " 1"},
       {250, 0, "   1:01:000"},
       {460, 0, "      Note"},
       {700, 0, "  C3 ( 60)"},
       {950, 0, "100"},
       {1075, 0, "  60"}},
      {{50, 0, " 1"},
       {250, 0, "   1:02:000"},
       {460, 1, "   Control"},
       {700, 0, "         7"},
       {950, 0, " 90"}},
      {{250, 0, "   1:03:000"}, {460, 9, "     Patch"}, {700, 0, "         5"}},
      {{250, 0, "   1:04:000"}, {460, 5, "Pitch Bend"}, {700, 0, "         0"}},
      {{140, 0, " 2"},
       {250, 4, "   2:01:000"},
       {460, 0, "      Note"},
       {700, 0, "  E6 (100)"},
       {950, 0, " 80"},
       {1075, 0, " 120"}},
  };
  for (size_t n = 0; n < lines.size(); ++n)
    for (const cell& c : lines[n])
      EXPECT_TRUE(shows_text(c.x, line_y(int(n) + 1), c.fg, 15, c.text)) << n + 1 << " " << c.text;
  // No velocity or duration for the patch: the columns are blank.
  EXPECT_TRUE(shows_text(950, line_y(3), 15, 15, "   "));
  EXPECT_EQ(pix(px(1160), py(line_y(3) + 5)), 15);
  // The end of the track after the last record, then nothing.
  EXPECT_TRUE(shows_text(250, line_y(6), 0, 15, "   2:02:000"));
  EXPECT_TRUE(shows_text(472, line_y(6), 0, 15, "End Track"));
  EXPECT_EQ(evt[5].time, store::kEmptySlotTime);
  EXPECT_EQ(evt[3].ptr, sd.tracks[1].start_td + 4);

  // The arrow on the record at the now time, the box on its time, the
  // horizontal bar but no vertical one.
  EXPECT_TRUE(arrow_on(1));
  EXPECT_TRUE(cursor_at(kEvTime, 1));
  EXPECT_FALSE(ui::v_bar.shown);
  EXPECT_GT(count_in(0, 200, 1279, 226, 4), 50);
  EXPECT_EQ(core::screen_view, 5);
}

TEST_F(EventView, EntersAtTheFirstRecordAtOrAfterTheNowTime) {
  // The arrow keeps its line when enough records follow; a rest mark is
  // never selected.
  store::now_time = 130;
  event_num = 2;
  draw_event();
  EXPECT_EQ(event_ptr, sd.tracks[1].start_td + 3);
  EXPECT_EQ(event_num, 2);
  EXPECT_TRUE(arrow_on(2));
  EXPECT_TRUE(shows_text(460, line_y(1), 1, 15, "   Control"));
  // Only two records follow the patch: line 3 instead of 5, so that they
  // are on the page.
  event_num = 5;
  draw_event();
  EXPECT_EQ(event_num, 3);
  EXPECT_TRUE(arrow_on(3));
  EXPECT_TRUE(shows_text(460, line_y(1), 0, 15, "      Note"));
  // Past the last record: the end line.
  store::now_time = 590;
  draw_event();
  EXPECT_EQ(event_ptr, sd.tracks[1].end_td);
  EXPECT_TRUE(shows_text(472, line_y(event_num), 0, 15, "End Track"));
}

TEST_F(EventView, TypedValuesChangeTheRecordAndUndoPutsItBack) {
  // Velocity of the note whose key is 100: the key stays.
  then_text("55");
  then_key(ui_test::kEnter);
  click_cell(kEvData2, 5, 1);
  EXPECT_EQ(ran_dry(), 0);
  EXPECT_EQ(rec(1, 5).data2, 55);
  EXPECT_EQ(rec(1, 5).data1, 100);
  EXPECT_EQ(rec(1, 5).status, 0x91);
  EXPECT_TRUE(shows_text(950, line_y(5), 0, 15, " 55"));
  EXPECT_TRUE(arrow_on(5));
  EXPECT_EQ(store::now_time, 480u);
  EXPECT_STREQ(edit::undo_menu_text(), "Undo EDIT      ALT-Z or F2");

  // A note name typed bare, shown in full.
  then_text("C#3");
  then_key(ui_test::kEnter);
  click_cell(kEvData1, 1, 1);
  EXPECT_EQ(ran_dry(), 0);
  EXPECT_EQ(rec(1, 0).data1, 61);
  EXPECT_TRUE(shows_text(700, line_y(1), 0, 15, " C#3 ( 61)"));

  // The channel by Enter on the cursor cell.
  press(toolkit::kLeft);
  press(toolkit::kLeft);
  press(toolkit::kLeft);
  ASSERT_EQ(ev_cursor_col, kEvChannel);
  then_text("16");
  then_key(ui_test::kEnter);
  press(toolkit::kEnter);
  EXPECT_EQ(rec(1, 0).status, 0x9F);

  // One Undo takes back every edit since the first snapshot of the last
  // column: the channel; the note and velocity edits were earlier
  // snapshots, replaced by later ones.
  edit::undo();
  EXPECT_EQ(rec(1, 0).status, 0x90);
  EXPECT_EQ(rec(1, 0).data1, 61);
  EXPECT_FALSE(edit::undo_available());
}

TEST_F(EventView, UndoRestoresTheWholeTrackAfterEditsInOneColumn) {
  const std::string before = song_bytes();
  click_arrow(kEvData2, 1, true);
  click_arrow(kEvData2, 2, true);
  EXPECT_EQ(rec(1, 0).data2, 101);
  EXPECT_EQ(rec(1, 1).data2, 91);
  edit::undo();
  EXPECT_EQ(song_bytes(), before);
}

TEST_F(EventView, SteppingEachColumn) {
  // Arrows: lower steps down, upper up, with wrapping at the list's ends.
  click_arrow(kEvChannel, 1, false);
  EXPECT_EQ(rec(1, 0).status, 0x9F);  // 1 down wraps to 16
  click_arrow(kEvDuration, 1, true);
  EXPECT_EQ(rec(1, 0).duration, 61);
  click_arrow(kEvData1, 4, true);  // pitch bend 0 -> 1
  EXPECT_EQ(rec(1, 4).data1, 1);
  EXPECT_EQ(rec(1, 4).data2, 64);
  click_arrow(kEvData1, 3, false);  // program 5 -> 4
  EXPECT_EQ(rec(1, 3).data1, 3);
  click_arrow(kEvData1, 1, true);  // C3 -> C#3
  EXPECT_EQ(rec(1, 0).data1, 61);
  EXPECT_TRUE(shows_text(700, line_y(1), 0, 15, " C#3 ( 61)"));
  // A click on the value itself only moves the box.
  click_cell(kEvData2, 2);
  EXPECT_EQ(rec(1, 1).data2, 90);
  EXPECT_TRUE(cursor_at(kEvData2, 2));
  // "+" and "-" step the cursor cell; Shift steps a note by an octave.
  press('+');
  EXPECT_EQ(rec(1, 1).data2, 91);
  click_cell(kEvData1, 1);
  set_shift(1);
  press('+');
  set_shift(0);
  EXPECT_EQ(rec(1, 0).data1, 73);
}

TEST_F(EventView, KindChangeHidesAndBringsBackTheNoteColumns) {
  click_cell(kEvKind, 1);
  for (int i = 0; i < 3; ++i) press('+');  // Note, Poly Aft, Control, Patch
  EXPECT_EQ(rec(1, 0).status, 0xC0);
  EXPECT_TRUE(shows_text(460, line_y(1), 9, 15, "     Patch"));
  EXPECT_TRUE(shows_text(700, line_y(1), 0, 15, "        61"));
  EXPECT_TRUE(shows_text(950, line_y(1), 15, 15, "   "));
  // The record keeps its velocity and duration.
  EXPECT_EQ(rec(1, 0).data2, 100);
  EXPECT_EQ(rec(1, 0).duration, 60);
  // Velocity and Duration now do nothing on this line, nor Right past Note.
  click_arrow(kEvData2, 1, true);
  EXPECT_EQ(rec(1, 0).data2, 100);
  for (int i = 0; i < 3; ++i) press('-');
  EXPECT_EQ(rec(1, 0).status, 0x90);
  EXPECT_EQ(rec(1, 0).data1, 60);
  EXPECT_TRUE(shows_text(950, line_y(1), 0, 15, "100"));
  EXPECT_TRUE(shows_text(1075, line_y(1), 0, 15, "  60"));
  // Enter on the kind column opens nothing.
  press(toolkit::kEnter);
  EXPECT_EQ(ran_dry(), 0);
}

TEST_F(EventView, PitchBendValuesAndBytes) {
  const struct {
    int value, lsb, msb;
  } cases[] = {{0, 0, 64}, {-8192, 0, 0}, {8191, 127, 127}, {-1, 127, 63}, {100, 100, 64}};
  for (const auto& c : cases) {
    int lsb = -1, msb = -1;
    pitch_bend_to_data(&lsb, &msb, c.value);
    EXPECT_EQ(lsb, c.lsb) << c.value;
    EXPECT_EQ(msb, c.msb) << c.value;
    EXPECT_EQ(data_to_pitch_bend(c.lsb, c.msb), c.value);
  }
  then_text("8191");
  then_key(ui_test::kEnter);
  click_cell(kEvData1, 4, 1);
  EXPECT_EQ(rec(1, 4).data1, 127);
  EXPECT_EQ(rec(1, 4).data2, 127);
  EXPECT_TRUE(shows_text(700, line_y(4), 0, 15, "      8191"));
}

TEST_F(EventView, NewTimeMovesTheRecordToItsPlace) {
  then_text("1:3");
  then_key(ui_test::kEnter);
  click_cell(kEvTime, 1, 1);
  EXPECT_EQ(ran_dry(), 0);
  // Deleted and merged before the patch, which has the same time.
  std::vector<uint32_t> times;
  for (const event_rec& r : records(1)) times.push_back(r.time);
  EXPECT_EQ(times, (std::vector<uint32_t>{120, 150, 240, 240, 360, 480, 600}));
  EXPECT_EQ(rec(1, 2).status, 0x90);
  EXPECT_EQ(rec(1, 2).data1, 60);
  EXPECT_EQ(store::now_time, 240u);
  EXPECT_EQ(event_ptr, sd.tracks[1].start_td + 2);
  EXPECT_TRUE(shows_text(460, line_y(event_num), 0, 15, "      Note"));
  EXPECT_TRUE(shows_text(250, line_y(event_num), 0, 15, "   1:03:000"));
  EXPECT_EQ(store::debug_check_song_struct("test", "TEST", 1), 0);
  // The same time again changes nothing; a single click opens nothing.
  const std::string before = song_bytes();
  then_key(ui_test::kEnter);
  click_cell(kEvTime, event_num, 1);
  click_cell(kEvTime, event_num, 0);
  EXPECT_EQ(song_bytes(), before);
}

TEST_F(EventView, LongerLastNoteMovesTheEnd) {
  then_text("500");
  then_key(ui_test::kEnter);
  click_cell(kEvDuration, 5, 1);
  EXPECT_EQ(rec(1, 5).duration, 500);
  EXPECT_EQ(sd.tracks[1].end_td->time, 980u);
  EXPECT_EQ(sd.highest_time, 980u);
  EXPECT_TRUE(shows_text(250, line_y(6), 0, 15, "   3:01:020"));
  // A shorter one leaves the end.
  then_text("10");
  then_key(ui_test::kEnter);
  click_cell(kEvDuration, 5, 1);
  EXPECT_EQ(sd.tracks[1].end_td->time, 980u);
}

TEST_F(EventView, NotesTooLongForTheDurationFieldKeepTheirLengthThroughOtherEdits) {
  // Durations from 32768 on do not fit the line's 16-bit field; editing
  // another column of the note must not touch them.
  for (uint16_t length : {uint16_t(32768), uint16_t(40000), uint16_t(65535)}) {
    store::sd.tracks[1].start_td[0].duration = length;
    draw_event();
    click_arrow(kEvData2, 1, true);
    EXPECT_EQ(rec(1, 0).data2, 101) << length;
    EXPECT_EQ(rec(1, 0).duration, length);
    click_arrow(kEvData2, 1, false);
  }
  // A length typed into the field still replaces it.
  then_text("500");
  then_key(ui_test::kEnter);
  click_cell(kEvDuration, 1, 1);
  EXPECT_EQ(rec(1, 0).duration, 500);
}

TEST_F(EventView, UpAndDownStepOverRestMarksAndSetTheNowTime) {
  press(toolkit::kDown);
  EXPECT_EQ(event_ptr, sd.tracks[1].start_td + 1);
  EXPECT_EQ(store::now_time, 120u);
  press(toolkit::kDown);
  EXPECT_EQ(event_ptr, sd.tracks[1].start_td + 3);
  EXPECT_EQ(event_num, 3);
  EXPECT_EQ(store::now_time, 240u);
  EXPECT_TRUE(arrow_on(3));
  EXPECT_FALSE(arrow_on(2));
  press(toolkit::kUp);
  EXPECT_EQ(store::now_time, 120u);
  press(toolkit::kUp);
  press(toolkit::kUp);  // at the first record: nothing
  EXPECT_EQ(event_ptr, sd.tracks[1].start_td);
  EXPECT_EQ(event_num, 1);
  // Down stops on the end line; the box goes to its time.
  click_cell(kEvDuration, 1);
  for (int i = 0; i < 8; ++i) press(toolkit::kDown);
  EXPECT_EQ(event_ptr, sd.tracks[1].end_td);
  EXPECT_EQ(event_num, 6);
  EXPECT_EQ(store::now_time, 600u);
  EXPECT_TRUE(cursor_at(kEvTime, 6));
  // The box keeps to the columns each record has.
  press(toolkit::kUp);
  EXPECT_TRUE(cursor_at(kEvTime, 5));
  draw_event();
  store::now_time = 0;
  draw_event();
  click_cell(kEvDuration, 1);
  press(toolkit::kDown);
  EXPECT_TRUE(cursor_at(kEvData2, 2));
  press(toolkit::kDown);
  EXPECT_TRUE(cursor_at(kEvData1, 3));
}

TEST_F(EventView, PagesAndTheScrollBarMoveThroughALongTrack) {
  std::vector<event_rec> notes;
  for (int i = 0; i < 30; ++i) notes.push_back({uint32_t(700 + 10 * i), 5, 0x90, 60, 90});
  fill(1, notes);
  draw_event();
  // From the dispatcher: the list keys and the horizontal bar's parts.
  app::view_handler[5] = do_event_view;
  auto bar = [](int code) { app::check_kb(toolkit::kMarkView, code); };
  bar(ui::kHRightPage);  // PgDn
  EXPECT_EQ(event_ptr, sd.tracks[1].start_td + 13);
  EXPECT_EQ(top_event_ptr, sd.tracks[1].start_td + 13);
  EXPECT_EQ(store::now_time, event_ptr->time);
  EXPECT_EQ(ui::h_slide_x, ui::h_slide_for(store::now_time, sd.highest_time));
  bar(ui::kHRightArrow);  // Down
  EXPECT_EQ(event_num, 2);
  for (int i = 0; i < 11; ++i) bar(ui::kHRightArrow);
  // Down on line 12 scrolls the page by one.
  EXPECT_EQ(event_num, 12);
  EXPECT_EQ(top_event_ptr, sd.tracks[1].start_td + 14);
  app::check_kb(0x4F, 0);  // End
  EXPECT_EQ(event_ptr, sd.tracks[1].end_td);
  EXPECT_EQ(event_num, 12);
  EXPECT_TRUE(shows_text(472, line_y(12), 0, 15, "End Track"));
  EXPECT_EQ(store::now_time, sd.tracks[1].end_td->time);
  bar(ui::kHLeftPage);  // PgUp
  EXPECT_EQ(event_num, 12);
  EXPECT_EQ(top_event_ptr + 11, event_ptr);
  bar(ui::kHLeftPage);
  bar(ui::kHLeftPage);
  EXPECT_EQ(top_event_ptr, sd.tracks[1].start_td);
  EXPECT_EQ(event_num, 1);
  bar(ui::kHLeftArrow);  // Up at the first record
  EXPECT_EQ(event_ptr, sd.tracks[1].start_td);
  EXPECT_EQ(store::now_time, 0u);
  // A click in the list, by screen pixels, through the mouse dispatcher.
  app::check_mouse_pos(px(evf.f[kEvData2].x + 10), py(line_y(7) + 5), 0, 1, 0);
  EXPECT_EQ(event_num, 7);
  EXPECT_EQ(store::now_time, 710u);  // five records, then the long run
  EXPECT_TRUE(cursor_at(kEvData2, 7));
}

// The list has no vertical bar: the wheel takes the horizontal bar's arrows,
// which step through the records.
TEST_F(EventView, TheWheelStepsThroughTheList) {
  app::view_handler[5] = do_event_view;
  auto turn = [](int notches) {
    wheel(notches);
    for (int i = 0; i < 20; ++i) app::main_loop_step();
  };
  turn(-3);
  EXPECT_EQ(event_num, 4);
  const event_rec* fourth = event_ptr;
  turn(1);
  EXPECT_EQ(event_num, 3);
  EXPECT_EQ(event_ptr, fourth - 1);
  EXPECT_EQ(store::now_time, event_ptr->time);
}

TEST_F(EventView, InsertCopiesAndDeleteRemovesTheSelectedRecord) {
  const std::string before = song_bytes();
  press(toolkit::kDown);
  press(toolkit::kInsert);
  ASSERT_EQ(sd.tracks[1].num_events, 8u);
  EXPECT_EQ(std::memcmp(&rec(1, 1), &rec(1, 2), sizeof(event_rec)), 0);
  EXPECT_STREQ(edit::undo_menu_text(), "Undo INSERT    ALT-Z or F2");
  EXPECT_TRUE(shows_text(460, line_y(3), 1, 15, "   Control"));
  EXPECT_EQ(event_num, 2);
  edit::undo();
  EXPECT_EQ(song_bytes(), before);

  store::now_time = 0;
  draw_event();
  press(toolkit::kDown);
  press(toolkit::kDown);
  press(toolkit::kDelete);  // the patch; the rest mark before it stays
  ASSERT_EQ(sd.tracks[1].num_events, 6u);
  EXPECT_EQ(rec(1, 3).status, 0xE0);
  EXPECT_EQ(event_ptr, sd.tracks[1].start_td + 3);
  EXPECT_TRUE(shows_text(460, line_y(3), 5, 15, "Pitch Bend"));
  EXPECT_TRUE(shows_text(472, line_y(5), 0, 15, "End Track"));
  EXPECT_STREQ(edit::undo_menu_text(), "Undo DELETE    ALT-Z or F2");
  edit::undo();
  EXPECT_EQ(song_bytes(), before);

  // Nothing to delete on the end line.
  draw_event();
  press(toolkit::kEnd);
  press(toolkit::kDelete);
  EXPECT_EQ(song_bytes(), before);
}

TEST_F(EventView, InsertIntoAnEmptyTrackMakesItWithOneNote) {
  store::current_track = 2;
  draw_event();
  EXPECT_TRUE(shows_text(50, 836, 0, 15, "NO DATA"));
  press(toolkit::kDown);  // nothing to move through
  press(toolkit::kInsert);
  ASSERT_NE(sd.tracks[2].start_td, nullptr);
  const event_rec note{0, 119, 0x90, 64, 64};
  ASSERT_EQ(sd.tracks[2].num_events, 2u);
  EXPECT_EQ(std::memcmp(&rec(2, 0), &note, sizeof note), 0);
  EXPECT_TRUE(shows_text(250, line_y(1), 0, 15, "   1:01:000"));
  EXPECT_TRUE(shows_text(700, line_y(1), 0, 15, "  E3 ( 64)"));
  EXPECT_EQ(store::debug_check_song_struct("test", "TEST", 1), 0);
  // Undo takes the track away again.
  edit::undo();
  EXPECT_EQ(sd.tracks[2].start_td, nullptr);
}

TEST_F(EventView, RefusalsLeaveTheRecordAndTheView) {
  // A kind name the table does not know is reported, the record kept.
  const std::string before = song_bytes();
  std::strcpy(es[1].kind, "Sysex");
  click_arrow(kEvChannel, 2, true);
  EXPECT_EQ(song_bytes(), before);
  EXPECT_EQ(errors, std::vector<std::string>{"general EVENT"});
  EXPECT_TRUE(shows_text(140, line_y(2), 0, 15, " 1"));
  errors.clear();

  // A full array: Insert changes nothing and the list stays as it was.
  std::vector<event_rec> filler(
      sd.next_free < store::data_end ? size_t(store::data_end - sd.next_free) - 1 : 0,
      event_rec{0, 0, 0xB0, 1, 1});
  fill(5, filler);
  ASSERT_EQ(sd.next_free, store::data_end);
  const std::string full = song_bytes();
  press(toolkit::kDown);
  press(toolkit::kInsert);
  EXPECT_EQ(song_bytes(), full);
  EXPECT_EQ(errors, std::vector<std::string>{"out of array"});
  errors.clear();
  EXPECT_TRUE(shows_text(460, line_y(2), 1, 15, "   Control"));
  EXPECT_TRUE(shows_text(460, line_y(3), 9, 15, "     Patch"));
  EXPECT_TRUE(arrow_on(3));
}

TEST_F(EventView, NoRoomForUndoAsksFirst) {
  edit::set_undo_allocator([](size_t) -> void* { return nullptr; });
  // Cancel at the question: the value stays.
  then_key(ui_test::kEsc);
  click_arrow(kEvData2, 1, true);
  EXPECT_EQ(ran_dry(), 0);
  EXPECT_EQ(rec(1, 0).data2, 100);
  // OK: the edit is made without undo.
  then_key(ui_test::kEnter);
  click_arrow(kEvData2, 1, true);
  EXPECT_EQ(ran_dry(), 0);
  EXPECT_EQ(rec(1, 0).data2, 101);
  EXPECT_FALSE(edit::undo_available());
  edit::set_undo_allocator(nullptr);
}

TEST_F(EventView, FollowsTheNowTimeWhileRunning) {
  engine::PLAY_RECORD = 1;
  store::now_time = 300;
  // No record of the current track played: the arrow stays.
  event_follow(false);
  EXPECT_EQ(event_num, 1);
  engine::did_event_occur[1] = 1;
  event_follow(false);
  EXPECT_EQ(event_num, 4);
  EXPECT_TRUE(arrow_on(4));
  EXPECT_FALSE(cursor_at(kEvTime, 4));  // no box while running
  // Clicks and keys do nothing while the transport runs.
  const std::string before = song_bytes();
  click_arrow(kEvData2, 1, true);
  press(toolkit::kDelete);
  EXPECT_EQ(song_bytes(), before);
  engine::PLAY_RECORD = 0;
  store::now_time = 1000;
  event_after_stop();
  EXPECT_EQ(event_ptr, sd.tracks[1].end_td);
  EXPECT_TRUE(shows_text(472, line_y(event_num), 0, 15, "End Track"));
}

}  // namespace
