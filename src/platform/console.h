// The text screen the program was started from.
#pragma once

namespace platform {

bool stdout_is_terminal();
bool stdin_is_terminal();
// Puts /dev/null on any of standard input, output and error that is
// closed, so that no file the program opens later takes its number.
void keep_standard_streams();
// Clears the text screen when standard output is a terminal.
void clear_text_screen();

}  // namespace platform

namespace platform {

// Ctrl-C and Ctrl-\ from the terminal do nothing while the program runs.
void ignore_break_signals();
void restore_break_signals();

}  // namespace platform

namespace platform {

// Ctrl-C (SIGINT) and SIGTERM only set a flag until restored, so a windowless
// play can stop the way the Stop command does.
void catch_stop_signals();
int stop_signal_caught();  // the signal caught since catch_stop_signals, or 0
void restore_stop_signals();

}  // namespace platform
