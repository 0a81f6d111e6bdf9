#include "engine/getdelay.h"

#include <climits>

#include "engine/ctimer.h"
#include "platform/bios.h"
#include "platform/clock.h"

namespace engine {

using store::event_rec;

event_rec off_stack[kOffStackSize];
int16_t off_stack_count = 0;
uint32_t last_time = 0;
std::atomic<uint8_t> pc[kPendingMessages][3];
std::atomic<int16_t> did_event_occur[store::kNumTracks];
led_flag ledf[16];
std::atomic<int16_t> vol_change[16], pan_change[16], chorus_change[16], reverb_change[16];

namespace {
// The pending table starts empty, not full of zero statuses.
[[maybe_unused]] const bool pc_cleared = (clear_program_change(), clear_led_flags(), true);

constexpr auto rlx = std::memory_order_relaxed;
constexpr event_rec kEmptyOff{store::kEmptySlotTime, 0, 0, 0, 0};

void send_pending() {
  for (auto& m : pc) {
    uint8_t status = m[0].load(std::memory_order_acquire);
    if (status == kEmptyMessage) continue;
    uint8_t d1 = m[1].load(rlx), d2 = m[2].load(rlx);
    send_byte(status);
    send_byte(d1);
    if (d2 != kEmptyMessage) send_byte(d2);
    m[0].store(kEmptyMessage, std::memory_order_release);
  }
}

// After existing entries of the same time, so notes end in the order
// they started.
void push_note_off(const event_rec& off) {
  int i = 0;
  while (i < off_stack_count && off_stack[i].time <= off.time) ++i;
  for (int j = off_stack_count; j > i; --j) off_stack[j] = off_stack[j - 1];
  off_stack[i] = off;
  ++off_stack_count;
}

event_rec pop_note_off() {
  event_rec top = off_stack[0];
  for (int j = 1; j < off_stack_count; ++j) off_stack[j - 1] = off_stack[j];
  off_stack[off_stack_count - 1] = kEmptyOff;
  --off_stack_count;
  return top;
}

// The track holding the earliest next event (ties to the lower number).
// A track whose end marker is the earliest drops out while others remain;
// the last one's marker stays to end the play. A marker drops only when
// its time has come, so a track whose last note outlasts the others' end
// keeps the play going until its own end.
int choose_track() {
  using store::trkp;
  const int n = store::num_act_trks.load(rlx);
  for (;;) {
    int cand = 0;
    for (int t = 1; t <= n; ++t) {
      event_rec* p = trkp[t].load(rlx);
      if (p && (!cand || p->time < trkp[cand].load(rlx)->time)) cand = t;
    }
    if (!cand) return 0;
    if (trkp[cand].load(rlx)->status != store::kEndOfTrack) return cand;
    int16_t left = store::tracks_left.load(rlx);
    if (left <= 1) {
      store::tracks_left.store(0, rlx);
      return cand;
    }
    store::tracks_left.store(int16_t(left - 1), rlx);
    trkp[cand].store(nullptr, rlx);
  }
}

uint8_t clamp_u8(int v, int lo, int hi) {
  return uint8_t(v < lo ? lo : v > hi ? hi : v);
}

}  // namespace

int32_t getdelay() {
  send_pending();

  int track = choose_track();
  event_rec* tp = track ? store::trkp[track].load(rlx) : nullptr;
  bool from_stack = off_stack_count > 0 && (!tp || off_stack[0].time <= tp->time);
  if (!tp && !from_stack) {
    // Nothing left anywhere: end the play as an end marker would.
    event_to_play = event_rec{last_time, 0, store::kEndOfTrack, 0, 0};
    event_to_play_silent = false;
    return 1;
  }

  uint32_t chosen = from_stack ? off_stack[0].time : tp->time;
  uint32_t gap = chosen >= last_time ? chosen - last_time : 0;
  int32_t delay = gap > uint32_t(INT32_MAX) ? INT32_MAX : int32_t(gap);
  last_time = chosen;

  if (from_stack) {
    event_rec off = pop_note_off();
    led_flag& led = ledf[off.status & 0x0F];
    if (led.note.load(rlx) == off.data1) {
      led.off_time.store(off.time, rlx);
      led.note.store(-1, rlx);
    }
    event_to_play = off;
    event_to_play_silent = false;
    return delay;
  }

  const store::track_rec& tr = store::sd.tracks[track];
  event_rec e = *tp;
  const int16_t channel = tick_setting(tr.channel);
  if (channel != 0 && e.status != store::kEndOfTrack)
    e.status = uint8_t((e.status & 0xF0) | ((channel - 1) & 0x0F));
  const uint8_t kind = e.status & 0xF0;
  const int ch = e.status & 0x0F;

  if (kind == 0x90 && e.data2 > 0 && off_stack_count < kOffStackSize) {
    e.data1 = clamp_u8(e.data1 + tick_setting(tr.transpose), 0, 126);
    e.data2 = clamp_u8(e.data2 + tick_setting(tr.velocity), 1, 127);
    push_note_off(event_rec{e.time + e.duration, 0, e.status, e.data1, 0});
  }

  const event_rec placeholder{uint32_t(delay), 0, 0x90, 0, 0};
  bool muted = e.status != store::kEndOfTrack &&
               (tick_setting(store::tc[track].play) != 1 || tick_setting(store::ssc[ch].play) != 1);
  bool silent = muted;
  if (muted) {
    e = placeholder;
  } else if (kind == 0x90) {
    led_flag& led = ledf[ch];
    led.on_time.store(e.time, rlx);
    led.note.store(e.data1, rlx);
    led.velocity.store(e.data2, rlx);
    led.level.store(int16_t(e.data2 / 2 / 8), rlx);
  } else if (kind == 0xB0) {
    switch (e.data1) {
      case 7:
        vol_change[ch].store(e.data2, rlx);
        break;
      case 10:
        pan_change[ch].store(e.data2, rlx);
        break;
      case 93:
        chorus_change[ch].store(e.data2, rlx);
        break;
      case 91:
        reverb_change[ch].store(e.data2, rlx);
        break;
      case 115:  // a rest mark of the notation
        e = placeholder;
        silent = true;
        break;
    }
  }
  event_to_play = e;
  event_to_play_silent = silent;

  // The last end marker stays put: nothing lies beyond it to walk to.
  if (tp->status != store::kEndOfTrack) store::trkp[track].store(tp + 1, rlx);
  did_event_occur[track].store(1, rlx);
  return delay;
}

void send_off_stack() {
  if ((event_to_play.status & 0xF0) == 0x90 && event_to_play.data2 == 0 && !event_to_play_silent) {
    // A note-off already chosen but not yet sent goes first, a moment
    // before the rest, as it would have at its time.
    send_midi_event();
    uint32_t start = platform::bios_ticks();
    while (platform::bios_ticks() == start) platform::sleep_ms(1);
  }
  for (int i = 0; i < kOffStackSize && off_stack[i].time != store::kEmptySlotTime; ++i) {
    send_byte(off_stack[i].status);
    send_byte(off_stack[i].data1);
    send_byte(off_stack[i].data2);
  }
  clear_off_stack();
}

void clear_off_stack() {
  for (event_rec& e : off_stack) e = kEmptyOff;
  off_stack_count = 0;
}

void clear_did_event_occur() {
  for (auto& f : did_event_occur) f.store(0, rlx);
}

int check_did_event_occur(int track) {
  if (track < 0 || track >= store::kNumTracks) return 0;
  return did_event_occur[track].exchange(0, rlx) ? 1 : 0;
}

void clear_program_change() {
  for (auto& m : pc) m[0].store(kEmptyMessage, std::memory_order_release);
}

int put_program_change(uint8_t status, uint8_t data1, uint8_t data2) {
  for (auto& m : pc) {
    if (m[0].load(std::memory_order_acquire) != kEmptyMessage) continue;
    m[1].store(data1, rlx);
    m[2].store(data2, rlx);
    m[0].store(status, std::memory_order_release);
    return 1;
  }
  return 0;
}

void clear_led_flags() {
  for (led_flag& l : ledf) {
    l.on_time.store(0, rlx);
    l.off_time.store(0, rlx);
    l.note.store(-1, rlx);
    l.velocity.store(0, rlx);
    l.level.store(0, rlx);
  }
}

}  // namespace engine
