/*
 * Tests the native song format: the layout save_kmf writes for a new song, a round trip of song,
 * channel and track settings and records, a file whose record count and version are not checked,
 * damaged files that are refused with the song left empty, a file larger than one read loaded from
 * disk and from memory, and an array too small for the file. As the offsets show, a file is a
 * 260-byte header, then per track a 45-byte block header and 9-byte records ending with an end
 * record.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "files/file_io.h"
#include "fixture.h"
#include "store/bufmove.h"
#include "store/song.h"

using namespace store;
using namespace filestest;

namespace {

using KmfTest = FilesTest;

// Little-endian: low byte first.
uint16_t le16(const bytes& b, size_t at) {
  return uint16_t(b[at] | b[at + 1] << 8);
}

TEST_F(KmfTest, NewSongIsOneBlock) {
  ASSERT_EQ(files::save_kmf(path("new.kmf").c_str()), 1);
  bytes f = read_file(path("new.kmf"));
  // 260 + 45 + 27 = 332 bytes: the file header and one block, the conductor's header with its
  // three records; no other track is written.
  ASSERT_EQ(f.size(), 260u + 45 + 3 * 9);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(f.data())), "ORVINDALE 1.00");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(f.data() + 21)), "UNTITLED");
  // Offset 56 holds the tempo; 258 the number of track blocks, 260 the first block's track number
  // and 260 + 24 its has-data flag.
  EXPECT_EQ(le16(f, 56), 100);
  EXPECT_EQ(le16(f, 62), 4);
  EXPECT_EQ(le16(f, 66), 100);     // channel 1 volume
  EXPECT_EQ(le16(f, 66 + 6), 64);  // pan
  EXPECT_EQ(le16(f, 258), 1);
  EXPECT_EQ(le16(f, 260), 0);  // the conductor
  EXPECT_EQ(f[260 + 24], 1);
  // Changed before loading, so the test shows the load put the saved values back.
  std::strcpy(sd.title, "changed");
  sd.tempo = 50;
  ASSERT_EQ(load_bytes(path("new.kmf"), f), 1);
  EXPECT_EQ(std::string(sd.title), "UNTITLED");
  EXPECT_EQ(sd.tempo, 100);
  EXPECT_EQ(std::string(sd.version), "ORVINDALE 1.00");
  EXPECT_EQ(sd.tracks[0].num_events, 3u);
  EXPECT_EQ(ssc[0].volume, 100);
  expect_empty_song();
}

TEST_F(KmfTest, SongComesBackAsItWas) {
  for (uint32_t t = 0; t < 50; ++t) {
    event_rec r = rec(t * 7, uint16_t(t), 0x93, uint8_t(t), 99);
    ASSERT_EQ(merge_event(&r, 1), 0);
    r = rec(t * 3, 0, 0xB5, 115, 70);  // rest marks stay in the native file
    ASSERT_EQ(merge_event(&r, 40), 0);
  }
  std::strcpy(sd.title, std::string(32, 'x').c_str());
  std::strcpy(sd.tracks[5].name, "Named, no data");
  track_rec& t40 = sd.tracks[40];
  std::strcpy(t40.name, "Forty");
  t40.transpose = -12;
  t40.velocity = 20;
  t40.reserved1 = 7;
  t40.reserved2 = 8;
  t40.channel = 10;
  t40.bank = 3;
  t40.patch = 128;
  t40.solo = 1;
  t40.play = 0;
  sd.key_sig = -4;
  sd.numerator = 6;
  sd.denominator = 8;
  ssc[15].pan = 3;
  find_highest_time();
  auto one = records_of(1), forty = records_of(40);
  ASSERT_EQ(files::save_kmf(path("s.kmf").c_str()), 1);
  bytes f = read_file(path("s.kmf"));
  // The title starts at 21; a 32-character title ends at 52, so byte 53 is its terminating zero.
  EXPECT_EQ(f[53], 0);
  // Four blocks: the conductor, tracks 1 and 40, and track 5, written as a header with no records,
  // which is why the size counts 4 × 45 but records only for 0, 1 and 40.
  EXPECT_EQ(le16(f, 258), 4);
  EXPECT_EQ(f.size(), 260u + 4 * 45 + 9 * (3 + one.size() + forty.size()));

  FILE_LOADED = 0;
  init_new_seq();
  ASSERT_EQ(files::load(path("s.kmf").c_str()), 1);
  EXPECT_EQ(std::string(sd.title), std::string(32, 'x'));
  EXPECT_EQ(sd.key_sig, -4);
  EXPECT_EQ(sd.numerator, 6);
  EXPECT_EQ(tpb, 60);
  EXPECT_EQ(ssc[15].pan, 3);
  EXPECT_EQ(sd.num_tracks, 3);  // the named track without data is no track with data
  EXPECT_EQ(std::string(sd.tracks[5].name), "Named, no data");
  EXPECT_EQ(sd.tracks[5].start_td, nullptr);
  EXPECT_EQ(std::string(tc[5].name), "Named, no data");
  const track_rec& b = sd.tracks[40];
  EXPECT_EQ(std::string(b.name), "Forty");
  EXPECT_EQ(b.transpose, -12);
  EXPECT_EQ(b.velocity, 20);
  EXPECT_EQ(b.reserved1, 7);
  EXPECT_EQ(b.reserved2, 8);
  EXPECT_EQ(b.channel, 10);
  EXPECT_EQ(b.bank, 3);
  EXPECT_EQ(b.patch, 128);
  EXPECT_EQ(b.solo, 1);
  EXPECT_EQ(b.play, 0);
  EXPECT_EQ(tc[40].transpose, -12);
  EXPECT_EQ(tc[40].bank, 3);
  EXPECT_EQ(tc[40].play, 0);
  auto one2 = records_of(1), forty2 = records_of(40);
  ASSERT_EQ(one2.size(), one.size());
  ASSERT_EQ(forty2.size(), forty.size());
  EXPECT_EQ(std::memcmp(one2.data(), one.data(), one.size() * 9), 0);
  EXPECT_EQ(std::memcmp(forty2.data(), forty.data(), forty.size() * 9), 0);
  expect_consistent();
}

// A valid file of a conductor and tracks 1 and 2, to be damaged.
bytes two_tracks(KmfTest* t) {
  // One note on tracks 1 and 2 gives each two records with its end record; so block1 = 260 + 45 +
  // 27 and block2 = block1 + 45 + 18.
  event_rec r = rec(10, 5, 0x90, 60, 1);
  EXPECT_EQ(merge_event(&r, 1), 0);
  EXPECT_EQ(merge_event(&r, 2), 0);
  find_highest_time();
  std::string p = t->path("two.kmf");
  EXPECT_EQ(files::save_kmf(p.c_str()), 1);
  return read_file(p);
}

TEST_F(KmfTest, LooseButReadable) {
  bytes f = two_tracks(this);
  // The header's record count is not believed; the version is not checked.
  size_t block1 = 260 + 45 + 27;
  // Bytes 41–42 of track 1's block header become 0x03E7 = 999, yet the load still gives 2 records.
  f[block1 + 41] = 0xE7;
  f[block1 + 42] = 0x03;
  // Twelve bytes: the eleven characters and their terminating zero.
  std::memcpy(f.data(), "SOMETHING 9", 12);
  ASSERT_EQ(load_bytes(path("x.kmf"), f), 1);
  EXPECT_EQ(sd.tracks[1].num_events, 2u);
  EXPECT_EQ(std::string(sd.version), "SOMETHING 9");
  expect_consistent();
}

TEST_F(KmfTest, DamagedFilesAreRefused) {
  bytes good = two_tracks(this);
  size_t block1 = 260 + 45 + 27, block2 = block1 + 45 + 18;
  auto with = [&](size_t at, std::initializer_list<uint8_t> v) {
    bytes b = good;
    std::copy(v.begin(), v.end(), b.begin() + long(at));
    return b;
  };
  struct Case {
    const char* what;
    bytes data;
  } cases[] = {
      {"short header", bytes(good.begin(), good.begin() + 100)},
      {"no blocks", with(258, {0, 0})},
      {"more blocks than tracks", with(258, {74, 0})},
      {"more blocks than written", with(258, {4, 0})},
      {"track number 73", with(block2, {73, 0})},
      {"negative track number", with(block2, {0xFF, 0xFF})},
      {"repeated block", with(block2, {1, 0})},
      {"out of order", with(block1, {2, 0})},
      {"conductor missing", with(260, {3, 0})},
      {"conductor without data", with(260 + 24, {0})},
      {"has-data neither 0 nor 1", with(block1 + 24, {2})},
      {"no end record", bytes(good.begin(), good.end() - 9)},
      {"record cut short", bytes(good.begin(), good.end() - 4)},
      {"not a channel status", with(block1 + 45 + 6, {0xF0})},
      {"empty-slot time", with(block1 + 45, {0xFF, 0xFF, 0xFF, 0xFF})},
  };
  // Each damaged file must give exactly one read error and leave the empty song, so no part of a
  // refused file stays loaded.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    messages.clear();
    EXPECT_EQ(load_bytes(path("bad.kmf"), c.data), -1);
    EXPECT_EQ(messages, std::vector<std::string>{"Error reading file"});
    expect_empty_song();
  }
  messages.clear();
  // The upper-case extension still gets the native reader's open message, not the SMF one.
  EXPECT_EQ(files::load(path("none.KMF").c_str()), -1);
  EXPECT_EQ(messages, std::vector<std::string>{"Error opening file - " + path("none.KMF")});
}

// A file larger than one read of the file: records are taken in runs that
// end wherever a read ends, and a damaged record far into the file still
// refuses it.
TEST_F(KmfTest, ASongLargerThanOneReadComesBackWhole) {
  std::vector<std::vector<event_rec>> tracks;
  uint32_t seed = 1;
  for (int t : {1, 2, 7}) {
    // 4001, 10000 and 4001 records with pseudo-random durations and notes, so a record read into
    // the wrong place shows.
    std::vector<event_rec> recs(t == 2 ? 10000 : 4001);
    for (uint32_t i = 0; i < recs.size(); ++i) {
      seed = seed * 1103515245u + 12345u;
      recs[i] = rec(i * 5, uint16_t(seed >> 16), uint8_t(0x90 + t), uint8_t(seed % 128), 64);
    }
    ASSERT_EQ(create_new_track(t), 0);
    ASSERT_EQ(insert_events(sd.tracks[t].end_td, recs.data(), uint32_t(recs.size()), t), 0);
    tracks.push_back(records_of(t));
  }
  ASSERT_EQ(files::save_kmf(path("big.kmf").c_str()), 1);
  const bytes file = read_file(path("big.kmf"));
  ASSERT_GT(file.size(), size_t(1) << 17);
  // Both the file reader and rd_kmf_mem followed by finish_load must give the same records.
  for (bool from_memory : {false, true}) {
    SCOPED_TRACE(from_memory);
    FILE_LOADED = 0;
    init_new_seq();
    if (from_memory) {
      ASSERT_EQ(files::rd_kmf_mem(file.data(), file.size()), 0);
      files::finish_load(true);
    } else {
      ASSERT_EQ(files::load(path("big.kmf").c_str()), 1);
    }
    int k = 0;
    for (int t : {1, 2, 7}) {
      auto got = records_of(t);
      ASSERT_EQ(got.size(), tracks[size_t(k)].size());
      for (size_t i = 0; i < got.size(); ++i)
        ASSERT_PRED2(same, got[i], tracks[size_t(k)][i]) << t << " " << i;
      ++k;
    }
    expect_consistent();
  }
  // The status byte of the last note of track 2, well past the first read.
  bytes bad = file;
  // File header, conductor (45 + 27), track 1 header and 4002 records (4001 and its end), track 2
  // header, its 9999 earlier records, then offset 6 of the record, its status byte.
  const size_t at = 260 + 45 + 3 * 9 + 45 + 4002 * 9 + 45 + 9999 * 9 + 6;
  ASSERT_EQ(bad[at], 0x92);
  // 0x92 is track 2's generated status (0x90 + 2); 0x12 is no channel status.
  bad[at] = 0x12;
  messages.clear();
  EXPECT_EQ(load_bytes(path("bad.kmf"), bad), -1);
  EXPECT_EQ(messages, std::vector<std::string>{"Error reading file"});
  expect_empty_song();
}

TEST_F(KmfTest, AFullArrayLeavesAnEmptySong) {
  for (uint32_t t = 0; t < 30; ++t) {
    event_rec r = rec(t, 0, 0xB0, 1, 1);
    ASSERT_EQ(merge_event(&r, 1), 0);
  }
  ASSERT_EQ(files::save_kmf(path("f.kmf").c_str()), 1);
  use_array(30);
  messages.clear();
  EXPECT_EQ(files::load(path("f.kmf").c_str()), 1);  // completes, with the empty song
  EXPECT_EQ(messages, std::vector<std::string>{"Sequence data array out of space"});
  expect_empty_song();
  EXPECT_EQ(std::string(files::current_path), "");  // Save goes to Save as
  use_array(3 + 31);  // the last record read fills the array: still too many
  messages.clear();
  files::load(path("f.kmf").c_str());
  EXPECT_EQ(messages, std::vector<std::string>{"Sequence data array out of space"});
  // Thirty notes with track 1's end record make 31, plus the conductor's 3; one record more than
  // that is the smallest array that loads.
  use_array(3 + 31 + 1);
  messages.clear();
  EXPECT_EQ(files::load(path("f.kmf").c_str()), 1);
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(sd.tracks[1].num_events, 31u);
  expect_consistent();
}

}  // namespace
