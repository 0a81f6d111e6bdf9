// The track and song commands through their dialogs: copy, kill and change
// the current track, key and time signature, default velocity and the
// input channel bump.
#include "edit/trackcmd.h"

#include "engine/routine2.h"
#include "record/rec_byte.h"
#include "support/edit_fixture.h"
#include "ui/getflip.h"
#include "ui/tracks.h"

namespace {

using namespace edit_test;
using storetest::note;

class TrackCommands : public EditTest {
 protected:
  void TearDown() override {
    // The note names and dialog values are program-wide; the next test
    // starts with sharps and the new-song values.
    store::sd.key_sig = 0;
    edit::set_popup_defaults();
    record::channel_bump = 0;
    edit::default_velocity = 64;
    EditTest::TearDown();
  }
};

TEST_F(TrackCommands, CopyTrackIntoItselfIsRefusedAndIntoAnEmptyTrackCopies) {
  fill(1, {note(0, 10), note(120, 10)});
  std::string before = song_bytes();
  then_type_flip(500, 300, ui::copy_track_struct[0], "1");
  then_key(ui_test::kEnter);
  run(edit::do_copy_track);
  EXPECT_EQ(count("same_track"), 1);
  EXPECT_EQ(song_bytes(), before);

  // The field keeps its last value: Enter alone copies into track 1 again.
  then_key(ui_test::kEnter);
  run(edit::do_copy_track);
  EXPECT_EQ(count("same_track"), 2);

  then_type_flip(500, 300, ui::copy_track_struct[0], "5");
  then_key(ui_test::kEnter);
  run(edit::do_copy_track);
  EXPECT_EQ(times_of(5), times_of(1));
}

TEST_F(TrackCommands, KillDeletesTheCurrentTrackAndLeavesTheUndo) {
  fill(1, {note(0, 10)});
  fill(2, {note(0, 10)});
  edit::undo_copy_all(1);
  edit::set_undo_menu("PASTE");

  store::current_track = 3;  // no data: nothing happens
  std::string before = song_bytes();
  then_key(ui_test::kEnter);
  run(edit::do_kill);
  EXPECT_EQ(song_bytes(), before);
  EXPECT_EQ(count("updating"), 0);

  store::current_track = 2;
  then_key(ui_test::kEsc);
  run(edit::do_kill);
  EXPECT_NE(store::sd.tracks[2].start_td, nullptr) << "Cancel";

  then_key(ui_test::kEnter);
  run(edit::do_kill);
  EXPECT_EQ(store::sd.tracks[2].start_td, nullptr);
  EXPECT_NE(store::sd.tracks[1].start_td, nullptr);
  EXPECT_TRUE(edit::undo_available());
}

TEST_F(TrackCommands, ChangeMovesTheCurrentMarkAndScrollsToATrackOffThePage) {
  store::first_track = 1;
  store::current_track = 1;
  store::selected_tracks[1] = 3;  // current and marked
  store::selected_tracks[20] = 2;
  then_type_flip(600, 400, ui::change_struct[0], "20");
  then_key(ui_test::kEnter);
  run(edit::do_change);
  EXPECT_EQ(store::current_track, 20);
  EXPECT_EQ(store::first_track, 20);
  EXPECT_EQ(ui::track_page_vpos, 1);
  EXPECT_EQ(store::selected_tracks[1], 2);
  EXPECT_EQ(store::selected_tracks[20], 3);
  EXPECT_EQ(store::tc[1].current_mark, 0);
  EXPECT_EQ(store::tc[20].current_mark, 1);
  EXPECT_EQ(count("draw"), 1);

  struct Case {
    int track, want_first, want_row;
    uint8_t want_old;  // the marks left on the track that was current
  };
  // From the page starting at 20: on the page, above it, near the end.
  const Case cases[] = {{31, 20, 12, 2}, {25, 20, 6, 0}, {3, 3, 1, 0}, {72, 61, 12, 0}};
  for (const Case& c : cases) {
    int old = store::current_track;
    edit::change_current_track(c.track);
    EXPECT_EQ(store::first_track, c.want_first) << c.track;
    EXPECT_EQ(ui::track_page_vpos, c.want_row) << c.track;
    EXPECT_EQ(store::selected_tracks[old], c.want_old) << c.track;
    EXPECT_EQ(store::selected_tracks[c.track], 1) << c.track;
  }

  // The dialog opens on the current track.
  run(edit::do_change);
  EXPECT_STREQ(ui::change_track_to, "72");
}

TEST_F(TrackCommands, KeySignatureButtonsGiveTheKeyAndRespellTheNoteNames) {
  struct Case {
    int button;
    int16_t key;
    const char* a_sharp;  // note 70's short name
  };
  const Case cases[] = {{9, -2, "Bb3"}, {0, 7, "A#3"}, {14, -7, "Bb3"}, {7, 0, "A#3"}};
  std::strcpy(ui::copy_note_low, "A#3");
  for (const Case& c : cases) {
    then_click_item(550, 800, ui::key_sig_struct[c.button]);
    then_key(ui_test::kEnter);
    run(edit::do_key_sig);
    EXPECT_EQ(store::sd.key_sig, c.key) << c.button;
    EXPECT_STREQ(engine::note_table2[71], c.a_sharp) << c.button;
    EXPECT_STREQ(ui::note_table2[71], c.a_sharp) << c.button;
    EXPECT_STREQ(ui::copy_note_low, c.a_sharp) << "the field names the same note";
  }
  // Opened again, the song's key is the one chosen.
  store::sd.key_sig = -3;
  run(edit::do_key_sig);
  EXPECT_EQ(ui::key_sig_choice[10], 1);
  EXPECT_EQ(store::sd.key_sig, -3) << "Cancel";
}

TEST_F(TrackCommands, TimeSignatureSetsTheMeterAndMovesTheBarLinesOnly) {
  fill(1, {note(360, 10)});
  std::string before = song_bytes();
  then_click_item(700, 700, ui::time_sig_struct[10]);  // 6/8
  then_key(ui_test::kEnter);
  run(edit::do_time_sig);
  EXPECT_EQ(store::sd.numerator, 6);
  EXPECT_EQ(store::sd.denominator, 8);
  EXPECT_EQ(store::tpb, 60);
  EXPECT_EQ(store::tpm, 360);
  char text[store::kTimeTextSize];
  store::time_to_char(records_of(1)[0].time, text);
  EXPECT_STREQ(text, "   2:01:000");
  EXPECT_EQ(song_bytes(), before);

  // Opened again it shows 6/8; Cancel after choosing another keeps it.
  then_click_item(700, 700, ui::time_sig_struct[18]);
  then_key(ui_test::kEsc);
  run(edit::do_time_sig);
  EXPECT_EQ(ui::time_sig_choice[10], 1);
  EXPECT_EQ(store::tpm, 360);
}

TEST_F(TrackCommands, VelocityDefaultAndInputBumpTakeTheirFields) {
  then_type_flip(500, 300, ui::set_dflt_vel_struct[0], "100");
  then_key(ui_test::kEnter);
  run(edit::do_set_velocity_default);
  EXPECT_EQ(edit::default_velocity, 100);
  run(edit::do_set_velocity_default);  // Cancel
  EXPECT_STREQ(ui::dflt_vel_text, "100");
  EXPECT_EQ(edit::default_velocity, 100);

  then_type_flip(700, 300, ui::cb_amount_struct[0], "3");
  then_key(ui_test::kEnter);
  run(edit::do_channel_bump);
  EXPECT_EQ(record::channel_bump.load(), 3);
  then_type_flip(700, 300, ui::cb_amount_struct[0], "-");
  then_key(ui_test::kEnter);
  run(edit::do_channel_bump);
  EXPECT_EQ(record::channel_bump.load(), 0);
  // Off shows as a dash.
  run(edit::do_channel_bump);
  EXPECT_STREQ(ui::flip_shown(ui::cb_channel, ui::channel_items), "-");
}

}  // namespace
