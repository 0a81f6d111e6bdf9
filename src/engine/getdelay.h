// The scheduler: merges the tracks into one time-ordered stream inside the
// tick, turning every note into a note-on now and a note-off later through
// a small sorted stack of pending note-offs.
#pragma once
#include <atomic>
#include <cstdint>

#include "store/song.h"

namespace engine {

inline constexpr int kOffStackSize = 60;
inline constexpr int kPendingMessages = 16;
inline constexpr uint8_t kEmptyMessage = 0xFF;

// Owned by the tick while the transport runs; the foreground touches them
// only before setting PLAY_RECORD and after stop_tick_play() returned.
extern store::event_rec off_stack[kOffStackSize];
extern int16_t off_stack_count;
extern uint32_t last_time;

// Short messages for the next scheduler step: status, data 1, data 2 (0xFF:
// none); status 0xFF marks a free entry. Filled by the foreground while the
// tick sends and empties them.
extern std::atomic<uint8_t> pc[kPendingMessages][3];

extern std::atomic<int16_t> did_event_occur[store::kNumTracks];

// The mixer's note display per channel; note -1 when none is shown.
struct led_flag {
  std::atomic<uint32_t> on_time;
  std::atomic<uint32_t> off_time;
  std::atomic<int16_t> note;
  std::atomic<int16_t> velocity;
  std::atomic<int16_t> level;
};
extern led_flag ledf[16];
// The last volume, pan, chorus and reverb controller chosen per channel,
// for the mixer to redraw (it clears the word).
extern std::atomic<int16_t> vol_change[16], pan_change[16], chorus_change[16], reverb_change[16];

// Track settings the scheduler reads at each step: a settings row's and a
// channel strip's play state, and the track table's channel, transpose and
// velocity. The track sheet changes them while the transport runs, so both
// sides reach these particular fields as relaxed atomics; everything else in
// the rows stays plain.
inline int16_t tick_setting(const int16_t& field) {
  return std::atomic_ref<int16_t>(const_cast<int16_t&>(field)).load(std::memory_order_relaxed);
}
inline void set_tick_setting(int16_t& field, int16_t value) {
  std::atomic_ref<int16_t>(field).store(value, std::memory_order_relaxed);
}

// Chooses the next event_to_play and returns the ticks from the event last
// chosen to it. Tick only.
int32_t getdelay();

void clear_off_stack();
void send_off_stack();
void clear_did_event_occur();
int check_did_event_occur(int track);
void clear_program_change();
void clear_led_flags();
// Queues a short message for the tick to send; 0 when every entry is taken.
int put_program_change(uint8_t status, uint8_t data1, uint8_t data2);

}  // namespace engine
