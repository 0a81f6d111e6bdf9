// Start-up, the main loop and the ways out.
#pragma once
#include <cstdint>

namespace core {

extern const char* const version_num;  // "1.50"
extern uint16_t screen_view;           // 0 Track .. 8 Controllers

extern int dflt_fh, popup_fh, keys_fh, note_fh, led_fh, staff_note_fh, clef_fh;

extern char starting_dir[4096];
extern char dir_path[4096];
// Set when the last critical error was not a disk error (the printer).
extern int16_t crit_err_flag;

// Runs the sequencer: start-up, then the main loop, which never returns.
// `song` is opened after start-up as the Open command would, when given.
[[noreturn]] void run(const char* song);

void bye();
[[noreturn]] void fatal_bye();
void draw_screen();

// One pass of the main loop: takes at most one event and dispatches it.
void main_loop_step();

}  // namespace core
