/*
 * Runs the transport from the foreground. play_track checks there is something to play or record,
 * clears the tick's scheduler state, sends the playing tracks' banks and programs, and sets the
 * tempo and counters. It may then wait for an external Start or count a one-measure lead-in, and
 * hands over by storing PLAY_RECORD with interrupts off. Its loop advances now_time on each beat
 * flag, feeds the view hooks and polls for a stop; shut_down_play then stops the tick, silences
 * every channel and restores the screen. Everything above the engine is reached only through the
 * play_hooks table.
 */
#include "engine/midiplay.h"

#include <chrono>
#include <cstdio>

#include "core/routines.h"
#include "engine/ctimer.h"
#include "engine/getdelay.h"
#include "engine/routine2.h"
#include "engine/sequart.h"
#include "interface/intrface.h"
#include "platform/bios.h"
#include "platform/clock.h"
#include "platform/irq.h"
#include "store/goto.h"
#include "store/song.h"
#include "toolkit/events.h"
#include "ui/menubar.h"
#include "ui/messages.h"
#include "ui/scrlbars.h"

namespace engine {

int16_t play_type = 0;
uint32_t rec_start_time = 0;
bool transport_ran = false;
std::atomic<int16_t> midi_start_flag{0}, waiting_for_midi_start_flag{0};
std::atomic<int16_t> doing_lead_in{0};

namespace {
constexpr auto rlx = std::memory_order_relaxed;

// Set by request_stop. check_for_stop consumes it, clearing it and reporting a stop.
bool stop_wanted = false;
// metro_state as it was before an external-sync start zeroed it. It goes back on a cancelled wait
// or in shut_down_play.
uint8_t metro_state_aside = 0;

// Track 0 is skipped, so a song with only conductor events counts as empty for play.
bool any_track_with_events() {
  for (int t = 1; t < store::kNumTracks; ++t)
    if (store::sd.tracks[t].start_td) return true;
  return false;
}

// Waits for a flag of the tick, a second at most (the clock may be gone).
template <class F>
bool wait_for(F flag) {
  // Polls every 200 microseconds and gives up after a second. play_track ignores the result, so a
  // start goes on without the flag.
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  while (!flag()) {
    if (std::chrono::steady_clock::now() > until) return false;
    platform::sleep_us(200);
  }
  return true;
}

// Sleeps a millisecond when no event is pending, so the polling loops do not spin the processor.
void idle() {
  platform::sleep_ms(1);
}

// Each default is harmless: open_take reports success, record_buffer_full and check_mouse_pos
// never report a stop, and fatal_bye exits with status 0.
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
  h.copy_buffer_events = [] { return uint32_t(0); };
  h.check_kb = [](int, int) { return 0; };
  h.check_mouse_pos = [](int, int, int, int, int) { return int16_t(0); };
  h.fatal_bye = [] { std::exit(0); };
  return h;
}
}  // namespace

play_hooks hooks = default_hooks();
int16_t auto_rewind = 1;
void reset_hooks() {
  hooks = default_hooks();
}

// Only tracks whose trkp is nonzero after get_active_tracks are moved; a null trkp stays null.
void find_now_time_in_all_tracks() {
  store::get_active_tracks();
  // Each track's first record not before the now time (found by halves in
  // a track in time order, so a start late in a long song costs no walk).
  for (int t = 1; t < store::kNumTracks; ++t)
    if (store::trkp[t].load(rlx))
      store::trkp[t].store(store::first_at_or_after(t, store::now_time), rlx);
}

void stop_tick_play() {
  PLAY_RECORD.store(0, std::memory_order_release);
  // The tick may be inside the scheduler with interrupts enabled; once it
  // is seen outside under the lock it will not enter again.
  for (;;) {
    // Interrupts are off only around the read, so the tick can finish its pass between tries. The
    // loop has no timeout.
    platform::disable();
    bool busy = tick_is_busy();
    platform::enable();
    if (!busy) break;
  }
}

namespace {
void send3(int a, int b, int c) {
  send_byte(a);
  send_byte(b);
  send_byte(c);
}

}  // namespace

void request_stop() {
  stop_wanted = true;
}

// Returns 0 without sending anything for a track out of 1..kNumTracks-1.
int change_patch(int track) {
  if (track < 1 || track >= store::kNumTracks) return 0;
  store::track_row& row = store::tc[track];
  int result = 0, ch;
  // A channel of 1..16 in the row becomes 0..15. A track without events falls back to channel 0
  // and sets the track list to 1 (bit 1). Otherwise the track's first channel message decides.
  if (row.channel > 0) {
    ch = (row.channel - 1) & 0x0F;
  } else if (!store::sd.tracks[track].start_td) {
    ch = 0;
    store::tl.channel = 1;
    result |= 1;
  } else {
    ch = find_first_chan_on_track(track);
  }
  // Bank 128 means no bank select. Any other value sends controller 0 with the bank and controller
  // 32 with zero.
  if (row.bank != 128) {
    send3(0xB0 | ch, 0x00, row.bank & 0x7F);
    send3(0xB0 | ch, 0x20, 0x00);
  }
  if (row.patch == 0) {
    row.patch = 1;
    store::tl.patch = 1;
    result |= 2;
  }
  // Program is the 1-based patch minus one. For example, channel 10, bank 128, patch 1 sends only
  // C9 00.
  send_byte(0xC0 | ch);
  send_byte((row.patch - 1) & 0x7F);
  return result;
}

// Example with tpb 120, tpm 480 and 4 beats: now 130 gives m 130 and beat_num 3, r 10, beat_start
// and metro_start 110. now 0 gives beat 1, beat_start 120, metro_start 1. now 470 computes beat 5,
// which wraps to 1.
beat_position beat_position_at(uint32_t now) {
  const uint16_t tpb = store::tpb ? store::tpb : 120, tpm = store::tpm ? store::tpm : 480;
  const int beats = store::sd.numerator > 0 ? store::sd.numerator : 4;
  beat_position p{};
  uint32_t m = now % tpm;
  p.beat_num = int16_t(m % tpb == 0 ? m / tpb + 1 : m / tpb + 2);
  if (p.beat_num > beats) p.beat_num = 1;
  uint16_t r = uint16_t(now - (now / tpb) * tpb);
  p.beat_start = r == 0 ? int16_t(tpb) : int16_t(tpb - r);
  p.metro_start = r == 0 ? 1 : int16_t(tpb - r);
  return p;
}

void turn_metro_on(int kind) {
  uint8_t ms = metro_state.load(rlx);
  // metro_state 3 clicks always, 2 only in play (kind 1), and 1 only in record (kind 2), matching
  // do_metro's encoding.
  bool on = ms == 3 || (ms == 2 && kind == 1) || (ms == 1 && kind == 2);
  METRO.store(on ? 1 : 0, rlx);
}

// 0 means stop, 1 means go on. Space stops. Other keys and mark-view events go to check_kb, and a
// press stops only when check_mouse_pos reports 1.
int check_for_stop(int font) {
  (void)font;
  if (stop_wanted) {
    stop_wanted = false;
    return 0;
  }
  toolkit::event* e = toolkit::get_event(0);
  if (!e) {
    idle();
    return 1;
  }
  if (e->flags == toolkit::kEvKey) {
    if (e->code == ' ') return 0;
    hooks.check_kb(e->scan, e->code);
  } else if (e->scan == toolkit::kMarkView) {
    hooks.check_kb(e->scan, e->code);
  } else if (e->flags & toolkit::kEvPress) {
    if (hooks.check_mouse_pos(e->x, e->y, 1, e->buttons, e->flags) == 1) return 0;
  }
  // Checked again because the command just dispatched may have called request_stop.
  if (stop_wanted) {
    stop_wanted = false;
    return 0;
  }
  return 1;
}

// The tick is stopped first so the off stack is the foreground's to flush. That flush comes after
// all-notes-off and sustain-off on all 16 channels. MIDI Stop goes out only when start/stop
// sending is on under internal sync.
void shut_down_play(int result, int kind) {
  (void)result;
  stop_tick_play();
  METRO.store(0, rlx);
  if (midi_start_stop.load(rlx) == 1 && sync_type.load(rlx) == 0) send_midi_stop();
  send_all_notes_off();
  clear_pedal();
  send_off_stack();
  store::now_time += get_main_time();
  show_now_time();
  if (kind == 2) hooks.close_take();
  clear_led_flags();
  ui::disable_enable_menus();
  // Rewinds only when the tick reached the end of the track data and auto-rewind is on.
  if (eot_reached.load(rlx) == 1 && auto_rewind == 1) rew();
  hooks.after_stop();
  ui::enable_horz_hot_spots();
  if (sync_type.load(rlx) == 1) metro_state.store(metro_state_aside, rlx);
}

int play_track(int font, int kind) {
  using store::now_time;
  const bool any = any_track_with_events();
  // Recording may start with no events at all (type 2, record alone). Play with nothing to play
  // beeps and refuses.
  if (kind == 2) {
    play_type = any ? 3 : 2;
  } else if (!any) {
    core::beep_it();
    return 1;
  } else {
    play_type = 1;
  }
  stop_wanted = false;
  transport_ran = false;

  clear_off_stack();
  clear_did_event_occur();
  clear_program_change();
  clear_led_flags();
  // A failed open_take returns -1 before any menu or hot spot has been disabled.
  if (kind == 2 && !hooks.open_take()) return -1;

  // At or past the song's end, play without auto-rewind is refused, closing a take already opened.
  // With auto-rewind it starts from zero.
  if (now_time >= store::sd.highest_time) {
    if (auto_rewind != 1) {
      if (kind == 2) hooks.close_take();
      return 1;
    }
    rew();
  }

  eot_reached.store(0, rlx);
  ui::disable_enable_menus();
  ui::disable_horz_hot_spots();
  if (metro_audition.load(rlx)) {
    METRO.store(0, rlx);
    metro_audition.store(0, rlx);
  }

  // Only tracks set to play with a nonzero patch get their bank and program sent.
  for (int t = 1; t < store::kNumTracks; ++t)
    if (store::tc[t].play == 1 && store::tc[t].patch != 0) change_patch(t);

  set_tempo(store::sd.tempo);

  const int beats = store::sd.numerator > 0 ? store::sd.numerator : 4;
  const beat_position start = beat_position_at(now_time);
  metro_beat_num.store(start.beat_num, rlx);

  clear_event_to_play();

  const bool external = sync_type.load(rlx) == 1;
  // The recorder sets midi_start_flag while the waiting flag is up. A stop during the wait undoes
  // the preparations and returns without shut_down_play, because the tick never ran.
  if (external) {
    hooks.show_waiting();
    metro_state_aside = metro_state.load(rlx);
    metro_state.store(0, rlx);
    midi_start_flag.store(0, rlx);
    waiting_for_midi_start_flag.store(1, std::memory_order_release);
    while (midi_start_flag.load(std::memory_order_acquire) == 0) {
      if (!check_for_stop(font)) {
        hooks.clear_waiting();
        waiting_for_midi_start_flag.store(0, rlx);
        ui::disable_enable_menus();
        ui::enable_horz_hot_spots();
        metro_state.store(metro_state_aside, rlx);
        if (kind == 2) hooks.close_take();
        return 1;
      }
    }
    waiting_for_midi_start_flag.store(0, rlx);
    hooks.clear_waiting();
  }

  // These are taken after the external wait, so they reflect the now time at the real start.
  last_time = rec_start_time = now_time;
  find_now_time_in_all_tracks();

  // Only with start/stop sending under internal sync. A clock flag is awaited before and after the
  // message, a second at most each time. Continue is sent unless the start is at zero.
  if (midi_start_stop.load(rlx) == 1 && !external) {
    reset_midi_clock_efw();
    wait_for([] { return check_midi_clock_efw() != 0; });
    if (now_time == 0)
      send_midi_start();
    else
      send_midi_continue();
    wait_for([] { return check_midi_clock_efw() != 0; });
  }

  set_beat_counter(start.beat_start);
  turn_metro_on(kind);
  set_metro_counter(start.metro_start);
  set_sound_delay(1);
  set_led_counter(1);
  beat_efw.store(0, rlx);

  transport_ran = true;
  // A lead-in happens only for recording under internal sync.
  const bool lead_in = kind == 2 && !external;
  if (lead_in) {
    // The record buffer is ready: the tick may store into it from now on.
    doing_lead_in.store(1, std::memory_order_release);
    show_now_text("           ");
    char text[16];
    int count = 1;
    std::snprintf(text, sizeof text, "%11d", count);
    show_now_text(text);
    // One measure: the beats are counted 1 up to the beats per measure, and
    // the take begins with the next beat flag, on the next measure's accent.
    bool stopped = false;
    // count starts at 1, so in 4/4 the display shows 1, then 2, 3 and 4 on three beat flags. The
    // second loop waits for a fourth flag to begin the take.
    while (!stopped && count < beats) {
      if (check_beat_efw()) {
        std::snprintf(text, sizeof text, "%11d", ++count);
        show_now_text(text);
      }
      stopped = !check_for_stop(font);
    }
    while (!stopped && !check_beat_efw()) stopped = !check_for_stop(font);
    if (stopped) {
      doing_lead_in.store(0, rlx);
      // The take never began: none of its time has passed at the stop.
      reset_record_counter();
      shut_down_play(1, kind);
      return 1;
    }
  }

  {
    // The hand-over: everything the tick reads is ready before it sees
    // PLAY_RECORD. The tick sees the lead-in end and the take begin at
    // once, so nothing played in between is lost.
    platform::InterruptsOff off;
    if (lead_in) reset_record_counter();
    get_main_time();
    PLAY_RECORD.store(uint8_t(play_type), std::memory_order_release);
    doing_lead_in.store(0, rlx);
  }

  // Starts one beat behind so the first flag's increment lands on beat_num. For example, beat_num
  // 1 gives 0, which becomes beats; the first flag then wraps it to 1 as a new measure.
  int beat_in_measure = int(start.beat_num) - 1;
  if (beat_in_measure < 1) beat_in_measure = beats;
  for (;;) {
    uint8_t pr = PLAY_RECORD.load(std::memory_order_acquire);
    // The tick clearing PLAY_RECORD ends play. Recording under internal sync keeps looping until a
    // stop or a full buffer.
    if (pr == 0 && !(kind == 2 && !external)) break;
    if (check_beat_efw()) {
      now_time += get_main_time();
      show_beat_time();
      bool new_measure = ++beat_in_measure > beats;
      if (new_measure) beat_in_measure = 1;
      hooks.follow_beat(beat_in_measure, new_measure);
    }
    hooks.follow_events(check_led_efw() != 0);
    interface::check_interface();
    if (!check_for_stop(font)) break;
    if (kind == 2 && hooks.record_buffer_full()) {
      shut_down_play(1, kind);
      ui::msg_track_overflow_err();
      return 1;
    }
  }
  shut_down_play(1, kind);
  return 1;
}

// 0xFA, 0xFB and 0xFC are the MIDI real-time Start, Continue and Stop bytes.
void send_midi_start() {
  send_byte(0xFA);
}
void send_midi_continue() {
  send_byte(0xFB);
}
void send_midi_stop() {
  send_byte(0xFC);
}
// Controller 123 (all notes off) on each of the 16 channels. clear_pedal below sets controller 64
// (sustain) to zero.
void send_all_notes_off() {
  for (int ch = 0; ch < 16; ++ch) send3(0xB0 | ch, 0x7B, 0);
}
void clear_pedal() {
  for (int ch = 0; ch < 16; ++ch) send3(0xB0 | ch, 0x40, 0);
}

}  // namespace engine
