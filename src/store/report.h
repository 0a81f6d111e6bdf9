// What the song store asks of the layers above it: message boxes, the
// status area and the views. The store may not include their headers, so
// the program installs its functions here at start-up. Until then each
// entry has a harmless default: messages go to standard error, questions
// answer Cancel, screen updates do nothing.
#pragma once

namespace store {

struct reporter {
  // Message boxes. A question returns 1 for OK, 0 otherwise.
  void (*msg_general_err)(const char* source, int line);
  void (*msg_debug_err)(const char* text, const char* source, int line);
  void (*msg_out_of_array_err)();
  void (*msg_got_data)();
  void (*msg_empty_track)();
  void (*msg_same_track)();
  void (*msg_slide_err)();
  int (*msg_load_warning)();
  // A changed song about to be replaced or left: asks Save, Don't save or
  // Cancel, saves on Save; 1 when the song may go. Default: the load
  // warning's answer.
  int (*save_changes)();
  void (*msg_updating_data)();  // banner
  void (*clear_message)();
  void (*beep_it)();

  // Other modules' parts of making a new song.
  void (*clear_menus)();
  void (*undo_clear_all)();
  void (*set_popup_defaults)();
  void (*setup_note_table)();
  void (*clear_pending_programs)();  // the playback engine's pending table
  void (*clear_piano_selection)();
  // Event-view cursor, first shown beat/measure/page, transport stopped.
  void (*reset_view_positions)();
  void (*clear_track_screen)();   // default: reset_track_rows()
  void (*clear_slider_screen)();  // default: reset_channel_strips()
  void (*select_track_1)();       // default: current track 1 and its marks

  // Screen.
  void (*draw_screen)();
  void (*draw_status_area)();  // tempo, file name, title, key, meter
  void (*show_used)();
  void (*show_measures)(const char* text);  // "%5u"
  void (*show_now_time)();
  void (*show_from_time)();
  void (*show_thru_time)();
  void (*redraw_track_row)(int track);  // its row, or the screen in other views
  void (*repaint_play_box)(int track);
  void (*show_num_events)(int track);  // its event count on the track sheet
  void (*goto_view)();                 // bring the view on screen to now_time
  bool (*event_view_shown)();
  bool (*range_view_shown)();  // the event or measure view, which mark the range
};

extern reporter report;

// Puts every entry back to its default.
void reset_report();

}  // namespace store
