// The 8253 interval timer and the PC speaker behind it.
//
// Ports 0x40-0x43 and 0x61 answer through inp/outp. Channel 0 drives the
// tick thread, which raises IRQ 0 at 1193182 / divisor ticks per second
// (divisor 0 means 65536); channel 2 with port 0x61 bits 0 and 1 set sounds
// a square wave at 1193182 / divisor Hz on the audio device.
#pragma once
#include <cstdint>

namespace platform {

inline constexpr uint32_t kPitHz = 1193182;

// The tick thread. It also starts on the first programming of channel 0.
// pit_stop() must be called with interrupts enabled (the thread may be
// waiting for them); it returns within one tick period (at most 55 ms).
void pit_start();
void pit_stop();
bool pit_running();

// Ticks raised since the process started (also while IRQ 0 was masked or
// its handler still in service: the count is of timer periods, not of
// handler calls).
uint64_t pit_tick_count();

// The channel's reload value as last programmed, 0 read as 65536.
uint32_t pit_divisor(int channel);

// Inside a vector 8 handler: the CLOCK_MONOTONIC time (ns) at which the
// current tick was due. Lets a handler measure its own lateness.
int64_t pit_tick_deadline_ns();

// How the tick thread got scheduled: SCHED_FIFO granted, memory locked.
// Valid once the thread has run its first tick.
struct PitThreadInfo {
  bool realtime;
  bool memory_locked;
  int priority;
};
PitThreadInfo pit_thread_info();

// Times the tick thread found itself more than a second behind and
// restarted its deadlines from "now" instead of raising every missed tick
// (the process was stopped or the machine suspended).
uint64_t pit_resyncs();

// The speaker's audio device. It is opened on the foreground's first use of
// the speaker, or here; false (and silence) when there is no audio device.
bool speaker_open();
void speaker_close();
// Gate and speaker-data bits both set and an audible divisor programmed:
// the frequency sounding, else 0.
uint32_t speaker_frequency_hz();

// For the port bus (irq.cpp).
inline bool is_pit_port(uint16_t port) {
  return (port >= 0x40 && port <= 0x43) || port == 0x61;
}
uint8_t pit_port_read(uint16_t port);
void pit_port_write(uint16_t port, uint8_t value);

}  // namespace platform
