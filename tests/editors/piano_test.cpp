// The piano roll: where notes, keys and grid lines are drawn, the tools,
// inserting, deleting, dragging and editing notes by mouse with Undo, the
// page and pitch keys, zoom and the page turning while playing.
#include "piano_fixture.h"

namespace {

using namespace piano_test;
using namespace editors;
using store::sd;

TEST_F(PianoTest, DrawsTheNotesOfThePageAtTheirPlaces) {
  // 4/4 at zoom 1: a beat is 144 units, a tick 1.2 units, a row 25 units.
  EXPECT_EQ(pv_gridwidth, 144);
  EXPECT_EQ(pv_snap_width, 6);
  ASSERT_EQ(sel_count(), 4);

  struct {
    int note, x1, y1, x2, y2, clipped;
  } want[] = {
      {60, 75, 228, 75 + 140, 249, 0},            // 119 ticks: 140 units
      {64, 219, 328, 219 + 284, 349, 0},          // beat 2
      {67, 75 + 4 * 144, 403, 651 + 68, 424, 0},  // the second measure
      {72, 1155, 528, 1155 + 358, 549, 1},        // runs past 1226
  };
  for (const auto& w : want) {
    SCOPED_TRACE(w.note);
    const sel_rec* s = sel_of(w.note);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->x1, w.x1);
    EXPECT_EQ(s->y1, w.y1);
    EXPECT_EQ(s->x2, w.x2);
    EXPECT_EQ(s->y2, w.y2);
    EXPECT_EQ(s->clipped, w.clipped);
  }
  EXPECT_EQ(sel_of(50), nullptr);  // below the window
  EXPECT_EQ(sel_of(64)->channel, 4);
  EXPECT_EQ(sel_of(64)->velocity, 90);

  // Filled notes; the clipped one an outline up to the grid's edge.
  EXPECT_EQ(at(140, 238), kPvNoteColour);
  EXPECT_EQ(at(400, 338), kPvNoteColour);
  EXPECT_EQ(at(1190, 528), kPvNoteColour);
  EXPECT_EQ(at(1190, 538), 15);
  EXPECT_EQ(at(1226, 538), kPvNoteColour);

  // A solid measure line at the second measure, dotted beat lines, grey
  // after the page, black keys dark.
  EXPECT_EQ(count_in(651, 300, 651, 800, 0), py(300) - py(800) + 1);
  EXPECT_EQ(at(651, 700), 0);
  const int dotted_black = count_in(507, 600, 507, 800, 0);
  EXPECT_GT(dotted_black, 10);
  EXPECT_LT(dotted_black, 90);
  EXPECT_EQ(at(1240, 500), kPvGrey);
  EXPECT_EQ(at(4, row(61) + 12), 0);
  EXPECT_EQ(at(4, row(60) + 12), 15);

  // The tool bar as a new view shows it; no overflow.
  EXPECT_TRUE(shows_text(50, 895, 0, 15, "Note"));
  EXPECT_TRUE(shows_text(10, 865, 0, 15, "  C3"));
  EXPECT_TRUE(shows_text(160, 865, 0, 15, "0001:01:000"));
  EXPECT_TRUE(shows_text(500, 865, 0, 15, " 64"));
  EXPECT_TRUE(shows_text(1260, 15, 0, 15, " "));
  EXPECT_EQ(at(icon_x(0), 915), kPvGrey);
  EXPECT_EQ(at(icon_x(3), 915), 15);
}

TEST_F(PianoTest, ANoteFromBeforeThePageIsAnOutlineFromTheGridsLeftEdge) {
  const store::event_rec carried{60, 200, 0x90, 62, 100};
  ASSERT_EQ(store::merge_event(&carried, 1), 0);
  store::find_highest_time();
  store::now_time = 120;  // the page starts at beat 2, tick 120
  draw_piano_view();
  EXPECT_EQ(first_pv_beat, 2);
  EXPECT_EQ(sel_of(62), nullptr);  // not pickable
  ASSERT_NE(sel_of(64), nullptr);
  EXPECT_EQ(sel_of(64)->x1, 75);
  // 140 ticks remain: the outline ends at 75 + 168.
  EXPECT_EQ(at(150, row(62)), kPvNoteColour);
  EXPECT_EQ(at(150, row(62) + 11), 15);
  EXPECT_EQ(at(242, row(62) + 11), kPvNoteColour);
  EXPECT_EQ(at(260, row(62) + 11), 15);
}

// A note lasts at most 65535 ticks, so the notes sounding into a page
// start no further back than that: the longest one started 65534 ticks
// before the page still shows its last tick; one started a tick earlier
// has ended.
TEST_F(PianoTest, TheLongestNotesReachIntoThePageToTheTick) {
  constexpr uint32_t kPage = 120'000;  // beat 1001
  fill(3, {{kPage - 70'000, 0xFFFF, 0x90, 63, 100},
           {kPage - 65'535, 0xFFFF, 0x90, 62, 100},
           {kPage - 65'534, 0xFFFF, 0x90, 61, 100},
           {kPage - 65'534, 0xFFFF, 0x90, 60, 100},
           {kPage, 120, 0x90, 64, 100}});
  store::current_track = 3;
  store::now_time = kPage;
  draw_piano_view();
  ASSERT_EQ(first_pv_beat, 1001);
  EXPECT_EQ(lon[60].time, kPage - 65'534);
  EXPECT_EQ(lon[61].time, kPage - 65'534);
  EXPECT_EQ(lon[62].time, 0xFFFFFFFFu);
  EXPECT_EQ(lon[63].time, 0xFFFFFFFFu);
  EXPECT_EQ(first_pv_page_ptr, store::sd.tracks[3].start_td + 4);
  EXPECT_EQ(at(76, row(61) + 11), kPvNoteColour);
  EXPECT_EQ(at(76, row(62) + 11), 15);
}

TEST_F(PianoTest, ToolsSetTheLengthOfNewNotes) {
  struct {
    std::vector<int> icons;
    int type, mode, length;
  } cases[] = {
      {{6}, 6, 1, 59},  {{6, 10}, 6, 1, 88},    {{6, 11}, 6, 1, 39}, {{6, 10, 11}, 6, 1, 58},
      {{3}, 3, 1, 479}, {{8}, 8, 1, 14},        {{9}, 9, 1, 119},    {{4, 0}, 0, 0, 0},
      {{1}, 1, 2, 0},   {{4, 1, 2}, 4, 1, 239},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "icons " << c.icons.size() << " first " << c.icons[0]);
    pt = {0, 0, 0};
    PV_MODE = 0;
    draw_piano_view();
    for (int icon : c.icons) click_at(icon_x(icon), 870);
    EXPECT_EQ(pt.type, c.type);
    EXPECT_EQ(PV_MODE, c.mode);
    EXPECT_EQ(pv_note_length(), c.length);
    char text[8];
    std::snprintf(text, sizeof text, "%4d", c.length);
    EXPECT_TRUE(shows_text(380, 865, 0, 15, text));
    EXPECT_EQ(at(icon_x(0), 915), c.mode == 0 ? kPvGrey : 15);
    EXPECT_EQ(at(icon_x(2), 915), c.mode == 1 ? kPvGrey : 15);
  }
  // The keys "1".."9" pick icons 3..11.
  press_key('4');
  EXPECT_EQ(pt.type, 6);
  press_key('8');
  EXPECT_EQ(pt.dotted, 1);
  EXPECT_EQ(pv_note_length(), 88);
  // A tool number past the last reports and changes nothing.
  set_icon(12);
  EXPECT_EQ(ran_dry(), 1);
  EXPECT_EQ(pt.type, 6);
}

TEST_F(PianoTest, UserDurationComesFromItsDialog) {
  then_type_flip(500, 300, ui::pudur_struct[0], "300");
  then_key(ui_test::kEnter);
  double_click(icon_x(9), 870);
  pump();
  EXPECT_TRUE(steps().empty());
  EXPECT_EQ(duration_table[9], 300);
  EXPECT_EQ(PV_MODE, 1);
  EXPECT_EQ(pv_note_length(), 300);
  EXPECT_TRUE(shows_text(380, 865, 0, 15, " 300"));
}

TEST_F(PianoTest, InsertSnapsToTheGridAndUndoTakesItOut) {
  const auto before = records_of(1);
  click_at(icon_x(6), 870);  // eighth
  // 20 units right of the first beat line: tick 15 of beat 1.
  click_at(95, row(65) + 10);
  EXPECT_TRUE(has_record(15, 59, 0x90, 65, 64));
  EXPECT_EQ(records_of(1).size(), before.size() + 1);
  EXPECT_STREQ(edit::undo_menu_text(), "Undo INSERT    ALT-Z or F2");
  EXPECT_TRUE(shows_text(160, 865, 0, 15, "0001:01:015"));
  EXPECT_TRUE(shows_text(95, 865, 0, 15, " 65"));
  ASSERT_NE(sel_of(65), nullptr);
  EXPECT_EQ(sel_of(65)->x1, 93);
  EXPECT_EQ(at(120, row(65) + 12), kPvNoteColour);
  // Sorted in: before the note at 120.
  EXPECT_EQ(records_of(1)[1].time, 15u);

  edit::undo();
  EXPECT_EQ(records_of(1).size(), before.size());
  EXPECT_FALSE(has_record(15, 59, 0x90, 65, 64));
  EXPECT_FALSE(edit::undo_available());

  // Outside the grid nothing is inserted.
  click_at(60, row(65) + 10);
  click_at(1230, row(65) + 10);
  EXPECT_EQ(records_of(1).size(), before.size());
}

TEST_F(PianoTest, InsertIntoAnEmptyTrackCreatesItAndUndoRemovesIt) {
  store::current_track = 2;
  store::selected_tracks[1] = 0;
  store::selected_tracks[2] = 1;
  draw_piano_view();
  EXPECT_EQ(sel_count(), 0);
  press_key('3');  // quarter
  click_at(75 + 144 + 1, row(70) + 5);
  ASSERT_NE(sd.tracks[2].start_td, nullptr);
  ASSERT_EQ(records_of(2).size(), 1u);
  EXPECT_EQ(records_of(2)[0].time, 120u);
  EXPECT_EQ(records_of(2)[0].duration, 119);
  EXPECT_EQ(records_of(2)[0].data1, 70);
  EXPECT_EQ(sd.tracks[2].end_td->time, 239u);
  EXPECT_NE(sel_of(70), nullptr);
  EXPECT_STREQ(edit::undo_menu_text(), "Undo INSERT    ALT-Z or F2");
  edit::undo();
  EXPECT_EQ(sd.tracks[2].start_td, nullptr);
  EXPECT_EQ(records_of(1).size(), 5u);
}

TEST_F(PianoTest, DeletePicksInsideANoteAndUndoRestoresIt) {
  const std::string before = song_bytes();
  press_key('4');
  click_at(icon_x(1), 870);
  ASSERT_EQ(PV_MODE, 2);
  // The edge of a box is not inside it; a clipped note ignores clicks.
  click_at(219, row(64) + 10);
  click_at(1200, row(72) + 10);
  EXPECT_EQ(song_bytes(), before);

  click_at(300, row(64) + 10);
  EXPECT_FALSE(has_record(120, 239, 0x94, 64, 90));
  EXPECT_EQ(records_of(1).size(), 4u);
  EXPECT_EQ(sel_of(64), nullptr);
  EXPECT_EQ(at(300, row(64) + 10), 15);
  EXPECT_STREQ(edit::undo_menu_text(), "Undo DELETE    ALT-Z or F2");
  edit::undo();
  EXPECT_EQ(song_bytes(), before);
}

TEST_F(PianoTest, ARecordThatNoLongerMatchesIsAnInternalError) {
  click_at(icon_x(1), 870);
  sd.tracks[1].start_td[1].data2 = 91;  // changed behind the view's back
  click_at(300, row(64) + 10);
  EXPECT_EQ(ran_dry(), 1);  // the general error box
  EXPECT_EQ(records_of(1).size(), 5u);
}

TEST_F(PianoTest, DraggingMovesTheNoteOntoTheTracksChannel) {
  // Press inside the channel-5 note at 120, 81 units right of its left
  // edge and 10 above its bottom, and drag: the box follows the pointer,
  // snapped to 6 units and to the row.
  mouse_px(px(300), py(338), platform::kLeftPressed);
  mouse_px(px(400), py(420), platform::kMouseMoved, 0, 20);
  mouse_px(px(400), py(420), platform::kLeftReleased, 0, 20);
  pump();
  EXPECT_FALSE(has_record(120, 239, 0x94, 64, 90));
  // The left edge at 319 is 246 units (snapped) into the page: 205
  // ticks; the bottom at 410 lies in the row of note 67.
  EXPECT_TRUE(has_record(205, 239, 0x90, 67, 90));
  EXPECT_EQ(records_of(1).size(), 5u);
  EXPECT_STREQ(edit::undo_menu_text(), "Undo EDIT      ALT-Z or F2");
  ASSERT_EQ(sel_count(), 4);
  EXPECT_EQ(at(330, row(67) + 12), kPvNoteColour);
  EXPECT_EQ(at(300, row(64) + 12), 15);

  // A drag past the right edge stops the box there.
  mouse_px(px(100), py(238), platform::kLeftPressed);
  mouse_px(px(1250), py(238), platform::kMouseMoved, 0, 20);
  mouse_px(px(1250), py(238), platform::kLeftReleased, 0, 20);
  pump();
  EXPECT_FALSE(has_record(0, 119, 0x90, 60, 100));
  // The box's left edge at 1226 - 140 = 1086, snapped to 1089: tick 845.
  EXPECT_TRUE(has_record(845, 119, 0x90, 60, 100));

  edit::undo();
  EXPECT_TRUE(has_record(0, 119, 0x90, 60, 100));
}

TEST_F(PianoTest, AfterADragTheReadoutShowsTheMovedNote) {
  // The press lies 81 units right of the note's left edge and 19 above its
  // bottom: after the drop the pointer's cell is a later time and the row
  // above the note's.
  mouse_px(px(300), py(347), platform::kLeftPressed);
  mouse_px(px(400), py(429), platform::kMouseMoved, 0, 20);
  mouse_px(px(400), py(429), platform::kLeftReleased, 0, 20);
  pump();
  ASSERT_TRUE(has_record(205, 239, 0x90, 67, 90));
  EXPECT_TRUE(shows_text(10, 865, 0, 15, " G3 "));
  EXPECT_TRUE(shows_text(95, 865, 0, 15, " 67"));
  EXPECT_TRUE(shows_text(160, 865, 0, 15, "0001:02:085"));
  EXPECT_EQ(editors::pv_cur_time, 205u);
  EXPECT_EQ(editors::pv_cur_note, 67);
}

TEST_F(PianoTest, NoteDataLengthensANotePastTheTracksEnd) {
  const uint32_t end = sd.tracks[1].end_td->time;
  ASSERT_EQ(end, 1200u);
  then_type_flip(500, 300, ui::pdur_struct[0], "900");
  then_key(ui_test::kEnter);
  double_click_at(651 + 20, row(67) + 10);
  EXPECT_TRUE(steps().empty());
  EXPECT_TRUE(has_record(480, 900, 0x90, 67, 70));
  EXPECT_EQ(sd.tracks[1].end_td->time, 1380u);
  EXPECT_EQ(sd.tracks[1].highest_time, 1380u);
  EXPECT_EQ(sd.highest_time, 1380u);
  ASSERT_NE(sel_of(67), nullptr);
  EXPECT_EQ(sel_of(67)->clipped, 1);
  EXPECT_STREQ(edit::undo_menu_text(), "Undo EDIT      ALT-Z or F2");
  edit::undo();
  EXPECT_TRUE(has_record(480, 59, 0x90, 67, 70));
  EXPECT_EQ(sd.tracks[1].end_td->time, 1200u);
}

TEST_F(PianoTest, AFullArrayRefusesTheInsertAndKeepsTheSong) {
  std::vector<store::event_rec> filler(size_t(store::data_end - sd.next_free - 1),
                                       store::event_rec{0, 0, 0xB0, 7, 100});
  fill(5, filler);
  ASSERT_EQ(sd.next_free, store::data_end);
  storetest::messages.clear();
  const auto before = records_of(1);
  press_key('3');
  click_at(400, row(70) + 5);
  EXPECT_EQ(count("out_of_array"), 1);
  EXPECT_EQ(records_of(1).size(), before.size());
  EXPECT_EQ(sel_of(70), nullptr);
}

TEST_F(PianoTest, TheReadoutFollowsThePointerOverTheRows) {
  // Over the row of note 62, 150 units into the page: 144 is a beat
  // line, 150 one snap step past it, 5 ticks into beat 2.
  toolkit::mouse_set_crsr(px(75 + 150), py(row(62) + 10));
  piano_mouse_moved();
  EXPECT_EQ(pv_cur_note, 62);
  EXPECT_EQ(pv_cur_time, 125u);
  EXPECT_TRUE(shows_text(10, 865, 0, 15, " D3 "));
  EXPECT_TRUE(shows_text(95, 865, 0, 15, " 62"));
  EXPECT_TRUE(shows_text(160, 865, 0, 15, "0001:02:005"));
  // Over the keys: the note changes, the time is not shown anew.
  toolkit::mouse_set_crsr(px(30), py(row(61) + 10));
  piano_mouse_moved();
  EXPECT_EQ(pv_cur_note, 61);
  EXPECT_TRUE(shows_text(10, 865, 0, 15, "C#3 "));
  EXPECT_TRUE(shows_text(160, 865, 0, 15, "0001:02:005"));
  // Over the ruler nothing changes.
  toolkit::mouse_set_crsr(px(300), py(840));
  piano_mouse_moved();
  EXPECT_EQ(pv_cur_note, 61);
}

TEST_F(PianoTest, PitchKeysMoveTheWindowWithinItsLimits) {
  struct {
    uint16_t key;
    int low;
  } steps_[] = {{0x4900, 84}, {0x4900, 104}, {0x4800, 104}, {0x5000, 103}, {0x5100, 79},
                {0x5100, 55}, {0x5100, 31},  {0x5100, 7},   {0x5100, 0},   {0x4800, 1}};
  for (const auto& s : steps_) {
    press_key(s.key);
    EXPECT_EQ(low_scrn_note, s.low);
    EXPECT_EQ(high_scrn_note, s.low + 23);
  }
  press_key(0x4900);
  press_key(0x4900);
  press_key(0x5000);  // 48..71 holds notes 50, 60, 64, 67
  EXPECT_EQ(low_scrn_note, 48);
  EXPECT_NE(sel_of(50), nullptr);
  EXPECT_EQ(sel_of(72), nullptr);
  EXPECT_EQ(sel_of(60)->y1, (60 - 48) * 25 + 228);
  EXPECT_EQ(ui::v_slide_y, 287 + 5 * 48);
}

TEST_F(PianoTest, DraggingTheVerticalSliderSetsTheLowestKey) {
  // The slider's top stands at 287 + 5 per key: 587 for note 60. Dragged
  // 100 units up it gives note 80.
  ASSERT_EQ(ui::v_slide_y, 587);
  mouse_px(px(1264), py(575), platform::kLeftPressed);
  toolkit::event* e = toolkit::get_event(0);
  ASSERT_NE(e, nullptr);
  ASSERT_EQ(e->code, ui::kVSlider);
  mouse_px(px(1264), py(675), platform::kMouseMoved, 0, 20);
  mouse_px(px(1264), py(675), platform::kLeftReleased, 0, 20);
  press_key(ui::kVSlider);
  EXPECT_EQ(low_scrn_note, 80);
  EXPECT_EQ(high_scrn_note, 103);
  EXPECT_EQ(sel_count(), 0);
}

TEST_F(PianoTest, TimeKeysMoveTheNowTimeThePointerAndThePage) {
  struct {
    uint16_t key;
    uint32_t now;
    int first, pointer;
  } steps_[] = {
      {0x4D00, 120, 1, 1}, {0x7400, 1320, 5, 7}, {0x4B00, 1200, 5, 6}, {0x7300, 0, 1, 0},
      {0x4B00, 0, 1, 0},   {0x4F00, 1200, 4, 7}, {0x4D00, 1320, 5, 7},
  };
  for (const auto& s : steps_) {
    SCOPED_TRACE(s.key);
    press_key(s.key);
    EXPECT_EQ(store::now_time, s.now);
    EXPECT_EQ(first_pv_beat, s.first);
    EXPECT_EQ(beat_in_pv_page, s.pointer);
  }
  // The page is drawn from its first beat: the note at 480 (beat 5).
  EXPECT_EQ(sel_of(67)->x1, 75);
}

TEST_F(PianoTest, ZoomChangesThePageAndTheOverviewIsNotEditable) {
  press_key(']');
  EXPECT_EQ(pv_zoom_fact, 2);
  EXPECT_EQ(pv_gridwidth, 72);
  EXPECT_EQ(sel_of(72)->clipped, 0);
  press_key(']');
  // Measure 4's number, at 512 in the ruler, leaves the tool bar's values
  // above it whole.
  EXPECT_TRUE(shows_text(500, 865, 0, 15, " 64"));
  press_key(']');
  EXPECT_EQ(pv_zoom_fact, 4);
  EXPECT_EQ(low_scrn_note, 9);
  EXPECT_EQ(high_scrn_note, 108);
  EXPECT_EQ(pv_row_height, 6);
  ASSERT_NE(sel_of(50), nullptr);
  EXPECT_EQ(sel_of(50)->y1, (50 - 9) * 6 + 228);
  press_key(']');
  EXPECT_EQ(pv_zoom_fact, 4);

  // Clicks in the grid only beep; the pitch keys do nothing.
  press_key('3');
  const std::string before = song_bytes();
  click_at(300, 500);
  press_key(0x4800);
  EXPECT_EQ(song_bytes(), before);
  EXPECT_EQ(low_scrn_note, 9);

  // Zooming in brings the 24-key window back; the tool-bar button does
  // the same as "[".
  click_at(600, 870);
  EXPECT_EQ(pv_zoom_fact, 3);
  EXPECT_EQ(low_scrn_note, 60);
  EXPECT_EQ(pv_row_height, 25);
  // The tool chosen before stays chosen and lit.
  EXPECT_EQ(PV_MODE, 1);
  EXPECT_EQ(pt.type, 5);
  EXPECT_EQ(at(icon_x(5), 915), kPvGrey);

  // From zoom 3 (32 beats) with the now time at beat 20 the page
  // advances half a page when zooming in.
  store::now_time = 19 * 120;
  press_key('[');
  EXPECT_EQ(pv_zoom_fact, 2);
  EXPECT_EQ(first_pv_beat, 17);
}

TEST_F(PianoTest, AFullPageShowsTheOverflowMark) {
  std::vector<store::event_rec> many;
  for (uint32_t t = 0; t < 300; ++t) many.push_back({t, 1, 0x90, 61, 100});
  fill(3, many);
  store::current_track = 3;
  draw_piano_view();
  EXPECT_EQ(sel_count(), kSelSize);
  EXPECT_TRUE(shows_text(1260, 15, 0, 15, "."));
  store::current_track = 1;
  draw_piano_view();
  EXPECT_TRUE(shows_text(1260, 15, 0, 15, " "));
}

TEST_F(PianoTest, WideMetersLeaveClicksUnsnapped) {
  sd.numerator = 7;
  store::set_time_base();
  press_key(']');
  press_key(']');
  ASSERT_EQ(pv_zoom_fact, 3);
  EXPECT_EQ(pv_snap_width, 0);
  press_key('4');
  click_at(75 + 13, row(62) + 5);
  bool found = false;
  for (const auto& e : records_of(1)) found |= e.data1 == 62;
  EXPECT_TRUE(found);
}

TEST_F(PianoTest, WhilePlayingThePointerFollowsAndThePageTurns) {
  engine::PLAY_RECORD = 1;
  // Editing is refused, zoom is not.
  click_at(icon_x(1), 870);
  EXPECT_EQ(PV_MODE, 0);
  press_key(0x4D00);
  EXPECT_EQ(store::now_time, 0u);

  store::now_time = 3 * 120;
  piano_follow_beat();
  EXPECT_EQ(beat_in_pv_page, 3);
  EXPECT_EQ(first_pv_beat, 1);
  // The marker moves on: gone from beat 3, drawn at beat 4.
  EXPECT_GT(count_in(3 * 144 + 74, 829, 3 * 144 + 94, 840, 0), 5);
  store::now_time = 4 * 120;
  piano_follow_beat();
  EXPECT_EQ(count_in(3 * 144 + 74, 829, 3 * 144 + 94, 840, 0), 0);
  EXPECT_GT(count_in(4 * 144 + 74, 829, 4 * 144 + 94, 840, 0), 5);
  store::now_time = 8 * 120;
  piano_follow_beat();
  EXPECT_EQ(first_pv_beat, 9);
  EXPECT_EQ(beat_in_pv_page, 0);
  // The clipped note of the first page starts before this one: an outline.
  EXPECT_EQ(sel_of(72), nullptr);
  EXPECT_EQ(at(100, row(72)), kPvNoteColour);

  press_key(']');
  EXPECT_EQ(pv_zoom_fact, 2);
  engine::PLAY_RECORD = 0;
}

}  // namespace
