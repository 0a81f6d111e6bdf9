/*
 * Checks save_mid against exact expected bytes and against loading the file back. Records go in
 * through merge_event or insert_events, and song and track settings are set directly. saved then
 * writes the file and reads it back, and chunk_of walks the chunk headers to pull out one body.
 * Beyond the fixed cases, the tests round-trip a random song through files::load twice, write one
 * chunk of over 200000 bytes, hold 120 notes at once, and have midicsv read a file.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <sstream>
#include <string>

#include "files/file_io.h"
#include "files/kmftomid.h"
#include "fixture.h"
#include "store/bufmove.h"
#include "store/song.h"

using namespace store;
using namespace filestest;

namespace {

using SmfWriteTest = FilesTest;

// A failing ASSERT here returns only from this helper; the test goes on.
void put(int track, std::initializer_list<event_rec> records) {
  for (const event_rec& r : records) ASSERT_EQ(merge_event(&r, track), 0);
}

// The bytes of chunk n (0 = the first after the header) of a written file.
bytes chunk_of(const bytes& file, int n) {
  // The file header is 14 bytes: tag, length and six bytes of data.
  size_t pos = 14;
  for (;;) {
    EXPECT_LE(pos + 8, file.size());
    // Running off the end fails the expectation above and yields an empty chunk.
    if (pos + 8 > file.size()) return {};
    // The length is big-endian, in bytes 4..7 of the eight-byte chunk header.
    uint32_t len = uint32_t(file[pos + 4]) << 24 | uint32_t(file[pos + 5]) << 16 |
                   uint32_t(file[pos + 6]) << 8 | file[pos + 7];
    if (n-- == 0) return bytes(file.begin() + long(pos) + 8, file.begin() + long(pos + 8 + len));
    pos += 8 + len;
  }
}

bytes saved(const std::string& p) {
  EXPECT_EQ(files::save_mid(p.c_str()), 1);
  return read_file(p);
}

// The end-of-track meta at delta 0 that closes every chunk.
const bytes kEnd = {0x00, 0xFF, 0x2F, 0x00};

TEST_F(SmfWriteTest, NewSongIsOneTempoChunk) {
  bytes f = saved(path("new.mid"));
  // Format 1, one chunk, and 120 in the division field. 37 is 12 + 6 + 7 + 8 + 4, the bytes of the
  // five metas. 09 27 C0 is 600000 microseconds per quarter, the figure midicsv reports below.
  bytes want = cat({{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 1, 0, 120},
                    {'M', 'T', 'r', 'k'},
                    be32(37),
                    {0, 0xFF, 0x03, 8, 'U', 'N', 'T', 'I', 'T', 'L', 'E', 'D'},
                    {0, 0xFF, 0x59, 2, 0, 0},
                    {0, 0xFF, 0x51, 3, 0x09, 0x27, 0xC0},
                    {0, 0xFF, 0x58, 4, 4, 2, 24, 8},
                    kEnd});
  EXPECT_EQ(f, want);
}

TEST_F(SmfWriteTest, TrackChunks) {
  // In the first case, the on at 0 is followed by delta 120 (0x78) and, under running status, the
  // off of key 60. Then at delta 0 comes the new on, and 120 later its off. In the second,
  // velocity 64 - 99 clamps to 1, and channel 3 makes the status 0x92. In the fifth, the off at 30
  // follows the controller at 20 at delta 10, with status 0x90 written again because the status
  // changed.
  struct Case {
    const char* what;
    std::vector<event_rec> records;
    int16_t transpose, velocity, channel, bank, patch;
    bytes want;
  } cases[] = {
      {"note-offs come back, before what starts at their time, sharing running status",
       {rec(0, 120, 0x90, 60, 100), rec(120, 120, 0x90, 60, 100)},
       0,
       0,
       0,
       128,
       0,
       cat({{0, 0x90, 60, 100, 0x78, 60, 0, 0, 60, 100, 0x78, 60, 0}, kEnd})},
      {"transpose, velocity and channel applied",
       {rec(0, 10, 0x90, 60, 64)},
       2,
       -99,
       3,
       128,
       0,
       cat({{0, 0x92, 62, 1, 10, 62, 0}, kEnd})},
      {"bank and program first",
       {rec(5, 0, 0xC1, 9, 0xFF)},
       0,
       0,
       0,
       5,
       0,
       cat({{0, 0xB1, 0, 5, 0, 32, 0, 0, 0xC1, 0, 5, 9}, kEnd})},
      {"program alone, from the first channel that is not a rest mark",
       {rec(0, 0, 0xB2, 115, 60), rec(10, 0, 0xE4, 0, 64)},
       0,
       0,
       0,
       128,
       17,
       cat({{0, 0xC4, 16, 10, 0xE4, 0, 64}, kEnd})},
      {"rest marks are left out; the end comes after the last note-off at delta 0",
       {rec(0, 30, 0x90, 50, 1), rec(10, 0, 0xB0, 115, 60), rec(20, 0, 0xB0, 7, 100)},
       0,
       0,
       0,
       128,
       0,
       cat({{0, 0x90, 50, 1, 20, 0xB0, 7, 100, 10, 0x90, 50, 0}, kEnd})},
      {"a note of no length ends right after it starts",
       {rec(10, 0, 0x90, 60, 9), rec(10, 5, 0x90, 61, 9)},
       0,
       0,
       0,
       128,
       0,
       cat({{10, 0x90, 61, 9, 0, 60, 9, 0, 60, 0, 5, 61, 0}, kEnd})},
  };
  // In the third case, bank 5 puts B1 00 05, 20 00 and program 0 before the stored C1 9 at delta
  // 5, whose FF byte is dropped. In the fourth, patch 17 becomes program 16 on channel 4, taken
  // from E4 because B2 115 is a rest mark. In the sixth, the zero-length 60 gets its off at delta
  // 0 right after its on, while 61 ends 5 ticks later.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    use_array(1000);
    for (const event_rec& r : c.records) ASSERT_EQ(merge_event(&r, 1), 0);
    track_rec& t = sd.tracks[1];
    t.transpose = c.transpose;
    t.velocity = c.velocity;
    t.channel = c.channel;
    t.bank = c.bank;
    t.patch = c.patch;
    // The end record lies well after the notes: the file ends after the last note-off.
    t.end_td->time = 1000;
    find_highest_time();
    bytes f = saved(path("t.mid"));
    // Byte 11 is the low byte of the track count: the settings chunk plus track 1.
    EXPECT_EQ(f[11], 2);  // tracks
    EXPECT_EQ(chunk_of(f, 1), c.want);
  }
}

TEST_F(SmfWriteTest, NamesMeterAndKeyInTheFile) {
  std::strcpy(sd.title, "Opus");
  // -3 goes out as FD.
  sd.key_sig = -3;
  // 60000000 / 240 = 250000, the bytes 03 D0 90 below.
  sd.tempo = 240;
  sd.numerator = 6;
  // Written as the power 3.
  sd.denominator = 8;
  sd.clocks_per_click = 36;
  // Track 3 is the only used slot, so it becomes chunk 1. With its other settings untouched, only
  // its name goes before the stored program change.
  put(3, {rec(0, 0, 0xC0, 1, 0)});
  std::strcpy(sd.tracks[3].name, "Strings");
  bytes f = saved(path("n.mid"));
  EXPECT_EQ(chunk_of(f, 0), cat({{0, 0xFF, 3, 4, 'O', 'p', 'u', 's'},
                                 {0, 0xFF, 0x59, 2, 0xFD, 0},
                                 {0, 0xFF, 0x51, 3, 0x03, 0xD0, 0x90},
                                 {0, 0xFF, 0x58, 4, 6, 3, 36, 8},
                                 kEnd}));
  EXPECT_EQ(chunk_of(f, 1),
            cat({{0, 0xFF, 3, 7, 'S', 't', 'r', 'i', 'n', 'g', 's'}, {0, 0xC0, 1}, kEnd}));
}

// A random song with no overlapping notes of one key comes back from the
// file as it was; loading and saving the loaded file again changes nothing.
TEST_F(SmfWriteTest, RoundTrip) {
  std::mt19937 rng(3);
  for (int track : {1, 2, 17, 72}) {
    // free_at[key] is one tick past the end of the key's last note, so a new note on that key
    // starts only after the previous one has ended.
    uint32_t t = 0, free_at[128] = {};
    std::vector<event_rec> rs;
    for (int i = 0; i < 300; ++i) {
      t += rng() % 50;
      // One channel per track: track 1 gives 1 and track 72 gives 8.
      uint8_t ch = uint8_t(track % 16);
      switch (rng() % 4) {
        case 0:
        case 1: {
          uint8_t key = uint8_t(rng() % 128);
          if (free_at[key] > t) break;
          uint16_t d = uint16_t(1 + rng() % 400);
          free_at[key] = t + d + 1;
          rs.push_back(rec(t, d, uint8_t(0x90 | ch), key, uint8_t(1 + rng() % 127)));
          break;
        }
        case 2:
          // Controllers stay below 115, so none is a rest mark.
          rs.push_back(rec(t, 0, uint8_t(0xB0 | ch), uint8_t(rng() % 115), uint8_t(rng() % 128)));
          break;
        case 3:
          rs.push_back(rec(t, 0, uint8_t(0xE0 | ch), uint8_t(rng() % 128), uint8_t(rng() % 128)));
          break;
      }
    }
    for (const event_rec& r : rs) ASSERT_EQ(merge_event(&r, track), 0);
  }
  find_highest_time();
  std::vector<std::vector<event_rec>> original(kNumTracks);
  for (int i = 1; i < kNumTracks; ++i) original[i] = records_of(i);

  ASSERT_EQ(files::save_mid(path("a.mid").c_str()), 1);
  FILE_LOADED = 0;
  ASSERT_EQ(files::load(path("a.mid").c_str()), 1);
  std::vector<std::vector<event_rec>> first(kNumTracks);
  for (int i = 0; i < kNumTracks; ++i) first[i] = records_of(i);
  // The file holds its tracks back to back: 1, 2, 17, 72 come back as 1..4.
  int n = 1;
  for (int i = 1; i < kNumTracks; ++i) {
    if (original[i].empty()) continue;
    ASSERT_EQ(first[n].size(), original[i].size()) << i;
    // Every record but the last is compared.
    for (size_t k = 0; k + 1 < original[i].size(); ++k)
      EXPECT_PRED2(same, first[n][k], original[i][k]) << i << " " << k << " " << show(first[n][k]);
    ++n;
  }
  // A second save of the loaded song must give the same records and the same bytes.
  ASSERT_EQ(files::save_mid(path("b.mid").c_str()), 1);
  FILE_LOADED = 0;
  ASSERT_EQ(files::load(path("b.mid").c_str()), 1);
  for (int i = 0; i < kNumTracks; ++i) {
    auto again = records_of(i);
    ASSERT_EQ(again.size(), first[i].size()) << i;
    for (size_t k = 0; k < again.size(); ++k)
      EXPECT_PRED2(same, again[k], first[i][k]) << i << " " << k;
  }
  EXPECT_EQ(read_file(path("a.mid")), read_file(path("b.mid")));
  expect_consistent();
}

// A chunk far larger than the writer's buffer goes out in pieces, its
// length put in its header at the end.
TEST_F(SmfWriteTest, ALongTrackGoesOutInPieces) {
  std::vector<event_rec> rs;
  // Notes are 30 ticks apart on three channels and 20..69 long, so some overlap, but a key repeats
  // only every 128 notes.
  for (uint32_t i = 0; i < 40000; ++i)
    rs.push_back(rec(i * 30, uint16_t(20 + i % 50), uint8_t(0x90 | (i % 3)), uint8_t(i % 128),
                     uint8_t(1 + i % 127)));
  ASSERT_EQ(create_new_track(4), 0);
  ASSERT_EQ(insert_events(sd.tracks[4].end_td, rs.data(), uint32_t(rs.size()), 4), 0);
  find_highest_time();
  bytes f = saved(path("long.mid"));
  bytes c = chunk_of(f, 1);
  EXPECT_GT(c.size(), 200000u);
  // The file is exactly the header plus two chunk headers and bodies, so the length put into each
  // chunk header matches what follows it.
  EXPECT_EQ(14 + 8 + chunk_of(f, 0).size() + 8 + c.size(), f.size());
  FILE_LOADED = 0;
  ASSERT_EQ(files::load(path("long.mid").c_str()), 1);
  // Track 4 comes back as track 1, with one record more than was put in.
  auto got = records_of(1);
  ASSERT_EQ(got.size(), rs.size() + 1);
  for (size_t i = 0; i < rs.size(); ++i) ASSERT_PRED2(same, got[i], rs[i]) << i << show(got[i]);
}

// Many notes held at once (more than the writer keeps in its short sorted
// list): each note-off still comes at its time, earliest first.
TEST_F(SmfWriteTest, ManyHeldNotes) {
  std::mt19937 rng(11);
  std::vector<event_rec> want;
  // 120 notes 3 ticks apart, each 400..999 long. The last starts at 357, before the first can end,
  // so all 120 are held at once.
  for (int i = 0; i < 120; ++i) {
    event_rec r = rec(uint32_t(i * 3), uint16_t(400 + rng() % 600), 0x90, uint8_t(i), 100);
    ASSERT_EQ(merge_event(&r, 1), 0);
    want.push_back(r);
  }
  for (int i = 0; i < 50; ++i) {  // and a second wave while many still wait
    // These go to track 2, which is chunk 2; only chunk 1 is parsed below.
    event_rec r = rec(uint32_t(500 + i * 7), uint16_t(1 + rng() % 300), 0x90, uint8_t(i), 90);
    ASSERT_EQ(merge_event(&r, 2), 0);
  }
  find_highest_time();
  bytes f = saved(path("held.mid"));
  // Note-offs in time order, so the file's times never go back.
  bytes c = chunk_of(f, 1);
  size_t pos = 0;
  uint32_t now = 0, last_off = 0;
  int offs = 0;
  // Parses chunk 1 by hand: a variable-length delta, then a status byte if present (running status
  // otherwise), then the two data bytes every message here has. The first meta ends the walk.
  while (pos < c.size()) {
    uint32_t d = 0;
    while (c[pos] & 0x80) d = d << 7 | (c[pos++] & 0x7F);
    d = d << 7 | c[pos++];
    now += d;
    if (c[pos] == 0xFF) break;
    if (c[pos] & 0x80) ++pos;
    uint8_t vel = c[pos + 1];
    pos += 2;
    // Velocity 0 marks a note-off, and the running time at each off must never drop.
    if (vel == 0) {
      EXPECT_GE(now, last_off);
      last_off = now;
      ++offs;
    }
  }
  EXPECT_EQ(offs, 120);
  FILE_LOADED = 0;
  ASSERT_EQ(files::load(path("held.mid").c_str()), 1);
  auto got = records_of(1);
  ASSERT_EQ(got.size(), want.size() + 1);
  for (size_t i = 0; i < want.size(); ++i) EXPECT_PRED2(same, got[i], want[i]) << i << show(got[i]);
}

// Another program reads what we write: midicsv's view of a small song.
TEST_F(SmfWriteTest, MidicsvReadsOurFile) {
  // The test fails rather than skips when midicsv is missing.
  ASSERT_EQ(std::system("command -v midicsv >/dev/null"), 0)
      << "midicsv is not installed (scripts/deps.sh)";
  std::strcpy(sd.title, "Interop");
  // midicsv numbers channels from 0, so 0x91 shows as channel 1 and 0x99 as 9.
  put(1, {rec(0, 60, 0x91, 60, 100), rec(30, 60, 0x91, 64, 90), rec(200, 0, 0xB1, 10, 20)});
  put(2, {rec(0, 0, 0xC9, 5, 0), rec(0, 480, 0x99, 36, 127)});
  // Transpose 1 turns key 36 into 37 but leaves the stored program 5 alone. Bank 2 and patch 3
  // give controller 0 value 2, controller 32 value 0, and program 2 on channel 9, the channel of
  // the first channel message.
  sd.tracks[2].transpose = 1;
  sd.tracks[2].bank = 2;
  sd.tracks[2].patch = 3;
  find_highest_time();
  std::string mid = path("i.mid"), csv = path("i.csv");
  ASSERT_EQ(files::save_mid(mid.c_str()), 1);
  // midicsv's errors go to a file, whose size is shown on failure.
  ASSERT_EQ(std::system(("midicsv " + mid + " " + csv + " 2>" + path("err")).c_str()), 0)
      << read_file(path("err")).size();
  std::string got(reinterpret_cast<const char*>(read_file(csv).data()), read_file(csv).size());
  // Track 1 ends at 200, the time of its last event.
  std::string want =
      "0, 0, Header, 1, 3, 120\n"
      "1, 0, Start_track\n"
      "1, 0, Title_t, \"Interop\"\n"
      "1, 0, Key_signature, 0, \"major\"\n"
      "1, 0, Tempo, 600000\n"
      "1, 0, Time_signature, 4, 2, 24, 8\n"
      "1, 0, End_track\n"
      "2, 0, Start_track\n"
      "2, 0, Note_on_c, 1, 60, 100\n"
      "2, 30, Note_on_c, 1, 64, 90\n"
      "2, 60, Note_on_c, 1, 60, 0\n"
      "2, 90, Note_on_c, 1, 64, 0\n"
      "2, 200, Control_c, 1, 10, 20\n"
      "2, 200, End_track\n"
      "3, 0, Start_track\n"
      "3, 0, Control_c, 9, 0, 2\n"
      "3, 0, Control_c, 9, 32, 0\n"
      "3, 0, Program_c, 9, 2\n"
      "3, 0, Note_on_c, 9, 37, 127\n"  // merged before the program change of its time
      "3, 0, Program_c, 9, 5\n"
      "3, 480, Note_on_c, 9, 37, 0\n"
      "3, 480, End_track\n"
      "0, 0, End_of_file\n";
  EXPECT_EQ(got, want);
}

}  // namespace
