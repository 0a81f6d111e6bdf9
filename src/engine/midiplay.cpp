#include "engine/midiplay.h"

#include "engine/ctimer.h"
#include "engine/getdelay.h"
#include "platform/irq.h"
#include "store/goto.h"
#include "store/song.h"

namespace engine {

int16_t play_type = 0;
uint32_t rec_start_time = 0;

namespace {
constexpr auto rlx = std::memory_order_relaxed;

play_hooks default_hooks() {
  play_hooks h{};
  h.open_take = [] { return 1; };
  h.close_take = [] {};
  h.record_buffer_full = [] { return false; };
  h.follow_beat = [](int, bool) {};
  h.follow_events = [](bool) {};
  h.after_stop = [] {};
  h.redraw_view = [] {};
  h.reset_view_positions = [] {};
  h.leave_step_entry = [] {};
  h.show_waiting = [] {};
  h.clear_waiting = [] {};
  return h;
}
}  // namespace

play_hooks hooks = default_hooks();
void reset_hooks() {
  hooks = default_hooks();
}

void find_now_time_in_all_tracks() {
  store::get_active_tracks();
  for (int t = 1; t < store::kNumTracks; ++t) {
    store::event_rec* p = store::trkp[t].load(rlx);
    if (!p) continue;
    while (p->status != store::kEndOfTrack && p->time < store::now_time) ++p;
    store::trkp[t].store(p, rlx);
  }
}

void stop_tick_play() {
  PLAY_RECORD.store(0, std::memory_order_release);
  // The tick may be inside the scheduler with interrupts enabled; once it
  // is seen outside under the lock it will not enter again.
  for (;;) {
    platform::disable();
    bool busy = tick_is_busy();
    platform::enable();
    if (!busy) break;
  }
}

static void send3(int a, int b, int c) {
  send_byte(a);
  send_byte(b);
  send_byte(c);
}

void send_midi_start() {
  send_byte(0xFA);
}
void send_midi_continue() {
  send_byte(0xFB);
}
void send_midi_stop() {
  send_byte(0xFC);
}
void send_all_notes_off() {
  for (int ch = 0; ch < 16; ++ch) send3(0xB0 | ch, 0x7B, 0);
}
void clear_pedal() {
  for (int ch = 0; ch < 16; ++ch) send3(0xB0 | ch, 0x40, 0);
}

}  // namespace engine
