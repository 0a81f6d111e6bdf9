// The notation view: where notes, ties, ledger lines and signs land on the
// grand staff in a sharp and a flat key, the tools, and inserting,
// deleting and editing notes and rests by mouse with Undo.
#include "editors/noteview.h"

#include <algorithm>
#include <vector>

#include "app/kb_mse.h"
#include "core/screen.h"
#include "edit/trackcmd.h"
#include "engine/ctimer.h"
#include "noteview_fixture.h"
#include "toolkit/text.h"
#include "ui/messages.h"
#include "ui/scrlbars.h"

namespace {

using namespace editors;
using store::sd;
using storetest::records_of;

using nv_test::NoteViewTest;

TEST_F(NoteViewTest, PitchesAndStaffPositionsMapBothWays) {
  struct {
    int key, note, position, accidental;
  } cases[] = {
      {0, 60, 24, 0},  {0, 43, 14, 0},  {0, 77, 34, 0},  {0, 61, 24, 1},
      {1, 66, 27, 0},  {1, 65, 27, 2},  {-3, 63, 26, 0}, {-3, 64, 26, 2},
      {-3, 61, 25, 1}, {-1, 70, 30, 0}, {7, 60, 24, 2},  {-7, 71, 30, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "key " << c.key << " note " << c.note);
    sd.key_sig = int16_t(c.key);
    EXPECT_EQ(get_gridy_pos(c.note), c.position);
    EXPECT_EQ(accidental_class(c.note), c.accidental);
  }
  // From a position back: the key's own alteration, then the sharp/flat
  // and natural tools.
  sd.key_sig = -3;
  EXPECT_EQ(get_note_number(26), 63);  // E flat in E flat major
  EXPECT_EQ(get_note_number(25), 62);
  nt.nv_accidental = 1;
  EXPECT_EQ(get_note_number(25), 61);
  EXPECT_EQ(get_note_number(26), 63);  // already flat
  nt.nv_accidental = 2;
  EXPECT_EQ(get_note_number(26), 64);
  sd.key_sig = 1;
  EXPECT_EQ(get_note_number(27), 65);  // F natural in G major
  nt.nv_accidental = 1;
  EXPECT_EQ(get_note_number(24), 61);
  // A key signature out of range is reported.
  sd.key_sig = 9;
  EXPECT_EQ(get_gridy_pos(60), 0);
  EXPECT_EQ(ran_dry(), 1);
}

TEST_F(NoteViewTest, DurationsBecomeValuesDotsAndStandInLengths) {
  struct {
    int duration, type, dotted, stands;
  } cases[] = {
      {0, kSixteenth, 0, 29},  {44, kSixteenth, 0, 29}, {45, kEighth, 0, 59},
      {90, kEighth, 1, 89},    {119, kQuarter, 0, 119}, {150, kQuarter, 1, 179},
      {239, kHalf, 0, 239},    {419, kHalf, 1, 359},    {480, kWhole, 0, 479},
      {540, kTieType, 0, 540}, {600, kTieType, 0, 600}, {720, kWhole, 1, 719},
      {900, kTieType, 0, 840}, {1500, kWhole, 0, 1500},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.duration);
    uint8_t type = 0, dotted = 9;
    EXPECT_EQ(get_note_type(c.duration, &type, &dotted), c.stands);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(dotted, c.dotted);
  }
  EXPECT_EQ(round_start_time(15), 0u);
  EXPECT_EQ(round_start_time(16), 30u);
  EXPECT_EQ(round_start_time(45), 30u);
}

TEST_F(NoteViewTest, ASongInCSitsOnTheStaffWithTiesLedgerLinesAndSigns) {
  show(0, {{0, 119, 0x90, 60, 100},    // middle C, beat 1: ledger line through it
           {150, 119, 0x90, 64, 90},   // second sixteenth of beat 2: split at the beat
           {360, 240, 0x90, 67, 80},   // beat 4, a half: tied over the bar line
           {600, 119, 0x90, 84, 70},   // two ledger lines above the treble staff
           {720, 119, 0x90, 66, 70},   // F sharp: a sign
           {840, 119, 0x90, 36, 70},   // two ledger lines below the bass staff
           {960, 119, 0x90, 100, 70},  // the next page
           {30, 60, 0x90, 20, 70}});   // below the shown range
  EXPECT_EQ(nv_col_width, 34);
  EXPECT_EQ(nv_grid_right, 1263);
  ASSERT_EQ(sel_count(), 8);

  struct {
    int note, piece, x, y, type, dotted, first, tie_next, next_x, duration;
  } want[] = {
      {60, 0, 180, 500, kQuarter, 0, 1, 0, 0, 119},  {64, 0, 350, 520, kEighth, 1, 1, 1, 452, 90},
      {64, 1, 452, 520, kSixteenth, 0, 0, 0, 0, 30}, {67, 0, 588, 540, kQuarter, 0, 1, 1, 724, 120},
      {67, 1, 724, 540, kQuarter, 0, 0, 0, 0, 119},  {84, 0, 860, 640, kQuarter, 0, 1, 0, 0, 119},
      {66, 0, 996, 530, kQuarter, 0, 1, 0, 0, 119},  {36, 0, 1132, 360, kQuarter, 0, 1, 0, 0, 119},
  };
  for (const auto& w : want) {
    SCOPED_TRACE(testing::Message() << "note " << w.note << " piece " << w.piece);
    const auto e = entries_of(w.note);
    ASSERT_GT(int(e.size()), w.piece);
    const sel_rec& s = *e[w.piece];
    EXPECT_EQ(s.x1, w.x);
    EXPECT_EQ(s.y1, w.y);
    EXPECT_EQ(s.nv_type, w.type);
    EXPECT_EQ(s.dotted, w.dotted);
    EXPECT_EQ(s.first_piece, w.first);
    EXPECT_EQ(s.tie_next, w.tie_next);
    if (w.tie_next) {
      EXPECT_EQ(s.next_x, w.next_x);
    }
    EXPECT_EQ(s.duration, w.duration);
  }
  EXPECT_EQ(entries_of(64)[1]->time, 240u);
  EXPECT_EQ(entries_of(64)[0]->whole_duration, 119);

  // Ledger lines: through middle C; above the treble staff at 620 and 640
  // but not 660; below the bass staff at 380 and 360.
  EXPECT_EQ(at(177, 500), 0);
  EXPECT_EQ(at(120, 500), 15);  // no line through the gap elsewhere
  EXPECT_EQ(at(857, 620), 0);
  EXPECT_EQ(at(857, 640), 0);
  EXPECT_EQ(at(857, 660), 15);
  EXPECT_EQ(at(1129, 380), 0);
  EXPECT_EQ(at(1129, 360), 0);
  // The sharp stands left of the F sharp; the F sharp's space is empty
  // left of the plain notes.
  EXPECT_GT(count_in(983, 522, 994, 538, 0), 8);
  EXPECT_EQ(count_in(165, 492, 174, 508, 0), 0);
  // The tie over the bar line runs 21 units below the stem-up G's.
  EXPECT_GT(count_in(630, 517, 700, 521, 0), 20);
  EXPECT_EQ(count_in(630, 565, 700, 575, 0), 0);
  // Note heads are drawn.
  EXPECT_GT(count_in(180, 496, 196, 504, 0), 20);
  EXPECT_GT(count_in(724, 536, 740, 544, 0), 20);
  // Staff, clefs and bar lines.
  EXPECT_EQ(count_in(719, 400, 719, 600, 0), py(400) - py(600) + 1);
  EXPECT_GT(count_in(20, 400, 60, 600, 0), 100);
  EXPECT_TRUE(shows_text(75, 625, 0, 15, "1  "));
}

TEST_F(NoteViewTest, AFlatKeyDrawsItsSignatureAndMarksOnlyForeignNotes) {
  show(-3, {{0, 119, 0x90, 63, 100},      // E flat: in the key
            {120, 119, 0x90, 64, 100},    // E natural: a natural
            {240, 119, 0x90, 63, 100},    // E flat again: the flat comes back
            {360, 119, 0x90, 61, 100},    // D flat: a flat
            {480, 119, 0x90, 64, 100}});  // E natural in the second measure
  ASSERT_EQ(sel_count(), 5);
  EXPECT_EQ(entries_of(64)[0]->y1, 520);
  EXPECT_EQ(entries_of(61)[0]->y1, 510);
  // Three flats on each staff at x 70, 80, 90: B on 560 and 360 + 100...
  for (int x : {70, 80, 90}) EXPECT_GT(count_in(x, 500, x + 10, 620, 0), 8) << x;
  // Signs 13 units left of the notes.
  // The staff line runs through the E's: compare with a place on it
  // where nothing stands.
  auto sign_ink = [&](int x, int y) { return count_in(x - 13, y - 6, x - 4, y + 8, 0); };
  const int line_only = sign_ink(180 + 68, 520);
  EXPECT_EQ(sign_ink(180, 520), line_only);
  EXPECT_GT(sign_ink(180 + 136, 520), line_only + 6);  // natural
  EXPECT_GT(sign_ink(180 + 272, 520), line_only + 6);  // flat again
  EXPECT_GT(sign_ink(180 + 408, 510), 6);              // D flat
  EXPECT_GT(sign_ink(180 + 544, 520), line_only + 6);  // a new measure remembers nothing
  EXPECT_EQ(forced[0][26], 0);
  EXPECT_EQ(forced[1][26], 2);
}

TEST_F(NoteViewTest, NotesCarriedAcrossThePageAndMeterSplits) {
  // 600 ticks from beat 1 in 4/4: whole tied to a quarter; one from beat 4
  // of the second measure runs off the page and ends at its edge.
  show(0, {{0, 600, 0x90, 72, 100}, {840, 240, 0x90, 74, 100}, {2160, 540, 0x90, 76, 100}});
  auto c = entries_of(72);
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(c[0]->nv_type, kWhole);
  EXPECT_EQ(c[1]->nv_type, kQuarter);
  EXPECT_EQ(c[1]->x1, 180 + 16 * 34);
  auto d = entries_of(74);
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0]->tie_next, 1);
  EXPECT_EQ(d[0]->next_x, 1132 + 4 * 34);
  // The next page shows the rest with a tie end at the left.
  store::now_time = 960;
  draw_note_view();
  EXPECT_EQ(first_nv_beat, 9);
  d = entries_of(74);
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0]->tied_prev, 1);
  EXPECT_EQ(d[0]->first_piece, 0);
  EXPECT_EQ(d[0]->x1, 180);
  EXPECT_EQ(d[0]->duration, 119);  // 120 ticks left stand for a quarter
  EXPECT_TRUE(shows_text(75, 625, 0, 15, "3  "));

  // 6/4: 540 ticks is classified X and shows as a whole tied to an eighth.
  sd.numerator = 6;
  store::set_time_base();
  store::now_time = 2160;  // measure 4
  draw_note_view();
  EXPECT_EQ(first_nv_beat, 19);
  EXPECT_EQ(num_nv_vert_grids, 48);
  EXPECT_EQ(nv_col_width, 22);
  c = entries_of(76);
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(c[0]->nv_type, kWhole);
  EXPECT_EQ(c[1]->nv_type, kEighth);
  EXPECT_EQ(c[1]->x1, c[0]->x1 + 16 * 22);
  sd.numerator = 4;
  store::set_time_base();
}

// A small song for the editing tests: a quarter C on beat 1, an eighth E
// on beat 2, a hand-entered quarter rest on beat 3.
class NoteEditTest : public NoteViewTest {
 protected:
  void SetUp() override {
    NoteViewTest::SetUp();
    show(0, {{0, 119, 0x91, 60, 100}, {120, 59, 0x91, 64, 90}, {240, 1, 0xB2, 115, 71}});
  }
  static bool has_record(uint32_t time, uint16_t duration, uint8_t status, uint8_t key,
                         uint8_t vel) {
    for (const store::event_rec& e : records_of(1))
      if (e.time == time && e.duration == duration && e.status == status && e.data1 == key &&
          e.data2 == vel)
        return true;
    return false;
  }
  // The x of a column's note and the y of a pitch's staff position.
  static int col_x(int column) { return 175 + 34 * column + 5; }
};

TEST_F(NoteEditTest, ToolsChooseModeValueDotAndSign) {
  struct {
    std::vector<int> icons;
    int mode, tool, dot, accidental, length;
  } cases[] = {
      {{9}, 1, kQuarter, 0, 0, 119},
      {{9, 6}, 1, kQuarter, 1, 0, 179},
      {{7}, 1, kWhole, 0, 0, 479},
      {{11, 6}, 1, kSixteenth, 1, 0, 44},
      {{14}, 1, 14, 0, 0, 0},
      {{10, 0}, 0, kEighth, 0, 0, 59},
      {{1}, 2, 0, 0, 0, 0},
      {{8, 1, 2}, 1, kHalf, 0, 0, 239},
      {{4}, 0, 0, 0, 1, 0},
      {{4, 5}, 0, 0, 0, 2, 0},
      {{4, 4}, 0, 0, 0, 0, 0},
      {{3}, 3, kQuarter, 0, 0, 119},
      {{3, 12}, 3, kQuarter, 0, 0, 119},
      {{3, 3}, 1, kQuarter, 0, 0, 119},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "icons " << c.icons.size() << " first " << c.icons[0]);
    nt = {0, 0, 0, kQuarter, 0, 60, 0, 0, 64};
    draw_note_view();
    for (int icon : c.icons)
      click_at(icon < 12 ? icon_x(icon) : rest_icon_x(icon), icon < 12 ? 880 : 820);
    EXPECT_EQ(NV_MODE, c.mode);
    EXPECT_EQ(nt.nv_tool, c.tool);
    EXPECT_EQ(nt.nv_dot, c.dot);
    EXPECT_EQ(nt.nv_accidental, c.accidental);
    if (c.length) {
      char text[8];
      std::snprintf(text, sizeof text, "%4d", c.length);
      EXPECT_TRUE(shows_text(380, 865, 0, 15, text));
    }
    // The edit and insert icons show the mode.
    EXPECT_EQ(at(icon_x(0) - 25, 915), c.mode == 0 ? kPvGrey : 15);
    EXPECT_EQ(at(icon_x(2) - 25, 915), c.mode == 1 || c.mode == 3 ? kPvGrey : 15);
  }
  // Keys 1..5 choose whole..sixteenth, 6 the dot; not while playing.
  do_note_key('4');
  EXPECT_EQ(nt.nv_tool, kEighth);
  do_note_key('6');
  EXPECT_EQ(nt.nv_dot, 1);
  engine::PLAY_RECORD = 1;
  do_note_key('1');
  EXPECT_EQ(nt.nv_tool, kEighth);
  engine::PLAY_RECORD = 0;
  nv_set_icon(17);
  EXPECT_EQ(ran_dry(), 1);
}

// The rests sit in a second row of icons, numbered on from the first row's.
TEST_F(NoteEditTest, TheChosenRestLightsInTheSecondRowAndGoesOutForANote) {
  auto lit = [](int x, int top) { return at(x - 25, top - 4) == kPvGrey; };
  click_at(rest_icon_x(14), 820);
  EXPECT_TRUE(lit(rest_icon_x(14), 858));
  EXPECT_FALSE(lit(rest_icon_x(13), 858));
  EXPECT_FALSE(lit(icon_x(9), 920));
  click_at(icon_x(9), 880);
  EXPECT_FALSE(lit(rest_icon_x(14), 858));
  EXPECT_TRUE(lit(icon_x(9), 920));
}

TEST_F(NoteEditTest, AClickInsertsANoteOnTheGridAndUndoTakesItOut) {
  const std::string before = song_bytes();
  click_at(icon_x(10), 880);  // eighth
  // Column 13 (beat 4, second sixteenth), a little off G's line.
  click_at(col_x(13) + 3, 543);
  EXPECT_TRUE(has_record(390, 59, 0x91, 67, 64));
  EXPECT_EQ(records_of(1)[3].time, 390u);
  EXPECT_EQ(entries_of(67).size(), 1u);
  EXPECT_EQ(entries_of(67)[0]->x1, col_x(13));
  EXPECT_GT(count_in(col_x(13), 536, col_x(13) + 16, 544, 0), 20);
  EXPECT_STREQ(edit::undo_menu_text(), "Undo INSERT    ALT-Z or F2");
  // The same place again is refused.
  click_at(col_x(13) + 3, 543);
  EXPECT_EQ(records_of(1).size(), 4u);
  edit::undo();
  EXPECT_EQ(song_bytes(), before);

  // With the sharp tool the line's G becomes G sharp, drawn with its sign.
  click_at(icon_x(4), 880);
  click_at(col_x(16), 540);
  EXPECT_TRUE(has_record(480, 59, 0x91, 68, 64));
  EXPECT_GT(count_in(col_x(16) - 13, 534, col_x(16) - 4, 548, 0), 8);

  // The top of the range, with its ledger lines up from the staff; a
  // delete leaves nothing behind.
  click_at(icon_x(4), 880);
  click_at(col_x(20), 777);
  ASSERT_TRUE(has_record(600, 59, 0x91, 108, 64));
  ASSERT_EQ(entries_of(108).size(), 1u);
  EXPECT_EQ(entries_of(108)[0]->y1, 780);
  EXPECT_EQ(at(col_x(20) - 3, 780), 0);
  EXPECT_EQ(at(col_x(20) - 3, 700), 0);
  click_at(icon_x(1), 880);
  click_at(col_x(20) + 8, 780);
  EXPECT_EQ(entries_of(108).size(), 0u);
  EXPECT_EQ(count_in(col_x(20) - 13, 610, col_x(20) + 22, 850, 0), 0);
}

TEST_F(NoteEditTest, RestsAreStoredAsMarksAndAWholeRestCentres) {
  click_at(rest_icon_x(12), 820);
  click_at(col_x(18), 560);  // second measure, treble: centred at beat 3
  EXPECT_TRUE(has_record(720, 1, 0xB0, 115, 74));
  click_at(rest_icon_x(15), 820);
  click_at(col_x(2), 450);  // bass: an eighth rest at 50
  EXPECT_TRUE(has_record(60, 1, 0xB3, 115, 50));
  const auto r = entries_of(50);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0]->nv_type, 15);
  EXPECT_EQ(r[0]->first_piece, 1);
  EXPECT_EQ(r[0]->y1, 260 + 10 * get_gridy_pos(50));
}

TEST_F(NoteEditTest, DeletePicksANoteOrARestAndUndoRestoresIt) {
  const std::string before = song_bytes();
  click_at(icon_x(1), 880);
  ASSERT_EQ(NV_MODE, 2);
  click_at(col_x(4) + 30, 520);  // beside the E: nothing
  EXPECT_EQ(song_bytes(), before);
  click_at(col_x(4) + 8, 522);
  EXPECT_FALSE(has_record(120, 59, 0x91, 64, 90));
  EXPECT_EQ(entries_of(64).size(), 0u);
  EXPECT_LT(count_in(col_x(4) + 2, 516, col_x(4) + 14, 524, 0), 20);  // only the staff line
  EXPECT_STREQ(edit::undo_menu_text(), "Undo DELETE    ALT-Z or F2");
  click_at(col_x(8) + 8, 560);  // the rest
  EXPECT_EQ(records_of(1).size(), 1u);
  edit::undo();
  EXPECT_EQ(records_of(1).size(), 2u);
  EXPECT_TRUE(has_record(240, 1, 0xB2, 115, 71));

  // A record changed behind the view's back is an internal error.
  draw_note_view();
  click_at(icon_x(1), 880);
  sd.tracks[1].start_td[0].time = 1;
  click_at(col_x(0) + 8, 500);
  EXPECT_EQ(ran_dry(), 1);
  EXPECT_EQ(records_of(1).size(), 2u);
}

TEST_F(NoteEditTest, InsertIntoAnEmptyTrackCreatesItAndUndoRemovesIt) {
  store::current_track = 2;
  store::selected_tracks[1] = 0;
  store::selected_tracks[2] = 1;
  draw_note_view();
  EXPECT_EQ(sel_count(), 0);
  do_note_key('3');
  click_at(col_x(4), 500);
  ASSERT_EQ(records_of(2).size(), 1u);
  EXPECT_EQ(records_of(2)[0].time, 120u);
  EXPECT_EQ(records_of(2)[0].data1, 60);
  EXPECT_EQ(records_of(2)[0].duration, 119);
  edit::undo();
  EXPECT_EQ(sd.tracks[2].start_td, nullptr);
}

TEST_F(NoteEditTest, NoteDataAndDragEditANote) {
  then_type_flip(500, 300, ui::pdur_struct[0], "700");
  then_key(ui_test::kEnter);
  click_at(col_x(0) + 8, 500);
  mouse_px(px(col_x(0) + 8), py(500), platform::kLeftPressed, 0, 100);
  mouse_px(px(col_x(0) + 8), py(500), platform::kLeftReleased, 0, 20);
  pump();
  EXPECT_TRUE(steps().empty());
  EXPECT_TRUE(has_record(0, 700, 0x91, 60, 100));
  EXPECT_EQ(sd.tracks[1].end_td->time, 700u);
  EXPECT_STREQ(edit::undo_menu_text(), "Undo EDIT      ALT-Z or F2");
  edit::undo();
  EXPECT_TRUE(has_record(0, 119, 0x91, 60, 100));

  // Up only keeps the exact time; sideways takes the column's.
  fill(1, {{487, 100, 0x91, 72, 50}});
  draw_note_view();
  const int x = entries_of(72)[0]->x1;
  mouse_px(px(x + 8), py(570), platform::kLeftPressed);
  mouse_px(px(x + 8), py(590), platform::kMouseMoved, 0, 20);
  mouse_px(px(x + 8), py(590), platform::kLeftReleased, 0, 20);
  pump();
  EXPECT_TRUE(has_record(487, 100, 0x91, 76, 50));
  mouse_px(px(x + 8), py(590), platform::kLeftPressed);
  mouse_px(px(x + 8 + 68), py(590), platform::kMouseMoved, 0, 20);
  mouse_px(px(x + 8 + 68), py(590), platform::kLeftReleased, 0, 20);
  pump();
  EXPECT_TRUE(has_record(540, 100, 0x91, 76, 50));
}

TEST_F(NoteEditTest, TimeKeysAndThePlayMoveThePointerAndThePage) {
  constexpr int kRight = 0x4D00, kLeft = 0x4B00, kCtrlRight = 0x7400, kEnd = 0x4F00;
  for (int i = 0; i < 7; ++i) do_note_key(kRight);
  EXPECT_EQ(store::now_time, 840u);
  EXPECT_EQ(first_nv_beat, 1);
  EXPECT_EQ(beat_in_nv_page, 7);
  do_note_key(kRight);  // off the page: one measure on
  EXPECT_EQ(store::now_time, 960u);
  EXPECT_EQ(first_nv_beat, 5);
  EXPECT_EQ(beat_in_nv_page, 4);
  EXPECT_TRUE(shows_text(75, 625, 0, 15, "2  "));
  for (int i = 0; i < 5; ++i) do_note_key(kLeft);
  EXPECT_EQ(store::now_time, 360u);
  EXPECT_EQ(first_nv_beat, 1);
  EXPECT_EQ(beat_in_nv_page, 3);
  // The pointer glyph stands under its beat, and only there.
  EXPECT_GT(count_in(175 + 3 * 136 - 6, 236, 175 + 3 * 136 + 10, 258, 0), 5);
  EXPECT_EQ(count_in(175 + 4 * 136 - 6, 236, 175 + 4 * 136 + 10, 258, 0), 0);
  for (int i = 0; i < 5; ++i) do_note_key(kLeft);
  EXPECT_EQ(store::now_time, 0u);
  EXPECT_EQ(first_nv_beat, 1);
  do_note_key(kCtrlRight);
  EXPECT_EQ(store::now_time, 1200u);
  EXPECT_EQ(first_nv_beat, 9);
  do_note_key(kEnd);  // the end record at 241: beat 3 of the first measure
  EXPECT_EQ(store::now_time, 240u);
  EXPECT_EQ(first_nv_beat, 1);

  // Playing: the pointer follows each beat and the page turns after its
  // last beat.
  store::now_time = 840;
  note_follow_beat();
  EXPECT_EQ(beat_in_nv_page, 7);
  store::now_time = 960;
  note_follow_beat();
  EXPECT_EQ(first_nv_beat, 9);
  EXPECT_EQ(beat_in_nv_page, 0);
  EXPECT_TRUE(shows_text(75, 625, 0, 15, "3  "));
  store::now_time = 1200;
  note_follow_beat();
  EXPECT_EQ(first_nv_beat, 9);
  EXPECT_EQ(beat_in_nv_page, 2);
}

TEST_F(NoteViewTest, NotesOffTheBeatSplitAtBeatsAndBarLines) {
  struct {
    uint32_t time;
    uint16_t duration;
    std::vector<int> pieces, columns;
  } cases[] = {
      // Second sixteenth, a dotted half: to the beat, whole beats, the rest.
      {30, 400, {90, 240, 29}, {1, 4, 12}},
      // Last beat's second sixteenth, a half: to the bar, then the rest.
      {390, 240, {90, 149}, {13, 16}},
      // Third beat's second sixteenth, a whole: beat, measure, next measure.
      {270, 420, {90, 120, 269}, {9, 12, 16}},
      // Longer than the page: whole, whole, and the tie runs off the page.
      {0, 1500, {480, 480}, {0, 16}},
      // On a beat and within the measure: one piece.
      {120, 119, {119}, {4}},
  };
  int track = 2;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.time << " + " << c.duration);
    fill(track, {{c.time, c.duration, 0x90, 72, 80}});
    store::current_track = int16_t(track++);
    draw_note_view();
    const auto e = entries_of(72);
    ASSERT_EQ(e.size(), c.pieces.size());
    for (size_t i = 0; i < e.size(); ++i) {
      EXPECT_EQ(e[i]->duration, c.pieces[i]) << i;
      EXPECT_EQ(e[i]->x1, 180 + 34 * c.columns[i]) << i;
      EXPECT_EQ(e[i]->first_piece, i == 0 ? 1 : 0) << i;
      EXPECT_EQ(e[i]->tie_next, i + 1 < e.size() || c.duration == 1500 ? 1 : 0) << i;
    }
  }
}

TEST_F(NoteViewTest, AFullPageRegistersNoMoreThanTheTableAndShowsTheMark) {
  std::vector<store::event_rec> many;
  for (int i = 0; i < 300; ++i)
    many.push_back({uint32_t((i % 32) * 30), 29, 0x90, uint8_t(50 + i / 32), 80});
  std::sort(many.begin(), many.end(),
            [](const store::event_rec& a, const store::event_rec& b) { return a.time < b.time; });
  show(0, many);
  EXPECT_EQ(sel_count(), kSelSize);
  EXPECT_TRUE(shows_text(1260, 15, 0, 15, "."));
}

TEST_F(NoteViewTest, GuessedRestsAreGreyAndTheReadoutFollowsThePointer) {
  show(0, {{0, 0, 0xB2, 115, 71}, {120, 1, 0xB2, 115, 71}});
  ASSERT_EQ(sel_count(), 2);
  EXPECT_EQ(sel[0].first_piece, 0);
  EXPECT_GT(count_in(180, 540, 200, 580, kPvGrey), 10);
  EXPECT_EQ(count_in(180 + 136, 540, 200 + 136, 580, kPvGrey), 0);
  EXPECT_GT(count_in(180 + 136, 540, 200 + 136, 580, 0), 10);

  // Over G on the sixth column of the second measure.
  toolkit::mouse_set_crsr(px(175 + 22 * 34 + 3), py(541));
  note_mouse_moved();
  EXPECT_EQ(nt.nv_cur_note, 67);
  EXPECT_EQ(nt.nv_cur_time, 660u);
  EXPECT_TRUE(shows_text(160, 865, 0, 15, "0002:02:060"));
  EXPECT_TRUE(shows_text(95, 865, 0, 15, "67 "));
}

TEST_F(NoteViewTest, PlayingLeavesStepEntryForTheInsertTool) {
  show(0, {});
  nv_set_icon(3);
  ASSERT_EQ(NV_MODE, 3);
  nv_set_icon(12);  // no rests in step entry
  EXPECT_EQ(nt.nv_tool, kQuarter);
  turn_off_step_mode();
  EXPECT_EQ(NV_MODE, 1);
  EXPECT_EQ(at(icon_x(3) - 25, 915), 15);
  EXPECT_EQ(at(icon_x(2) - 25, 915), kPvGrey);
  engine::PLAY_RECORD = 1;
  nv_set_icon(0);
  EXPECT_EQ(NV_MODE, 1);
}

}  // namespace
