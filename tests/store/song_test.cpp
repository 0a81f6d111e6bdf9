#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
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

// The record a walk from the start of the run finds: what the views did
// before the search by halves, and what it must still find.
event_rec* walked_to(int track, uint32_t time) {
  const track_rec& t = sd.tracks[track];
  event_rec* p = t.start_td;
  while (p != t.end_td && p->time < time) ++p;
  return p;
}

TEST_F(SongTest, FirstAtOrAfterFindsWhatTheWalkFinds) {
  struct shape {
    const char* name;
    std::vector<uint32_t> times;
    bool in_order;
  };
  const shape shapes[] = {
      {"end record only", {}, true},
      {"one record", {50}, true},
      {"in order with equal times", {0, 0, 10, 10, 10, 20, 35, 35}, true},
      {"all at one time", {7, 7, 7, 7}, true},
      {"the first record late", {40, 10, 20, 30}, false},
      {"one pair swapped", {0, 10, 30, 20, 40}, false},
      {"descending", {30, 20, 10, 0}, false},
  };
  const uint32_t probes[] = {0, 1, 7, 10, 11, 20, 25, 35, 36, 40, 41, 1000, UINT32_MAX};
  for (const shape& s : shapes) {
    SCOPED_TRACE(s.name);
    init_new_seq();
    std::vector<event_rec> recs;
    for (uint32_t t : s.times) recs.push_back(note(t, 5, uint8_t(60 + recs.size())));
    fill(2, recs);
    EXPECT_EQ(track_in_order(2), s.in_order);
    for (uint32_t time : probes) {
      SCOPED_TRACE(time);
      EXPECT_EQ(first_at_or_after(2, time), walked_to(2, time));
    }
  }
  EXPECT_EQ(first_at_or_after(5, 0), nullptr);  // no data
  EXPECT_EQ(first_at_or_after(-1, 0), nullptr);
  EXPECT_EQ(first_at_or_after(kNumTracks, 0), nullptr);
  EXPECT_FALSE(track_in_order(5));
}

// Long runs, in order or with a few records out of place, against the walk
// at random times; and the answer follows the records when they change
// after a search, through the store or written in place.
TEST_F(SongTest, FirstAtOrAfterFollowsChangedRecords) {
  std::mt19937 rng(18);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    init_new_seq();
    const auto n = uint32_t(rng() % 300);
    std::vector<event_rec> recs;
    uint32_t time = rng() % 3;
    for (uint32_t i = 0; i < n; ++i) {
      time += rng() % 4;  // many equal times
      recs.push_back(note(time, 1));
    }
    const int swaps = round % 3;  // none, one or two records out of place
    for (int k = 0; k < swaps && n > 1; ++k) std::swap(recs[rng() % n], recs[rng() % n]);
    fill(1, recs);
    for (int q = 0; q < 50; ++q) {
      const uint32_t at = rng() % (time + 5);
      ASSERT_EQ(first_at_or_after(1, at), walked_to(1, at)) << "at " << at;
    }
    if (n < 3) continue;
    // A record written back in place, as a transform does, then the
    // check that ends every command.
    track_rec& t = sd.tracks[1];
    uint32_t moved = 0;
    for (const event_rec& r : records_of(1)) moved = std::max(moved, r.time + 1);
    t.start_td[n / 2].time = moved;
    testall("test", "TEST", 1);
    EXPECT_FALSE(track_in_order(1));
    ASSERT_EQ(first_at_or_after(1, moved), t.start_td + n / 2);
    // A late record put in at the start by the store.
    const event_rec late = note(moved + 1, 1);
    ASSERT_EQ(insert_event(t.start_td, &late, 1), 0);
    ASSERT_EQ(first_at_or_after(1, late.time), t.start_td);
  }
}

}  // namespace
