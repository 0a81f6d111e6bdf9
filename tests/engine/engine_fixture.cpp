/*
 * Stands in for the hardware in engine tests: outgoing MIDI bytes are caught with the tick they
 * went out on, incoming bytes come from a queue, and each timer tick is a direct call to the
 * interrupt handler. SetUp resets the engine's globals and builds a fresh song of 4000 records;
 * fill adds notes, start prepares a play, and ticks or run_until_stopped drive the clock.
 */
#include "engine_fixture.h"

#include <cstdio>

#include "engine/ctimer.h"
#include "engine/getdelay.h"
#include "engine/midiplay.h"
#include "interface/intrface.h"
#include "platform/irq.h"
#include "store/bufmove.h"
#include "store/goto.h"

namespace enginetest {

std::vector<sent_byte> sent;
long tick_no = 0;
std::vector<int> input;

namespace {
void catch_byte(int b) {
  sent.push_back({tick_no, b});
}
// Hands out the queued input front first, and -1 once it is empty.
int give_byte() {
  if (input.empty()) return -1;
  int b = input.front();
  input.erase(input.begin());
  return b;
}
}  // namespace

// A status byte opens a new line and data bytes join the last one, so 0x99, 0x4C, 0x5A sent on
// tick 1 read "1: 99 4C 5A"; running-status data therefore joins the message before it.
std::vector<std::string> messages() {
  std::vector<std::string> out;
  for (const sent_byte& s : sent) {
    char text[16];
    if (s.byte >= 0x80 || out.empty()) {
      std::snprintf(text, sizeof text, "%ld: %02X", s.tick, s.byte);
      out.emplace_back(text);
    } else {
      std::snprintf(text, sizeof text, " %02X", s.byte);
      out.back() += text;
    }
  }
  return out;
}

void EngineTest::SetUp() {
  sent.clear();
  input.clear();
  tick_no = 0;
  engine::midi_out = catch_byte;
  engine::midi_in = give_byte;
  engine::rec_byte_handler = nullptr;
  engine::PLAY_RECORD = 0;
  engine::METRO = 0;
  engine::sync_type = 0;
  engine::midi_start_stop = 0;
  engine::NV_MODE = 0;
  engine::metro_state = 1;
  engine::metro_accent = 1;
  // The event array must exist before init_new_seq builds the song in it.
  ASSERT_EQ(store::alloc_event_array_records(4000), 1);
  store::init_new_seq();
  for (auto& row : store::tc) row.play = 1;
  engine::clear_led_flags();
  for (int ch = 0; ch < 16; ++ch)
    engine::vol_change[ch] = engine::pan_change[ch] = engine::chorus_change[ch] =
        engine::reverb_change[ch] = 0;
}

void EngineTest::TearDown() {
  engine::stop_tick_play();
  engine::clear_off_stack();
  engine::midi_out = interface::send_a_byte;
  engine::midi_in = interface::get_a_byte;
  store::free_event_array();
}

void EngineTest::fill(int track, const std::vector<store::event_rec>& recs) {
  using namespace store;
  if (!sd.tracks[track].start_td) {
    ASSERT_EQ(create_new_track(track), 0);
  }
  for (const event_rec& r : recs) ASSERT_EQ(insert_event(sd.tracks[track].end_td, &r, track), 0);
  reset_eot(track);
  find_highest_time();
}

void EngineTest::start(uint8_t play) {
  engine::clear_off_stack();
  engine::clear_program_change();
  engine::clear_did_event_occur();
  engine::clear_event_to_play();
  engine::eot_reached = 0;
  engine::last_time = store::now_time;
  engine::find_now_time_in_all_tracks();
  engine::set_sound_delay(1);
  // Set last, with release order, so a tick that sees play on also sees the cleared state above.
  engine::PLAY_RECORD.store(play, std::memory_order_release);
}

void EngineTest::ticks(long n) {
  for (long i = 0; i < n; ++i) {
    // Counted first, so a byte sent during the first tick is stamped 1.
    ++tick_no;
    platform::InterruptsOff off;
    engine::timer_interrupt_handler();
  }
}

// Returns how many ticks ran, at most limit, so a song that never stops cannot hang the test.
long EngineTest::run_until_stopped(long limit) {
  long n = 0;
  while ((engine::PLAY_RECORD.load() & engine::kPlaying) && n < limit) {
    ticks(1);
    ++n;
  }
  return n;
}

}  // namespace enginetest
