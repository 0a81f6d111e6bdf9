// Step entry: while the step tool is on, the main loop hands every byte the
// MIDI input brings to do_step_mode. Each chord played on the keyboard (all
// keys pressed until all are let go) becomes notes of the chosen value at
// the now time, and the now time moves on by that value; Space moves on
// without a note.
#include <cstdint>

#include "core/screen.h"
#include "edit/undo.h"
#include "editors/graphic.h"
#include "editors/noteview.h"
#include "editors/noteview_impl.h"
#include "engine/ctimer.h"
#include "engine/sequart.h"
#include "record/rec_byte.h"
#include "store/bufmove.h"
#include "store/goto.h"
#include "store/report.h"
#include "store/song.h"
#include "toolkit/events.h"
#include "toolkit/keys.h"

namespace editors {

using namespace graphic;
using namespace nv;
using store::event_rec;

// Ticks by note value; the dot does not change the step.
const uint16_t nv_step_table[17] = {0, 0, 0, 0, 0, 0, 0, 480, 240, 120, 60, 30, 0, 0, 0, 0, 0};

namespace {

constexpr int kHeldKeys = 15;
constexpr int kChordNotes = 16;
// Empty polls after which an unfinished system exclusive is given up.
constexpr int kSysexPatience = 2000;
constexpr int kBytesBetweenLooks = 64;
// Data bytes by status class 0x8n .. 0xEn.
constexpr int kDataBytes[7] = {2, 2, 2, 2, 1, 1, 2};

struct chord_rec {
  uint8_t status, note, velocity;
};
// Both emptied at the start of every step. A held slot of 0 is free, a
// chord entry of status 0 ends the list.
int16_t held[kHeldKeys];
chord_rec chord[kChordNotes + 1];
int chord_size = 0;
// Kept from step to step, as a keyboard keeps sending by it.
uint8_t step_running_status = 0;

void empty_lists() {
  for (int16_t& h : held) h = 0;
  for (chord_rec& c : chord) c = {};
  chord_size = 0;
}

bool any_key_held() {
  for (int16_t h : held)
    if (h) return true;
  return false;
}

// Esc gives up a chord that never ends; the window's close button too, and
// its key goes back in the queue so the Quit question follows. Anything
// else the user does while keys are held is dropped.
bool user_gives_up() {
  toolkit::event* e = toolkit::get_event(0);
  if (!e || e->flags != toolkit::kEvKey) return false;
  if (e->code == toolkit::kEsc) return true;
  if (e->code == 0 && e->scan == (toolkit::kAltQ >> 8)) {
    toolkit::queue_quit_key();
    return true;
  }
  return false;
}

// One poll of the input, and a look at the keyboard when nothing came or
// after every so many bytes, so that Esc works while a keyboard floods the
// input. A look lets the host's input in, which can wait a millisecond.
int poll_byte(bool* gave_up) {
  static int since_look = 0;
  const int b = engine::midi_in.load(std::memory_order_relaxed)();
  if (b < 0 || ++since_look >= kBytesBetweenLooks) {
    since_look = 0;
    if (user_gives_up()) *gave_up = true;
  }
  return b;
}

int wait_byte(bool* gave_up) {
  for (;;) {
    const int b = poll_byte(gave_up);
    if (b >= 0 || *gave_up) return b;
  }
}

// Drops a system exclusive up to its end, or until the input has been
// silent for too many polls in a row. The keyboard is looked at only now
// and then here, so that the silence is a short one.
void skip_sysex(bool* gave_up) {
  for (int empty = 0, polls = 1; empty <= kSysexPatience; ++polls) {
    const int b = engine::midi_in.load(std::memory_order_relaxed)();
    if (b == 0xF7) return;
    empty = b < 0 ? empty + 1 : 0;
    if (polls % kBytesBetweenLooks == 0 && user_gives_up()) {
      *gave_up = true;
      return;
    }
  }
}

void take_note(uint8_t status, uint8_t note, uint8_t velocity) {
  if (record::midi_thru_mode.load(std::memory_order_relaxed) == 1) {
    engine::send_byte(status);
    engine::send_byte(note);
    engine::send_byte(velocity);
  }
  if ((status & 0xF0) == 0x90 && velocity > 0) {
    if (chord_size == kChordNotes) {
      store::report.beep_it();
    } else {
      chord[chord_size++] = {status, note, velocity};
    }
    for (int16_t& h : held)
      if (h == 0) {
        // A key is kept from 1 so that note 0 does not read as a free slot.
        h = int16_t(note + 1);
        break;
      }
  } else {
    for (int16_t& h : held)
      if (h == note + 1) {
        h = 0;
        break;
      }
  }
}

// What a byte starts: the status of a channel message (a data byte that
// came by running status in *first_data), or 0 for a system message, which
// is dealt with here, and for a stray data byte, which is dropped.
uint8_t message_start(int byte, int* first_data, bool* gave_up) {
  *first_data = -1;
  if (byte >= 0xF8 || byte == 0xF7) return 0;  // real time, or an exclusive's end alone
  if (byte >= 0xF0) {
    // System common messages clear the running status: their data bytes
    // then go as stray ones.
    step_running_status = 0;
    if (byte == 0xF0) skip_sysex(gave_up);
    return 0;
  }
  if (byte >= 0x80) return step_running_status = uint8_t(byte);
  if (step_running_status) *first_data = byte;
  return step_running_status;
}

// Waits for the rest of a channel message's data. Real-time bytes may come
// between them; a status byte cuts the message short and is returned to
// start afresh. -1 when the message is whole (or the user gave up).
int read_data(uint8_t status, int first_data, uint8_t* data, bool* gave_up) {
  const int need = kDataBytes[(status >> 4) - 8];
  int got = 0;
  if (first_data >= 0) data[got++] = uint8_t(first_data);
  while (got < need && !*gave_up) {
    const int b = wait_byte(gave_up);
    if (b < 0 || b >= 0xF8) continue;
    if (b >= 0x80) return b;
    data[got++] = uint8_t(b);
  }
  return -1;
}

}  // namespace

int get_step_event(int byte) {
  bool gave_up = false;
  int last = -1;
  for (;;) {
    int first_data;
    const uint8_t status = message_start(byte, &first_data, &gave_up);
    if (status) {
      uint8_t data[2] = {0, 0};
      const int cut_by = read_data(status, first_data, data, &gave_up);
      if (!gave_up && cut_by >= 0) {
        byte = cut_by;
        continue;
      }
      last = status < 0xA0 ? 1 : -1;
      if (!gave_up && last == 1) take_note(status, data[0], data[1]);
    } else if (byte >= 0x80) {
      last = -1;
    }
    if (gave_up) return -1;
    if (!any_key_held()) return last;
    byte = wait_byte(&gave_up);
    if (gave_up) return -1;
  }
}

int do_step_mode(int byte) {
  empty_lists();
  if (get_step_event(byte) == -1 || chord_size == 0) return -1;
  const int track = store::current_track;
  if (track < 1 || track >= store::kNumTracks) return -1;
  store::track_rec& t = store::sd.tracks[track];
  // One undo for the whole chord.
  if (t.start_td) {
    if (!save_undo("STEP")) return -1;
  } else {
    if (store::create_new_track(track) != 0) return -1;
    edit::undo_clear_all();
    edit::undo_delete_track_num[track] = 1;
    edit::set_undo_menu("STEP");
  }
  const uint32_t now = store::now_time;
  for (int i = 0; i < chord_size; ++i) {
    const event_rec r{now, uint16_t(new_note_length()), chord[i].status, chord[i].note,
                      uint8_t(nt.nv_velocity)};
    if (store::insert_event(insert_point(t, now), &r, track) == -1) {
      store::find_highest_time();
      toolkit::flush_event_q();
      return -1;
    }
  }
  toolkit::flush_event_q();
  // The pointer rests on the closing bar line after the page's last beat;
  // the next chord turns the page.
  const int page = 2 * numerator();
  while (beat_in_nv_page > page - 1) {
    first_nv_beat += page;
    beat_in_nv_page = int16_t(beat_in_nv_page - page);
  }
  store::now_time = now + nv_step_table[nt.nv_tool];
  store::find_highest_time();
  draw_note_view2();
  engine::show_used();
  engine::show_now_time();
  return 1;
}

void skip_step_mode_space() {
  store::now_time += nv_step_table[nt.nv_tool];
  const int page = 2 * numerator();
  beat_in_nv_page = int16_t(int64_t(store::now_time / tpb()) - first_nv_beat + 1);
  engine::show_now_time();
  if (beat_in_nv_page <= page) {
    disp_nv_beat_pointer(beat_in_nv_page);
    return;
  }
  while (beat_in_nv_page > page) {
    first_nv_beat += page;
    beat_in_nv_page = int16_t(beat_in_nv_page - page);
  }
  draw_note_view2();
}

}  // namespace editors
