/*
 * Implements the recording fixture. SetUp points midi_out at the `echoed` log and midi_in at the
 * `pending_input` queue, clears thru, filter and bump settings, and leaves a recording running
 * with a fresh buffer and a zeroed counter. Tests then feed bytes with `in`, advance time with
 * `ticks`, and read the result back through `stored`, `echo` or `take`. TearDown restores the
 * interface's byte functions.
 */
#include "record_fixture.h"

#include <cstdio>

#include "engine/ctimer.h"
#include "engine/midiplay.h"
#include "interface/intrface.h"
#include "platform/irq.h"
#include "record/rec_byte.h"
#include "store/bufmove.h"

namespace record_test {

// Each byte sent to midi_out, in order.
std::vector<int> echoed;
// Bytes midi_in hands out, front first; it returns -1 once this is empty.
std::vector<int> pending_input;

// Builds two-digit hex bytes separated by spaces, so {0x90, 0x3C} gives "90 3C" and n == 0 gives
// "".
std::string hex(const uint8_t* p, size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    char t[4];
    std::snprintf(t, sizeof t, i ? " %02X" : "%02X", p[i]);
    s += t;
  }
  return s;
}

void Recording::SetUp() {
  UiTest::SetUp();
  ASSERT_EQ(store::alloc_event_array_records(2000), 1);
  store::init_new_seq();
  echoed.clear();
  pending_input.clear();
  engine::midi_out = +[](int b) { echoed.push_back(b); };
  engine::midi_in = +[] {
    if (pending_input.empty()) return -1;
    int b = pending_input.front();
    pending_input.erase(pending_input.begin());
    return b;
  };
  engine::sync_type = 0;
  engine::doing_lead_in = 0;
  record::midi_thru_mode = 1;
  record::channel_bump = 0;
  record::controller_filter = 0;
  record::reset_collector();
  ASSERT_EQ(record::allocate_recbuff(), 0);
  engine::PLAY_RECORD = engine::kRecording;
  engine::reset_record_counter();
}

void Recording::TearDown() {
  engine::PLAY_RECORD = 0;
  record::free_recbuff();
  record::free_slider_array();
  store::free_event_array();
  engine::midi_out = interface::send_a_byte;
  engine::midi_in = interface::get_a_byte;
  UiTest::TearDown();
}

// Feeds bytes straight to rec_byte, bypassing midi_in.
void Recording::in(std::initializer_list<int> bytes) {
  for (int b : bytes) record::rec_byte(b);
}

// Each handler call runs with interrupts off, as a real timer tick would.
void Recording::ticks(int n) {
  for (int i = 0; i < n; ++i) {
    platform::InterruptsOff off;
    engine::timer_interrupt_handler();
  }
}

std::string Recording::stored() {
  return hex(record::recbuff, record::recbuff_ptr);
}

std::string Recording::echo() {
  std::vector<uint8_t> b(echoed.begin(), echoed.end());
  return hex(b.data(), b.size());
}

// The take must hold real data and land on `track` itself.
std::vector<store::event_rec> Recording::take(uint32_t start, int track) {
  record::close_take();
  engine::rec_start_time = start;
  EXPECT_EQ(record::check_for_real_data(), 0);
  EXPECT_EQ(record::convert_rec_to_track(track), track);
  return events_of(track);
}

std::vector<store::event_rec> Recording::events_of(int track) {
  const store::track_rec& t = store::sd.tracks[track];
  // An empty track has no start pointer, so it gives no events.
  if (!t.start_td) return {};
  return {t.start_td, t.end_td};
}

void Recording::fill_track(int track, std::initializer_list<std::pair<uint32_t, int>> notes) {
  for (auto [time, note] : notes) {
    // Each note is a note-on on channel 1 with velocity 0x40, lasting 10 ticks.
    store::event_rec e{time, 10, 0x90, uint8_t(note), 0x40};
    ASSERT_EQ(store::merge_event(&e, track), 0);
  }
}

}  // namespace record_test
