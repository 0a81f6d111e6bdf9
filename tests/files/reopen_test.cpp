// Opening a small song after a big one, in both formats: nothing of the big
// song may be left past the small one, whether the array was cleared by
// the load or grown into by it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/file_io.h"
#include "files/kmftomid.h"
#include "fixture.h"
#include "store/bufmove.h"
#include "store/song.h"
#include "support/store_fixture.h"

using namespace store;
using namespace filestest;

namespace {

using ReopenTest = FilesTest;

// `tracks` tracks of `per_track` notes each, saved as `name`.
void save_song(const std::string& name, int tracks, uint32_t per_track) {
  FILE_LOADED = 0;
  init_new_seq();
  std::vector<event_rec> recs(per_track);
  for (int t = 1; t <= tracks; ++t) {
    for (uint32_t i = 0; i < per_track; ++i)
      recs[i] = rec(i * 10, 5, uint8_t(0x90 | (t - 1)), uint8_t(40 + i % 40), uint8_t(1 + t));
    ASSERT_EQ(create_new_track(t), 0);
    ASSERT_EQ(insert_events(sd.tracks[t].end_td, recs.data(), per_track, t), 0);
  }
  find_highest_time();
  int r = name.ends_with(".kmf") ? files::save_kmf(name.c_str()) : files::save_mid(name.c_str());
  ASSERT_EQ(r, 1);
}

TEST_F(ReopenTest, SmallSongAfterABigOneLeavesNoOldRecords) {
  for (const char* ext : {".kmf", ".mid"}) {
    SCOPED_TRACE(ext);
    std::string big = path(std::string("big") + ext), small = path(std::string("small") + ext);
    save_song(big, 3, kFillAhead);  // well past the first step of the mark
    save_song(small, 2, 20);
    ASSERT_EQ(load_bytes(big, read_file(big)), 1);
    ASSERT_EQ(sd.tracks[3].num_events, kFillAhead + 1);
    EXPECT_GT(data_high, data_top + 3 * kFillAhead);
    EXPECT_EQ(storetest::high_water_fault(), "");

    ASSERT_EQ(load_bytes(small, read_file(small)), 1);
    EXPECT_EQ(sd.num_tracks, 3);
    EXPECT_EQ(sd.tracks[3].start_td, nullptr);
    ASSERT_EQ(sd.tracks[2].num_events, 21u);
    EXPECT_TRUE(same(sd.tracks[2].start_td[19], rec(190, 5, 0x91, 59, 3)))
        << show(sd.tracks[2].start_td[19]);
    EXPECT_EQ(data_high, data_top + kFillAhead);
    EXPECT_EQ(storetest::high_water_fault(), "");
    expect_consistent();
  }
}

}  // namespace
