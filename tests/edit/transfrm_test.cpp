// Slide, Transpose and Quantize: the changes on tables of records, and the
// commands through their dialogs with undo and Cancel.
#include "support/edit_fixture.h"
#include "ui/getflip.h"

namespace {

using namespace edit_test;
using store::event_rec;
using storetest::ctl;
using storetest::note;

// Transforms adds nothing to EditTest; each test runs on the fixture's song, message list and
// dialog helpers as they stand.
class Transforms : public EditTest {};

TEST_F(Transforms, SlideMovesTheRangeAndTheEndOnlyWhenTheRangeReachesIt) {
  struct Case {
    const char* what;
    int32_t amount;
    uint32_t from, thru;
    std::vector<uint32_t> want;
    uint32_t want_end;
    bool refused;
  };
  // Notes at 0, 120, 480 (60 long); the end record at 540.
  const Case cases[] = {
      {"forward, from inclusive, thru exclusive", 100, 0, 480, {100, 220, 480}, 540, false},
      {"range to the end takes the end record", 10, 120, 100000, {0, 130, 490}, 550, false},
      {"from = thru moves nothing", 50, 120, 120, {0, 120, 480}, 540, false},
      {"range after the last event", 50, 481, 100000, {0, 120, 480}, 540, false},
      {"back onto zero", -120, 120, 100000, {0, 0, 360}, 420, false},
      {"back below zero is refused", -121, 120, 100000, {0, 120, 480}, 540, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    store::init_new_seq();
    store::selected_tracks[1] = 1;
    fill(1, {note(0, 60), note(120, 60), note(480, 60)});
    // Cleared per case so count sees only this case's slide_err.
    messages.clear();
    edit::slide_data(c.amount, c.from, c.thru);
    EXPECT_EQ(times_of(1), c.want);
    EXPECT_EQ(end_of(1), c.want_end);
    EXPECT_EQ(count("slide_err"), c.refused ? 1 : 0);
  }
}

// With -10 over 0..200, track 1's note at 5 would go to -5, so that track alone is refused with
// one slide_err. Track 2 still moves 50 to 40, and track 3, not marked, keeps its times.
TEST_F(Transforms, SlideRefusedOnOneTrackStillSlidesTheOthersAndKeepsOrder) {
  fill(1, {note(5, 10), note(100, 10)});
  fill(2, {note(50, 10), note(500, 10)});
  fill(3, {note(0, 10), note(1000, 10)});  // not marked
  store::selected_tracks[2] = 2;
  edit::slide_data(-10, 0, 200);
  EXPECT_EQ(count("slide_err"), 1);
  EXPECT_EQ(times_of(1), (std::vector<uint32_t>{5, 100}));
  EXPECT_EQ(times_of(2), (std::vector<uint32_t>{40, 500}));
  EXPECT_EQ(times_of(3), (std::vector<uint32_t>{0, 1000}));

  // Sliding the start past later records puts the track back in time
  // order and its end past the moved note.
  edit::slide_data(1000, 0, 100);
  // The note at 40 moves by +1000 to 1040, past the record at 500, so the expected times show the
  // track sorted again. Its end becomes 1040 + 10 = 1050.
  EXPECT_EQ(times_of(2), (std::vector<uint32_t>{500, 1040}));
  EXPECT_EQ(end_of(2), 1050u);
}

// The notes at 100 and 200 carry the key and both shift, so for Transpose thru is inclusive. The
// notes at 0 and 201 and the controller at 150 stay. Results are clamped to 0..127: 120+12 and
// 79+48 give 127, and 30-48 gives 0.
TEST_F(Transforms, TransposeShiftsOnlyNotesInRangeWithinTheMidiRange) {
  struct Case {
    int amount;
    uint8_t key;
    uint8_t want;
  };
  const Case cases[] = {{12, 120, 127}, {-48, 30, 0}, {5, 60, 65}, {-5, 60, 55}, {48, 79, 127}};
  for (const Case& c : cases) {
    store::init_new_seq();
    store::selected_tracks[1] = 1;
    fill(1, {note(0, 10, 64), note(100, 10, c.key), ctl(150, 7, 100), note(200, 10, c.key),
             note(201, 10, 64)});
    edit::transpose_data(c.amount, 100, 200);
    std::vector<event_rec> r = records_of(1);
    EXPECT_EQ(r[0].data1, 64) << "before from";
    EXPECT_EQ(r[1].data1, c.want) << int(c.key) << " " << c.amount;
    EXPECT_EQ(r[2].data1, 7) << "controller";
    EXPECT_EQ(r[2].data2, 100) << "controller";
    EXPECT_EQ(r[3].data1, c.want) << "at thru";
    EXPECT_EQ(r[4].data1, 64) << "after thru";
  }
}

// A start rounds to the nearest grid step, with exactly half rounding up: 89 goes to 60, while 90
// and 91 go to 120. A duration becomes its nearest number of steps, at least one, less one tick:
// 29 and 30 give 59, 95 gives 119, and 0 gives 59. The last case would round 65535/480 up to 137
// steps, which does not fit in 16 bits, so it stays at 136 steps, 65279.
TEST_F(Transforms, QuantizeRoundsStartsAndLengthsToTheGrid) {
  struct Case {
    uint32_t grid;
    bool starts, durations;
    uint32_t time;
    uint16_t duration;
    uint32_t want_time;
    uint16_t want_duration;
  };
  const Case cases[] = {
      {60, true, false, 89, 10, 60, 10},      {60, true, false, 90, 10, 120, 10},
      {60, true, false, 91, 10, 120, 10},     {60, false, true, 89, 29, 89, 59},
      {60, false, true, 89, 30, 89, 59},      {60, false, true, 89, 95, 89, 119},
      {60, true, true, 29, 0, 0, 59},         {480, true, false, 239, 1, 0, 1},
      {480, true, false, 240, 1, 480, 1},     {10, true, true, 1234, 14, 1230, 9},
      {480, false, true, 0, 65535, 0, 65279},  // as many whole steps as a duration holds
  };
  for (const Case& c : cases) {
    store::init_new_seq();
    store::selected_tracks[1] = 1;
    // The controller one tick after the note checks that only the note-on (0x90) is quantized.
    fill(1, {note(c.time, c.duration), ctl(c.time + 1)});
    edit::quantize_data(c.grid, c.starts, c.durations, 0, 100000);
    std::vector<event_rec> r = records_of(1);
    auto it = std::find_if(r.begin(), r.end(), [](const event_rec& e) { return e.status == 0x90; });
    ASSERT_NE(it, r.end());
    EXPECT_EQ(it->time, c.want_time) << c.grid << " " << c.time;
    EXPECT_EQ(it->duration, c.want_duration) << c.grid << " " << c.duration;
    auto cc = std::find_if(r.begin(), r.end(), [](const event_rec& e) { return e.status == 0xB0; });
    EXPECT_EQ(cc->time, c.time + 1) << "a controller stays";
    // Widened to 64 bits so time + duration cannot wrap while checking that the end still covers
    // the note.
    EXPECT_GE(uint64_t(end_of(1)), uint64_t(it->time) + it->duration);
  }
}

// Over 30..100 on marked tracks 1 and 2, the note at 29 is before the range and the note at 200 is
// after it, so both stay. The note at 95 rounds to 120 and track 2's 31 rounds to 60. Unmarked
// track 3 keeps 31.
TEST_F(Transforms, QuantizeActsOnTheRangeOfEveryMarkedTrackOnly) {
  fill(1, {note(29, 5), note(95, 5), note(200, 5)});
  fill(2, {note(31, 5)});
  fill(3, {note(31, 5)});
  store::selected_tracks[2] = 2;
  edit::quantize_data(60, true, false, 30, 100);
  EXPECT_EQ(times_of(1), (std::vector<uint32_t>{29, 120, 200}));
  EXPECT_EQ(times_of(2), (std::vector<uint32_t>{60}));
  EXPECT_EQ(times_of(3), (std::vector<uint32_t>{31}));
}

// ---- the commands ----

TEST_F(Transforms, SlideByMeasuresThroughTheDialogAndUndo) {
  // Three beats make a 360-tick measure, so a slide of 2 measures moves 0 and 360 by 720.
  store::sd.numerator = 3;
  store::set_time_base();
  fill(1, {note(0, 60), note(360, 60)});
  std::string before = song_bytes();
  store::thru_time = 100000;
  // Item 1 selects Measures; item 2 is the amount field.
  then_click_item(700, 400, ui::slide_struct[1]);  // Measures
  then_type_flip(700, 400, ui::slide_struct[2], "2");
  then_key(ui_test::kEnter);
  run(edit::do_slide);
  EXPECT_EQ(times_of(1), (std::vector<uint32_t>{720, 1080}));
  EXPECT_EQ(count("draw"), 1);
  EXPECT_STREQ(edit::undo_menu_text(), "Undo SLIDE     ALT-Z or F2");

  // One undo brings back the exact bytes and leaves nothing more to undo.
  edit::undo();
  EXPECT_EQ(song_bytes(), before);
  EXPECT_FALSE(edit::undo_available());
}

// At 480 ticks a measure, -999 measures is -479520 ticks. Track 1's note at 479519 would land at
// -1, so that track is refused, while track 2 goes from 500000 to 20480.
TEST_F(Transforms, SlideBackByTheLargestAmountOfMeasures) {
  fill(1, {note(479519, 1)});
  fill(2, {note(500000, 1)});
  store::selected_tracks[2] = 2;
  store::thru_time = 600000;
  then_click_item(700, 400, ui::slide_struct[1]);
  then_type_flip(700, 400, ui::slide_struct[2], "-999");
  then_key(ui_test::kEnter);
  run(edit::do_slide);
  EXPECT_EQ(count("slide_err"), 1);
  EXPECT_EQ(times_of(1), (std::vector<uint32_t>{479519}));
  EXPECT_EQ(times_of(2), (std::vector<uint32_t>{500000 - 479520}));
}

TEST_F(Transforms, TransposeThroughTheDialogAndUndo) {
  fill(1, {note(0, 10, 120), note(10, 10, 60)});
  // The range 0..5 holds only the first note. Its key 120+12 clamps to 127, and the note at 10
  // keeps 60.
  store::thru_time = 5;
  std::string before = song_bytes();
  then_type_flip(600, 400, ui::transpose_struct[0], "12");
  then_key(ui_test::kEnter);
  run(edit::do_transpose);
  std::vector<event_rec> r = records_of(1);
  EXPECT_EQ(r[0].data1, 127);
  EXPECT_EQ(r[1].data1, 60);
  EXPECT_STREQ(edit::undo_menu_text(), "Undo TRANSPOSE ALT-Z or F2");
  edit::undo();
  EXPECT_EQ(song_bytes(), before);
}

// For each resolution g, notes at 3g + g/2 - 1 and 5g + g/2 round to 3g and 6g. With Durations on,
// a length of 5 becomes one step, g - 1.
TEST_F(Transforms, QuantizeDialogGivesEachResolutionItsGrid) {
  for (int r = 0; r < ui::kQuantizeResolutions; ++r) {
    uint32_t g = edit::quantize_grid[r];
    store::init_new_seq();  // also the range
    store::selected_tracks[1] = 1;
    store::thru_time = 100000;
    // Just under half a step rounds down, exactly half rounds up.
    fill(1, {note(3 * g + g / 2 - 1, 5), note(5 * g + g / 2, 5)});
    std::string before = song_bytes();
    then_click_item(800, 800, ui::quantize_struct[1 + r]);
    then_click_item(800, 800, ui::quantize_struct[12]);  // Durations on
    then_key(ui_test::kEnter);
    run(edit::do_quantize);
    EXPECT_EQ(times_of(1), (std::vector<uint32_t>{3 * g, 6 * g})) << g;
    EXPECT_EQ(records_of(1)[0].duration, g - 1) << g;
    EXPECT_STREQ(edit::undo_menu_text(), "Undo QUANTIZE  ALT-Z or F2");
    edit::undo();
    EXPECT_EQ(song_bytes(), before) << g;
    // Turned off again so each pass starts with Durations off before its click.
    ui::quantize_durations = 0;
  }
}

// With every entry of quantize_res zero, no resolution is chosen. The command then reports
// "general DO_POP" and leaves both the song and the undo untouched.
TEST_F(Transforms, QuantizeWithNoResolutionIsAnInternalErrorAndChangesNothing) {
  fill(1, {note(89, 5)});
  std::string before = song_bytes();
  for (int16_t& r : ui::quantize_res) r = 0;
  then_key(ui_test::kEnter);
  run(edit::do_quantize);
  EXPECT_EQ(song_bytes(), before);
  EXPECT_EQ(count("general DO_POP"), 1);
  messages.clear();  // the expected internal error
  EXPECT_FALSE(edit::undo_available());
}

// Each command has its field changed and is then cancelled with Esc. Each time the song bytes and
// the earlier CUT undo text stay, and one redraw happens. A typed field is left with Tab before
// Esc; a clicked item needs no Tab.
TEST_F(Transforms, CancelChangesNothingAndKeepsTheEarlierUndo) {
  fill(1, {note(89, 5, 60)});
  store::thru_time = 1000;
  edit::undo_copy_all(1);
  edit::set_undo_menu("CUT");
  std::string before = song_bytes();
  struct Case {
    void (*command)();
    int w, h;
    const ui::popup_item& item;
    const char* typed;  // null: a click on the item
  };
  const Case cases[] = {
      {edit::do_slide, 700, 400, ui::slide_struct[2], "5"},
      {edit::do_transpose, 600, 400, ui::transpose_struct[0], "5"},
      {edit::do_quantize, 800, 800, ui::quantize_struct[5], nullptr},
  };
  for (const Case& c : cases) {
    messages.clear();
    if (c.typed) {
      then_type_flip(c.w, c.h, c.item, c.typed);
      then_key(ui_test::kTab);
    } else {
      then_click_item(c.w, c.h, c.item);
    }
    then_key(ui_test::kEsc);
    run(c.command);
    EXPECT_EQ(song_bytes(), before);
    EXPECT_EQ(count("draw"), 1) << "Cancel redraws";
    EXPECT_STREQ(edit::undo_menu_text(), "Undo CUT       ALT-Z or F2");
  }
  // The quantize resolution clicked before Cancel is undone, so the first choice is selected
  // again.
  EXPECT_EQ(ui::quantize_res[0], 1) << "the choice is put back";
}

TEST_F(Transforms, RefusingToGoOnWithoutUndoStopsTheCommand) {
  fill(1, {note(0, 10, 60)});
  store::thru_time = 1000;
  std::string before = song_bytes();
  // An allocator that always returns null makes the undo copy fail, which raises the question box.
  edit::set_undo_allocator([](size_t) -> void* { return nullptr; });
  then_type_flip(600, 400, ui::transpose_struct[0], "3");
  then_key(ui_test::kEnter);
  then_key(ui_test::kEsc);  // Cancel in the question box
  run(edit::do_transpose);
  EXPECT_EQ(song_bytes(), before);
  EXPECT_EQ(count("draw"), 0);
  EXPECT_FALSE(edit::undo_available());
}

// At 480 ticks a measure and 120 a beat, 480 shows as 2:01:000 and 1085 (2·480 + 120 + 5) as
// 3:02:005. Opening each dialog also resets its amount text to "0".
TEST_F(Transforms, DialogsOpenOnTheCurrentRangeWithTheAmountsAtZero) {
  store::from_time = 480;
  store::thru_time = 1085;
  std::strcpy(ui::slide_amount, "7");
  std::strcpy(ui::transpose_amount, "7");
  run(edit::do_slide);
  run(edit::do_transpose);
  run(edit::do_quantize);
  for (const char* t : {ui::slide_from, ui::transpose_from, ui::quantize_from})
    EXPECT_STREQ(t, "   2:01:000");
  for (const char* t : {ui::slide_thru, ui::transpose_thru, ui::quantize_thru})
    EXPECT_STREQ(t, "   3:02:005");
  EXPECT_STREQ(ui::slide_amount, "0");
  EXPECT_STREQ(ui::transpose_amount, "0");
}

// Every field is moved off its new-song value first. For each two-button group, a + 2b == 1 checks
// that the first button is on and the second off. filter_chan_aft is checked without being changed
// beforehand.
TEST_F(Transforms, PopupDefaultsPutTheDialogsBack) {
  ui::slide_ticks = 0;
  ui::slide_measures = 1;
  ui::quantize_res[0] = 0;
  ui::quantize_res[4] = 1;
  ui::quantize_starts = 0;
  ui::quantize_durations = 1;
  std::strcpy(ui::copy_track_to, "9");
  std::strcpy(ui::change_track_to, "9");
  ui::prt_all = 0;
  ui::prt_partial = 1;
  std::strcpy(ui::prt_last, "12");
  ui::save_as_kmf = 0;
  ui::save_as_mid = 1;
  ui::rec_next_empty = 0;
  ui::rec_merge = 1;
  ui::filter_poly_aft = 0;
  ui::filter_controller = 1;
  ui::key_sig_choice[7] = 0;
  ui::key_sig_choice[9] = 1;
  ui::time_sig_choice[4] = 0;
  ui::time_sig_choice[10] = 1;
  std::strcpy(ui::cut_chan_low, " 5");
  ui::paste_merge = 1;
  ui::paste_insert = 0;
  edit::set_popup_defaults();
  EXPECT_EQ(ui::slide_ticks, 1);
  EXPECT_EQ(ui::slide_measures, 0);
  EXPECT_EQ(std::vector<int16_t>(ui::quantize_res, ui::quantize_res + 10),
            (std::vector<int16_t>{1, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(ui::quantize_starts, 1);
  EXPECT_EQ(ui::quantize_durations, 0);
  EXPECT_STREQ(ui::copy_track_to, "1");
  EXPECT_STREQ(ui::change_track_to, "1");
  EXPECT_EQ(ui::prt_all + 2 * ui::prt_partial, 1);
  EXPECT_STREQ(ui::prt_last, "999");
  EXPECT_EQ(ui::save_as_kmf + 2 * ui::save_as_mid, 1);
  EXPECT_EQ(ui::rec_next_empty + 2 * ui::rec_merge, 1);
  EXPECT_EQ(ui::filter_poly_aft, 1);
  EXPECT_EQ(ui::filter_controller, 0);
  EXPECT_EQ(ui::filter_chan_aft, 1);
  EXPECT_EQ(ui::key_sig_choice[7] + ui::key_sig_choice[9], 1);
  EXPECT_EQ(ui::key_sig_choice[7], 1);
  EXPECT_EQ(ui::time_sig_choice[4], 1);
  EXPECT_EQ(ui::time_sig_choice[10], 0);
  EXPECT_STREQ(ui::cut_chan_low, " 1");
  EXPECT_EQ(ui::paste_insert + 2 * ui::paste_merge, 1);

  // A song loaded in a flat key: its dialogs name black keys with flats.
  store::sd.key_sig = -2;
  // A key of -2 spells the black key at entry 71 as Bb3; key 0 brings back the sharp A#3.
  edit::set_popup_defaults();
  EXPECT_STREQ(ui::note_table2[71], "Bb3");
  store::sd.key_sig = 0;
  edit::set_popup_defaults();
  EXPECT_STREQ(ui::note_table2[71], "A#3");
}

}  // namespace
