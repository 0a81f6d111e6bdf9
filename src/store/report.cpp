/*
 * Supplies the default reporter table and the live copy the store calls through. Messages go to
 * standard error with the program prefix, every question answers 0, and screen hooks do nothing.
 * The new-song hooks that touch store data reset the settings rows, the channel strips and the
 * track selection directly. reset_report copies the defaults back over every entry.
 */
#include "store/report.h"

#include <cstdio>

#include "store/song.h"

namespace store {

namespace {

void say(const char* text) {
  std::fprintf(stderr, "orvindale: %s\n", text);
}

void general_err(const char* source, int line) {
  std::fprintf(stderr, "orvindale: ORVINDALE GENERAL ERROR %s %d\n", source, line);
}
void debug_err(const char* text, const char* source, int line) {
  std::fprintf(stderr, "orvindale: ORVINDALE GENERAL ERROR %s --%s %d\n", text, source, line);
}
void out_of_array() {
  say("Sequence data array out of space");
}
void got_data() {
  say("Track already contains data");
}
void empty_track() {
  say("Current Track has no data to copy");
}
void same_track() {
  say("Cannot copy track into itself!");
}
void slide_err() {
  say("Slide Error - Slide would put events less than zero");
}
// A 0 answer is not OK. Under the defaults, may_replace_song therefore refuses to replace a
// changed or loaded song until the program installs its own questions.
int cancel() {
  return 0;
}
void nothing() {}
void nothing_int(int) {}
void nothing_text(const char*) {}
int load_warning_answer() {
  // Read through report at call time, so an installed load warning also answers for save_changes
  // while that entry keeps its default.
  return report.msg_load_warning();
}
bool no() {
  return false;
}

void default_select_track_1() {
  first_track = current_track = 1;
  tc[1].current_mark = 1;
  // Clears bit 0, the current mark, on every track while keeping bit 1, the range marks, then
  // gives bit 0 to track 1 alone.
  for (uint8_t& s : selected_tracks) s &= uint8_t(~1u);
  selected_tracks[1] |= 1;
}

// Constant-initialised, so the defaults hold before any constructor runs.
constexpr reporter kDefaults{
    .msg_general_err = general_err,
    .msg_debug_err = debug_err,
    .msg_out_of_array_err = out_of_array,
    .msg_got_data = got_data,
    .msg_empty_track = empty_track,
    .msg_same_track = same_track,
    .msg_slide_err = slide_err,
    .msg_load_warning = cancel,
    .save_changes = load_warning_answer,
    .msg_updating_data = nothing,
    .clear_message = nothing,
    .beep_it = nothing,
    .clear_menus = nothing,
    .undo_clear_all = nothing,
    .set_popup_defaults = nothing,
    .setup_note_table = nothing,
    .clear_pending_programs = nothing,
    .clear_piano_selection = nothing,
    .reset_view_positions = nothing,
    .clear_track_screen = reset_track_rows,
    .clear_slider_screen = reset_channel_strips,
    .select_track_1 = default_select_track_1,
    .draw_screen = nothing,
    .draw_status_area = nothing,
    .show_used = nothing,
    .show_measures = nothing_text,
    .show_now_time = nothing,
    .show_from_time = nothing,
    .show_thru_time = nothing,
    .redraw_track_row = nothing_int,
    .repaint_play_box = nothing_int,
    .show_num_events = nothing_int,
    .goto_view = nothing,
    .event_view_shown = no,
    .range_view_shown = no,
};

}  // namespace

// A modifiable copy, so the program can replace its entries one at a time while the rest keep
// their defaults.
reporter report = kDefaults;

void reset_report() {
  report = kDefaults;
}

}  // namespace store
