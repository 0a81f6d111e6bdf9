/*
 * Gives each song-store test a fresh event array, an empty song and a reporter whose callbacks
 * append short tag strings to the shared `messages` list, plus walkers that check the array's
 * layout. SetUp installs the recorder before taking the array, so messages from allocation and the
 * new song are caught, then clears them. TearDown fails the test if any "check" or "general"
 * message was recorded, then frees the array and resets the reporter. layout_fault and
 * high_water_fault each return a description of the first fault found, or an empty string when the
 * layout holds.
 */
#include "support/store_fixture.h"

#include <algorithm>
#include <cstring>

#include "store/goto.h"

namespace storetest {

// Filled by the reporter callbacks below and cleared by SetUp, so it holds only what the current
// test produced.
std::vector<std::string> messages;
// Returned by msg_load_warning without recording anything; SetUp resets it to 0.
int load_warning_answer = 0;

namespace {
void push(std::string s) {
  messages.push_back(std::move(s));
}
}  // namespace

// Starts from store::reset_report() and then replaces each of the callbacks listed here with a
// recorder.
void install_recording_reporter() {
  store::reset_report();
  auto& r = store::report;
  r.msg_general_err = [](const char* source, int) { push(std::string("general ") + source); };
  r.msg_debug_err = [](const char* text, const char* source, int line) {
    push(std::string("check ") + text + " " + source + " " + std::to_string(line));
  };
  r.msg_out_of_array_err = [] { push("out_of_array"); };
  r.msg_got_data = [] { push("got_data"); };
  r.msg_empty_track = [] { push("empty_track"); };
  r.msg_same_track = [] { push("same_track"); };
  r.msg_slide_err = [] { push("slide_err"); };
  r.msg_load_warning = [] { return load_warning_answer; };
  r.msg_updating_data = [] { push("updating"); };
  r.clear_message = [] { push("clear"); };
  r.beep_it = [] { push("beep"); };
}

// Copies from start_td up to but not including end_td, so the end record is left out; a track with
// no start_td gives an empty vector.
std::vector<store::event_rec> records_of(int track) {
  const store::track_rec& t = store::sd.tracks[track];
  if (!t.start_td) return {};
  return std::vector<store::event_rec>(t.start_td, t.end_td);
}

// rfind with position 0 only matches at the start, so this is a prefix test for "check " or
// "general ".
std::vector<std::string> check_failures() {
  std::vector<std::string> out;
  for (const auto& m : messages)
    if (m.rfind("check ", 0) == 0 || m.rfind("general ", 0) == 0) out.push_back(m);
  return out;
}

bool same(const store::event_rec& a, const store::event_rec& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// p starts at data_top and must equal each used track's start_td in track order. For example, a
// 3-record track at data_top ends at data_top+2, so the next used track must start at data_top+3.
std::string layout_fault() {
  using namespace store;
  event_rec* p = data_top;
  int with_data = 0;
  for (int i = 0; i < kNumTracks; ++i) {
    const track_rec& t = sd.tracks[i];
    if (!t.start_td) {
      if (trkp[i].load() != nullptr) return "trkp set on empty track " + std::to_string(i);
      continue;
    }
    ++with_data;
    if (t.start_td != p) return "gap or overlap before track " + std::to_string(i);
    // num_events counts the end record, so end_td is start_td + num_events - 1.
    if (t.num_events < 1 || t.end_td != t.start_td + (t.num_events - 1))
      return "end_td/num_events of track " + std::to_string(i);
    if (t.end_td->status != kEndOfTrack) return "no end record on track " + std::to_string(i);
    for (const event_rec* q = t.start_td; q != t.end_td; ++q)
      if (q->status == kEndOfTrack) return "end record inside track " + std::to_string(i);
    p = t.end_td + 1;
  }
  if (with_data != sd.num_tracks) return "num_tracks";
  if (sd.next_free != p) return "next_free";
  // Past the high-water mark the slots are not filled yet (high_water_fault
  // checks them).
  for (event_rec* q = p; q < std::min(data_high, data_end); ++q)
    if (q->time != kEmptySlotTime || q->status != 0xFF || q->duration != 0)
      return "free slot " + std::to_string(q - data_top) + " written";
  return "";
}

std::string high_water_fault() {
  using namespace store;
  // Below the mark every free slot must equal this exact empty record, compared byte by byte
  // through same().
  if (data_high < sd.next_free || data_high > data_end) return "mark outside next_free..data_end";
  for (const event_rec* q = sd.next_free; q < data_high; ++q)
    if (!same(*q, event_rec{kEmptySlotTime, 0, 0xFF, 0xFF, 0xFF}))
      return "free slot " + std::to_string(q - data_top) + " below the mark written";
  // Past the mark any nonzero byte is reported, as a record number counted from data_top.
  auto* first = reinterpret_cast<const unsigned char*>(data_high);
  auto* last = reinterpret_cast<const unsigned char*>(data_end);
  for (const unsigned char* b = first; b < last; ++b)
    if (*b)
      return "record " + std::to_string((b - first) / 9 + (data_high - data_top)) +
             " past the mark written";
  return "";
}

void StoreTest::SetUp() {
  install_recording_reporter();
  // The return value 1 is what this fixture treats as success.
  ASSERT_EQ(store::alloc_event_array_records(records_), 1);
  store::init_new_seq();
  // Drops whatever allocation and init_new_seq reported, so only the test's own messages count.
  messages.clear();
  load_warning_answer = 0;
}

void StoreTest::TearDown() {
  EXPECT_EQ(check_failures(), std::vector<std::string>{});
  store::free_event_array();
  store::reset_report();
}

// find_highest_time runs first, as callers must do after a change. Only messages that testall adds
// after `before` are compared, so earlier harmless messages from the test do not fail this check.
void StoreTest::expect_sound(const char* where) {
  store::find_highest_time();
  size_t before = messages.size();
  store::testall(where, "TEST", 1);
  std::vector<std::string> fired(messages.begin() + long(before), messages.end());
  EXPECT_EQ(fired, std::vector<std::string>{}) << where;
  EXPECT_EQ(layout_fault(), "") << where;
}

void StoreTest::fill(int track, const std::vector<store::event_rec>& recs) {
  using namespace store;
  if (!sd.tracks[track].start_td) {
    ASSERT_EQ(create_new_track(track), 0);
  }
  // end_td is read again for every record, so each insert uses the track's current end record.
  for (const event_rec& r : recs) ASSERT_EQ(insert_event(sd.tracks[track].end_td, &r, track), 0);
  find_highest_time();
}

}  // namespace storetest
