// A small event array, a fresh empty song and a reporter that records
// every message, for the song-store tests.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/bufmove.h"
#include "store/debug.h"
#include "store/report.h"
#include "store/song.h"

namespace storetest {

// Every message and check failure, in order: "out_of_array",
// "got_data", "empty_track", "same_track", "slide_err", "general BUFMOVE",
// "check <text> <source> <line>", "beep", "updating", "clear".
extern std::vector<std::string> messages;
extern int load_warning_answer;

void install_recording_reporter();

inline store::event_rec note(uint32_t time, uint16_t duration, uint8_t key = 60) {
  return store::event_rec{time, duration, 0x90, key, 100};
}
inline store::event_rec ctl(uint32_t time, uint8_t number = 7, uint8_t value = 100) {
  return store::event_rec{time, 0, 0xB0, number, value};
}

// Records of a track before its end record.
std::vector<store::event_rec> records_of(int track);
// Messages other than check failures are fine; a check failure is not.
std::vector<std::string> check_failures();

// The layout every operation must leave: runs back to back from data_top
// in track order, each ended by its end record at end_td, next_free just
// past the last, the free part up to the high-water mark untouched since
// clear_tracks. Returns a description of the first fault, empty when sound.
std::string layout_fault();
// What the high-water mark promises, for an array of any size: it lies
// between sd.next_free and data_end, every record from next_free up to it
// is an empty slot, and every byte past it is zero, never written since
// the array was taken or last cleared. Empty when sound.
std::string high_water_fault();

class StoreTest : public ::testing::Test {
 protected:
  explicit StoreTest(uint32_t records = 1000) : records_(records) {}
  void SetUp() override;
  void TearDown() override;

  // The callers' duty after a change, then the check; nothing may fire.
  void expect_sound(const char* where = "test");
  // Appends records (in the order given) before track's end record and
  // settles the end time the way the editors do.
  void fill(int track, const std::vector<store::event_rec>& recs);

  uint32_t records_;
};

bool same(const store::event_rec& a, const store::event_rec& b);

}  // namespace storetest
