// The tempo clock: channel 0 of the interval timer fires 120 times per
// quarter note, and its handler keeps the counters, raises the flags the
// foreground polls, sends MIDI clock and metronome clicks, drains MIDI
// input and runs the scheduler while the transport runs.
//
// Everything the handler shares with the foreground is atomic: relaxed for
// the flags and counters, release/acquire where the foreground hands the
// scheduler state over by setting PLAY_RECORD.
#pragma once
#include <atomic>
#include <cstdint>

#include "store/song.h"

namespace engine {

// Bits of PLAY_RECORD.
enum : uint8_t {
  kPlaying = 1,
  kRecording = 2,
};
extern std::atomic<uint8_t> PLAY_RECORD;
// The transport plays or records: what the views and the dispatcher refuse
// or follow.
inline bool transport_running() {
  return PLAY_RECORD.load(std::memory_order_relaxed) != 0;
}
extern std::atomic<uint8_t> METRO;

extern std::atomic<int16_t> timer_resolution;  // ticks per quarter, 120
extern std::atomic<int16_t> midi_clock_count;  // ticks per MIDI clock
extern std::atomic<int16_t> metro_count;       // ticks per click
extern std::atomic<int16_t> beat_count;        // ticks per beat flag
extern std::atomic<int16_t> led_count;         // ticks per LED flag

// Set to 1 by the tick, read and cleared by the foreground.
extern std::atomic<uint16_t> beat_efw, led_efw, midi_clock_efw;

extern std::atomic<int16_t> sync_type;        // 0 internal, 1 external MIDI clock
extern std::atomic<int16_t> midi_start_stop;  // 1: send Start/Stop/Continue and clock
extern std::atomic<int16_t> NV_MODE;          // 3: step entry reads MIDI itself
extern std::atomic<int16_t> eot_reached;

// The event the scheduler has chosen to send when the delay runs out. The
// foreground writes it only while the tick plays nothing.
extern store::event_rec event_to_play;
// Set when event_to_play is the scheduler's stand-in for an event that is
// not to be sent (muted, a rest mark). It is shaped as 0x90 0 0, which is
// also the note-off of note 0 on channel 1, so the shape alone cannot say.
extern bool event_to_play_silent;

// Where the tick's bytes go and come from. The program keeps the MIDI
// interface's send_a_byte/get_a_byte; tests put an observer in between.
using byte_out_fn = void (*)(int);
using byte_in_fn = int (*)();
extern std::atomic<byte_out_fn> midi_out;
extern std::atomic<byte_in_fn> midi_in;
// Each byte drained from the input, in the tick; installed by the recorder.
// Without one the bytes are dropped, so the interface's ring never fills.
extern std::atomic<void (*)(int)> rec_byte_handler;

inline void send_byte(int b) {
  midi_out.load(std::memory_order_relaxed)(b);
}

// Installed once for the program run; later calls return at once.
void clock_init();
void clock_end();
void clock_install();
void clock_uninstall();

void set_tempo(int bpm);
void set_clock_rate(int resolution, int bpm);
void setclockrate(uint16_t divisor);
void set_timer_chip(uint16_t divisor);
// The divisor for a tempo: whole milliseconds per quarter, 1193 timer
// counts per millisecond. Tempos below 10 give more than 16 bits, which
// set_clock_rate programs as the chip's slowest rate.
uint32_t clock_divisor_for(int resolution, int bpm);
uint16_t get_clock_divisor();

void set_sound_delay(int32_t n);
void set_led_counter(int16_t n);
void set_beat_counter(int16_t n);
void set_metro_counter(int16_t n);
int32_t get_sound_delay();

int check_beat_efw();
int check_midi_clock_efw();
int check_led_efw();
void reset_midi_clock_efw();

uint16_t get_main_counter();
uint16_t get_main_time();
uint32_t get_record_counter();
uint16_t get_f8_counter();
void reset_record_counter();
void reset_f8_counter();

// The timer's interrupt handler (vector 8). Runs holding the interrupt lock.
void timer_interrupt_handler();
// True while the tick is inside a guarded section.
bool tick_is_busy();

// The scheduler step, called from the tick: ticks to the next event.
int32_t timeout();
void send_midi_event();
void clear_event_to_play();

// The metronome.
extern std::atomic<uint8_t> metro_state;     // 0 never, 1 recording, 2 playing, 3 both
extern std::atomic<uint8_t> metro_accent;    // 1: the first beat uses the accent note
extern std::atomic<int16_t> metro_beat_num;  // beat of the next click, 1..beats per measure
extern std::atomic<int16_t> metro_audition;
// One click, from the tick.
void send_metro();

// External clock: the tempo followed, kept between plays, and the step
// the recorder takes for each MIDI clock received.
extern std::atomic<int16_t> sync_tempo;
void sync_it_up();

}  // namespace engine
