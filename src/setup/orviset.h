// OrviSet: start-up, the event loop, the File menu, saving and the ways out.
#pragma once

#include "toolkit/menus.h"

namespace setup {

extern const char* const version_num;  // "1.50"
extern toolkit::menu_def setup_menu;

// Runs the setup program: reads orviset.dat, brings up the screen and
// loops on the event queue until Quit; never returns.
[[noreturn]] void run();

// The graphics part of start-up: screen, palette, menu, fonts, the setup
// screen; the setup file must have been read.
void start_screen();
// One pass of the event loop: takes at most one event and handles it;
// false when none was waiting.
bool main_loop_step();

void check_kb(int scan, int character);
// Writes orviset.dat in the current directory with the saving banner; 1 on
// success, -1 after an error box.
int save_setup();
void do_about();
// Quit: asks first; returns only when the answer was no.
void bye();
[[noreturn]] void fatal_bye();

// "Error setting up MIDI interface".
void msg_interface_err();

}  // namespace setup
