#include "engine/ctimer.h"

#include <climits>

#include "engine/getdelay.h"
#include "interface/intrface.h"
#include "platform/irq.h"

namespace engine {

std::atomic<uint8_t> PLAY_RECORD{0};
std::atomic<uint8_t> METRO{0};

std::atomic<int16_t> timer_resolution{120};
std::atomic<int16_t> midi_clock_count{5};
std::atomic<int16_t> metro_count{120};
std::atomic<int16_t> beat_count{120};
std::atomic<int16_t> led_count{12};
std::atomic<uint16_t> beat_efw{0}, led_efw{0}, midi_clock_efw{0};
std::atomic<int16_t> sync_type{0};
std::atomic<int16_t> midi_start_stop{0};
std::atomic<int16_t> NV_MODE{0};
std::atomic<int16_t> eot_reached{0};
store::event_rec event_to_play{};
bool event_to_play_silent = false;

std::atomic<uint8_t> metro_state{1};
std::atomic<uint8_t> metro_accent{1};
std::atomic<int16_t> metro_beat_num{1};
std::atomic<int16_t> metro_audition{0};

std::atomic<byte_out_fn> midi_out{interface::send_a_byte};
std::atomic<byte_in_fn> midi_in{interface::get_a_byte};
std::atomic<void (*)(int)> rec_byte_handler{nullptr};

namespace {

constexpr auto rlx = std::memory_order_relaxed;

// The timer's input clock, taken as whole counts per millisecond.
const uint32_t counts_per_ms = uint32_t(14.31818 / 12.0 * 1000.0);

// A tick drains at most this many input bytes, so a flood cannot hold it.
constexpr int kMaxInputPerTick = 1024;

bool clock_installed = false;
platform::isr_t old_timer_vector = nullptr;
std::atomic<uint16_t> clock_divisor{0};
uint32_t bios_tick_acc = 0;  // the tick's own, under the interrupt lock

std::atomic<uint16_t> main_counter{0}, f8_counter{0};
// Wide enough that a pause of any length between two recorded messages
// keeps its true length.
std::atomic<uint32_t> record_counter{0};
std::atomic<int16_t> midi_clock_counter{0}, metro_counter{0}, led_counter{0}, beat_counter{0};
// Ticks until event_to_play is due. Held in 32 bits so that a silence of
// 32768 ticks or more between two events is waited out in full.
std::atomic<int32_t> sound_delay{0};
std::atomic<uint16_t> tick_busy{0};

}  // namespace

uint32_t clock_divisor_for(int resolution, int bpm) {
  if (resolution <= 0 || bpm <= 0) return 0;
  uint32_t us_per_quarter = 60000000u / uint32_t(bpm);
  uint32_t ms_per_quarter = us_per_quarter / 1000u;
  return counts_per_ms * ms_per_quarter / uint32_t(resolution);
}

void set_timer_chip(uint16_t divisor) {
  platform::InterruptsOff off;
  platform::outp(0x43, 0x36);
  platform::outp(0x40, uint8_t(divisor & 0xFF));
  platform::outp(0x40, uint8_t(divisor >> 8));
}

void setclockrate(uint16_t divisor) {
  clock_divisor.store(divisor, rlx);
  set_timer_chip(divisor);
}

void set_clock_rate(int resolution, int bpm) {
  uint32_t div = clock_divisor_for(resolution, bpm);
  // Below about 9.1 BPM the chip cannot count long enough; its slowest
  // rate (a reload of 0, read as 65536) is the nearest it comes.
  setclockrate(div > 0xFFFF ? 0 : uint16_t(div));
}

uint16_t get_clock_divisor() {
  return clock_divisor.load(rlx);
}

void set_tempo(int bpm) {
  int16_t res = timer_resolution.load(rlx);
  set_clock_rate(res, bpm);
  midi_clock_count.store(int16_t(res / 24), rlx);
  int16_t beat = int16_t(store::tpb);
  metro_count.store(beat, rlx);
  beat_count.store(beat, rlx);
  led_count.store(int16_t(beat / 10), rlx);
}

void clock_install() {
  setclockrate(0);
  platform::InterruptsOff off;
  old_timer_vector = platform::getvect(8);
  platform::setvect(8, timer_interrupt_handler);
  tick_busy.store(0, rlx);
}

void clock_uninstall() {
  setclockrate(0);
  platform::InterruptsOff off;
  platform::setvect(8, old_timer_vector);
}

void clock_init() {
  if (clock_installed) return;
  clock_install();
  clock_installed = true;
  timer_resolution.store(120, rlx);
  set_tempo(100);
}

void clock_end() {
  setclockrate(0);
  if (clock_installed) clock_uninstall();
  clock_installed = false;
}

void set_sound_delay(int32_t n) {
  sound_delay.store(n, rlx);
}
void set_led_counter(int16_t n) {
  led_counter.store(n, rlx);
}
void set_beat_counter(int16_t n) {
  beat_counter.store(n, rlx);
}
void set_metro_counter(int16_t n) {
  metro_counter.store(n, rlx);
}
int32_t get_sound_delay() {
  return sound_delay.load(rlx);
}

int check_beat_efw() {
  return beat_efw.exchange(0, rlx);
}
int check_midi_clock_efw() {
  return midi_clock_efw.exchange(0, rlx);
}
int check_led_efw() {
  return led_efw.exchange(0, rlx);
}
void reset_midi_clock_efw() {
  midi_clock_efw.store(0, rlx);
}

uint16_t get_main_counter() {
  return main_counter.exchange(0, rlx);
}
uint16_t get_main_time() {
  return get_main_counter();
}
uint32_t get_record_counter() {
  return record_counter.exchange(0, rlx);
}
uint16_t get_f8_counter() {
  return f8_counter.exchange(0, rlx);
}
void reset_record_counter() {
  record_counter.store(0, rlx);
}
void reset_f8_counter() {
  f8_counter.store(0, rlx);
}

bool tick_is_busy() {
  return tick_busy.load(rlx) != 0;
}

void clear_event_to_play() {
  event_to_play.status = 0;
  event_to_play.data1 = 0;
  event_to_play.data2 = 0;
  event_to_play_silent = false;
}

void send_midi_event() {
  const store::event_rec& e = event_to_play;
  if (event_to_play_silent) return;
  send_byte(e.status);
  send_byte(e.data1);
  uint8_t kind = e.status & 0xF0;
  if (kind != 0xC0 && kind != 0xD0) send_byte(e.data2);
}

int32_t timeout() {
  if (!(PLAY_RECORD.load(std::memory_order_acquire) & kPlaying)) return 1;
  uint8_t kind = event_to_play.status & 0xF0;
  if (kind >= 0x90 && kind <= 0xE0) {
    send_midi_event();
  } else if (event_to_play.status == store::kEndOfTrack) {
    PLAY_RECORD.fetch_and(uint8_t(~kPlaying), std::memory_order_acq_rel);
    eot_reached.store(1, rlx);
    return 1;
  }
  return getdelay();
}

void send_metro() {
  int note = interface::NORMAL_BEAT_NOTE_NUM, vel = interface::NORMAL_BEAT_VEL;
  if (metro_accent.load(rlx) == 1) {
    int16_t beat = metro_beat_num.load(rlx);
    if (beat == 1) {
      note = interface::ACCENT_BEAT_NOTE_NUM;
      vel = interface::ACCENT_BEAT_VEL;
    }
    int16_t per_measure = store::sd.numerator > 0 ? store::sd.numerator : 4;
    metro_beat_num.store(beat >= per_measure ? 1 : int16_t(beat + 1), rlx);
  }
  int status = 0x90 + ((interface::METRO_CHANNEL - 1) & 0x0F);
  send_byte(status);
  send_byte(note & 0x7F);
  send_byte(vel & 0x7F);
  send_byte(status);
  send_byte(note & 0x7F);
  send_byte(0);
}

std::atomic<int16_t> sync_tempo{100};

void sync_it_up() {
  uint16_t since = get_f8_counter();
  int16_t tempo = sync_tempo.load(rlx);
  if (since <= 4 && tempo < 240) ++tempo;
  if (since >= 6 && tempo > 8) --tempo;
  sync_tempo.store(tempo, rlx);
  set_tempo(tempo);
}

void timer_interrupt_handler() {
  // Keep the BIOS time of day at its own rate by passing it every 65536
  // timer counts.
  uint16_t div = clock_divisor.load(rlx);
  bios_tick_acc += div ? div : 65536u;
  if (bios_tick_acc >= 65536u && old_timer_vector) {
    old_timer_vector();
    bios_tick_acc -= 65536u;
  } else {
    if (bios_tick_acc >= 65536u) bios_tick_acc -= 65536u;
    platform::outp(0x20, 0x20);
  }

  main_counter.fetch_add(1, rlx);
  record_counter.fetch_add(1, rlx);
  f8_counter.fetch_add(1, rlx);
  midi_clock_counter.fetch_sub(1, rlx);
  metro_counter.fetch_sub(1, rlx);
  led_counter.fetch_sub(1, rlx);
  beat_counter.fetch_sub(1, rlx);

  if (sync_type.load(rlx) == 0 && midi_start_stop.load(rlx) == 1 &&
      midi_clock_counter.load(rlx) <= 0) {
    midi_clock_efw.store(1, rlx);
    send_byte(0xF8);
    midi_clock_counter.store(midi_clock_count.load(rlx), rlx);
  }

  if (NV_MODE.load(rlx) != 3 && tick_busy.load(rlx) == 0) {
    tick_busy.store(1, rlx);
    byte_in_fn in = midi_in.load(rlx);
    auto handler = rec_byte_handler.load(rlx);
    for (int n = 0; n < kMaxInputPerTick; ++n) {
      int b = in();
      if (b < 0) break;
      if (handler) handler(b);
    }
    tick_busy.store(0, rlx);
  }

  if (METRO.load(rlx) == 1 && metro_counter.load(rlx) <= 0 && tick_busy.load(rlx) == 0) {
    tick_busy.store(1, rlx);
    send_metro();
    metro_counter.store(metro_count.load(rlx), rlx);
    tick_busy.store(0, rlx);
  }
  if (beat_counter.load(rlx) <= 0 && tick_busy.load(rlx) == 0) {
    beat_efw.store(1, rlx);
    beat_counter.store(beat_count.load(rlx), rlx);
  }
  if (led_counter.load(rlx) <= 0 && tick_busy.load(rlx) == 0) {
    led_efw.store(1, rlx);
    led_counter.store(led_count.load(rlx), rlx);
  }

  if (PLAY_RECORD.load(std::memory_order_acquire) == 0) return;
  int32_t left = sound_delay.fetch_sub(1, rlx) - 1;
  if (left > 0 || tick_busy.load(rlx) != 0) return;
  tick_busy.store(1, rlx);
  while (PLAY_RECORD.load(std::memory_order_acquire) != 0) {
    // Sending waits on the interface byte by byte; other interrupts may run
    // meanwhile, and a tick that comes finds tick_busy and only counts.
    platform::enable();
    int32_t d = timeout();
    platform::disable();
    int32_t now = sound_delay.load(rlx);
    int32_t late = now < 0 ? (now == INT32_MIN ? INT32_MAX : -now) : now;
    if (d > late) {
      sound_delay.store(d - late, rlx);
      break;
    }
    // The next event is already due. What lateness is left over is kept
    // for it, so a burst sent late does not shift the rest of the song.
    sound_delay.store(d - late, rlx);
  }
  tick_busy.store(0, rlx);
}

}  // namespace engine
