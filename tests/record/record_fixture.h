// A recording in progress with the tick driven by hand: input goes straight
// to rec_byte, ticks advance the record counter, and what MIDI thru sends
// is kept. Dialogs (keep the take, Record Choices, errors) are answered by
// the dialog script of the ui tests.
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "store/song.h"
#include "support/ui_fixture.h"

namespace record_test {

extern std::vector<int> echoed;
extern std::vector<int> pending_input;

std::string hex(const uint8_t* p, size_t n);

class Recording : public ui_test::UiTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  static void in(std::initializer_list<int> bytes);
  static void ticks(int n);
  static std::string stored();
  static std::string echo();
  // The take closed and turned into `track` from `start`.
  static std::vector<store::event_rec> take(uint32_t start = 0, int track = 1);
  static std::vector<store::event_rec> events_of(int track);
  // A track holding the given notes (time, note), each 10 ticks long.
  static void fill_track(int track, std::initializer_list<std::pair<uint32_t, int>> notes);
};

}  // namespace record_test
