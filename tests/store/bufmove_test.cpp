/*
 * Tests for the event store's buffer moves, run on the StoreTest fixture: single and bulk insert,
 * merge and delete, whole-track create, delete and copy, sliding and block deletion, end-time
 * recalculation, and the raw byte move. Tracks occupy consecutive runs of one record array, each
 * closed by an end record, so an edit in one track shifts the start, end and play pointer of every
 * higher track. Most tests finish with expect_sound(), which checks that the shared song state is
 * consistent again. FullArrayTest builds the same fixture on a 12-record array to reach the
 * out_of_array refusals.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/store_fixture.h"

using namespace store;
using namespace storetest;

namespace {

using BufmoveTest = StoreTest;

// Collects the time of each record in the track, in stored order, so a test can compare a whole
// track with one vector.
std::vector<uint32_t> times_of(int track) {
  std::vector<uint32_t> out;
  for (const event_rec& r : records_of(track)) out.push_back(r.time);
  return out;
}

TEST_F(BufmoveTest, InsertIntoTheHighestTrackMovesOnlyItsEnd) {
  fill(1, {note(0, 10)});
  fill(2, {note(0, 10), note(20, 10)});
  get_active_tracks();
  // Track 1 lies below track 2, so inserting into track 2 must leave it untouched.
  event_rec* track1_start = sd.tracks[1].start_td;
  event_rec* end2 = sd.tracks[2].end_td;
  event_rec r = ctl(30);
  // Inserting at the end record puts the new record in that slot and pushes the end record, and
  // the free pointer, up by one.
  ASSERT_EQ(insert_event(end2, &r, 2), 0);
  EXPECT_EQ(sd.tracks[1].start_td, track1_start);
  EXPECT_EQ(sd.tracks[2].end_td, end2 + 1);
  EXPECT_TRUE(same(*end2, r));
  EXPECT_EQ(sd.next_free, end2 + 2);
  expect_sound();
}

TEST_F(BufmoveTest, InsertBelowAdvancesEveryHigherTrackAndPlayPosition) {
  // One note per track gives every track except track 0 a note record and an end record.
  for (int t = 1; t < kNumTracks; ++t) fill(t, {note(t, 5)});
  get_active_tracks();
  // Playback part-way into track 40: it must keep its place.
  trkp[40].store(sd.tracks[40].end_td);
  // Snapshots of each track's pointers, taken before the insert so the shifts can be measured
  // against them.
  std::vector<event_rec*> starts, ends, plays;
  for (int t = 0; t < kNumTracks; ++t) {
    starts.push_back(sd.tracks[t].start_td);
    ends.push_back(sd.tracks[t].end_td);
    plays.push_back(trkp[t].load());
  }
  event_rec r = note(0, 1);
  // A record inserted into track 1 lies below every other filled track except track 0.
  ASSERT_EQ(insert_event(sd.tracks[1].start_td, &r, 1), 0);
  for (int t = 2; t < kNumTracks; ++t) {
    EXPECT_EQ(sd.tracks[t].start_td, starts[t] + 1) << t;
    EXPECT_EQ(sd.tracks[t].end_td, ends[t] + 1) << t;
    EXPECT_EQ(trkp[t].load(), plays[t] + 1) << t;
  }
  EXPECT_EQ(sd.tracks[1].start_td, starts[1]);
  EXPECT_EQ(trkp[1].load(), plays[1]);  // the edited track's position is the editor's business
  EXPECT_EQ(trkp[0].load(), plays[0]);
  // One note plus the end record made 2 records, and the new note makes 3.
  EXPECT_EQ(sd.tracks[1].num_events, 3u);
  expect_sound();
  // And back.
  delete_event(sd.tracks[1].start_td, 1);
  // Deleting the inserted record moves every higher play pointer back to where it was.
  for (int t = 2; t < kNumTracks; ++t) EXPECT_EQ(trkp[t].load(), plays[t]) << t;
  expect_sound();
}

TEST_F(BufmoveTest, DeleteMatchingClosesOneHoleAndKeepsPlayPositionsAbove) {
  // Four of the six records are ctl ones, with the notes at 10 and 40 between them.
  fill(1, {ctl(0), note(10, 5), ctl(20), ctl(30), note(40, 500), ctl(50)});
  fill(2, {note(0, 5), ctl(10)});
  fill(3, {note(0, 5)});
  get_active_tracks();
  trkp[2].store(sd.tracks[2].start_td + 1);  // playback part-way into track 2
  event_rec* play1 = trkp[1].load();
  event_rec* play2 = trkp[2].load();
  event_rec* play3 = trkp[3].load();
  event_rec* old_free = sd.next_free;
  const uint32_t end1 = sd.tracks[1].end_td->time;
  // Selects records whose status high nibble is 0xB0; the four ctl records above match it.
  auto is_ctl = [](const event_rec& r) { return (r.status & 0xF0) == 0xB0; };
  // The four matching records are removed in one pass, so tracks 2 and 3 shift down by exactly
  // four records rather than once per deletion.
  EXPECT_EQ(delete_matching(1, is_ctl), 4u);
  EXPECT_EQ(times_of(1), (std::vector<uint32_t>{10, 40}));
  EXPECT_EQ(sd.tracks[1].end_td->time, end1);  // as delete_event leaves it
  EXPECT_EQ(sd.tracks[1].num_events, 3u);
  EXPECT_EQ(trkp[1].load(), play1);
  EXPECT_EQ(trkp[2].load(), play2 - 4);
  EXPECT_EQ(trkp[3].load(), play3 - 4);
  EXPECT_EQ(sd.next_free, old_free - 4);
  EXPECT_EQ(times_of(2), (std::vector<uint32_t>{0, 10}));
  EXPECT_EQ(delete_matching(1, is_ctl), 0u);  // nothing left to pick
  // Track 4 was never filled.
  EXPECT_EQ(delete_matching(4, is_ctl), 0u);  // no data: nothing to do
  EXPECT_EQ(messages, std::vector<std::string>{});
  expect_sound();
  // kNumTracks is one past the last track index; this is reported, unlike an empty track.
  EXPECT_EQ(delete_matching(kNumTracks, is_ctl), 0u);
  EXPECT_EQ(messages, std::vector<std::string>{"general BUFMOVE"});
  messages.clear();
}

TEST_F(BufmoveTest, InsertRaisesTheEndTime) {
  // A record at 119 that is not a note gives an end time of 120, one beyond it.
  fill(1, {ctl(119)});
  ASSERT_EQ(sd.tracks[1].end_td->time, 120u);
  // Each step inserts at the current end record and checks the end time afterwards, so every
  // expected value builds on the one before it.
  struct {
    event_rec rec;
    uint32_t end;
  } steps[] = {
      {note(100, 50), 150},                    // a note's whole length
      {ctl(150), 151},                         // at or past the end: one beyond it
      {ctl(149), 151},                         // before the end: unchanged
      {event_rec{160, 0, 0xA0, 60, 10}, 160},  // poly pressure counts like a note
      {event_rec{150, 0, 0x90, 60, 10}, 160},  // a note inside: unchanged
      {event_rec{160, 0, 0xE0, 0, 64}, 161},
      {note(0xFFFFFF00u, 0x200), 0xFFFFFFFFu},  // an end past 32 bits stays at the last tick
  };
  for (auto s : steps) {
    // Each step inserts again at the end record that the previous step left.
    ASSERT_EQ(insert_event(sd.tracks[1].end_td, &s.rec, 1), 0);
    EXPECT_EQ(sd.tracks[1].end_td->time, s.end) << s.rec.time;
  }
  expect_sound();
}

TEST_F(BufmoveTest, InsertAtNullOnlyBeeps) {
  fill(1, {note(0, 10)});
  event_rec r = note(5, 5);
  // A null place returns 0 and only produces a beep; num_events stays at 2 (note plus end record).
  EXPECT_EQ(insert_event(nullptr, &r, 1), 0);
  EXPECT_EQ(messages, std::vector<std::string>{"beep"});
  EXPECT_EQ(sd.tracks[1].num_events, 2u);
  messages.clear();
  // A place outside the track's run is a fault of the caller, reported.
  EXPECT_EQ(insert_event(sd.tracks[0].start_td, &r, 1), -1);
  EXPECT_EQ(messages, std::vector<std::string>{"general BUFMOVE"});
  messages.clear();
  expect_sound();
}

TEST_F(BufmoveTest, MergePlacesARecordFirstAmongThoseOfItsTime) {
  // The last argument of ctl is its first data byte, used here as a label so the order can be read
  // back.
  fill(1, {ctl(10, 1), ctl(20, 2), ctl(20, 3), ctl(30, 4)});
  event_rec r = ctl(20, 9);
  // Merging finds the place by time: the new record at 20 goes ahead of the existing ones at 20,
  // giving 1, 9, 2, 3, 4.
  ASSERT_EQ(merge_event(&r, 1), 0);
  std::vector<uint8_t> order;
  for (const event_rec& e : records_of(1)) order.push_back(e.data1);
  EXPECT_EQ(order, (std::vector<uint8_t>{1, 9, 2, 3, 4}));
  // Later than everything: before the end record.
  r = ctl(500, 8);
  ASSERT_EQ(merge_event(&r, 1), 0);
  EXPECT_EQ(records_of(1).back().data1, 8);
  EXPECT_EQ(sd.tracks[1].end_td->time, 501u);
  expect_sound();
}

TEST_F(BufmoveTest, MergeCreatesAnEmptyTrack) {
  // Track 7 has no data, so merge_event must first create it; the end time becomes 40 + 10 = 50.
  event_rec r = note(40, 10);
  ASSERT_EQ(merge_event(&r, 7), 0);
  // Track 0 plus the new track 7.
  EXPECT_EQ(sd.num_tracks, 2);
  EXPECT_EQ(records_of(7).size(), 1u);
  EXPECT_EQ(sd.tracks[7].end_td->time, 50u);
  expect_sound();
}

TEST_F(BufmoveTest, CreateTrackBetweenNeighbours) {
  fill(3, {note(0, 10)});
  fill(8, {note(0, 20)});
  get_active_tracks();
  event_rec* start8 = sd.tracks[8].start_td;
  // Track 5's new end record goes directly after track 3's end record, and track 8 shifts up by
  // one.
  ASSERT_EQ(create_new_track(5), 0);
  EXPECT_EQ(sd.tracks[5].start_td, sd.tracks[3].end_td + 1);
  EXPECT_EQ(sd.tracks[8].start_td, start8 + 1);
  EXPECT_EQ(sd.tracks[5].end_td, sd.tracks[5].start_td);
  EXPECT_EQ(sd.tracks[5].num_events, 1u);
  EXPECT_EQ(sd.tracks[5].play, 1);
  EXPECT_EQ(sd.tracks[5].active, 1);
  EXPECT_EQ(tc[5].current_mark, 1);
  EXPECT_EQ(tc[5].play, 1);
  EXPECT_EQ(TRACKDATA, 1);
  EXPECT_EQ(trkp[5].load(), sd.tracks[5].start_td);
  EXPECT_EQ(trkp[8].load(), sd.tracks[8].start_td);
  EXPECT_EQ(sd.num_tracks, 4);
  expect_sound();
  // A second time: the message, and nothing changes.
  EXPECT_EQ(create_new_track(5), -1);
  EXPECT_EQ(messages, std::vector<std::string>{"got_data"});
  messages.clear();
  EXPECT_EQ(sd.num_tracks, 4);
  expect_sound();
}

TEST_F(BufmoveTest, DeleteTrackWithNeighboursResetsItsSettings) {
  fill(2, {note(0, 10)});
  // Three records plus the end record, so deleting track 3 frees four records.
  fill(3, {note(0, 10), note(5, 10), ctl(7)});
  fill(4, {note(1, 1)});
  std::strcpy(sd.tracks[3].name, "Bass");
  sd.tracks[3].transpose = 5;
  sd.tracks[3].patch = 33;
  tc[3].patch = 33;
  get_active_tracks();
  event_rec* start4 = sd.tracks[4].start_td;
  // Deleting also resets the track's name, transpose, patch and bank and selects it, as checked
  // below.
  delete_track(3);
  EXPECT_EQ(sd.tracks[3].start_td, nullptr);
  EXPECT_EQ(sd.tracks[3].num_events, 0u);
  EXPECT_STREQ(sd.tracks[3].name, "");
  EXPECT_EQ(sd.tracks[3].transpose, 0);
  EXPECT_EQ(sd.tracks[3].patch, 0);
  EXPECT_EQ(sd.tracks[3].bank, 128);
  EXPECT_EQ(sd.tracks[3].current_mark, 1);
  EXPECT_EQ(tc[3].patch, 0);
  EXPECT_EQ(tc[3].bank, 128);
  EXPECT_EQ(selected_tracks[3], 1);
  EXPECT_EQ(sd.tracks[4].start_td, start4 - 4);
  EXPECT_EQ(sd.num_tracks, 3);
  EXPECT_EQ(messages, (std::vector<std::string>{"updating", "clear"}));
  messages.clear();
  expect_sound();
  // A track without data: nothing at all.
  delete_track(3);
  EXPECT_EQ(messages, std::vector<std::string>{});
  // The last track of the array.
  delete_track(4);
  EXPECT_EQ(sd.next_free, sd.tracks[2].end_td + 1);
  messages.clear();
  expect_sound();
}

TEST_F(BufmoveTest, CopyTrackDownwardsMovesTheSourceUp) {
  // Two notes at the same time followed by a ctl at 0; the copy must keep this order rather than
  // re-sort it.
  std::vector<event_rec> recs = {note(0, 10, 60), note(0, 10, 64), ctl(0, 7, 90), note(30, 200)};
  fill(10, recs);
  fill(12, {note(1, 1)});
  std::strcpy(sd.tracks[10].name, "Piano");
  sd.tracks[10].channel = 3;
  sd.tracks[10].solo = 1;
  tc[10].transpose = -2;
  tc[10].reserved2 = 9;
  get_active_tracks();
  event_rec* start10 = sd.tracks[10].start_td;
  // The destination lies below the source, so the source track shifts up by the size of the copy.
  copy_track(10, 2);
  // An identical run, chords in their order.
  std::vector<event_rec> copied = records_of(2);
  ASSERT_EQ(copied.size(), recs.size());
  for (size_t i = 0; i < recs.size(); ++i) EXPECT_TRUE(same(copied[i], recs[i])) << i;
  // The latest note ends at 30 + 200 = 230.
  EXPECT_EQ(sd.tracks[2].end_td->time, 230u);
  EXPECT_EQ(sd.tracks[10].start_td, start10 + 5);  // the copy and its end record
  EXPECT_STREQ(sd.tracks[2].name, "Piano");
  EXPECT_EQ(sd.tracks[2].channel, 3);
  // The copy takes the name, channel and transpose but not solo, the mark, reserved2 or selection.
  EXPECT_EQ(sd.tracks[2].solo, 0);
  EXPECT_EQ(sd.tracks[2].play, 1);
  EXPECT_EQ(sd.tracks[2].current_mark, 0);
  EXPECT_EQ(tc[2].transpose, -2);
  EXPECT_EQ(tc[2].reserved2, 0);
  EXPECT_EQ(tc[2].current_mark, 0);
  EXPECT_EQ(selected_tracks[2], 0);
  EXPECT_EQ(trkp[10].load(), sd.tracks[10].start_td);
  messages.clear();
  expect_sound();
  copy_track(10, 11);  // upwards too
  EXPECT_EQ(records_of(11).size(), recs.size());
  messages.clear();
  expect_sound();
}

TEST_F(BufmoveTest, CopyTrackRefusals) {
  fill(1, {note(0, 1)});
  fill(2, {note(0, 1)});
  struct {
    int from, to;
    const char* message;
  } cases[] = {{1, 1, "same_track"}, {5, 6, "empty_track"}, {1, 2, "got_data"}};
  for (auto c : cases) {
    messages.clear();
    copy_track(c.from, c.to);
    EXPECT_EQ(messages, std::vector<std::string>{c.message});
  }
  messages.clear();
  EXPECT_EQ(sd.num_tracks, 3);
  expect_sound();
}

class FullArrayTest : public StoreTest {
 protected:
  // The fixture holds only 12 records, so the array fills after a few edits.
  FullArrayTest() : StoreTest(12) {}
};

TEST_F(FullArrayTest, FillingToTheLastRecordThenOneMoreFails) {
  fill(1, {note(0, 10), note(10, 10), note(20, 10), note(30, 10)});  // 3 + 5 records
  event_rec r = note(40, 10);
  // Four more records fill the array from 8 used records to all 12.
  for (int i = 0; i < 4; ++i) ASSERT_EQ(insert_event(sd.tracks[1].end_td, &r, 1), 0);
  ASSERT_EQ(sd.next_free, data_end);
  expect_sound();
  std::vector<event_rec> before(data_top, data_end);
  r = note(100, 400);
  // The end time is raised to 100 + 400 = 500 before the room check fails, so only that value
  // changes.
  EXPECT_EQ(insert_event(sd.tracks[1].start_td, &r, 1), -1);
  EXPECT_EQ(messages, std::vector<std::string>{"out_of_array"});
  // Nothing moved; only the end time took the record's end.
  EXPECT_EQ(sd.tracks[1].end_td->time, 500u);
  // The track's end record is the last record in the full array, so only that entry of the
  // snapshot is updated.
  before[data_array_size - 1].time = 500;
  for (uint32_t i = 0; i < data_array_size; ++i) EXPECT_TRUE(same(data_top[i], before[i])) << i;
  EXPECT_EQ(sd.tracks[1].highest_time, 500u);  // find_highest_time ran
  messages.clear();
  // A new track has no room either.
  EXPECT_EQ(create_new_track(2), -1);
  // Track 3 has no data, so merge_event needs a new track's end record and fails in the same way.
  EXPECT_EQ(merge_event(&r, 3), -1);
  EXPECT_EQ(messages, (std::vector<std::string>{"out_of_array", "out_of_array"}));
  messages.clear();
  expect_sound();
}

TEST_F(FullArrayTest, BulkOperationsStopWhereTheSingleOnesWould) {
  fill(1, {note(0, 10)});  // 5 records used, 7 free
  std::vector<event_rec> recs;
  for (uint32_t i = 0; i < 10; ++i) recs.push_back(ctl(100 + i));
  // Seven of the ten records fit; the eighth, at 107, raises the end time to 108 and then fails,
  // so -1 is returned.
  EXPECT_EQ(merge_events(recs.data(), uint32_t(recs.size()), 1), -1);
  EXPECT_EQ(sd.tracks[1].num_events, 2u + 7u);
  EXPECT_EQ(sd.tracks[1].end_td->time, 108u);  // raised by the record that did not fit
  EXPECT_EQ(messages, std::vector<std::string>{"out_of_array"});
  messages.clear();
  expect_sound();
  // Removes the seven ctl records that were merged after the note at time 0.
  delete_events(sd.tracks[1].start_td + 1, 7, 1);
  // Inserting at the start again fits seven records in order, so the first record in the track has
  // time 100.
  EXPECT_EQ(insert_events(sd.tracks[1].start_td, recs.data(), 10, 1), -1);
  EXPECT_EQ(sd.tracks[1].num_events, 2u + 7u);
  EXPECT_EQ(sd.tracks[1].start_td->time, 100u);
  messages.clear();
  expect_sound();
  delete_events(sd.tracks[1].start_td, 8, 1);  // down to its end record
  // Three records, track 1's end record and these seven leave one record free.
  fill(2, {note(0, 1), note(1, 1), note(2, 1), note(3, 1), note(4, 1), note(5, 1)});  // 1 free
  // The destination's end record takes the last free record, so the first data record fails.
  copy_track(2, 3);  // room for the end record only
  EXPECT_EQ(sd.tracks[3].num_events, 1u);
  EXPECT_EQ(sd.tracks[3].end_td->time, 1u);  // raised by the first record, which did not fit
  EXPECT_EQ(messages, (std::vector<std::string>{"updating", "out_of_array", "clear"}));
  messages.clear();
  expect_sound();
}

TEST_F(BufmoveTest, SlideRange) {
  struct {
    uint32_t first;
    int32_t delta;
    bool refused;
    uint32_t first_after;
    // Defaults to 480 unless a case names its own end of range.
    uint32_t thru = 480;
  } cases[] = {
      {5, -10, true, 5},
      {10, -10, false, 0},
      {10, 25, false, 35},
      {0xFFFFFFF0u, 0x20, true, 0xFFFFFFF0u, 0xFFFFFFFFu},  // would pass the last tick
      {0xFFFFFFF0u, 0x20, false, 0xFFFFFFF0u},              // out of range: nothing to do
  };
  for (auto c : cases) {
    // Each case starts from a fresh song, so earlier slides cannot affect it.
    init_new_seq();
    fill(1, {ctl(c.first), ctl(c.first + 1)});
    messages.clear();
    // Slides records timed 0 to thru by delta: a move below 0 or past the last tick is refused
    // with a message and changes nothing.
    slide_a_track(c.delta, 0, c.thru, 1);
    EXPECT_EQ(records_of(1)[0].time, c.first_after) << c.first << " " << c.delta;
    EXPECT_EQ(!messages.empty(), c.refused) << c.first;
    messages.clear();
    expect_sound();
  }
  EXPECT_EQ(messages, std::vector<std::string>{});
}

TEST_F(BufmoveTest, SlideMovesTheEndOnlyWhenTheRangeReachesIt) {
  fill(1, {ctl(0), ctl(100), ctl(200)});  // end 201
  // Only the record at 100 is in range 50 to 150, and the end time of 201 is past the range, so it
  // stays.
  slide_a_track(10, 50, 150, 1);
  EXPECT_EQ(times_of(1), (std::vector<uint32_t>{0, 110, 200}));
  EXPECT_EQ(sd.tracks[1].end_td->time, 201u);
  // Now the range reaches the end: 110 becomes 120, 200 becomes 210 and the end becomes 211, which
  // also raises the song's highest time.
  slide_a_track(10, 50, 1000, 1);
  EXPECT_EQ(times_of(1), (std::vector<uint32_t>{0, 120, 210}));
  EXPECT_EQ(sd.tracks[1].end_td->time, 211u);
  EXPECT_EQ(sd.highest_time, 211u);
  slide_a_track(10, 5000, 6000, 1);  // nothing in range
  EXPECT_EQ(times_of(1), (std::vector<uint32_t>{0, 120, 210}));
  // The record at 0 would move to -5.
  slide_a_track(-5, 0, 1, 1);  // refused at 0
  EXPECT_EQ(messages, std::vector<std::string>{"slide_err"});
  messages.clear();
  expect_sound();
}

TEST_F(BufmoveTest, DeleteRangeIncludesBothEnds) {
  fill(1, {note(50, 10), note(100, 300), ctl(150), note(200, 10), note(201, 20)});
  // Removes the records at 100, 150 and 200, including the note at 100 that would have ended at
  // 400.
  delete_block_in_track(100, 200, 1);
  EXPECT_EQ(times_of(1), (std::vector<uint32_t>{50, 201}));
  // The remaining note at 201 with length 20 ends at 221.
  EXPECT_EQ(sd.tracks[1].end_td->time, 221u);  // the latest remaining end
  delete_block_in_track(0, 1000, 1);
  // Deleting everything leaves only the end record, at time 0.
  EXPECT_EQ(records_of(1).size(), 0u);
  EXPECT_EQ(sd.tracks[1].end_td->time, 0u);
  EXPECT_EQ(sd.tracks[1].num_events, 1u);
  expect_sound();
}

TEST_F(BufmoveTest, ResetEotTakesTheLatestNoteEnd) {
  fill(1, {note(0, 500), ctl(300)});
  // Sets a wrong end time, so reset_eot must compute the value from the records.
  sd.tracks[1].end_td->time = 9000;
  reset_eot(1);
  EXPECT_EQ(sd.tracks[1].end_td->time, 500u);
  reset_eot(2);  // no data: nothing
  delete_event(sd.tracks[1].start_td, 1);
  reset_eot(1);
  // Unlike an inserted record, the ctl at 300 gives an end time equal to its time, not 301.
  EXPECT_EQ(sd.tracks[1].end_td->time, 300u);  // a controller ends at its time
  expect_sound();
}

TEST_F(BufmoveTest, DeleteTheLastRecordOfTheArray) {
  fill(1, {note(0, 10)});
  // Track 2 is the highest track, so its records are the last ones in the used part of the array.
  fill(2, {note(0, 10), note(5, 10)});
  // Deletes track 2's last data record, the one just before its end record.
  delete_event(sd.tracks[2].end_td - 1, 2);
  EXPECT_EQ(sd.tracks[2].num_events, 2u);
  reset_eot(2);
  expect_sound();
  delete_event(sd.tracks[2].start_td, 2);
  EXPECT_EQ(sd.tracks[2].num_events, 1u);
  reset_eot(2);
  expect_sound();
}

TEST_F(BufmoveTest, BigMemmoveOverlapsEitherWay) {
  std::vector<uint8_t> buf(100);
  for (int i = 0; i < 100; ++i) buf[i] = uint8_t(i);
  // Moves 50 bytes up by 10 over their own range, so bytes 10 to 59 receive 0 to 49.
  EXPECT_EQ(big_memmove(buf.data() + 10, buf.data(), 50), 0);
  EXPECT_EQ(buf[10], 0);
  EXPECT_EQ(buf[59], 49);
  // Moves those bytes back down, so bytes 0 to 49 again hold 0 to 49.
  big_memmove(buf.data(), buf.data() + 10, 50);
  EXPECT_EQ(buf[0], 0);
  EXPECT_EQ(buf[49], 49);
}

}  // namespace
