#include "services.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace testsvc {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

double seconds_left(Clock::time_point until) {
  return std::chrono::duration<double>(until - Clock::now()).count();
}

}  // namespace

Child::~Child() {
  stop();
  if (!log_path_.empty()) unlink(log_path_.c_str());
}

bool Child::start(const std::vector<std::string>& argv, std::string& problem, int keep_fd) {
  name_ = argv[0].substr(argv[0].rfind('/') + 1);
  if (access(argv[0].c_str(), X_OK) != 0) {
    problem = argv[0] + " is not installed (scripts/deps.sh installs it)";
    return false;
  }
  std::string path = ::testing::TempDir() + "orv_" + name_ + "_XXXXXX";
  int log = mkstemp(path.data());
  if (log < 0) {
    problem = "no log file for " + name_ + ": " + strerror(errno);
    return false;
  }
  if (!log_path_.empty()) unlink(log_path_.c_str());
  log_path_ = path;
  // Everything the child needs is made before the fork: the test program
  // has threads, so the child may only make plain system calls.
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);  // no server outlives a crashed run
    int in = open("/dev/null", O_RDONLY);
    dup2(in, 0);
    dup2(log, 1);
    dup2(log, 2);
    if (keep_fd >= 0) fcntl(keep_fd, F_SETFD, 0);
    execv(args[0], args.data());
    _exit(127);
  }
  close(log);
  if (pid < 0) {
    problem = std::string("fork: ") + strerror(errno);
    return false;
  }
  pid_ = pid;
  ended_ = false;
  return true;
}

bool Child::running() {
  if (pid_ <= 0 || ended_) return false;
  if (waitpid(pid_, &status_, WNOHANG) == pid_) ended_ = true;
  return !ended_;
}

bool Child::wait(double seconds) {
  auto until = Clock::now() + std::chrono::duration<double>(seconds);
  while (running()) {
    if (Clock::now() >= until) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

void Child::stop() {
  if (!running()) return;
  kill(pid_, SIGTERM);
  if (wait(5)) return;
  kill(pid_, SIGKILL);
  waitpid(pid_, &status_, 0);
  ended_ = true;
}

bool Child::ended_well() const {
  return ended_ && WIFEXITED(status_) && WEXITSTATUS(status_) == 0;
}

bool Child::killed_by_signal() const {
  return ended_ && WIFSIGNALED(status_);
}

std::string Child::how() const {
  if (pid_ <= 0) return "was not started";
  if (!ended_) return "is still running";
  if (WIFSIGNALED(status_))
    return "was killed by signal " + std::to_string(WTERMSIG(status_)) + " (" +
           strsignal(WTERMSIG(status_)) + ")";
  return "exited with status " + std::to_string(WEXITSTATUS(status_));
}

std::string Child::report() const {
  std::vector<std::string> lines;
  std::ifstream in(log_path_);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::string text = name_ + " " + how() + "; the end of its output:\n";
  size_t from = lines.size() > 20 ? lines.size() - 20 : 0;
  for (size_t i = from; i < lines.size(); ++i) text += "  " + lines[i] + "\n";
  return text;
}

bool start_jack(Child& server, const std::string& name, std::string& problem) {
  if (!server.start({"/usr/bin/jackd", "-n", name, "--no-realtime", "-d", "dummy", "-r", "48000",
                     "-p", "256"},
                    problem))
    return false;
  auto until = Clock::now() + std::chrono::seconds(kStartSeconds);
  std::string late =
      "no answer from the JACK server within " + std::to_string(kStartSeconds) + " s\n";
  // jack_wait opens clients until the server answers. Client opens against
  // a server still on its way up have crashed inside libjack, so they
  // happen in a process of their own, where a crash costs only a retry.
  for (;;) {
    int left = int(seconds_left(until) + 0.999);
    if (left <= 0) {
      problem = late + server.report();
      return false;
    }
    Child probe;
    if (!probe.start({"/usr/bin/jack_wait", "-s", name, "-w", "-t", std::to_string(left)}, problem))
      return false;
    while (probe.running()) {
      if (!server.running()) {
        problem = server.report();
        return false;
      }
      std::this_thread::sleep_for(20ms);
    }
    if (probe.ended_well()) return true;
    if (!probe.killed_by_signal()) {
      problem = late + server.report() + probe.report();
      return false;
    }
  }
}

bool start_xvfb(Child& server, std::string& display, std::string& problem) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    problem = std::string("pipe: ") + strerror(errno);
    return false;
  }
  // With -displayfd the server takes the first display number nobody holds,
  // lock file or socket, and writes it once it takes connections: no fixed
  // number to collide with a leftover lock or another run.
  bool started = server.start({"/usr/bin/Xvfb", "-displayfd", std::to_string(fds[1]), "-screen",
                               "0", "1600x1200x24", "-nolisten", "tcp"},
                              problem, fds[1]);
  close(fds[1]);
  auto until = Clock::now() + std::chrono::seconds(kStartSeconds);
  std::string said;
  while (started && said.find('\n') == std::string::npos) {
    pollfd p{fds[0], POLLIN, 0};
    if (poll(&p, 1, 100) > 0) {
      char buf[32];
      ssize_t n = read(fds[0], buf, sizeof buf);
      if (n > 0) {
        said.append(buf, size_t(n));
        continue;
      }
      server.wait(5);  // the server closed its end: it is on its way out
      problem = server.report();
      started = false;
    } else if (!server.running()) {
      problem = server.report();
      started = false;
    } else if (seconds_left(until) <= 0) {
      problem =
          "Xvfb gave no display within " + std::to_string(kStartSeconds) + " s\n" + server.report();
      started = false;
    }
  }
  close(fds[0]);
  if (!started) return false;
  display = ":" + said.substr(0, said.find('\n'));
  return true;
}

}  // namespace testsvc
