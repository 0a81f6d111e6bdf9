// The transport's foreground: starting a play or a recording, the loop
// that keeps the screen in step while the tick plays, and stopping.
#pragma once
#include <atomic>
#include <cstdint>

namespace engine {

extern int16_t play_type;  // 1 play, 2 record alone, 3 record while playing
extern uint32_t rec_start_time;
// Set once a start got as far as running the transport (or its lead-in):
// only then is there a take.
extern bool transport_ran;

// What the transport asks of the views and the recorder, which live above
// the engine. The program core installs them; each default does nothing
// (open_take succeeds, record_buffer_full says no).
struct play_hooks {
  // Record: allocates the record buffer and the slider events; 0 when the
  // allocation failed (it has shown its message).
  int (*open_take)();
  // Record: closes the take after the stop (kept or dropped there).
  void (*close_take)();
  bool (*record_buffer_full)();
  // Each beat while running: the current view follows the now time.
  void (*follow_beat)(int beat_in_measure, bool new_measure);
  // Each pass of the loop: the event view and the mixer keep in step.
  void (*follow_events)(bool led_flag);
  // After the stop: the views' pointers and cursors.
  void (*after_stop)();
  void (*redraw_view)();
  // Rewind: the views' page positions back to the start.
  void (*reset_view_positions)();
  void (*leave_step_entry)();
  void (*show_waiting)();  // "Waiting for MIDI START or CONTINUE"
  void (*clear_waiting)();
  // Events held by the copy buffer, for the status area.
  uint32_t (*copy_buffer_events)();
  // Keys and clicks taken while the transport runs go to the dispatcher:
  // its check_kb and check_mouse_pos (1 when the stop button was hit).
  int (*check_kb)(int scan, int code);
  int16_t (*check_mouse_pos)(int x, int y, int kind, int buttons, int flags);
  // The way out when the interface cannot be had back after the Shell command.
  void (*fatal_bye)();
};
extern play_hooks hooks;

// Misc > Auto-rewind: a stop at the song's end rewinds, and play from the
// end starts again from the beginning.
extern int16_t auto_rewind;

// The external start handshake: the recorder sets midi_start_flag when
// Start or Continue arrives while waiting_for_midi_start_flag is set; the
// foreground then prepares the tick's state and starts the transport.
extern std::atomic<int16_t> midi_start_flag, waiting_for_midi_start_flag;
extern std::atomic<int16_t> doing_lead_in;
// Commands dispatched while the transport runs stop it through this.
void request_stop();
void reset_hooks();

// kind 1 play, 2 record. 1 when finished or refused, -1 when the record
// buffers could not be had.
int play_track(int font, int kind);
void shut_down_play(int result, int kind);
int check_for_stop(int font);
void find_now_time_in_all_tracks();
// Stops the tick's playing and waits until it has left the scheduler, so
// the scheduler's state is the foreground's again.
void stop_tick_play();

// Where the metronome and the beat flag stand for a start at `now`: the
// number of the next click's beat, and the first counts of the beat and
// metronome counters (a start on a beat line clicks on the next tick).
struct beat_position {
  int16_t beat_num, beat_start, metro_start;
};
beat_position beat_position_at(uint32_t now);

// Bank and program of a track from its settings row: 0 as given, 1 no
// channel was found, 2 the program defaulted, 3 both.
int change_patch(int track);
void turn_metro_on(int kind);

void send_midi_start();
void send_midi_continue();
void send_midi_stop();
void send_all_notes_off();
void clear_pedal();

}  // namespace engine
