#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "store/goto.h"
#include "support/store_fixture.h"

using namespace store;
using namespace storetest;

namespace {

std::string shown_measures;

class SongTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    report.show_measures = [](const char* text) { shown_measures = text; };
  }
};

TEST_F(SongTest, EmptySongHoldsOnlyTheConductor) {
  shown_measures.clear();
  FILE_LOADED = 1;
  load_warning_answer = 1;
  new_seq();
  EXPECT_EQ(FILE_LOADED, 0);
  EXPECT_EQ(shown_measures, "    0");  // init_struct, before any change
  EXPECT_EQ(sd.num_tracks, 1);
  EXPECT_STREQ(sd.title, "UNTITLED");
  EXPECT_STREQ(current_file, "NONE");
  EXPECT_EQ(sd.tempo, 100);
  EXPECT_EQ(sd.numerator, 4);
  EXPECT_EQ(sd.denominator, 4);
  EXPECT_EQ(sd.clocks_per_click, 24);
  const track_rec& c = sd.tracks[0];
  EXPECT_STREQ(c.name, "Conductor");
  EXPECT_EQ(c.start_td, data_top);
  EXPECT_EQ(c.num_events, 3u);
  EXPECT_EQ(sd.next_free, data_top + 3);
  EXPECT_TRUE(same(data_top[0], event_rec{0, 0, 0xE0, 100, 0xFF}));
  EXPECT_TRUE(same(data_top[1], event_rec{0, 0, 0xE6, 4, 0xFF}));
  EXPECT_TRUE(same(data_top[2], event_rec{0, 0, 0xFC, 0xFF, 0xFF}));
  for (int i = 1; i < kNumTracks; ++i) {
    EXPECT_EQ(sd.tracks[i].start_td, nullptr);
    EXPECT_EQ(sd.tracks[i].bank, 128);
    EXPECT_EQ(tc[i].bank, 128);
  }
  EXPECT_EQ(ssc[5].volume, 100);
  EXPECT_EQ(ssc[5].pan, 64);
  EXPECT_EQ(ssc[5].play, 1);
  EXPECT_EQ(current_track, 1);
  EXPECT_EQ(selected_tracks[1], 1);
  EXPECT_EQ(get_active_tracks(), 0);
  EXPECT_EQ(trkp[0].load(), data_top);
  EXPECT_EQ(layout_fault(), "");
  find_highest_time();
  EXPECT_EQ(shown_measures, "    1");
  EXPECT_EQ(sd.highest_time, 0u);
  EXPECT_EQ(FILE_LOADED, 1);
  expect_sound();
}

TEST_F(SongTest, NewIsRefusedWhenTheChangedSongIsNotGivenUp) {
  fill(3, {note(0, 10)});
  ASSERT_EQ(FILE_LOADED, 1);
  load_warning_answer = 0;
  new_seq();
  EXPECT_NE(sd.tracks[3].start_td, nullptr);
  EXPECT_EQ(FILE_LOADED, 1);
  // An unchanged song is replaced without asking.
  FILE_LOADED = 0;
  new_seq();
  EXPECT_EQ(sd.tracks[3].start_td, nullptr);
  expect_sound();
}

// What counts as a change since the song was made: everything a .kmf keeps
// but the current-track mark; putting a value back undoes the change.
TEST_F(SongTest, SongChangedFollowsWhatIsSaved) {
  struct Case {
    const char* name;
    std::function<void()> change, revert;
    bool changes;
  } const cases[] = {
      {"tempo", [] { sd.tempo = 140; }, [] { sd.tempo = 100; }, true},
      {"title", [] { sd.title[0] = 'X'; }, [] { sd.title[0] = 'U'; }, true},
      {"mixer pan", [] { ssc[15].pan = 0; }, [] { ssc[15].pan = 64; }, true},
      {"channel of an empty track", [] { sd.tracks[72].channel = 9; },
       [] { sd.tracks[72].channel = 0; }, true},
      {"track name", [] { sd.tracks[5].name[0] = 'B'; }, [] { sd.tracks[5].name[0] = 0; }, true},
      {"current mark", [] { sd.tracks[5].current_mark = 1; }, [] { sd.tracks[5].current_mark = 0; },
       false},
      {"the playing row shown", [] { tc[5].current_mark = 1; }, [] { tc[5].current_mark = 0; },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    init_new_seq();
    ASSERT_FALSE(song_changed());
    c.change();
    EXPECT_EQ(song_changed(), c.changes);
    c.revert();
    EXPECT_FALSE(song_changed());
  }
  // Events: a note makes a change, taking it out again does not.
  init_new_seq();
  FILE_LOADED = 0;
  fill(3, {note(0, 10)});
  EXPECT_TRUE(song_changed());
  mark_song_saved();
  EXPECT_FALSE(song_changed());
  sd.tracks[3].start_td->data2 = 1;  // its velocity, in place
  find_highest_time();
  EXPECT_TRUE(song_changed());
  sd.tracks[3].start_td->data2 = note(0, 10).data2;
  EXPECT_FALSE(song_changed());
}

// New on a changed song asks Save / Don't save / Cancel (and not the load
// warning); an unchanged one that was loaded asks the load warning.
TEST_F(SongTest, NewAsksAboutAChangedSong) {
  static int asked_save = 0, asked_warning = 0, save_answer = 0;
  report.save_changes = [] { return ++asked_save, save_answer; };
  report.msg_load_warning = [] { return ++asked_warning, 1; };
  fill(3, {note(0, 10)});
  save_answer = 0;
  new_seq();
  EXPECT_NE(sd.tracks[3].start_td, nullptr);
  EXPECT_EQ(asked_save, 1);
  save_answer = 1;
  new_seq();
  EXPECT_EQ(sd.tracks[3].start_td, nullptr);
  EXPECT_EQ(asked_save, 2);
  EXPECT_EQ(asked_warning, 0);
  // As after a load: FILE_LOADED set, nothing changed since.
  find_highest_time();
  mark_song_saved();
  new_seq();
  EXPECT_EQ(asked_save, 2);
  EXPECT_EQ(asked_warning, 1);
  expect_sound();
}

TEST_F(SongTest, MeterGivesTicksPerBeatAndMeasure) {
  struct {
    int16_t num, den;
    uint16_t tpb, tpm;
  } cases[] = {{6, 8, 60, 360},  {2, 2, 240, 480}, {24, 16, 30, 720},
               {3, 4, 120, 360}, {4, 4, 120, 480}, {0, 0, 120, 480}};
  for (auto c : cases) {
    sd.numerator = c.num;
    sd.denominator = c.den;
    set_time_base();
    EXPECT_EQ(tpb, c.tpb) << c.num << "/" << c.den;
    EXPECT_EQ(tpm, c.tpm) << c.num << "/" << c.den;
  }
  for (int i = 0; i < sizeof_time_sig_table; ++i) {
    sd.numerator = time_sig_num_table[i];
    sd.denominator = time_sig_den_table[i];
    set_time_base();
    EXPECT_EQ(tpb * sd.denominator, 480);
  }
}

TEST_F(SongTest, ArraySizeIsHalfTheBudgetInRecords) {
  EXPECT_EQ(array_records_for(64u << 20), (64u << 20) / 2 / 9 - 2);
  EXPECT_EQ(array_records_for(90), 3u);  // the conductor alone
  EXPECT_EQ(array_records_for(80), 0u);
  // Beyond what 32 bits count, the budget is capped rather than wrapped.
  EXPECT_EQ(array_records_for(uint64_t(1) << 40), UINT32_MAX / 9 - 2);
  EXPECT_EQ(main_size_in_bytes, data_array_size * 9);
  EXPECT_EQ(data_end - data_top, ptrdiff_t(data_array_size));
}

TEST_F(SongTest, ClearTracksLeavesOnlyEmptySlots) {
  fill(2, {note(5, 5)});
  clear_tracks();
  for (const event_rec* p = data_top; p < data_end; ++p)
    ASSERT_TRUE(same(*p, event_rec{0xFFFFFFFF, 0, 0xFF, 0xFF, 0xFF}));
  for (const track_rec& t : sd.tracks) EXPECT_EQ(t.start_td, nullptr);
  init_struct();
  get_active_tracks();
  expect_sound();
}

TEST_F(SongTest, ActiveTracksAndPlayPositions) {
  fill(4, {note(0, 10)});
  fill(9, {});
  EXPECT_EQ(get_active_tracks(), 9);
  EXPECT_EQ(tracks_left.load(), 2);
  EXPECT_EQ(trkp[4].load(), sd.tracks[4].start_td);
  EXPECT_EQ(trkp[9].load(), sd.tracks[9].start_td);
  EXPECT_EQ(trkp[5].load(), nullptr);
  sd.num_tracks = 4;
  put_active_tracks();
  EXPECT_EQ(sd.tracks[3].active, 1);
  EXPECT_EQ(sd.tracks[4].active, 1);
  sd.num_tracks = 3;
  expect_sound();
}

TEST_F(SongTest, HighestTimeIsTheLatestEndAndSkipsInactiveTracks) {
  fill(1, {note(0, 100)});
  fill(2, {ctl(700)});
  find_highest_time();
  EXPECT_EQ(sd.tracks[1].highest_time, 100u);
  EXPECT_EQ(sd.tracks[2].highest_time, 701u);
  EXPECT_EQ(sd.highest_time, 701u);
  // An end record only: a track with data, of end time 0.
  fill(3, {});
  EXPECT_EQ(sd.tracks[3].num_events, 1u);
  EXPECT_EQ(sd.tracks[3].highest_time, 0u);
  expect_sound();
}

}  // namespace
