// The lower part of the main screen: the transport buttons, the now-time
// display and the song status fields, and the transport commands.
#pragma once
#include <cstdint>

namespace engine {

enum : int {
  kRecButton = 0,
  kStopButton = 1,
  kPlayButton = 2,
  kRewButton = 3,
  kFfButton = 4,
};

extern int16_t seq_at_start;

void disp_bottom_stuff(int font);
void draw_transport_button(int button, bool lit);

void show_now_time();
void show_beat_time();
// Any 11 characters in the now display (the lead-in count).
void show_now_text(const char* text);
void disp_from_time();
void disp_thru_time();
void disp_buffer_size();
void disp_track_at_bottom();
void show_used();
void show_measures(const char* text);
void disp_tempo();
void disp_title();
void disp_file_name();
void disp_key_and_meter();
// The song's own fields after a new song or a load: file, title, tempo,
// key, meter and track.
void disp_song_status();
// A count in `width` characters; counts too long for it shrink to "123K",
// "3.7M" or "4.3G".
void count_text(uint32_t count, int width, char* text);

// Transport and other commands.
void play_seq();
void rew();
void ffwd();
void panic();
void shellout();

// The metronome and sync settings. do_audition toggles the metronome
// without the transport; the menu's check mark follows metro_audition.
void do_metro();
void do_sync();
void do_audition();

}  // namespace engine
