/*
 * Tells whether standard input and output are terminals, puts /dev/null on closed standard
 * descriptors, clears the screen, and sets signal handling. Break signals are ignored, while stop
 * signals are written into an atomic flag. Each install saves the actions in force before it. A
 * boolean guard keeps a second install from overwriting those saved actions, and a restore without
 * an install does nothing.
 */
#include "platform/console.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace platform {

bool stdout_is_terminal() {
  return isatty(STDOUT_FILENO) == 1;
}

bool stdin_is_terminal() {
  return isatty(STDIN_FILENO) == 1;
}

void keep_standard_streams() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    // Only EBADF from F_GETFD means the descriptor is closed; an open descriptor or any other
    // failure is left alone.
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    int null = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    // The lowest free number is the one just found closed.
    if (null >= 0 && null != fd) {
      dup2(null, fd);
      close(null);
    }
  }
}

void clear_text_screen() {
  if (stdout_is_terminal()) {
    // Escape sequences that move the cursor home and erase the whole display.
    std::fputs("\033[H\033[2J", stdout);
    std::fflush(stdout);
  }
}

}  // namespace platform

#include <csignal>

namespace platform {

namespace {
// The actions in force before ignoring began, which restore_break_signals puts back.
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

#include <atomic>

namespace platform {

namespace {
// Set by the handler, taken by the foreground; a lock-free atomic is all a
// signal handler may touch.
std::atomic<int> stop_signal{0};
static_assert(std::atomic<int>::is_always_lock_free);
struct sigaction old_stop_int, old_stop_term;
bool catching = false;

void on_stop_signal(int sig) {
  stop_signal.store(sig, std::memory_order_relaxed);
}
}  // namespace

void catch_stop_signals() {
  // The flag is cleared even when the handlers are already installed, so each call starts a fresh
  // wait for a signal.
  stop_signal.store(0, std::memory_order_relaxed);
  if (catching) return;
  struct sigaction catcher = {};
  catcher.sa_handler = on_stop_signal;
  sigemptyset(&catcher.sa_mask);
  sigaction(SIGINT, &catcher, &old_stop_int);
  sigaction(SIGTERM, &catcher, &old_stop_term);
  catching = true;
}

int stop_signal_caught() {
  return stop_signal.load(std::memory_order_relaxed);
}

void restore_stop_signals() {
  if (!catching) return;
  sigaction(SIGINT, &old_stop_int, nullptr);
  sigaction(SIGTERM, &old_stop_term, nullptr);
  catching = false;
}

}  // namespace platform
