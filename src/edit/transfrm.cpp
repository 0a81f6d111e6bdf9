/*
 * Runs Slide, Transpose and Quantize. Each command presets its From and Thru fields from the
 * song's from and thru times, reads the dialog, converts the range with range_of and saves the
 * marked tracks for undo. It then runs the matching *_data routine over the marked tracks and
 * checks the store with testall before redrawing. Slide and quantize can move records out of time
 * order, so every track they touch goes through settle_track; transpose only changes note numbers
 * and skips it. set_popup_defaults resets the dialog state for a new or loaded song and ends by
 * respelling note names for the key.
 */
#include "edit/transfrm.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "edit/cut_copy.h"
#include "edit/undo.h"
#include "engine/routine2.h"
#include "store/bufmove.h"
#include "store/debug.h"
#include "store/goto.h"
#include "store/report.h"
#include "store/song.h"
#include "toolkit/menus.h"
#include "ui/dialogs.h"
#include "ui/getflip.h"
#include "ui/popup.h"

namespace edit {

using store::event_rec;
using store::kNumTracks;
using store::sd;

namespace {

// The internal-error box names the module the dialog commands live in.
constexpr const char* kModule = "DO_POP";
constexpr size_t kNoteNameSize = 6;  // each name of ui::note_table2
// follow_key_in_dialogs uses this size for all four Copy and Cut note fields.
constexpr size_t kNoteFieldSize = sizeof ui::copy_note_low;

bool is_note(const event_rec& e) {
  // A note-on on any channel: the high nibble is 9 and the low nibble is ignored.
  return (e.status & 0xF0) == 0x90;
}

bool marked(int track) {
  return store::selected_tracks[track] != 0;
}

// The playback scheduler and merge_event walk a track in time order, and
// the end record must lie past every note's end; a slide or quantize can
// break both, so the track is put back in order (records of the same time
// keep their order) and its end raised where a record now reaches past it.
void settle_track(int track) {
  store::track_rec& t = sd.tracks[track];
  // A track with no records has nothing to order.
  if (!t.start_td) return;
  auto earlier = [](const event_rec& a, const event_rec& b) { return a.time < b.time; };
  // Sorting happens only when the order is broken. It is a stable sort, so records with equal
  // times keep their relative order.
  if (!std::is_sorted(t.start_td, t.end_td, earlier))
    std::stable_sort(t.start_td, t.end_td, earlier);
  uint32_t end = t.end_td->time;
  for (const event_rec* p = t.start_td; p != t.end_td; ++p) {
    // Note-off, note-on and polyphonic aftertouch (0x80..0xAF) carry a duration, so the end must
    // reach time + duration. For example, a note at 100 lasting 50 with the end record at 120
    // raises the end to 150. Any other record at or past the end pushes the end to its time + 1. A
    // record at UINT32_MAX is left alone, since +1 would wrap.
    if (p->status >= 0x80 && p->status <= 0xAF) {
      uint64_t stop = uint64_t(p->time) + p->duration;
      // The 64-bit sum is clamped, so a long note near the top of the range cannot wrap the end
      // time.
      if (stop > end) end = uint32_t(std::min<uint64_t>(stop, UINT32_MAX));
    } else if (p->time >= end && p->time != UINT32_MAX) {
      end = p->time + 1;
    }
  }
  t.end_td->time = end;
}

// The From and Thru texts of a dialog as ticks; false (after the internal
// error box) when either holds no time, which the time fields never let
// through.
bool range_of(const char* from_text, const char* thru_text, int line, uint32_t* from,
              uint32_t* thru) {
  *from = store::edit_time(from_text);
  *thru = store::edit_time(thru_text);
  if (*from == store::kNoTime || *thru == store::kNoTime) {
    // The error box gets the caller's line as its number.
    store::report.msg_general_err(kModule, line);
    return false;
  }
  return true;
}

// The undo copy before a transform; false when the user chose to cancel.
bool save_for_undo(const char* name) {
  // undo_copy_all returns 0 only when the user cancels at its question.
  if (undo_copy_all(1) == 0) return false;
  set_undo_menu(name);
  return true;
}

void fill_range(char* from_text, char* thru_text) {
  store::time_to_char(store::from_time, from_text);
  store::time_to_char(store::thru_time, thru_text);
}

}  // namespace

void slide_data(int32_t amount, uint32_t from, uint32_t thru) {
  store::command_check check("do_slide", kModule, __LINE__);
  for (int track = 1; track < kNumTracks; ++track) {
    if (!marked(track) || !sd.tracks[track].start_td) continue;
    store::slide_a_track(amount, from, thru, track);
    settle_track(track);
  }
  // The highest time is recomputed once, after every track has moved.
  store::find_highest_time();
}

void transpose_track(int amount, uint32_t from, uint32_t thru, int track) {
  const store::track_rec& t = sd.tracks[track];
  if (!t.start_td) return;
  // first_at_or_after gives the first record at or after from. The walk stops at the end record or
  // at the first record past thru, so thru is inclusive, and the walk relies on the track being in
  // time order.
  for (event_rec* p = store::first_at_or_after(track, from); p != t.end_td && p->time <= thru;
       ++p) {
    if (!is_note(*p)) continue;
    // Results are clamped, not wrapped. Note 120 transposed by +12 becomes 127.
    p->data1 = uint8_t(std::clamp(int(p->data1) + amount, 0, 127));
  }
}

void transpose_data(int amount, uint32_t from, uint32_t thru) {
  for (int track = 1; track < kNumTracks; ++track)
    if (marked(track)) transpose_track(amount, from, thru, track);
  store::find_highest_time();
}

void quantize_track(uint32_t grid, bool starts, bool durations, uint32_t from, uint32_t thru,
                    int track) {
  const store::track_rec& t = sd.tracks[track];
  if (!t.start_td || grid == 0) return;
  // A remainder of at least half a step rounds up. With grid 120 (half 60), time 190 has remainder
  // 70, so q goes from 1 to 2 and the note moves to 240. Time 170 has remainder 50 and drops to
  // 120.
  const uint32_t half = grid / 2;
  for (event_rec* p = store::first_at_or_after(track, from); p != t.end_td && p->time <= thru;
       ++p) {
    if (!is_note(*p)) continue;
    if (starts) {
      uint32_t q = p->time / grid;
      if (p->time % grid >= half) ++q;
      p->time = q * grid;
    }
    if (durations) {
      // Durations are counted in whole steps and stored one tick short of the step. With grid 120,
      // duration 100 rounds to 1 step and becomes 119; duration 30 rounds to 0, is raised to 1 and
      // also becomes 119.
      uint32_t q = p->duration / grid;
      if (p->duration % grid >= half) ++q;
      if (q == 0) q = 1;
      // The longest notes would round past what a duration can hold; they
      // keep the largest whole number of steps that fits.
      while (q > 1 && q * grid - 1 > UINT16_MAX) --q;
      p->duration = uint16_t(std::min<uint32_t>(q * grid - 1, UINT16_MAX));
    }
  }
}

void quantize_data(uint32_t grid, bool starts, bool durations, uint32_t from, uint32_t thru) {
  for (int track = 1; track < kNumTracks; ++track) {
    if (!marked(track) || !sd.tracks[track].start_td) continue;
    quantize_track(grid, starts, durations, from, thru, track);
    // Quantized starts can pass later notes, so the track is reordered and its end checked.
    settle_track(track);
  }
  store::find_highest_time();
}

void do_slide() {
  toolkit::clear_menus();
  // The amount starts at 0 each time, but the ticks or measures choice keeps its last value.
  std::strcpy(ui::slide_amount, "0");
  fill_range(ui::slide_from, ui::slide_thru);
  if (ui::get_from_popup(700, 400, "Slide Data", 2, ui::slide_struct, 5) != 1) {
    store::report.draw_screen();
    return;
  }
  uint32_t from, thru;
  if (!range_of(ui::slide_from, ui::slide_thru, __LINE__, &from, &thru)) return;
  int32_t amount = std::atoi(ui::slide_amount);
  // The measure count is multiplied by store::tpm in unsigned arithmetic, so a negative count
  // wraps back correctly instead of overflowing signed math. For example, -2 with tpm 1920 gives
  // -3840.
  if (ui::slide_measures == 1) amount = int32_t(uint32_t(amount) * store::tpm);
  if (!save_for_undo("SLIDE")) return;
  {
    // The check below covers the slide's own.
    store::command_check check("do_slide", kModule, __LINE__);
    slide_data(amount, from, thru);
    store::testall("do_slide", kModule, __LINE__);
  }
  store::report.draw_screen();
}

void do_transpose() {
  toolkit::clear_menus();
  std::strcpy(ui::transpose_amount, "0");
  fill_range(ui::transpose_from, ui::transpose_thru);
  if (ui::get_from_popup(600, 400, "Transpose Data", 2, ui::transpose_struct, 3) != 1) {
    store::report.draw_screen();
    return;
  }
  uint32_t from, thru;
  if (!range_of(ui::transpose_from, ui::transpose_thru, __LINE__, &from, &thru)) return;
  // A transpose moves notes at most 48 semitones either way.
  int amount = std::clamp(std::atoi(ui::transpose_amount), -48, 48);
  if (!save_for_undo("TRANSPOSE")) return;
  transpose_data(amount, from, thru);
  store::testall("do_transpose", kModule, __LINE__);
  store::report.draw_screen();
}

void do_quantize() {
  toolkit::clear_menus();
  fill_range(ui::quantize_from, ui::quantize_thru);
  if (ui::get_from_popup(800, 800, "Quantize", 2, ui::quantize_struct, 15) != 1) {
    store::report.draw_screen();
    return;
  }
  int chosen = -1;
  // The last set resolution button wins. If none is set, the general error box shows with a fixed
  // number.
  for (int r = 0; r < ui::kQuantizeResolutions; ++r)
    if (ui::quantize_res[r] == 1) chosen = r;
  if (chosen < 0) {
    store::report.msg_general_err(kModule, 1166);
    return;
  }
  uint32_t from, thru;
  if (!range_of(ui::quantize_from, ui::quantize_thru, __LINE__, &from, &thru)) return;
  if (!save_for_undo("QUANTIZE")) return;
  // The chosen button indexes quantize_grid, so button 0 gives 480 ticks.
  quantize_data(quantize_grid[chosen], ui::quantize_starts == 1, ui::quantize_durations == 1, from,
                thru);
  store::testall("do_quantize", kModule, __LINE__);
  store::report.draw_screen();
}

void follow_key_in_dialogs() {
  // The old table index of each field's note is looked up before the table is rebuilt, and the
  // field is then rewritten from the new spelling, so the same note stays chosen. A result below 1
  // leaves that field as it is.
  char* fields[] = {ui::copy_note_low, ui::copy_note_high, ui::cut_note_low, ui::cut_note_high};
  int notes[4];
  for (int i = 0; i < 4; ++i)
    notes[i] = ui::getplace(fields[i], ui::note_table2, ui::NOTE_TABLE_SIZE);
  engine::setup_note_table();
  for (int n = 1; n < ui::NOTE_TABLE_SIZE; ++n)
    std::snprintf(ui::note_table2[n], kNoteNameSize, "%s", engine::note_table2[n]);
  for (int i = 0; i < 4; ++i)
    if (notes[i] >= 1) std::snprintf(fields[i], kNoteFieldSize, "%s", ui::note_table2[notes[i]]);
}

void set_popup_defaults() {
  ui::filter_poly_aft = 1;
  ui::filter_controller = 0;
  ui::filter_program = 0;
  ui::filter_chan_aft = 1;
  ui::filter_pitch_bend = 0;

  ui::slide_ticks = 1;
  ui::slide_measures = 0;
  std::strcpy(ui::slide_amount, "0");

  ui::prt_all = 1;
  ui::prt_partial = 0;
  std::strcpy(ui::prt_first, "1");
  std::strcpy(ui::prt_last, "999");

  ui::quantize_starts = 1;
  ui::quantize_durations = 0;
  // Only the first resolution starts selected.
  for (int r = 0; r < ui::kQuantizeResolutions; ++r) ui::quantize_res[r] = r == 0 ? 1 : 0;

  std::strcpy(ui::copy_track_to, "1");
  std::strcpy(ui::change_track_to, "1");

  ui::save_as_kmf = 1;
  ui::save_as_mid = 0;

  // This resets the Copy, Cut and Paste fields, leaving Cut's hole choice alone.
  reset_cut_paste_defaults();

  ui::rec_next_empty = 1;
  ui::rec_merge = 0;
  ui::sync_internal = 1;
  ui::sync_external = 0;

  // Button 7 stands for key_sig 0 in do_key_sig's mapping.
  for (int k = 0; k < 15; ++k) ui::key_sig_choice[k] = k == 7 ? 1 : 0;
  for (int k = 0; k < store::sizeof_time_sig_table; ++k)
    ui::time_sig_choice[k] = store::time_sig_num_table[k] == 4 && store::time_sig_den_table[k] == 4;

  // A loaded song may come in a flat key.
  follow_key_in_dialogs();
}

}  // namespace edit
