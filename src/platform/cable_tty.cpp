// A serial device (or pty) as a MIDI cable: raw bytes both ways.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/midi_cable.h"

namespace platform {

namespace {

speed_t speed_for(unsigned baud) {
  struct {
    unsigned baud;
    speed_t speed;
  } constexpr table[] = {{50, B50},       {110, B110},     {300, B300},     {600, B600},
                         {1200, B1200},   {2400, B2400},   {4800, B4800},   {9600, B9600},
                         {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200}};
  for (auto& e : table)
    if (e.baud >= baud) return e.speed;
  return B115200;
}

// What the cable sends goes through a MessageGate into a queue the
// thread writes out as the line takes it, so the thread never waits on
// the line and a reader that stalls costs whole messages, never half of
// one. The queue holds twice the longest message held whole.
class TtyCable : public MidiCable, MessageGate::Out {
 public:
  TtyCable(int fd, const std::string& path, MidiSink* sink) : MidiCable(sink), fd_(fd) {
    name_ = "tty:" + path;
    start();
  }
  ~TtyCable() override {
    stop();
    close(fd_);
  }

  void set_baud(unsigned baud) override {
    termios t;
    if (baud == 0 || tcgetattr(fd_, &t) != 0) return;
    cfsetispeed(&t, speed_for(baud));
    cfsetospeed(&t, speed_for(baud));
    tcsetattr(fd_, TCSANOW, &t);
  }

 protected:
  void out_byte(uint8_t byte, int64_t) override { gate_.feed(byte); }
  void out_flush() override { write_out(); }
  void out_lost() override { report_trouble(kDropping); }
  void out_gap() override {
    gate_.gap();
    report_trouble(kDropping);
  }

  int input_fd() override { return fd_; }
  bool output_waiting() override { return queued_ > 0; }
  void on_output() override { write_out(); }

  void on_input() override {
    uint8_t b[256];
    ssize_t n = read(fd_, b, sizeof b);
    if (n > 0) {
      for (ssize_t i = 0; i < n; ++i) deliver(b[i]);
    } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
      // A pty whose other side closed reads EIO; an unplugged adapter, 0.
      fail(n == 0 ? "the device went away" : std::strerror(errno));
    }
  }

 private:
  static constexpr size_t kQueue = 2 * MessageGate::kHeld;
  static constexpr const char* kDropping = "not reading; MIDI messages dropped";

  bool put(const uint8_t* bytes, size_t n) override {
    if (failed()) return true;  // a failed cable drops everything, unreported
    if (queued_ + n > kQueue) write_out();
    if (queued_ + n > kQueue) return false;
    if (first_ + queued_ + n > kQueue) {
      std::memmove(queue_, queue_ + first_, queued_);
      first_ = 0;
    }
    std::memcpy(queue_ + first_ + queued_, bytes, n);
    queued_ += n;
    set_backlog(queued_);
    return true;
  }

  void dropped(size_t n) override {
    count_dropped(n);
    report_trouble(kDropping);
  }

  // As much of the queue as the line takes now.
  void write_out() {
    while (queued_ > 0 && !failed()) {
      ssize_t n = write(fd_, queue_ + first_, queued_);
      if (n > 0) {
        first_ += size_t(n);
        queued_ -= size_t(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno != EAGAIN) fail(std::strerror(errno));
      break;
    }
    if (queued_ == 0 || failed()) first_ = queued_ = 0;
    set_backlog(queued_);
  }

  int fd_;
  MessageGate gate_{this};
  uint8_t queue_[kQueue];
  size_t first_ = 0, queued_ = 0;
};

}  // namespace

std::unique_ptr<MidiCable> open_tty_cable(const std::string& path, MidiSink* sink,
                                          std::string& problem) {
  int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    problem = path + ": " + std::strerror(errno);
    return nullptr;
  }
  termios t;
  if (tcgetattr(fd, &t) != 0) {
    problem = path + ": not a serial device";
    close(fd);
    return nullptr;
  }
  cfmakeraw(&t);
  t.c_cflag |= CLOCAL | CREAD;
  t.c_cflag &= ~(CSTOPB | PARENB | CRTSCTS);
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  cfsetispeed(&t, B38400);
  cfsetospeed(&t, B38400);
  if (tcsetattr(fd, TCSANOW, &t) != 0) {
    problem = path + ": " + std::strerror(errno);
    close(fd);
    return nullptr;
  }
  return std::make_unique<TtyCable>(fd, path, sink);
}

}  // namespace platform
