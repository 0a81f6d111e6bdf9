// Servers the tests start and end themselves (a JACK server, an X server).
// A server that cannot start is a failure with its own words, never a
// skip: the packages that provide them are among the build's needs.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace testsvc {

// The first start on a machine (shared memory to create, a keymap to
// compile) can take long on a busy one.
constexpr int kStartSeconds = 30;

class Child {
 public:
  Child() = default;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child();

  // Runs argv (argv[0] a full path) with its output in a log file of its
  // own and keep_fd left open in it. It dies with the test program.
  bool start(const std::vector<std::string>& argv, std::string& problem, int keep_fd = -1);
  // False once it has ended.
  bool running();
  // Waits at most this long for its end; false if it still runs.
  bool wait(double seconds);
  // SIGTERM, then SIGKILL if it does not end within a few seconds.
  void stop();
  bool ended_well() const;
  bool killed_by_signal() const;
  // "jackd exited with status 255" and the last lines of its output.
  std::string report() const;
  pid_t pid() const { return pid_; }

 private:
  std::string how() const;

  std::string name_, log_path_;
  pid_t pid_ = -1;
  bool ended_ = false;
  int status_ = 0;
};

// The one name every test's JACK server takes. The tests start their
// servers one at a time (they share a lock), and JACK gives a server the
// registry entry a dead server of its own name left: a server killed
// before it could leave (a crashed or timed-out run) is not left holding
// one of the few entries for good, as it would under a name of its own.
inline constexpr const char* kJackServerName = "orvtest";

// Starts jackd with the dummy driver as the server `name` and waits until
// the server itself says it takes clients.
bool start_jack(Child& server, const std::string& name, std::string& problem);

// Starts an Xvfb; display gets its ":N" once it takes connections.
bool start_xvfb(Child& server, std::string& display, std::string& problem);

}  // namespace testsvc
