#include "app/player.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>

#include "app/orvindal.h"
#include "core/setupfile.h"
#include "engine/ctimer.h"
#include "engine/midiplay.h"
#include "files/file_io.h"
#include "files/report.h"
#include "interface/intrface.h"
#include "interface/report.h"
#include "platform/console.h"
#include "platform/memory.h"
#include "platform/video_host.h"
#include "store/goto.h"
#include "store/report.h"
#include "store/song.h"
#include "toolkit/gfx.h"

namespace app {

namespace {

using clock_type = std::chrono::steady_clock;

// Any message box while the song loads means the song cannot be played:
// each prints as it would with no screen.
bool load_song(const char* song) {
  bool load_failed = false;
  files::report_failures(&load_failed);
  store::FILE_LOADED = 0;  // nothing to lose, so no question
  store::mark_song_saved();
  bool ok = files::load(song) == 1 && !load_failed;
  files::reset_report();
  store::reset_report();
  return ok;
}

// A cable that failed or dropped data during the play: said at once, and
// the play then ends with a non-zero status.
int interface_failures;
void interface_lost(const char* text) {
  ++interface_failures;
  std::fprintf(stderr, "MIDI interface stopped working: %s\n", text);
}

// The start-up report of an interface that cannot be set up, without its
// question: there is nobody to answer it.
void report_interface_error() {
  const interface::setup_rec& s = interface::surec;
  std::fprintf(stderr, "MIDI Interface Error\nCheck that MIDI Interface is properly installed\n\n");
  std::fprintf(stderr, "Interface: %s\n", s.interface);
  if (interface::interface_problem()[0])
    std::fprintf(stderr, "%s\n", interface::interface_problem());
}

// The status line: where the song is, how long it has played, and how long
// it lasts at its tempo. Rewritten in place on a terminal, a line a second
// elsewhere.
struct status_line {
  bool terminal = false;
  clock_type::time_point started, last_shown;
  double song_seconds = 0;
  int width = 0;
} status;

double song_length_seconds() {
  uint32_t divisor = engine::clock_divisor_for(120, store::sd.tempo);
  divisor = std::min<uint32_t>(divisor ? divisor : 65536, 65536);
  return double(store::sd.highest_time) * divisor / 1193182.0;
}

// Minutes and seconds: "01:23" for the time played, "2:41" for the length.
void mm_ss(double seconds, bool padded, char (&text)[48]) {
  long s = seconds > 0 ? long(seconds) : 0;
  if (padded)
    std::snprintf(text, sizeof text, "%02ld:%02ld", s / 60, s % 60);
  else
    std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
}

void show_status(bool final_line) {
  char where[store::kTimeTextSize], played[48], total[48], line[160];
  store::time_to_char(store::now_time, where);
  double elapsed = std::chrono::duration<double>(clock_type::now() - status.started).count();
  mm_ss(elapsed, true, played);
  mm_ss(status.song_seconds + 0.5, false, total);
  int n = std::snprintf(line, sizeof line, "%s  %s  (of %s)", where, played, total);
  if (status.terminal) {
    // Pads over a longer line shown before.
    std::printf("\r%-*s", status.width, line);
    status.width = std::max(status.width, n);
    if (final_line) std::printf("\n");
  } else {
    std::printf("%s\n", line);
  }
  std::fflush(stdout);
}

// Each pass of the transport's loop: a break signal stops the play as the
// Stop command would, and the status line keeps up now and then.
void follow_events(bool) {
  if (platform::stop_signal_caught()) engine::request_stop();
  auto now = clock_type::now();
  auto every = status.terminal ? std::chrono::milliseconds(250) : std::chrono::milliseconds(1000);
  if (now - status.last_shown >= every) {
    status.last_shown = now;
    show_status(false);
  }
}

}  // namespace

int play_song(const char* song) {
  // Never a window, whatever the environment says.
  platform::video_set_headless(true);
  switch (core::read_setup_file()) {
    case -1:
      std::fprintf(
          stderr, "File not found - orviset.dat\nCheck that this file is in Orvindale directory\n");
      return 1;
    case -2:
      std::fprintf(stderr, "Error reading orviset.dat\n");
      return 1;
  }
  if (std::string note = core::setup_file_note(); !note.empty())
    std::fprintf(stderr, "%s\n", note.c_str());
  if (std::string note = platform::far_memory_note(); !note.empty()) say_memory_note(note);
  platform::catch_stop_signals();
  int result = 1;
  if (!store::alloc_event_array()) {
    std::fprintf(stderr, "orvindale: not enough memory for the event array\n");
    platform::restore_stop_signals();
    return 1;
  }
  if (!load_song(song)) {
    store::free_event_array();
    platform::restore_stop_signals();
    return 1;
  }
  int font = 0;
  interface_failures = 0;
  interface::report.msg_interface_lost = interface_lost;
  if (interface::set_up_interface() != 1) {
    report_interface_error();
  } else if ((font = toolkit::set_video_mode()) == 0) {
    std::fprintf(stderr, "Invalid video configuration\n");
  } else {
    toolkit::logical_int_view(0, 959, 1279, 0);
    engine::clock_init();
    engine::PLAY_RECORD = 0;
    engine::METRO = 0;
    engine::reset_hooks();
    engine::hooks.follow_events = follow_events;
    // The end stays on the status line rather than going back to the start.
    engine::auto_rewind = 0;
    store::now_time = 0;

    status.terminal = platform::stdout_is_terminal();
    status.started = status.last_shown = clock_type::now();
    status.song_seconds = song_length_seconds();
    if (!platform::stop_signal_caught()) {
      show_status(false);
      engine::play_track(font, 1);
      show_status(true);
    }
    engine::reset_hooks();
    result = 0;
  }
  interface::close_midi_interface();
  // The last bytes leave at the close, and can fail there too.
  interface::check_interface();
  interface::reset_report();
  if (result == 0 && interface_failures > 0) {
    std::fprintf(stderr, "orvindale: the MIDI interface failed during the play\n");
    result = 1;
  }
  engine::clock_end();
  toolkit::screen(0);
  store::free_event_array();
  platform::restore_stop_signals();
  return result;
}

}  // namespace app
