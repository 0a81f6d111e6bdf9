// A small song in a fresh event array, with the tick's MIDI output caught
// and the tick driven by hand, one handler call per timer period.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/song.h"

namespace enginetest {

// Bytes the tick sent, each with the number of the tick that sent it.
struct sent_byte {
  long tick;
  int byte;
};
extern std::vector<sent_byte> sent;
extern long tick_no;
// Bytes the input side hands out, front first.
extern std::vector<int> input;

// The messages sent, as "TICK: HEX HEX HEX", one per status byte.
std::vector<std::string> messages();

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Records appended to a track (created when needed); its end marker is
  // put at the end of the last note.
  void fill(int track, const std::vector<store::event_rec>& recs);
  // The tick's part of starting a play at now_time (the foreground's steps
  // without the screen).
  void start(uint8_t play = 1);
  // Calls the timer handler n times as the timer would.
  void ticks(long n);
  // Ticks until the play ends or `limit` ticks passed.
  long run_until_stopped(long limit = 100000);
};

inline store::event_rec note(uint32_t time, uint16_t duration, uint8_t key = 60, uint8_t vel = 100,
                             uint8_t status = 0x90) {
  return store::event_rec{time, duration, status, key, vel};
}
inline store::event_rec ctl(uint32_t time, uint8_t number, uint8_t value, uint8_t ch = 0) {
  return store::event_rec{time, 0, uint8_t(0xB0 | ch), number, value};
}

}  // namespace enginetest
