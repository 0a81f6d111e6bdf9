// The event array past the high-water mark: a song that grows past it, a
// new song after a big one, and an array filled to its last record. The
// array here spans several steps of the mark, and its last step is short.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "support/store_fixture.h"

using namespace store;
using namespace storetest;

namespace {

constexpr uint32_t kRecords = 3 * kFillAhead + 100;

class HighWaterTest : public StoreTest {
 protected:
  HighWaterTest() : StoreTest(kRecords) {}

  // The whole-array layout check reads every record to data_end, so a big
  // array is checked by the consistency check and the mark instead.
  void expect_sound_big(const char* where) {
    find_highest_time();
    size_t before = messages.size();
    testall(where, "TEST", 1);
    EXPECT_EQ(std::vector<std::string>(messages.begin() + long(before), messages.end()),
              std::vector<std::string>{})
        << where;
    EXPECT_EQ(high_water_fault(), "") << where;
  }

  // `count` notes appended to `track`, a tick apart from `first`.
  void append(int track, uint32_t count, uint32_t first = 0) {
    std::vector<event_rec> recs(count);
    for (uint32_t i = 0; i < count; ++i) recs[i] = note(first + i, 1, uint8_t(i % 128));
    if (!sd.tracks[track].start_td) {
      ASSERT_EQ(create_new_track(track), 0);
    }
    ASSERT_EQ(insert_events(sd.tracks[track].end_td, recs.data(), count, track), 0);
    find_highest_time();
  }
};

TEST_F(HighWaterTest, FreshArrayIsFilledOneStepAndZeroBeyond) {
  EXPECT_EQ(data_high, data_top + kFillAhead);
  expect_sound_big("new song");
}

TEST_F(HighWaterTest, SongGrowingPastTheMarkMovesIt) {
  // Every way the song grows at next_free: a track created right at the
  // mark, a block inserted across it, a copy and a merge that open room
  // across the next one.
  append(1, kFillAhead - 3 - 1);  // the new track's end record included
  ASSERT_EQ(sd.next_free, data_high);
  ASSERT_EQ(create_new_track(9), 0);
  EXPECT_GT(data_high, sd.next_free);
  expect_sound_big("track created at the mark");

  append(9, 50, 1000);
  expect_sound_big("insert across the mark");

  copy_track(1, 4);
  ASSERT_EQ(sd.tracks[4].num_events, sd.tracks[1].num_events);
  EXPECT_EQ(std::memcmp(sd.tracks[4].start_td, sd.tracks[1].start_td,
                        sd.tracks[1].num_events * sizeof(event_rec)),
            0);
  expect_sound_big("copy across the mark");

  std::vector<event_rec> more(kFillAhead / 2);
  for (uint32_t i = 0; i < more.size(); ++i) more[i] = ctl(i * 3, 7, uint8_t(i % 128));
  ASSERT_EQ(merge_events(more.data(), uint32_t(more.size()), 2), 0);
  EXPECT_EQ(sd.tracks[2].num_events, more.size() + 1);
  expect_sound_big("merge across the mark");

  // Records taken out leave empty slots below the mark, which stays.
  event_rec* high = data_high;
  delete_track(4);
  EXPECT_EQ(data_high, high);
  expect_sound_big("delete below the mark");
}

TEST_F(HighWaterTest, NewSongAfterABigOneLeavesNothingOfIt) {
  append(1, 2 * kFillAhead);
  append(2, kFillAhead / 2);
  ASSERT_GT(data_high, data_top + 2 * kFillAhead);
  load_warning_answer = 1;
  FILE_LOADED = 1;
  new_seq();
  EXPECT_EQ(data_high, data_top + kFillAhead);
  EXPECT_EQ(sd.next_free, data_top + 3);
  expect_sound_big("new song");
  // The next song grows into the cleared part as into a fresh array.
  append(3, kFillAhead + 10);
  expect_sound_big("second song");
}

TEST_F(HighWaterTest, ArrayFilledToItsLastRecord) {
  append(1, uint32_t(data_end - sd.next_free) - 1);  // the end record takes one
  ASSERT_EQ(sd.next_free, data_end);
  EXPECT_EQ(data_high, data_end);
  expect_sound_big("full");

  event_rec one = note(5, 1);
  EXPECT_EQ(insert_event(sd.tracks[1].end_td, &one, 1), -1);
  EXPECT_EQ(messages.back(), "out_of_array");
  EXPECT_EQ(create_new_track(2), -1);
  expect_sound_big("still full");

  init_new_seq();
  EXPECT_EQ(data_high, data_top + kFillAhead);
  expect_sound_big("new song after a full array");
}

}  // namespace
