#include "record/rec_byte.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/screen.h"
#include "engine/ctimer.h"
#include "engine/midiplay.h"
#include "engine/sequart.h"
#include "interface/intrface.h"
#include "platform/memory.h"
#include "store/bufmove.h"
#include "store/debug.h"
#include "store/goto.h"
#include "store/report.h"
#include "ui/dialogs.h"
#include "ui/messages.h"
#include "ui/popup.h"

namespace record {

uint8_t* recbuff = nullptr;
uint32_t recbuff_size = 0;
uint32_t recbuff_ptr = 0;
std::atomic<int16_t> recbuff_full_flag{0};
uint32_t tracksize = 0;

std::atomic<uint8_t> poly_after_filter{0}, controller_filter{0}, program_filter{0},
    chan_after_filter{0}, pitch_bend_filter{0};
std::atomic<int16_t> channel_bump{0};
std::atomic<int16_t> midi_thru_mode{1};

store::event_rec* slider_events = nullptr;
uint32_t slider_array_size = 0;
uint32_t slider_array_count = 0;

namespace {

constexpr auto rlx = std::memory_order_relaxed;
constexpr uint32_t kMaxRecbuff = 30720;
constexpr uint32_t kMaxSliderEvents = 1706;
constexpr uint32_t kUnusedSlot = 0xFFFFFFFF;
// Room kept free at the end of the buffer for the closing bytes.
constexpr uint32_t kCloseRoom = 13;
// Empty reads a System Exclusive skip waits for its next byte.
constexpr int kSysexPatience = 2000;

// The collector: tick only.
uint16_t rec_msg[3];
uint16_t rec_msg_index = 0;
uint16_t rec_running_status = 0;
uint16_t rec_data_count = 0;
uint16_t rec_data_left = 0;

// Conversion.
uint32_t rec_read_pos = 0;
// Ticks from the take's last entry to the stop: a note still held then
// ends there.
uint32_t take_tail = 0;

int data_bytes(uint8_t status) {
  uint8_t kind = status & 0xF0;
  return kind == 0xC0 || kind == 0xD0 ? 1 : 2;
}

bool external_sync() {
  return engine::sync_type.load(rlx) == 1;
}

void skip_sysex() {
  int waited = 0;
  while (waited < kSysexPatience) {
    int b = engine::midi_in.load(rlx)();
    if (b < 0) {
      ++waited;
      continue;
    }
    if (b == 0xF7) return;
    waited = 0;
  }
}

void close_full() {
  recbuff[recbuff_ptr++] = 0x00;
  recbuff[recbuff_ptr++] = 0xFC;
  recbuff_full_flag.store(1, std::memory_order_release);
}

}  // namespace

void reset_collector() {
  rec_msg_index = 0;
  rec_running_status = 0;
  rec_data_count = 0;
  rec_data_left = 0;
}

int put_time_stamp(uint32_t ticks, uint8_t* out, uint32_t room) {
  uint32_t runs = ticks / 240;
  if (runs + 1 > room) return 0;
  for (uint32_t i = 0; i < runs; ++i) out[i] = 0xF8;
  out[runs] = uint8_t(ticks % 240);
  return int(runs + 1);
}

int check_record_filter(uint8_t status) {
  switch (status & 0xF0) {
    case 0xA0:
      return poly_after_filter.load(rlx) == 1;
    case 0xB0:
      return controller_filter.load(rlx) == 1;
    case 0xC0:
      return program_filter.load(rlx) == 1;
    case 0xD0:
      return chan_after_filter.load(rlx) == 1;
    case 0xE0:
      return pitch_bend_filter.load(rlx) == 1;
  }
  return 0;
}

void record_event() {
  const bool data_first = rec_msg[0] < 0x80;
  uint8_t status = uint8_t(data_first ? rec_running_status : rec_msg[0]);
  const int16_t bump = channel_bump.load(rlx);
  if (bump >= 1 && bump <= 16) status = uint8_t((status & 0xF0) | (bump - 1));
  uint8_t msg[3];
  int n = 0;
  msg[n++] = status;
  for (int i = data_first ? 0 : 1; i < rec_msg_index; ++i) msg[n++] = uint8_t(rec_msg[i]);

  // What is played into the count-in belongs at the take's start: the
  // buffer is ready before the lead-in begins, and its entries carry no time.
  const bool lead_in = engine::doing_lead_in.load(std::memory_order_acquire) != 0;
  if ((lead_in || engine::PLAY_RECORD.load(std::memory_order_acquire) >= 2) && recbuff &&
      !recbuff_full_flag.load(rlx) && !check_record_filter(status)) {
    uint32_t ticks = lead_in ? 0 : engine::get_record_counter();
    // The entry is kept when it fits before the closing bytes; a pause so
    // long that its 0xF8 run does not fit is where the take ends. Once
    // less than the closing room is left the take is closed at once, so
    // the transport stops with the last entry kept.
    uint32_t room = recbuff_size - recbuff_ptr;
    uint32_t fit = room > 2 + uint32_t(n) ? room - 2 - uint32_t(n) : 0;
    int stamp = put_time_stamp(ticks, recbuff + recbuff_ptr, fit);
    if (stamp) {
      recbuff_ptr += uint32_t(stamp);
      std::memcpy(recbuff + recbuff_ptr, msg, size_t(n));
      recbuff_ptr += uint32_t(n);
    }
    if (!stamp || recbuff_size - recbuff_ptr < kCloseRoom) close_full();
  }

  if (midi_thru_mode.load(rlx) == 1)
    for (int i = 0; i < n; ++i) engine::send_byte(msg[i]);
  rec_msg_index = 0;
}

void rec_byte(int byte) {
  if (byte < 0 || byte > 0xFF) return;
  const uint8_t b = uint8_t(byte);
  if (b >= 0xF0) {
    if ((b == 0xFA || b == 0xFB) && external_sync()) {
      // The foreground prepares the play positions and then starts the
      // transport itself, so the scheduler never runs on stale state.
      if (engine::waiting_for_midi_start_flag.load(std::memory_order_acquire)) {
        engine::reset_record_counter();
        engine::midi_start_flag.store(1, std::memory_order_release);
      }
    } else if (b == 0xFC && external_sync()) {
      engine::PLAY_RECORD.store(0, std::memory_order_release);
    } else if (b == 0xF8 && external_sync()) {
      engine::sync_it_up();
    } else if (b == 0xF0) {
      rec_running_status = 0;
      rec_data_left = 0;
      skip_sysex();
    }
    return;
  }
  if (b >= 0x80) {
    rec_msg[0] = b;
    rec_msg_index = 1;
    rec_running_status = b;
    rec_data_count = rec_data_left = uint16_t(data_bytes(b));
    return;
  }
  if (rec_data_left == 0) {
    if (rec_running_status == 0) return;
    rec_msg_index = 0;
    rec_data_left = rec_data_count;
  }
  if (rec_msg_index < 3) rec_msg[rec_msg_index++] = b;
  if (--rec_data_left == 0) record_event();
}

int allocate_recbuff() {
  free_recbuff();
  uint64_t third = platform::free_far_memory() / 3 / 1024 * 1024;
  uint32_t size = third < kMaxRecbuff ? uint32_t(third) : kMaxRecbuff;
  recbuff = size ? static_cast<uint8_t*>(std::malloc(size + 1024)) : nullptr;
  if (!recbuff) {
    ui::msg_trk_mem_alloc_err();
    return -1;
  }
  recbuff_size = size;
  recbuff_ptr = 0;
  tracksize = 0;
  take_tail = 0;
  recbuff_full_flag.store(0, rlx);
  return 0;
}

void free_recbuff() {
  std::free(recbuff);
  recbuff = nullptr;
  recbuff_size = recbuff_ptr = tracksize = 0;
}

int allocate_slider_array() {
  free_slider_array();
  uint64_t fit = platform::free_far_memory() / 3 / sizeof(store::event_rec);
  uint32_t size = fit < kMaxSliderEvents ? uint32_t(fit) : kMaxSliderEvents;
  slider_events =
      size ? static_cast<store::event_rec*>(std::malloc(size * sizeof(store::event_rec))) : nullptr;
  if (!slider_events) {
    ui::msg_slider_mem_alloc_err();
    return -1;
  }
  for (uint32_t i = 0; i < size; ++i) slider_events[i] = store::event_rec{kUnusedSlot, 0, 0, 0, 0};
  slider_array_size = size;
  slider_array_count = 0;
  return 0;
}

void free_slider_array() {
  std::free(slider_events);
  slider_events = nullptr;
  slider_array_size = slider_array_count = 0;
}

void record_slider_event(uint8_t status, uint8_t controller, uint8_t value) {
  if (!slider_events || slider_array_count >= slider_array_size) return;
  store::now_time += engine::get_main_time();
  slider_events[slider_array_count++] =
      store::event_rec{store::now_time, 0, status, controller, value};
  if (slider_array_count == slider_array_size) ui::msg_out_of_array_err();
}

uint32_t num_bytes_recorded() {
  return recbuff_ptr ? recbuff_ptr - 1 : 0;
}

void close_take() {
  if (!recbuff) return;
  if (recbuff_full_flag.load(std::memory_order_acquire)) {
    // The take ended where the buffer closed: what was still held ends with
    // its last entry.
    take_tail = 0;
    tracksize = recbuff_ptr - 1;  // its closing 0xFC is written
    return;
  }
  take_tail = engine::get_record_counter();
  tracksize = recbuff_ptr;
  recbuff[recbuff_ptr++] = 0x00;
  recbuff[recbuff_ptr++] = 0xFC;
  ++tracksize;
}

int check_for_real_data() {
  if (core::screen_view == core::kMixerView && slider_events && slider_array_count > 0) return 0;
  if (!recbuff) return -1;
  for (uint32_t i = 0; i + 1 <= tracksize && recbuff[i] != 0xFC; ++i) {
    if (recbuff[i] == 0xF8) continue;
    if (recbuff[i + 1] < 0xF0) return 0;
  }
  return -1;
}

int read_next_rec_event(uint32_t* position, uint32_t* delta, uint8_t* status, uint8_t* data1,
                        uint8_t* data2) {
  static uint8_t last_status = 0x90;
  const uint32_t end = tracksize + 1;
  auto next = [&](uint8_t* out) {
    if (*position >= end) return false;
    *out = recbuff[(*position)++];
    return true;
  };
  uint8_t b;
  *data1 = *data2 = 0xFF;
  if (!next(&b)) {
    *status = 0xFC;
    *delta = 0;
    return -1;
  }
  if (b == 0xF8) {
    *delta = 240;
    while (*position < end && recbuff[*position] == 0xF8) {
      *delta += 240;
      ++*position;
    }
    *status = 0xF8;
    return 0;
  }
  *delta = b;
  uint8_t s;
  if (!next(&s)) {
    *status = 0xFC;
    return -1;
  }
  if (s < 0x80) {  // a data byte: taken under the last status
    --*position;
    s = last_status;
  }
  *status = s;
  if (s == 0xFC || s == 0xF9) return 0;
  if (s < 0xF0) last_status = s;
  if (!next(data1)) return -1;
  if ((s & 0xF0) != 0xC0 && (s & 0xF0) != 0xD0 && !next(data2)) return -1;
  return 0;
}

int get_recorded_event(uint32_t* time) {
  uint32_t delta = 0;
  uint8_t status, d1, d2;
  read_next_rec_event(&rec_read_pos, &delta, &status, &d1, &d2);
  if (status == 0xF8) {
    uint32_t more = 0;
    read_next_rec_event(&rec_read_pos, &more, &status, &d1, &d2);
    delta += more;
  }
  *time += delta;
  const uint8_t kind = status & 0xF0;
  if (kind == 0x80 || (kind == 0x90 && d2 == 0)) return 0;
  store::td = store::event_rec{*time, 0, status, d1, d2};
  if (status == 0xFC) return -1;
  if (kind == 0x90) {
    // The duration: the time to this note's release, scanned ahead; a note
    // still held at the stop lasts up to the stop.
    uint32_t pos = rec_read_pos, dl;
    uint64_t sum = 0;
    uint8_t s, a, v;
    for (;;) {
      read_next_rec_event(&pos, &dl, &s, &a, &v);
      sum += dl;
      if (s == 0xFC) {
        sum += take_tail;
        break;
      }
      if (s == 0xF8) continue;
      if ((s & 0x0F) == (status & 0x0F) && a == d1 &&
          ((s & 0xF0) == 0x80 || ((s & 0xF0) == 0x90 && v == 0)))
        break;
    }
    // A note held longer than a duration can say keeps the longest.
    store::td.duration = sum > 0xFFFF ? uint16_t(0xFFFF) : sum ? uint16_t(sum) : uint16_t(1);
  }
  return 1;
}

int do_record_choices() {
  ui::rec_next_empty = 0;
  ui::rec_merge = 0;
  if (ui::get_from_popup(700, 400, "Record Choices", 2, ui::rec_choices_struct, 3) != 1) return -1;
  return ui::rec_merge ? 0 : 1;
}

void do_filter() {
  if (ui::get_from_popup(700, 500, "Record Filter", 2, ui::filter_struct, 5) != 1) return;
  poly_after_filter.store(ui::filter_poly_aft ? 1 : 0, rlx);
  controller_filter.store(ui::filter_controller ? 1 : 0, rlx);
  program_filter.store(ui::filter_program ? 1 : 0, rlx);
  chan_after_filter.store(ui::filter_chan_aft ? 1 : 0, rlx);
  pitch_bend_filter.store(ui::filter_pitch_bend ? 1 : 0, rlx);
}

namespace {

// Puts a take's events into a track as they were played. Each goes before
// the first old record not earlier than it, as a merge puts a single
// record, but after the events of its own time merged before it: a program
// change or pedal played just before a note still comes first, and a chord
// keeps the order of its notes. The events come in time order, so the
// search goes on from the last one put in; one out of order starts again
// from the track's start.
class take_merge {
 public:
  explicit take_merge(int track) : track_(track) {}

  int add(const store::event_rec& r) {
    const store::track_rec& t = store::sd.tracks[track_];
    if (!t.start_td && store::create_new_track(track_) != 0) return -1;
    if (r.time < last_time_) next_ = 0;
    store::event_rec* p = t.start_td + next_;
    while (p != t.end_td && p->time < r.time) ++p;
    const uint32_t index = uint32_t(p - t.start_td);
    if (store::insert_event(p, &r, track_) != 0) return -1;
    next_ = index + 1;
    last_time_ = r.time;
    return 0;
  }

 private:
  int track_;
  uint32_t next_ = 0;
  uint32_t last_time_ = 0;
};

// The recorded events, then the mixer's moves, into `track`; a failed
// insertion ends each part.
void merge_take(int track) {
  uint32_t time = engine::rec_start_time;
  rec_read_pos = 0;
  take_merge played(track);
  for (;;) {
    int r = get_recorded_event(&time);
    if (r < 0) break;
    if (r == 0) continue;
    if (played.add(store::td) != 0) {
      store::debug_check_song_struct("convert_rec_to_track", "REC_BYTE", 430);
      break;
    }
  }
  take_merge moves(track);
  for (uint32_t i = 0; slider_events && i < slider_array_size; ++i) {
    if (slider_events[i].time == kUnusedSlot) break;
    if (moves.add(slider_events[i]) != 0) {
      store::debug_check_song_struct("convert_rec_to_track", "REC_BYTE", 440);
      break;
    }
  }
}

}  // namespace

int convert_rec_to_track(int track) {
  using store::sd;
  if (track < 1 || track >= store::kNumTracks) return -1;
  bool create = true;
  if (sd.tracks[track].start_td) {
    int choice = do_record_choices();
    if (choice < 0) return -1;
    if (choice == 0) {
      create = false;
    } else {
      int t = track;
      while (t < store::kNumTracks && sd.tracks[t].start_td) ++t;
      if (t >= store::kNumTracks) {
        ui::msg_general_err("REC_BYTE", 402);
        return -1;
      }
      track = t;
    }
  }
  ui::msg_convert_rec();
  if (create && store::create_new_track(track) != 0) {
    ui::clear_message();
    store::debug_check_song_struct("convert_rec_to_track", "REC_BYTE", 414);
    return -1;
  }
  merge_take(track);
  sd.tracks[track].current_mark = 1;
  store::find_highest_time();
  store::report.show_used();
  ui::clear_message();
  return track;
}

void record() {
  store::report.undo_clear_all();
  const int current = store::current_track;
  engine::draw_transport_button(engine::kStopButton, false);
  engine::draw_transport_button(engine::kRecButton, true);
  engine::hooks.leave_step_entry();

  engine::play_hooks saved = engine::hooks;
  engine::hooks.open_take = [] {
    return allocate_recbuff() == 0 && allocate_slider_array() == 0 ? 1 : 0;
  };
  engine::hooks.close_take = close_take;
  engine::hooks.record_buffer_full = [] {
    return recbuff_full_flag.load(std::memory_order_acquire) != 0;
  };
  int result = engine::play_track(core::dflt_fh, 2);
  engine::hooks.open_take = saved.open_take;
  engine::hooks.close_take = saved.close_take;
  engine::hooks.record_buffer_full = saved.record_buffer_full;

  engine::draw_transport_button(engine::kRecButton, false);
  engine::draw_transport_button(engine::kStopButton, true);
  store::now_time = 0;
  engine::show_now_time();

  if (!engine::transport_ran || result == -1 || check_for_real_data() != 0 ||
      ui::msg_keep_take() != 1) {
    free_recbuff();
    free_slider_array();
    return;
  }
  int track = convert_rec_to_track(current);
  free_recbuff();
  free_slider_array();
  if (track < 0) return;
  if (track != current) {
    store::sd.tracks[track].active = 1;
    store::tc[track].play = 1;
  }
  store::TRACKDATA = 1;
  store::get_active_tracks();
  store::report.redraw_track_row(track);
  engine::rew();
}

}  // namespace record
