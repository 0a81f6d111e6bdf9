#include "platform/console.h"

#include <unistd.h>

#include <cstdio>

namespace platform {

bool stdout_is_terminal() { return isatty(STDOUT_FILENO) == 1; }

void clear_text_screen() {
  if (stdout_is_terminal()) {
    std::fputs("\033[H\033[2J", stdout);
    std::fflush(stdout);
  }
}

}  // namespace platform

#include <csignal>

namespace platform {

namespace {
struct sigaction old_int, old_quit;
bool ignoring = false;
}  // namespace

void ignore_break_signals() {
  if (ignoring) return;
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &old_int);
  sigaction(SIGQUIT, &ignore, &old_quit);
  ignoring = true;
}

void restore_break_signals() {
  if (!ignoring) return;
  sigaction(SIGINT, &old_int, nullptr);
  sigaction(SIGQUIT, &old_quit, nullptr);
  ignoring = false;
}

}  // namespace platform
