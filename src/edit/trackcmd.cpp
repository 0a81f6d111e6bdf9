/*
 * Runs the track and song-setting menu commands. Each one clears the menus, presets its dialog
 * fields from the current state, runs get_from_popup and acts only when that returns 1. Typed
 * numbers are read with atoi and clamped into range before they reach the store or the recording
 * side. change_current_track keeps the current_mark flags, the selected_tracks codes and the
 * visible page in step, then redraws.
 */
#include "edit/trackcmd.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "core/screen.h"
#include "edit/transfrm.h"
#include "engine/routine2.h"
#include "engine/sequart.h"
#include "record/rec_byte.h"
#include "store/bufmove.h"
#include "store/report.h"
#include "store/song.h"
#include "toolkit/menus.h"
#include "ui/dialogs.h"
#include "ui/popup.h"
#include "ui/scrlbars.h"
#include "ui/tracks.h"

namespace edit {

int16_t default_velocity = 64;

namespace {

// Track 0 can never be chosen here, because typed track numbers are clamped to 1..kLastTrack.
constexpr int kLastTrack = store::kNumTracks - 1;
// The highest first row that still fills the page.
constexpr int kLastFirstTrack = store::kNumTracks - ui::tracks_per_page;

// Text that is not a number reads as 0 and so becomes track 1. Anything above kLastTrack becomes
// kLastTrack.
int track_in(const char* text) {
  return std::clamp(std::atoi(text), 1, kLastTrack);
}

// A number field's text; the fields hold three characters.
void put_number(char (&field)[4], int value) {
  // The number is formatted in full first, then cut to three characters, so the field always stays
  // terminated. For example, 1234 becomes "123".
  char text[12];
  std::snprintf(text, sizeof text, "%d", value);
  std::snprintf(field, sizeof field, "%.3s", text);
}

}  // namespace

void do_copy_track() {
  toolkit::clear_menus();
  if (ui::get_from_popup(500, 300, "Track Copy", 2, ui::copy_track_struct, 1) != 1) return;
  store::copy_track(store::current_track, track_in(ui::copy_track_to));
}

void do_kill() {
  toolkit::clear_menus();
  if (ui::get_from_popup(600, 400, "Kill Track", 2, ui::kill_struct, 2) != 1) return;
  store::delete_track(store::current_track);
}

void change_current_track(int track) {
  if (track < 1 || track > kLastTrack) return;
  int old = store::current_track;
  if (old >= 1 && old <= kLastTrack) {
    store::tc[old].current_mark = 0;
    // On the old track, 3 drops to 2 and any other value drops to 0, which takes off the
    // current-track part of the code. The new track gets the reverse: 2 becomes 3, and anything
    // else becomes 1.
    store::selected_tracks[old] = store::selected_tracks[old] == 3 ? 2 : 0;
  }
  store::current_track = int16_t(track);
  store::tc[track].current_mark = 1;
  store::selected_tracks[track] = store::selected_tracks[track] == 2 ? 3 : 1;
  engine::disp_track_at_bottom();
  // A track off the page becomes its first row, as far as the page can go
  // down; one above it too, where the row number would otherwise be zero
  // or less.
  if (store::first_track + ui::tracks_per_page - 1 < track || track < store::first_track)
    store::first_track = int16_t(std::min(track, kLastFirstTrack));
  // The row is 1-based within the page. With first_track 5, track 7 sits on row 3.
  ui::track_page_vpos = int16_t(track - store::first_track + 1);
  store::report.draw_screen();
  // The scroll bar is updated only while it is shown.
  if (ui::v_bar.shown) ui::do_vert_scroll_bar(0);
}

void do_change() {
  toolkit::clear_menus();
  put_number(ui::change_track_to, store::current_track);
  if (ui::get_from_popup(600, 400, "Track Change", 2, ui::change_struct, 1) != 1) return;
  change_current_track(track_in(ui::change_track_to));
}

void do_key_sig() {
  toolkit::clear_menus();
  // Button b stands for key_sig 7 - b. So key_sig 0 presets button 7, key_sig 7 presets button 0
  // and key_sig -7 presets button 14.
  for (int b = 0; b < 15; ++b) ui::key_sig_choice[b] = 7 - store::sd.key_sig == b ? 1 : 0;
  if (ui::get_from_popup(550, 800, "Key Signature", 2, ui::key_sig_struct, 15) != 1) return;
  int chosen = -1;
  // The last set button wins. If none is set, chosen stays -1 and the song is left unchanged.
  for (int b = 0; b < 15; ++b)
    if (ui::key_sig_choice[b] == 1) chosen = b;
  if (chosen < 0) return;
  store::sd.key_sig = int16_t(7 - chosen);
  // The note names in the Copy and Cut dialogs are respelled for the new key.
  follow_key_in_dialogs();
  engine::disp_key_and_meter();
  // Only these three views are redrawn for a key change.
  if (core::screen_view == core::kPianoView || core::screen_view == core::kNoteView ||
      core::screen_view == core::kEventView)
    store::report.draw_screen();
}

void do_time_sig() {
  toolkit::clear_menus();
  // The button whose table entry matches the song's numerator and denominator starts selected.
  for (int k = 0; k < store::sizeof_time_sig_table; ++k)
    ui::time_sig_choice[k] = store::time_sig_num_table[k] == store::sd.numerator &&
                             store::time_sig_den_table[k] == store::sd.denominator;
  if (ui::get_from_popup(700, 700, "Time Signature", 2, ui::time_sig_struct,
                         store::sizeof_time_sig_table) != 1)
    return;
  int chosen = -1;
  for (int k = 0; k < store::sizeof_time_sig_table; ++k)
    if (ui::time_sig_choice[k] == 1) chosen = k;
  if (chosen < 0) return;
  store::sd.numerator = store::time_sig_num_table[chosen];
  store::sd.denominator = store::time_sig_den_table[chosen];
  store::set_time_base();
  engine::disp_key_and_meter();
  store::find_highest_time();
  store::report.draw_screen();
}

void do_set_velocity_default() {
  toolkit::clear_menus();
  put_number(ui::dflt_vel_text, default_velocity);
  if (ui::get_from_popup(500, 300, "Default Velocity", 2, ui::set_dflt_vel_struct, 1) != 1) return;
  // Text that is not a number reads as 0 and is stored as 1. Values above 127 are stored as 127.
  default_velocity = int16_t(std::clamp(std::atoi(ui::dflt_vel_text), 1, 127));
  // The piano roll and the notation view show it in their tool bars.
  if (core::screen_view == core::kPianoView || core::screen_view == core::kNoteView)
    store::report.draw_screen();
}

void do_channel_bump() {
  toolkit::clear_menus();
  // channel_bump is an atomic, read and written with relaxed order, since only the single value
  // matters here.
  int16_t bump = record::channel_bump.load(std::memory_order_relaxed);
  // 0 shows as "-" in the field.
  put_number(ui::cb_channel, bump >= 1 && bump <= 16 ? bump : 0);
  if (ui::get_from_popup(700, 300, "MIDI Input Bump", 2, ui::cb_amount_struct, 1) != 1) return;
  // Any value outside 1..16, including text that is not a number, is stored as 0.
  int value = std::atoi(ui::cb_channel);
  record::channel_bump.store(int16_t(value >= 1 && value <= 16 ? value : 0),
                             std::memory_order_relaxed);
}

}  // namespace edit
