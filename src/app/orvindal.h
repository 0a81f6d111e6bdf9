// Start-up, the main loop and the ways out.
#pragma once

namespace app {

// Runs the sequencer: start-up, then the main loop, which never returns.
// `song` is opened after start-up as the Open command would, when given.
[[noreturn]] void run(const char* song);

void bye();
[[noreturn]] void fatal_bye();
void draw_screen();

// One pass of the main loop: takes at most one event and dispatches it.
void main_loop_step();

}  // namespace app
