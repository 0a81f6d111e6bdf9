// Screen-wide state of the sequencer: which view is shown, the open fonts
// and the folders the program works in.
#pragma once
#include <cstdint>

namespace core {

extern const char* const version_num;  // "1.50"

// The nine views, numbered as screen_view holds them and as the Window
// menu lists them.
enum view_id : uint16_t {
  kTrackView = 0,
  kMixerView = 1,
  kMeasureView = 2,
  kPianoView = 3,
  kNoteView = 4,
  kEventView = 5,
  kVelocityView = 6,
  kPitchBendView = 7,
  kControlView = 8,
  kViewCount = 9
};
extern uint16_t screen_view;  // a view_id

extern int dflt_fh, popup_fh, keys_fh, note_fh, led_fh, staff_note_fh, clef_fh;
// Opens the program's fonts into the handles above (dflt_fh is the screen's
// own). The name of the first that cannot be opened, null when all are.
const char* open_fonts();

extern char starting_dir[4096];
extern char dir_path[4096];
// Set when the last critical error was not a disk error (the printer).
extern int16_t crit_err_flag;

}  // namespace core
