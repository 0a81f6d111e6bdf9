#include "platform/lpt.h"

#include <fcntl.h>
#include <linux/lp.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/dos.h"
#include "platform/printdoc.h"

extern char** environ;

namespace platform {
namespace {

struct Job {
  int users = 0;
  LptKind kind = LptKind::none;
  int fd = -1;
  pid_t pid = -1;
  int error = 0;
  bool reported = false;
  std::unique_ptr<PrintDoc> doc;
};

Job jobs[kLptPorts];
int timeout_ms = 30000;

// Commands that outlived the end of their job; reaped whenever a port is
// touched again so none stays a zombie for long.
pid_t stale[16];

void reap_stale() {
  for (pid_t& p : stale)
    if (p > 0 && waitpid(p, nullptr, WNOHANG) != 0) p = 0;
}

void keep_stale(pid_t pid) {
  reap_stale();
  for (pid_t& p : stale)
    if (p <= 0) {
      p = pid;
      return;
    }
  // More hung commands than slots: stop this one rather than lose track.
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

bool valid(int port) {
  return port >= 0 && port < kLptPorts;
}

bool under_dev(const std::string& path) {
  return path.rfind("/dev/", 0) == 0;
}

// The kernel's parallel-port (major 6) and USB printer (major 180) drivers
// answer LPGETSTATUS; other devices are not asked, as the request number
// could mean something else to them.
bool is_printer_device(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return false;
  unsigned m = major(st.st_rdev);
  return m == 6 || m == 180;
}

// The printer's status lines as the BIOS reports them: the register has
// -ACK and -ERROR active low, the BIOS byte has them active high.
uint8_t device_status(int fd) {
  int lines = 0;
  if (!is_printer_device(fd) || ioctl(fd, LPGETSTATUS, &lines) != 0) return kLptReady;
  return static_cast<uint8_t>(((lines & 0xF8) ^ 0x48) & 0xF8);
}

int open_device(const std::string& path) {
  return open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
}

// Runs the command under /bin/sh with the read end of a pipe as its input;
// returns the (non-blocking) write end, or -1 with errno.
int start_command(const std::string& cmd, pid_t* pid) {
  int p[2];
  if (pipe2(p, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t fa;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, p[0], 0);
  posix_spawnattr_init(&attr);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGQUIT);
  sigaddset(&defaults, SIGTERM);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  // Its own process group, so that a command that hangs can be stopped
  // with whatever it started.
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr,
                           POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
  const char* argv[] = {"sh", "-c", cmd.c_str(), nullptr};
  int rc = posix_spawn(pid, "/bin/sh", &fa, &attr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&attr);
  close(p[0]);
  if (rc != 0) {
    close(p[1]);
    errno = rc;
    return -1;
  }
  fcntl(p[1], F_SETFL, fcntl(p[1], F_GETFL) | O_NONBLOCK);
  return p[1];
}

// Records a failure of the job and tells the program once per job.
void job_failed(int port, int error) {
  Job& j = jobs[port];
  j.error = error;
  if (!j.reported && is_critical_error(error, false)) {
    j.reported = true;
    if (critical_error_handler_t h = critical_error_handler()) h(false, error);
  }
  errno = error;
}

int64_t now_ms() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t{t.tv_sec} * 1000 + t.tv_nsec / 1'000'000;
}

// Writes everything or returns the errno that stopped it. A command that
// went away must give EPIPE, not kill the program: SIGPIPE is held back in
// this thread for the write and a signal it raised is taken off again.
int write_all(int fd, const uint8_t* p, size_t n) {
  sigset_t pipe_set, old, pending;
  sigemptyset(&pipe_set);
  sigaddset(&pipe_set, SIGPIPE);
  sigpending(&pending);
  bool was_pending = sigismember(&pending, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_set, &old);
  int error = 0;
  // The time-out counts from the last progress. Some drivers (the
  // parallel-port lp) have no poll and call themselves writable while
  // refusing data, so a refusal right after "writable" also waits a little.
  int64_t deadline = now_ms() + timeout_ms;
  bool refused_again = false;
  while (n > 0) {
    ssize_t w = write(fd, p, n);
    if (w > 0) {
      p += w;
      n -= static_cast<size_t>(w);
      deadline = now_ms() + timeout_ms;
      refused_again = false;
      continue;
    }
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      int64_t left = deadline - now_ms();
      if (left <= 0) {
        error = ETIMEDOUT;
        break;
      }
      if (refused_again) {
        const timespec pause{0, 10'000'000};
        nanosleep(&pause, nullptr);
      }
      refused_again = true;
      pollfd pfd{fd, POLLOUT, 0};
      int r = poll(&pfd, 1, static_cast<int>(left));
      if (r < 0 && errno != EINTR) {
        error = errno;
        break;
      }
      continue;  // writable, an error the next write will name, or time up
    }
    error = w < 0 ? errno : EIO;
    break;
  }
  if (error == EPIPE && !was_pending) {
    timespec zero{0, 0};
    sigtimedwait(&pipe_set, nullptr, &zero);
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return error;
}

// Waits for the job's command; false when it failed or could not be
// waited for within the time-out (then it is left to finish, or stopped
// when the job had already failed).
bool finish_command(Job& j) {
  const timespec step{0, 5'000'000};
  for (int waited = 0;; waited += 5) {
    int status = 0;
    pid_t r = waitpid(j.pid, &status, WNOHANG);
    if (r == j.pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (r < 0) return false;
    if (waited >= timeout_ms) break;
    nanosleep(&step, nullptr);
  }
  if (j.error != 0) {
    kill(-j.pid, SIGTERM);
    if (waitpid(j.pid, nullptr, WNOHANG) == 0) keep_stale(j.pid);
    return false;
  }
  keep_stale(j.pid);
  return true;
}

// A document keeps only the page ends of what the program sends the
// printer: the reset, the title and the drivers' commands mean nothing on
// its pages.
int document_bytes(PrintDoc& doc, const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (p[i] == '\f')
      if (int e = doc.page_break()) return e;
  return 0;
}

ssize_t cookie_write(void* cookie, const char* buf, size_t size) {
  int port = static_cast<int>(reinterpret_cast<intptr_t>(cookie)) - 1;
  // A failure is taken as written: stdio would retry a zero count for ever,
  // and glibc's buffered writer overruns memory after a -1. The job keeps
  // its failure (the hook has been told), and fclose reports it.
  lpt_write(port, buf, size);
  return static_cast<ssize_t>(size);
}

int cookie_close(void* cookie) {
  int port = static_cast<int>(reinterpret_cast<intptr_t>(cookie)) - 1;
  return lpt_close(port) ? 0 : -1;
}

// The job of a port that takes more output (`open`: the port has the job
// asked for); null, with errno set, when it has none or its job failed.
Job* job_taking_output(int port, bool open) {
  if (!open) {
    errno = EBADF;
    return nullptr;
  }
  Job& j = jobs[port];
  if (j.error != 0) {
    errno = j.error;
    return nullptr;
  }
  return &j;
}

}  // namespace

int lpt_port_of(const char* name) {
  if (!name) return -1;
  size_t n = std::strlen(name);
  if (n > 0 && name[n - 1] == ':') --n;
  if (n == 3 && strncasecmp(name, "PRN", 3) == 0) return 0;
  if (n == 4 && strncasecmp(name, "LPT", 3) == 0 && (name[3] == '1' || name[3] == '2'))
    return name[3] - '1';
  return -1;
}

LptTarget lpt_target(int port) {
  LptTarget t;
  if (!valid(port)) return t;
  const char* v = std::getenv(port == 0 ? "ORVINDALE_LPT1" : "ORVINDALE_LPT2");
  if (v && *v) {
    if (v[0] == '|') {
      const char* c = v + 1;
      while (*c == ' ' || *c == '\t') ++c;
      if (*c) t = {LptKind::command, c};
      return t;
    }
    t.where = v;
    struct stat st;
    bool exists = stat(v, &st) == 0;
    // A path under /dev/ is a device even while it is missing (a USB
    // printer switched off): it must never be created as a plain file.
    if (under_dev(t.where) || (exists && (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode))))
      t.kind = LptKind::device;
    else
      t.kind = doc_format_of(t.where) == DocFormat::none ? LptKind::file : LptKind::document;
    return t;
  }
  for (const char* dev : {"/dev/usb/lp0", "/dev/lp0"})
    if (access(dev, F_OK) == 0) return {LptKind::device, dev};
  return t;
}

uint8_t lpt_status(int port) {
  if (!valid(port)) return kLptIoError;
  reap_stale();
  const Job& j = jobs[port];
  if (j.users > 0) {
    if (j.error != 0) return kLptIoError | (j.error == ETIMEDOUT ? kLptTimeout : 0);
    if (j.kind == LptKind::device) return device_status(j.fd);
    return kLptReady;
  }
  LptTarget t = lpt_target(port);
  switch (t.kind) {
    case LptKind::none:
      return kLptIoError;
    case LptKind::command:
      return access("/bin/sh", X_OK) == 0 ? kLptReady : kLptIoError;
    case LptKind::file:
    case LptKind::document: {
      struct stat st;
      if (stat(t.where.c_str(), &st) == 0)
        return !S_ISDIR(st.st_mode) && access(t.where.c_str(), W_OK) == 0 ? kLptReady : kLptIoError;
      size_t slash = t.where.rfind('/');
      std::string dir = slash == std::string::npos ? "."
                        : slash == 0               ? "/"
                                                   : t.where.substr(0, slash);
      return access(dir.c_str(), W_OK | X_OK) == 0 ? kLptReady : kLptIoError;
    }
    case LptKind::device: {
      int fd = open_device(t.where);
      if (fd < 0) return errno == EBUSY ? kLptSelected : kLptIoError;
      uint8_t s = device_status(fd);
      close(fd);
      return s;
    }
  }
  return kLptIoError;
}

bool lpt_open(int port) {
  if (!valid(port)) {
    errno = ENODEV;
    return false;
  }
  Job& j = jobs[port];
  if (j.users > 0) {
    ++j.users;
    return true;
  }
  reap_stale();
  j = Job{};
  LptTarget t = lpt_target(port);
  j.kind = t.kind;
  int fd = -1;
  switch (t.kind) {
    case LptKind::none:
      errno = ENODEV;
      break;
    case LptKind::device:
      fd = open_device(t.where);
      break;
    case LptKind::file:
      fd = open(t.where.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
      break;
    case LptKind::command:
      fd = start_command(t.where, &j.pid);
      break;
    case LptKind::document: {
      j.doc = std::make_unique<PrintDoc>();
      int e = j.doc->begin(t.where, doc_format_of(t.where));
      if (e != 0) {
        j.doc.reset();
        errno = e;
      }
      break;
    }
  }
  // Opening is not yet printing: a failure here is the caller's to report.
  if (fd < 0 && !j.doc) {
    j.error = errno;
    return false;
  }
  j.fd = fd;
  j.users = 1;
  return true;
}

bool lpt_write(int port, const void* data, size_t n) {
  Job* job = job_taking_output(port, valid(port) && jobs[port].users != 0);
  if (!job) return false;
  Job& j = *job;
  if (n == 0) return true;
  int e = j.doc ? document_bytes(*j.doc, static_cast<const uint8_t*>(data), n)
                : write_all(j.fd, static_cast<const uint8_t*>(data), n);
  if (e != 0) {
    job_failed(port, e);
    return false;
  }
  return true;
}

bool lpt_close(int port) {
  if (!valid(port) || jobs[port].users == 0) {
    errno = EBADF;
    return false;
  }
  Job& j = jobs[port];
  if (--j.users > 0) return true;
  bool ok = j.error == 0;
  if (j.doc) {
    int e = ok ? j.doc->finish() : 0;
    j.doc.reset();
    if (e != 0) {
      job_failed(port, e);
      ok = false;
    }
  } else if (close(j.fd) != 0 && ok) {
    job_failed(port, errno == EINTR ? EIO : errno);
    ok = false;
  }
  j.fd = -1;
  if (j.pid > 0) {
    if (!finish_command(j) && ok) {
      job_failed(port, EIO);
      ok = false;
    }
    j.pid = -1;
  }
  if (!ok) errno = j.error;
  return ok;
}

bool lpt_is_open(int port) {
  return valid(port) && jobs[port].users > 0;
}

bool lpt_job_is_document(int port) {
  return lpt_is_open(port) && jobs[port].doc != nullptr;
}

bool lpt_band(int port, const uint8_t* bits, int width, int height, int stride, int hdpi,
              int vdpi) {
  Job* j = job_taking_output(port, lpt_job_is_document(port));
  if (!j) return false;
  int e = j->doc->band(bits, width, height, stride, hdpi, vdpi);
  if (e != 0) {
    job_failed(port, e);
    return false;
  }
  return true;
}

int lpt_error(int port) {
  return valid(port) ? jobs[port].error : EBADF;
}

FILE* lpt_fopen(int port) {
  if (!lpt_open(port)) return nullptr;
  cookie_io_functions_t io{nullptr, cookie_write, nullptr, cookie_close};
  FILE* f = fopencookie(reinterpret_cast<void*>(static_cast<intptr_t>(port + 1)), "w", io);
  if (!f) lpt_close(port);
  return f;
}

void lpt_set_timeout_ms(int ms) {
  timeout_ms = ms < 0 ? 0 : ms;
}

}  // namespace platform
