// Cut, copy and paste: the filters of a copy, the two kinds of hole a cut
// leaves, the three paste modes into the original tracks and into the
// current track, repetitions, Undo after each, the refusals and their
// message boxes, and the three dialogs.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <utility>

#include "edit/cut_copy.h"
#include "files/file_io.h"
#include "support/edit_fixture.h"
#include "ui/messages.h"

namespace {

using namespace edit_test;
using namespace edit;
using store::event_rec;
using store::sd;
using storetest::note;
using ui_test::kEnter;
using ui_test::kEsc;

event_rec on(uint8_t channel, uint8_t status, uint32_t time, uint8_t d1, uint16_t duration = 0) {
  return event_rec{time, duration, uint8_t(status | channel), d1, 100};
}

// The buffer as "track:offset:status:data1" texts.
std::vector<std::string> buffer() {
  std::vector<std::string> out;
  for (const copy_buf_node* n = c_buf_start_ptr; n; n = n->next) {
    char text[32];
    std::snprintf(text, sizeof text, "%d:%u:%02X:%d", n->track, unsigned(n->offset), n->status,
                  n->data1);
    out.push_back(text);
  }
  return out;
}

std::vector<int> keys_of(int track) {
  std::vector<int> out;
  for (const event_rec& e : records_of(track)) out.push_back(e.data1);
  return out;
}

std::string run_of(int track) {
  const store::track_rec& t = sd.tracks[track];
  if (!t.start_td) return "";
  return std::string(reinterpret_cast<const char*>(t.start_td), t.num_events * sizeof(event_rec));
}

// The note-ons of one track chunk's events, f[pos, end), times in the
// file's units.
void chunk_note_ons(const std::vector<uint8_t>& f, size_t pos, size_t end,
                    std::vector<std::pair<uint32_t, int>>& out) {
  auto vlq = [&] {
    uint32_t v = 0;
    while (pos < end && f[pos] & 0x80) v = v << 7 | (f[pos++] & 0x7F);
    return pos < end ? v << 7 | f[pos++] : v;
  };
  uint32_t time = 0;
  uint8_t status = 0;
  while (pos < end) {
    time += vlq();
    if (f[pos] == 0xFF || f[pos] == 0xF0 || f[pos] == 0xF7) {  // meta, system exclusive
      pos += f[pos] == 0xFF ? 2 : 1;
      pos += vlq();
      continue;
    }
    if (f[pos] & 0x80) status = f[pos++];
    if ((status & 0xF0) == 0x90 && f[pos + 1] > 0) out.emplace_back(time, f[pos]);
    pos += (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
  }
}

// The note-ons of a saved Standard MIDI File, as (time in ticks, key), in
// the order of the file's tracks.
std::vector<std::pair<uint32_t, int>> note_ons_in(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> f((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::pair<uint32_t, int>> out;
  if (f.size() < 14 || !(f[12] | f[13])) return out;
  for (size_t pos = 14; pos + 8 <= f.size();) {
    size_t end =
        pos + 8 + (size_t(f[pos + 4]) << 24 | f[pos + 5] << 16 | f[pos + 6] << 8 | f[pos + 7]);
    chunk_note_ons(f, pos + 8, std::min(end, f.size()), out);
    pos = end;
  }
  const uint32_t division = uint32_t(f[12] << 8 | f[13]);
  for (auto& on : out) on.first = on.first * store::kTicksPerQuarter / division;
  return out;
}

int blocks_left = 0;
void* failing_alloc(size_t bytes) {
  if (blocks_left-- <= 0) return nullptr;
  return store::heap_alloc(bytes);
}

class CutCopyTest : public EditTest {
 protected:
  void SetUp() override {
    EditTest::SetUp();
    reset_cut_paste_defaults();
    ui::cut_leave_hole = 1;
    ui::cut_delete_hole = 0;
    boxes().clear();
  }
  void TearDown() override {
    EXPECT_TRUE(steps().empty()) << "a box or dialog that was expected did not come";
    clear_copy_buffer();
    set_copy_allocator(nullptr);
    EditTest::TearDown();
  }

  static std::vector<std::string>& boxes() {
    static std::vector<std::string> b;
    return b;
  }
  // Answers the next message box, noting its first line when it shows the
  // one expected.
  static void then_box(const char* first, int lines, uint16_t answer = kEnter) {
    std::string text = first;
    then([text, lines, answer] {
      int w, h;
      ui::find_size_of_box(&w, &h, text.c_str(), lines);
      box_at b = dialog(w, h);
      bool shown = shows_text(b.left + ui::center_text(w, text.c_str()), b.bottom + h - 100, 0, 6,
                              text.c_str());
      boxes().push_back(shown ? text : "another box");
      key(answer);
    });
  }

  static void mark(std::initializer_list<int> tracks) {
    std::memset(store::selected_tracks, 0, sizeof store::selected_tracks);
    for (int t : tracks) store::selected_tracks[t] = 2;
    store::selected_tracks[store::current_track] |= 1;
  }
  static void random_tracks(std::mt19937& rng, int tracks, uint32_t thru);
};

TEST_F(CutCopyTest, CopyTakesWhatPassesEveryFilterFromTheMarkedTracksOnly) {
  fill(1, {note(479, 10, 60), note(480, 10, 60), note(600, 10, 30), on(4, 0xB0, 700, 7),
           on(9, 0x90, 800, 40, 10), note(960, 10, 72), note(961, 10, 60)});
  fill(2, {note(480, 10, 60)});  // not marked
  fill(3, {on(1, 0x90, 500, 64, 10)});
  store::current_track = 1;
  mark({3});
  store::selected_tracks[0] = 1;  // the conductor is never taken, marked or not
  std::string song = song_bytes();

  struct Case {
    uint32_t from, thru;
    int low_note, high_note, low_channel, high_channel;
    std::vector<std::string> want;
    uint32_t length;
  };
  const Case cases[] = {
      // Both ends of the range are in it.
      {480,
       960,
       0,
       127,
       0,
       15,
       {"1:0:90:60", "1:120:90:30", "1:220:B4:7", "1:320:99:40", "1:480:90:72", "3:20:91:64"},
       480},
      // Channels 1..4: the controller on channel 5 and the note on 10 stay.
      {480, 960, 0, 127, 0, 3, {"1:0:90:60", "1:120:90:30", "1:480:90:72", "3:20:91:64"}, 480},
      // A note range leaves other kinds of event to the channel filter.
      {480, 960, 60, 127, 0, 15, {"1:0:90:60", "1:220:B4:7", "1:480:90:72", "3:20:91:64"}, 480},
      {961, 2000, 0, 127, 0, 15, {"1:0:90:60"}, 0},
      {2000, 3000, 0, 127, 0, 15, {}, 0},
      {960, 480, 0, 127, 0, 15, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + ".." + std::to_string(c.thru));
    EXPECT_EQ(copy_data(c.from, c.thru, c.low_note, c.high_note, c.low_channel, c.high_channel), 1);
    EXPECT_EQ(buffer(), c.want);
    EXPECT_EQ(num_copy_buf_events, c.want.size());
    EXPECT_EQ(copy_buffer_events(), c.want.size());
    EXPECT_EQ(buffer_time_length, c.length);
    EXPECT_EQ(song_bytes(), song);
  }
  EXPECT_FALSE(undo_available());
}

TEST_F(CutCopyTest, CutLeavesOrDeletesTheHoleAndUndoPutsEveryTrackBack) {
  struct Case {
    int delete_hole;
    std::vector<uint32_t> times1, times2, times3;
    uint32_t end1, end2;
  };
  const Case cases[] = {
      {0, {0, 600, 960}, {0, 960}, {0}, 970, 970},
      // Later records move back by the range's length, also in a track
      // where nothing was cut; the note outside the note range moves too.
      {1, {0, 120, 480}, {0, 480}, {0}, 490, 490},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.delete_hole);
    store::init_new_seq();
    store::current_track = 1;
    fill(1, {note(0, 100, 60), note(500, 100, 61), note(600, 50, 30), note(960, 10, 62)});
    fill(2, {note(0, 10, 60), note(960, 10, 60)});
    fill(3, {note(0, 100, 60), note(500, 100, 64)});  // ends inside the range
    fill(4, {note(500, 10, 60)});                     // not marked
    mark({2, 3});
    std::string before[5];
    for (int t = 1; t <= 4; ++t) before[t] = run_of(t);
    messages.clear();

    EXPECT_EQ(cut_data(480, 959, 60, 127, 0, 15, c.delete_hole), 1);
    EXPECT_EQ(buffer(), (std::vector<std::string>{"1:20:90:61", "3:20:90:64"}));
    EXPECT_EQ(buffer_time_length, 20u);
    EXPECT_EQ(times_of(1), c.times1);
    EXPECT_EQ(times_of(2), c.times2);
    EXPECT_EQ(times_of(3), c.times3);
    EXPECT_EQ(run_of(4), before[4]);
    EXPECT_EQ(end_of(1), c.end1);
    EXPECT_EQ(end_of(2), c.end2);
    // Nothing is left after 100 in track 3, so its end comes back to it.
    EXPECT_EQ(end_of(3), 100u);
    EXPECT_STREQ(undo_menu_text(), "Undo CUT       ALT-Z or F2");

    undo();
    for (int t = 1; t <= 4; ++t) EXPECT_EQ(run_of(t), before[t]) << t;
    EXPECT_FALSE(undo_available());
  }
}

TEST_F(CutCopyTest, PasteInsertsMergesOrReplacesInTheOriginalTracks) {
  struct Case {
    const char* name;
    uint32_t at;
    int mode;
    std::vector<uint32_t> times;
    std::vector<int> keys;
  };
  const Case cases[] = {
      // The hole opens by the buffer's length at the paste time.
      {"insert",
       480,
       kPasteInsert,
       {0, 120, 480, 600, 600, 720, 1120},
       {60, 62, 60, 62, 70, 71, 72}},
      {"merge", 480, kPasteMerge, {0, 120, 480, 480, 600, 600, 1000}, {60, 62, 60, 70, 62, 71, 72}},
      {"replace", 480, kPasteReplace, {0, 120, 480, 600, 1000}, {60, 62, 60, 62, 72}},
      // Data ending before the paste time: insert is a merge.
      {"insert after the end",
       2000,
       kPasteInsert,
       {0, 120, 480, 600, 1000, 2000, 2120},
       {60, 62, 70, 71, 72, 60, 62}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store::init_new_seq();
    store::current_track = 1;
    fill(1, {note(0, 60, 60), note(120, 60, 62), note(480, 10, 70), note(600, 10, 71),
             note(1000, 10, 72)});
    fill(2, {note(0, 10, 40)});
    mark({});
    ASSERT_EQ(copy_data(0, 120, 60, 62, 0, 15), 1);
    // The buffer's track no longer marked: it is saved for undo all the same.
    store::current_track = 2;
    mark({});
    std::string before1 = run_of(1), before2 = run_of(2);

    EXPECT_EQ(paste_data(c.at, 1, 0, kPasteOriginal, c.mode), 1);
    EXPECT_EQ(times_of(1), c.times);
    EXPECT_EQ(keys_of(1), c.keys);
    EXPECT_EQ(run_of(2), before2);
    EXPECT_STREQ(undo_menu_text(), "Undo PASTE     ALT-Z or F2");
    // The buffer stays for the next paste.
    EXPECT_EQ(num_copy_buf_events, 2u);

    undo();
    EXPECT_EQ(run_of(1), before1);
    EXPECT_EQ(run_of(2), before2);
  }
}

// Many tracks of random records for the commands that act on them all at
// once: some reach far past `thru`, some end soon after it, times often
// equal, and every track holds a record at `thru`.
void CutCopyTest::random_tracks(std::mt19937& rng, int tracks, uint32_t thru) {
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  store::init_new_seq();
  for (int t = 1; t <= tracks; ++t) {
    const auto channel = uint8_t(t % 16);
    const int last = pick(int(thru), pick(0, 1) ? int(thru) + 100 : 3000);
    std::vector<event_rec> recs{on(channel, 0xB0, thru, 7)};
    for (int i = pick(0, 25); i > 0; --i) {
      auto time = uint32_t(pick(0, last) / 10 * 10);
      recs.push_back(pick(0, 2) ? on(channel, 0x90, time, uint8_t(pick(30, 90)), 20)
                                : on(channel, 0xB0, time, uint8_t(pick(0, 127))));
    }
    std::stable_sort(recs.begin(), recs.end(),
                     [](const event_rec& a, const event_rec& b) { return a.time < b.time; });
    fill(t, recs);
  }
}

void mark_only(int first, int last) {
  std::memset(store::selected_tracks, 0, sizeof store::selected_tracks);
  for (int t = first; t <= last; ++t) store::selected_tracks[t] = 2;
  store::current_track = first;
}

// A paste into many tracks at once leaves each track as pasting that
// track's part of the buffer into it alone would: tracks that take the
// paste amid their records and tracks that end before it (and merge) side
// by side, repetitions that reach past more tracks' ends. The record every
// track holds at the copy's last time makes each track's part of the
// buffer as long as the whole, so it opens the same hole. One track alone
// goes in as a paste into the current track, a batch of records at a
// time, each batch moving the array.
TEST_F(CutCopyTest, AnInsertIntoManyTracksLeavesEachAsAPasteIntoItAloneWould) {
  std::mt19937 rng(18);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  constexpr int kTracks = 12;
  for (int round = 0; round < 25; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const auto thru = uint32_t(pick(100, 900)), from = uint32_t(pick(0, int(thru)));
    random_tracks(rng, kTracks, thru);
    const auto at = uint32_t(pick(0, 3000));
    const int reps = pick(1, 3), align = pick(0, 1);
    auto paste_tracks = [&](int first, int last) {
      mark_only(first, last);
      ASSERT_EQ(copy_data(from, thru, 0, 127, 0, 15), 1);
      ASSERT_EQ(
          paste_data(at, reps, align, first == last ? kPasteCurrent : kPasteOriginal, kPasteInsert),
          1);
    };
    ASSERT_NO_FATAL_FAILURE(paste_tracks(1, kTracks));
    ASSERT_EQ(storetest::check_failures(), std::vector<std::string>{});
    std::string together[kTracks + 1];
    for (int t = 1; t <= kTracks; ++t) together[t] = run_of(t);
    undo();
    for (int t = 1; t <= kTracks; ++t) {
      ASSERT_NO_FATAL_FAILURE(paste_tracks(t, t));
      EXPECT_EQ(run_of(t), together[t]) << "track " << t;
      undo();
    }
  }
}

// A cut from many tracks with a key filter, so that taken and kept records
// alternate, with and without the hole deleted: each track and the buffer
// as cutting one record at a time leaves them.
TEST_F(CutCopyTest, ACutFromManyTracksLeavesEachAsCuttingRecordByRecordWould) {
  std::mt19937 rng(19);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  constexpr int kTracks = 12;
  for (int round = 0; round < 25; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const auto thru = uint32_t(pick(100, 900)), from = uint32_t(pick(0, int(thru)));
    random_tracks(rng, kTracks, thru);
    const int low = pick(30, 90), high = pick(low, 90), hole = pick(0, 1);
    mark_only(1, kTracks);
    ASSERT_EQ(cut_data(from, thru, low, high, 0, 15, hole), 1);
    ASSERT_EQ(storetest::check_failures(), std::vector<std::string>{});
    std::string together[kTracks + 1];
    for (int t = 1; t <= kTracks; ++t) together[t] = run_of(t);
    const std::vector<std::string> taken = buffer();
    undo();
    std::vector<std::string> by_hand;
    for (int t = 1; t <= kTracks; ++t) {
      const store::track_rec& tr = sd.tracks[t];
      event_rec* p = tr.start_td;
      while (p != tr.end_td && p->time < from) ++p;
      while (p != tr.end_td && p->time <= thru) {
        if ((p->status & 0xF0) == 0x90 && (p->data1 < low || p->data1 > high)) {
          ++p;
          continue;
        }
        char text[32];
        std::snprintf(text, sizeof text, "%d:%u:%02X:%d", t, unsigned(p->time - from), p->status,
                      p->data1);
        by_hand.push_back(text);
        store::delete_event(p, t);
      }
      if (p == tr.end_td) store::reset_eot(t);
      if (hole) store::slide_a_track(-int32_t(thru - from + 1), from, UINT32_MAX, t);
      EXPECT_EQ(run_of(t), together[t]) << "track " << t;
    }
    EXPECT_EQ(by_hand, taken);
  }
}

TEST_F(CutCopyTest, PasteIntoTheCurrentTrackGoesSourceTrackBySourceTrack) {
  fill(1, {note(0, 10, 60), note(240, 10, 62)});
  fill(2, {note(120, 10, 50)});
  fill(4, {note(2000, 10, 20)});
  store::current_track = 1;
  mark({2});
  ASSERT_EQ(copy_data(0, 479, 0, 127, 0, 15), 1);
  store::current_track = 4;
  mark({});
  std::string before1 = run_of(1), before4 = run_of(4);

  // The hole opens at 960 and the buffer goes in as it was taken.
  EXPECT_EQ(paste_data(960, 1, 0, kPasteCurrent, kPasteInsert), 1);
  EXPECT_EQ(times_of(4), (std::vector<uint32_t>{960, 1200, 1080, 2240}));
  EXPECT_EQ(keys_of(4), (std::vector<int>{60, 62, 50, 20}));
  EXPECT_EQ(end_of(4), 2250u);
  EXPECT_EQ(run_of(1), before1);

  undo();
  EXPECT_EQ(run_of(4), before4);
}

TEST_F(CutCopyTest, PastingIntoAnEmptyOriginalTrackCreatesItAndUndoRemovesIt) {
  fill(3, {note(0, 10, 60), note(100, 10, 61)});
  store::current_track = 3;
  mark({});
  ASSERT_EQ(copy_data(0, 100, 0, 127, 0, 15), 1);
  store::delete_track(3);
  fill(5, {note(0, 10, 20)});
  std::string before5 = run_of(5);
  store::current_track = 1;
  mark({});
  messages.clear();

  for (int mode : {kPasteInsert, kPasteMerge, kPasteReplace}) {
    SCOPED_TRACE(mode);
    EXPECT_EQ(paste_data(480, 1, 0, kPasteOriginal, mode), 1);
    EXPECT_EQ(times_of(3), (std::vector<uint32_t>{480, 580}));
    undo();
    EXPECT_EQ(sd.tracks[3].start_td, nullptr);
    EXPECT_EQ(run_of(5), before5);
  }
}

TEST_F(CutCopyTest, RepetitionsStepByTheBufferOrByWholeMeasures) {
  struct Case {
    const char* name;
    std::vector<event_rec> source;
    uint32_t thru, at;
    int reps, align;
    std::vector<uint32_t> want;
  };
  const Case cases[] = {
      // 500 ticks round up to two measures of 480; the paste time goes back
      // to the start of its measure.
      {"align", {note(0, 10), note(500, 10)}, 500, 1000, 3, 1, {960, 1460, 1920, 2420, 2880, 3380}},
      // Exactly two measures step three.
      {"align two measures", {note(0, 10), note(960, 10)}, 960, 0, 2, 1, {0, 960, 1440, 2400}},
      {"no align", {note(0, 10), note(500, 10)}, 500, 1000, 2, 0, {1000, 1500, 1500, 2000}},
      {"no align, length 0", {note(0, 10)}, 100, 1000, 4, 0, {1000, 1000, 1000, 1000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store::init_new_seq();
    store::current_track = 1;
    fill(1, c.source);
    mark({});
    ASSERT_EQ(copy_data(0, c.thru, 0, 127, 0, 15), 1);
    store::current_track = 7;
    mark({});
    EXPECT_EQ(paste_data(c.at, c.reps, c.align, kPasteCurrent, kPasteMerge), 1);
    EXPECT_EQ(times_of(7), c.want);
  }
}

// Measures 1 to 4 marked in the measure map (the last on its second beat
// holds a note), copied, and pasted in insert mode at measure 20 with the
// dialog's choices, then saved. Aligned on measures, each repetition opens
// the whole measures it steps by and every later downbeat stays one;
// without it the hole is as long as the buffer.
TEST_F(CutCopyTest, AnAlignedInsertKeepsTheRestOfTheSongOnItsBeats) {
  constexpr uint32_t kMeasure = 480;
  struct Case {
    const char* name;
    int align;
    const char* reps;
    uint32_t moved_to;  // where the note that opened measure 20 goes
  } cases[] = {
      {"aligned", 1, "1", 23 * kMeasure},
      {"aligned, twice", 1, "2", 27 * kMeasure},
      {"not aligned", 0, "1", 19 * kMeasure + 3 * kMeasure + 120},
  };
  char dir_template[] = "/tmp/orv_paste_XXXXXX";
  ASSERT_NE(mkdtemp(dir_template), nullptr);
  const std::string file = std::string(dir_template) + "/song.mid";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store::init_new_seq();
    std::vector<event_rec> song;
    for (uint32_t m = 0; m < 24; ++m) {
      song.push_back(note(m * kMeasure, 60, uint8_t(40 + m)));
      if (m == 3) song.push_back(note(m * kMeasure + 120, 60, 30));
    }
    fill(1, song);
    store::current_track = 1;
    mark({});
    store::from_time = 0;
    store::thru_time = 4 * kMeasure - 1;
    then_key(kEnter);
    do_copy();
    ASSERT_EQ(num_copy_buf_events, 5u);

    store::now_time = 19 * kMeasure;
    ui::paste_align = c.align;
    std::strcpy(ui::paste_reps, c.reps);
    then_key(kEnter);
    do_paste();
    std::remove(file.c_str());
    ASSERT_EQ(files::do_save_as(file.c_str()), 1);

    auto ons = note_ons_in(file);
    const int reps = std::atoi(c.reps);
    EXPECT_EQ(ons.size(), 25u + 5u * unsigned(reps));
    for (auto [time, key] : ons) {
      if (key == 59) {
        EXPECT_EQ(time, c.moved_to);
      }
      if (c.align && key != 30) {
        EXPECT_EQ(time % kMeasure, 0u) << "key " << key;
      }
    }
  }
  std::remove(file.c_str());
  std::remove(dir_template);
}

TEST_F(CutCopyTest, RefusedPastesLeaveTheSongAsItWas) {
  store::free_event_array();
  ASSERT_EQ(store::alloc_event_array_records(20), 1);
  store::init_new_seq();
  fill(1, {note(0, 10, 60), note(10, 10, 61)});  // 6 records used, 14 free
  store::current_track = 1;
  mark({});
  std::string song = song_bytes();

  // An empty buffer: the undo is taken, the song unchanged.
  then_box("No data in Copy Buffer", 1);
  EXPECT_EQ(paste_data(0, 1, 1, kPasteOriginal, kPasteInsert), -1);
  EXPECT_EQ(song_bytes(), song);
  EXPECT_TRUE(undo_available());

  // The paste must end below the end of the array: 7 x 2 records do not
  // fit into 14. Nothing is touched, not even the undo.
  ASSERT_EQ(copy_data(0, 10, 0, 127, 0, 15), 1);
  undo_clear_all();
  then_box("Cannot do paste - Not enough sequence space.", 1);
  EXPECT_EQ(paste_data(0, 7, 1, kPasteOriginal, kPasteInsert), 0);
  EXPECT_EQ(song_bytes(), song);
  EXPECT_FALSE(undo_available());
  EXPECT_EQ(boxes(), (std::vector<std::string>{"No data in Copy Buffer",
                                               "Cannot do paste - Not enough sequence space."}));

  EXPECT_EQ(paste_data(0, 6, 1, kPasteOriginal, kPasteInsert), 1);
  EXPECT_EQ(sd.tracks[1].num_events, 15u);
}

TEST_F(CutCopyTest, APasteThatFillsTheArrayStopsAndUndoRestores) {
  store::free_event_array();
  ASSERT_EQ(store::alloc_event_array_records(12), 1);
  store::init_new_seq();  // the conductor's 3 records
  fill(1, {note(0, 10, 60)});
  fill(2, {note(0, 10, 61)});  // 7 records in all
  store::current_track = 1;
  mark({2});
  ASSERT_EQ(copy_data(0, 0, 0, 127, 0, 15), 1);
  store::delete_track(1);
  store::delete_track(2);
  fill(3, {note(0, 10, 62), note(5, 10, 63), note(6, 10, 64), note(7, 10, 65), note(8, 10, 66)});
  // 9 used: the space check passes, the second new track's record does not fit
  std::string song = song_bytes();
  store::current_track = 3;
  mark({});
  messages.clear();

  EXPECT_EQ(paste_data(0, 1, 0, kPasteOriginal, kPasteInsert), -1);
  EXPECT_EQ(count("out_of_array"), 1);
  undo();
  EXPECT_EQ(song_bytes(), song);
  EXPECT_EQ(sd.tracks[1].start_td, nullptr);
  EXPECT_EQ(sd.tracks[2].start_td, nullptr);
}

TEST_F(CutCopyTest, NoHeapForTheBufferEmptiesItAndACutKeepsWhatItDeleted) {
  // One block of nodes is had, the second is not.
  std::vector<event_rec> notes;
  for (uint32_t i = 0; i < kCopySlabNodes + 2; ++i) notes.push_back(note(i, 1, 60));
  fill(1, notes);
  store::current_track = 1;
  mark({});
  std::string before = run_of(1);
  set_copy_allocator(failing_alloc);

  blocks_left = 1;
  then_box("Out of Memory for Copy Buffer.", 2);
  EXPECT_EQ(copy_data(0, 100000, 0, 127, 0, 15), -1);
  EXPECT_EQ(c_buf_start_ptr, nullptr);
  EXPECT_EQ(num_copy_buf_events, 0u);
  EXPECT_EQ(run_of(1), before);

  blocks_left = 1;
  then_box("Out of Memory for Copy Buffer.", 2);
  EXPECT_EQ(cut_data(0, 100000, 0, 127, 0, 15, 1), -1);
  EXPECT_EQ(num_copy_buf_events, 0u);
  EXPECT_EQ(times_of(1), (std::vector<uint32_t>{kCopySlabNodes, kCopySlabNodes + 1}));
  undo();
  EXPECT_EQ(run_of(1), before);
  EXPECT_EQ(boxes(), (std::vector<std::string>(2, "Out of Memory for Copy Buffer.")));
}

// The sizes of the blocks the buffer asked for; those above refuse_above
// are refused.
std::vector<size_t> blocks_asked;
size_t refuse_above = SIZE_MAX;
void* watched_alloc(size_t bytes) {
  blocks_asked.push_back(bytes);
  return bytes > refuse_above ? nullptr : store::heap_alloc(bytes);
}

// The buffer a copy of track 1's `records` from time 0 should hold.
std::vector<std::string> nodes_of(const std::vector<event_rec>& records) {
  std::vector<std::string> out;
  for (const event_rec& r : records) {
    char text[32];
    std::snprintf(text, sizeof text, "1:%u:%02X:%d", unsigned(r.time), r.status, r.data1);
    out.push_back(text);
  }
  return out;
}

// A Copy or Cut fills the blocks of the one before it and frees those it
// does not reach: the same copy again asks for no block, a smaller one
// lets the later blocks go (so that growing again asks for them anew), an
// empty one lets every block go. Each buffer is whole and ends where
// c_buf_ptr says, across the blocks' seams.
TEST_F(CutCopyTest, ACopyRefillsTheBlocksOfTheLastAndFreesWhatItDoesNotReach) {
  constexpr uint32_t kNotes = kCopySlabNodes + kCopySlabNodes / 2;  // two blocks
  std::vector<event_rec> notes;
  for (uint32_t i = 0; i < kNotes; ++i) notes.push_back(note(i, 1, uint8_t(i % 128)));
  fill(1, notes);
  store::current_track = 1;
  mark({});
  refuse_above = SIZE_MAX;
  set_copy_allocator(watched_alloc);
  auto copy_asks = [&](uint32_t from, uint32_t thru, const std::vector<event_rec>& want) {
    blocks_asked.clear();
    EXPECT_EQ(copy_data(from, thru, 0, 127, 0, 15), 1);
    EXPECT_EQ(buffer(), nodes_of(want));
    const copy_buf_node* last = c_buf_start_ptr;
    while (last && last->next) last = last->next;
    EXPECT_EQ(c_buf_ptr, last);
    return blocks_asked.size();
  };
  const std::vector<event_rec> first_ten(notes.begin(), notes.begin() + 10);

  EXPECT_EQ(copy_asks(0, kNotes, notes), 2u);
  EXPECT_EQ(copy_asks(0, kNotes, notes), 0u);
  EXPECT_EQ(copy_asks(0, 9, first_ten), 0u);
  EXPECT_EQ(copy_asks(0, kNotes, notes), 1u);
  EXPECT_EQ(copy_asks(kNotes + 5, kNotes + 9, {}), 0u);  // nothing there
  EXPECT_EQ(c_buf_start_ptr, nullptr);
  EXPECT_EQ(copy_asks(0, 9, first_ten), 1u);

  // A Cut fills them the same way.
  std::string song = song_bytes();
  blocks_asked.clear();
  EXPECT_EQ(cut_data(0, kNotes, 0, 127, 0, 15, 0), 1);
  EXPECT_EQ(blocks_asked.size(), 1u);
  EXPECT_EQ(buffer(), nodes_of(notes));
  EXPECT_EQ(times_of(1), std::vector<uint32_t>{});
  undo();
  EXPECT_EQ(song_bytes(), song);
}

// A block refused while the buffer grows is asked for again smaller, down
// to the first block's size; a filter that takes every other record keeps
// the nodes in order over the seams. When not even the smallest block can
// be had the copy fails as ever, also when it was filling the blocks of
// the copy before.
TEST_F(CutCopyTest, ARefusedLargeBlockIsAskedForSmallerBeforeTheCopyFails) {
  constexpr uint32_t kNotes = 2 * kCopySlabNodes - 100;
  std::vector<event_rec> notes, even;
  for (uint32_t i = 0; i < kNotes; ++i) {
    notes.push_back(note(i, 1, uint8_t(60 + i % 2)));
    if (i % 2 == 0) even.push_back(notes.back());
  }
  fill(1, notes);
  store::current_track = 1;
  mark({});
  std::string song = song_bytes();
  set_copy_allocator(watched_alloc);
  blocks_asked.clear();
  refuse_above = SIZE_MAX;
  ASSERT_EQ(copy_data(0, 0, 0, 127, 0, 15), 1);
  ASSERT_EQ(blocks_asked.size(), 1u);
  const size_t first = blocks_asked[0];

  refuse_above = first;  // only blocks of the first size
  clear_copy_buffer();
  blocks_asked.clear();
  EXPECT_EQ(copy_data(0, kNotes, 0, 127, 0, 15), 1);
  EXPECT_EQ(buffer(), nodes_of(notes));
  EXPECT_EQ(std::count(blocks_asked.begin(), blocks_asked.end(), first), 2);
  EXPECT_GT(blocks_asked.size(), 2u);  // a larger block was refused first
  EXPECT_EQ(copy_data(0, kNotes, 60, 60, 0, 15), 1);
  EXPECT_EQ(buffer(), nodes_of(even));

  // The first block is kept and filled; the second cannot be had.
  EXPECT_EQ(copy_data(0, 0, 0, 127, 0, 15), 1);
  refuse_above = 0;
  then_box("Out of Memory for Copy Buffer.", 2);
  EXPECT_EQ(copy_data(0, kNotes, 0, 127, 0, 15), -1);
  EXPECT_EQ(c_buf_start_ptr, nullptr);
  EXPECT_EQ(num_copy_buf_events, 0u);
  EXPECT_EQ(song_bytes(), song);
  EXPECT_EQ(boxes(), std::vector<std::string>{"Out of Memory for Copy Buffer."});
  refuse_above = SIZE_MAX;
}

TEST_F(CutCopyTest, ACutStopsWhenTheUserCancelsAtTheUndoQuestion) {
  fill(1, {note(0, 10, 60)});
  store::current_track = 1;
  mark({});
  std::string song = song_bytes();
  set_undo_allocator([](size_t) -> void* { return nullptr; });
  then_box("Out of Undo Buffer Space.", 3, kEsc);
  EXPECT_EQ(cut_data(0, 100, 0, 127, 0, 15, 0), 0);
  EXPECT_EQ(song_bytes(), song);
  EXPECT_EQ(num_copy_buf_events, 0u);
  EXPECT_EQ(boxes(), std::vector<std::string>{"Out of Undo Buffer Space."});
}

TEST_F(CutCopyTest, CopyDialogTakesTheFromAndThruTimesAndItsFilterFields) {
  fill(1, {note(479, 10, 60), note(480, 10, 59), note(500, 10, 60), on(3, 0xB0, 600, 7),
           note(960, 10, 72), note(961, 10, 60)});
  store::current_track = 1;
  mark({});
  store::from_time = 480;
  store::thru_time = 960;
  std::strcpy(ui::copy_note_low, "c3");  // names are found whatever their case
  std::strcpy(ui::copy_chan_high, " 3");
  then_key(kEnter);
  do_copy();
  EXPECT_STREQ(ui::copy_from, "   2:01:000");
  EXPECT_STREQ(ui::copy_thru, "   3:01:000");
  EXPECT_EQ(buffer(), (std::vector<std::string>{"1:20:90:60", "1:480:90:72"}));
  EXPECT_EQ(ran_dry(), 0);
}

TEST_F(CutCopyTest, CancelledDialogsChangeNothing) {
  fill(1, {note(0, 10, 60), note(480, 10, 61)});
  store::current_track = 1;
  mark({});
  store::thru_time = 1000;
  ASSERT_EQ(copy_data(0, 0, 0, 127, 0, 15), 1);
  std::string song = song_bytes();
  std::vector<std::string> held = buffer();

  for (void (*command)() : {do_copy, do_cut, do_paste}) {
    then_key(kEsc);
    command();
    EXPECT_EQ(song_bytes(), song);
    EXPECT_EQ(buffer(), held);
    EXPECT_FALSE(undo_available());
  }
  EXPECT_EQ(count("draw"), 0);
  EXPECT_EQ(ran_dry(), 0);
}

TEST_F(CutCopyTest, CutDialogWithDeleteHoleThenPasteDialogAtTheNowTime) {
  fill(1, {note(0, 10, 60), note(480, 10, 61), note(960, 10, 62)});
  store::current_track = 1;
  mark({});
  store::from_time = 480;
  store::thru_time = 959;

  then_click_item(700, 650, ui::cut_struct[4]);  // "Delete Hole"
  then_key(kEnter);
  do_cut();
  EXPECT_EQ(ui::cut_delete_hole, 1);
  EXPECT_EQ(times_of(1), (std::vector<uint32_t>{0, 480}));
  EXPECT_EQ(buffer(), std::vector<std::string>{"1:0:90:61"});
  EXPECT_EQ(count("draw"), 1);
  EXPECT_STREQ(undo_menu_text(), "Undo CUT       ALT-Z or F2");

  // Defaults: once, aligned on the measure, into the original track,
  // inserted; the time is the now time.
  store::now_time = 1000;
  then_key(kEnter);
  do_paste();
  EXPECT_STREQ(ui::paste_time, "   3:01:040");
  EXPECT_EQ(times_of(1), (std::vector<uint32_t>{0, 480, 960}));
  EXPECT_EQ(keys_of(1), (std::vector<int>{60, 62, 61}));
  EXPECT_STREQ(undo_menu_text(), "Undo PASTE     ALT-Z or F2");
  EXPECT_EQ(ran_dry(), 0);
}

TEST_F(CutCopyTest, NewSongDefaultsResetTheFiltersAndPasteChoicesButNotTheHole) {
  std::strcpy(ui::copy_note_low, "D4");
  std::strcpy(ui::cut_chan_high, " 9");
  std::strcpy(ui::paste_reps, "7");
  ui::paste_align = 0;
  ui::paste_original = 0;
  ui::paste_current = 1;
  ui::paste_insert = 0;
  ui::paste_replace = 1;
  ui::cut_leave_hole = 0;
  ui::cut_delete_hole = 1;
  reset_cut_paste_defaults();
  EXPECT_STREQ(ui::copy_note_low, "C-2");
  EXPECT_STREQ(ui::cut_chan_high, "16");
  EXPECT_STREQ(ui::paste_reps, "1");
  EXPECT_EQ(ui::paste_align, 1);
  EXPECT_EQ(ui::paste_original, 1);
  EXPECT_EQ(ui::paste_current, 0);
  EXPECT_EQ(ui::paste_insert, 1);
  EXPECT_EQ(ui::paste_replace, 0);
  EXPECT_EQ(ui::cut_delete_hole, 1);
}

}  // namespace
