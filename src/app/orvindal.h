// Start-up, the main loop and the ways out.
#pragma once
#include <cstddef>
#include <string>

namespace app {

// Runs the sequencer: start-up, then the main loop, which never returns.
// `song` is opened after start-up as the Open command would, when given.
[[noreturn]] void run(const char* song);

void bye();
[[noreturn]] void fatal_bye();
void draw_screen();

// A note of platform::far_memory_note() on standard error, on one line.
void say_memory_note(const std::string& note);

// One pass of the main loop: takes at most one event and dispatches it.
void main_loop_step();

// The Save as dialog: 1 with the path its name, folder and type form.
int ask_save_as(char* path, size_t size);

}  // namespace app
