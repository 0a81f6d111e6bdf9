// The text screen the program was started from.
#pragma once

namespace platform {

bool stdout_is_terminal();
// Clears the text screen when standard output is a terminal.
void clear_text_screen();

}  // namespace platform

namespace platform {

// Ctrl-C and Ctrl-\ from the terminal do nothing while the program runs.
void ignore_break_signals();
void restore_break_signals();

}  // namespace platform
