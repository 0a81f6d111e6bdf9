// The cable machinery shared by every host endpoint: the send ring and its
// thread, the failure report, the message assembler and the chooser.
#include "platform/midi_cable.h"

#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <mutex>

#include "platform/clock.h"

namespace platform {

namespace {

// One pending failure report; later failures while one waits are dropped
// (the user hears about the first).
std::mutex failure_lock;
bool failure_pending = false;
std::string failure_text;

class NoneCable : public MidiCable {
 public:
  explicit NoneCable(MidiSink* sink) : MidiCable(sink) { name_ = "none"; }
  void out_byte(uint8_t, int64_t) override {}
};

// Data bytes after a channel status: one for program change and channel
// pressure, two for the others.
constexpr size_t channel_data_bytes(uint8_t status) {
  return (status & 0xE0) == 0xC0 ? 1 : 2;
}

}  // namespace

MidiCable::~MidiCable() {
  stop();
  if (wake_fd_ >= 0) close(wake_fd_);
}

void MidiCable::start() {
  wake_fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  running_.store(true, std::memory_order_release);
  thread_ = std::thread([this] { run(); });
}

void MidiCable::stop() {
  if (!thread_.joinable()) return;
  stopping_.store(true, std::memory_order_release);
  uint64_t one = 1;
  [[maybe_unused]] ssize_t n = write(wake_fd_, &one, sizeof one);
  thread_.join();
  running_.store(false, std::memory_order_release);
}

void MidiCable::send(uint8_t byte) {
  if (!running_.load(std::memory_order_acquire) || failed()) {
    dropped_.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  uint32_t h = head_.load(std::memory_order_relaxed);
  uint32_t t = tail_.load(std::memory_order_acquire);
  if (h - t >= kRing) {
    dropped_.fetch_add(1, std::memory_order_relaxed);
    // The thread hears of a loss even when nothing more is sent after it.
    if (!lost_.exchange(true, std::memory_order_relaxed)) {
      uint64_t one = 1;
      [[maybe_unused]] ssize_t n = write(wake_fd_, &one, sizeof one);
    }
    return;
  }
  bool gap = lost_.load(std::memory_order_relaxed);
  if (gap) lost_.store(false, std::memory_order_relaxed);
  ring_[h & (kRing - 1)] = Entry{ns_since_start(), byte, gap};
  head_.store(h + 1, std::memory_order_release);
  // Every byte wakes the thread: cheaper than closing the race between
  // its last look at the ring and its sleep.
  uint64_t one = 1;
  [[maybe_unused]] ssize_t n = write(wake_fd_, &one, sizeof one);
}

bool MidiCable::drain(int timeout_ms) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (running_.load(std::memory_order_acquire) && !failed()) {
    if (tail_.load(std::memory_order_acquire) == head_.load(std::memory_order_acquire) &&
        backlog_.load(std::memory_order_acquire) == 0)
      return true;
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

namespace {

void post_report(const std::string& name, const std::string& why) {
  std::lock_guard<std::mutex> g(failure_lock);
  if (failure_pending) return;
  failure_pending = true;
  failure_text = name.empty() ? why : name + ": " + why;
}

}  // namespace

void MidiCable::fail(const std::string& why) {
  if (failed_.exchange(true, std::memory_order_acq_rel)) return;
  post_report(name_, why);
}

void MidiCable::report_trouble(const std::string& why) {
  if (trouble_reported_ || failed()) return;
  trouble_reported_ = true;
  post_report(name_, why);
}

// The cable's thread carries the tick's bytes: it runs just below the tick
// thread when the system allows real-time scheduling, else with the
// smallest timer slack.
static void ask_for_realtime() {
  sched_param sp{};
  sp.sched_priority = 79;
  if (const char* p = std::getenv("ORVINDALE_TICK_PRIORITY")) {
    int v = std::atoi(p);
    if (v >= 2 && v <= 99) sp.sched_priority = v - 1;
  }
  if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &sp) != 0)
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
}

void MidiCable::run() {
  ask_for_realtime();
  int64_t next_timer = ns_since_start();
  for (;;) {
    pollfd fds[2] = {{wake_fd_, POLLIN, 0}, {-1, POLLIN, 0}};
    int in = failed() ? -1 : input_fd();
    fds[1].fd = in;
    if (in >= 0 && output_waiting()) fds[1].events |= POLLOUT;
    int timeout = poll_ms();
    int r = poll(fds, in >= 0 ? 2 : 1, timeout > 0 ? timeout : -1);
    if (r < 0 && errno != EINTR) break;
    if (fds[0].revents & POLLIN) {
      uint64_t v;
      [[maybe_unused]] ssize_t n = read(wake_fd_, &v, sizeof v);
    }
    uint32_t t = tail_.load(std::memory_order_relaxed);
    uint32_t h = head_.load(std::memory_order_acquire);
    if (t != h) {
      for (; t != h; ++t) {
        const Entry& e = ring_[t & (kRing - 1)];
        if (failed()) continue;
        if (e.gap) out_gap();
        out_byte(e.byte, e.ns);
      }
      tail_.store(t, std::memory_order_release);
      if (!failed()) out_flush();
    }
    if (lost_.load(std::memory_order_relaxed) && !failed()) out_lost();
    if (in >= 0 && (fds[1].revents & POLLOUT) && !failed()) on_output();
    if (in >= 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) on_input();
    if (timeout > 0 && ns_since_start() >= next_timer) {
      on_timer();
      next_timer = ns_since_start() + int64_t(timeout) * 1000000;
    }
    if (stopping_.load(std::memory_order_acquire)) break;
  }
}

bool take_midi_cable_failure(std::string& text) {
  std::lock_guard<std::mutex> g(failure_lock);
  if (!failure_pending) return false;
  failure_pending = false;
  text = failure_text;
  return true;
}

// ---------------------------------------------------------------------------

size_t MidiAssembler::feed(uint8_t b) {
  if (b >= 0xF8) {  // real-time: passes through whatever is in progress
    if (b == 0xF9 || b == 0xFD) return 0;
    rt_[0] = b;
    out_ = rt_;
    return 1;
  }
  out_ = msg_;
  if (b == 0xF0) {
    in_sysex_ = true;
    sysex_overflow_ = false;
    running_ = 0;
    msg_[0] = b;
    len_ = 1;
    need_ = 0;
    return 0;
  }
  if (in_sysex_) {
    if (b < 0x80) {
      if (len_ < kMaxSysex - 1)
        msg_[len_++] = b;
      else
        sysex_overflow_ = true;
      return 0;
    }
    in_sysex_ = false;
    if (b == 0xF7) {
      if (sysex_overflow_) return 0;
      msg_[len_++] = b;
      return len_;
    }
    // Any other status ends an unterminated exclusive, which is dropped,
    // and starts its own message below.
  }
  if (b & 0x80) {
    len_ = 0;
    if (b < 0xF0) {
      running_ = b;
      need_ = channel_data_bytes(b);
      msg_[len_++] = b;
      return 0;
    }
    running_ = 0;  // system common cancels running status
    switch (b) {
      case 0xF1:
      case 0xF3:
        need_ = 1;
        break;
      case 0xF2:
        need_ = 2;
        break;
      case 0xF6:
        msg_[0] = b;
        need_ = 0;
        return 1;
      default:  // 0xF4, 0xF5 undefined, stray 0xF7
        need_ = 0;
        return 0;
    }
    msg_[len_++] = b;
    return 0;
  }
  // A data byte.
  if (len_ == 0 || need_ == 0) {
    if (running_ == 0) return 0;
    msg_[0] = running_;
    len_ = 1;
    need_ = channel_data_bytes(running_);
  }
  msg_[len_++] = b;
  if (--need_ > 0) return 0;
  size_t n = len_;
  len_ = 0;
  return n;
}

// ---------------------------------------------------------------------------

void MessageGate::feed(uint8_t b) {
  if (b >= 0xF8) {
    if (held_len_ == 0) {
      if (!out_->put(&b, 1)) drop(1);
    } else {
      hold(b);
    }
    return;
  }
  if (skipping_) {
    if (b < 0x80 || b == 0xF7) {
      if (b == 0xF7) in_sysex_ = false;
      drop(1);
      return;
    }
    skipping_ = false;
  }
  if (b < 0x80) {
    if (in_sysex_) {
      hold(b);
    } else if (need_ > 0) {
      hold(b);
      if (--need_ == 0) offer(true);
    } else if (in_running_) {
      // Running status: this byte starts the next message.
      need_ = channel_data_bytes(in_running_) - 1;
      hold(b);
      if (need_ == 0) offer(true);
    } else {
      hold(b);  // a stray data byte goes as it came
      offer(true);
    }
    return;
  }
  if (b == 0xF7 && in_sysex_) {
    in_sysex_ = false;
    hold(b);
    offer(true);
    return;
  }
  // Any other status byte starts a message; one left unfinished before it
  // goes as it is, for the receiver to discard as it would have.
  if (held_len_ > 0 || streaming_) offer(true);
  start(b);
}

void MessageGate::start(uint8_t b) {
  in_sysex_ = false;
  need_ = 0;
  if (b < 0xF0) {
    in_running_ = b;
    need_ = channel_data_bytes(b);
    hold(b);
    return;
  }
  in_running_ = 0;  // system messages cancel running status
  hold(b);
  switch (b) {
    case 0xF0:
      in_sysex_ = true;
      break;
    case 0xF1:
    case 0xF3:
      need_ = 1;
      break;
    case 0xF2:
      need_ = 2;
      break;
    default:  // complete in one byte: tune request, undefined, stray end of exclusive
      offer(true);
      break;
  }
}

void MessageGate::hold(uint8_t b) {
  held_[1 + held_len_++] = b;
  if (held_len_ == kHeld) offer(false);
}

void MessageGate::offer(bool last) {
  uint8_t* p = held_ + 1;
  size_t n = held_len_;
  held_len_ = 0;
  if (n == 0) {
    streaming_ = streaming_ && !last;
    return;
  }
  bool first = !streaming_;
  if (first && p[0] < 0x80 && wire_running_ != in_running_) {
    if (in_running_ == 0) {  // a stray byte would take the wrong status
      drop(n);
      return;
    }
    *--p = in_running_;
    ++n;
  }
  if (!out_->put(p, n)) {
    drop(n - (p == held_ ? 1 : 0));
    // The rest of a message cut here is dropped too; an exclusive that
    // has begun stays unterminated.
    skipping_ = !last;
    streaming_ = false;
    return;
  }
  for (size_t i = 0; i < n; ++i) {
    if (p[i] >= 0xF8 || p[i] < 0x80) continue;
    wire_running_ = p[i] < 0xF0 ? p[i] : 0;
  }
  streaming_ = !last;
}

void MessageGate::gap() {
  drop(held_len_);
  held_len_ = 0;
  need_ = 0;
  in_sysex_ = false;
  streaming_ = false;
  in_running_ = 0;  // what came in the lost bytes is not known
  skipping_ = true;
}

void MessageGate::drop(size_t n) {
  if (n) out_->dropped(n);
}

// ---------------------------------------------------------------------------

std::string soundfont_path() {
  const char* v = std::getenv("ORVINDALE_SOUNDFONT");
  if (v && *v) return v;
  for (const char* p :
       {"/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/sounds/sf2/FluidR3_GM.sf2",
        "/usr/share/sounds/sf2/TimGM6mb.sf2", "/usr/share/sounds/sf3/default-GM.sf3",
        "/usr/share/sounds/sf3/MuseScore_General.sf3"}) {
    if (access(p, R_OK) == 0) return p;
  }
  return "";
}

namespace {
std::mutex chosen_lock;
std::string chosen_out, chosen_in;
}  // namespace

void choose_midi_ports(const std::string& out, const std::string& in) {
  std::lock_guard<std::mutex> g(chosen_lock);
  chosen_out = out;
  chosen_in = in;
}

std::string default_midi_cable() {
  const char* v = std::getenv("ORVINDALE_MIDI");
  if (v && *v) return v;
  {
    std::lock_guard<std::mutex> g(chosen_lock);
    if (!chosen_out.empty()) return chosen_out;
  }
  return soundfont_path().empty() ? "none" : "synth";
}

std::string default_midi_input() {
  const char* v = std::getenv("ORVINDALE_MIDI");
  if (v && *v) return "";
  std::lock_guard<std::mutex> g(chosen_lock);
  return chosen_in;
}

std::unique_ptr<MidiCable> open_midi_cable(const std::string& endpoint, MidiSink* sink,
                                           std::string& problem) {
  auto colon = endpoint.find(':');
  std::string kind = endpoint.substr(0, colon);
  std::string arg = colon == std::string::npos ? "" : endpoint.substr(colon + 1);
  std::unique_ptr<MidiCable> c;
  if (kind == "none" || kind.empty()) {
    c = std::make_unique<NoneCable>(sink);
  } else if (kind == "tty") {
    if (arg.empty())
      problem = "tty: needs a device path";
    else
      c = open_tty_cable(arg, sink, problem);
  } else if (kind == "alsa" || kind == "jack") {
    c = open_rtmidi_cable(kind == "jack", arg, sink, problem);
  } else if (kind == "synth") {
    c = open_synth_cable(arg, sink, problem);
  } else if (kind == "capture") {
    auto comma = arg.find(',');
    std::string file = arg.substr(0, comma);
    std::string in = comma == std::string::npos ? "" : arg.substr(comma + 1);
    if (file.empty())
      problem = "capture: needs a file name";
    else
      c = open_capture_cable(file, in, sink, problem);
  } else {
    problem = "unknown MIDI endpoint \"" + endpoint + "\"";
  }
  return c;
}

}  // namespace platform
