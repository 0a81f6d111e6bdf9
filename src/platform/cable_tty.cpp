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

class TtyCable : public MidiCable {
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
  void out_byte(uint8_t byte, int64_t) override {
    if (pending_ < sizeof buf_) buf_[pending_++] = byte;
    if (pending_ == sizeof buf_) out_flush();
  }

  void out_flush() override {
    size_t done = 0;
    int waits = 0;
    while (done < pending_) {
      ssize_t n = write(fd_, buf_ + done, pending_ - done);
      if (n > 0) {
        done += size_t(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno == EAGAIN && waits++ < 10) {
        // The line is slower than the sender: wait a little for room,
        // then give the rest up rather than fall ever further behind.
        pollfd p{fd_, POLLOUT, 0};
        poll(&p, 1, 20);
        continue;
      }
      if (n < 0 && errno != EAGAIN) fail(std::strerror(errno));
      break;
    }
    pending_ = 0;
  }

  int input_fd() override { return fd_; }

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
  int fd_;
  uint8_t buf_[1024];
  size_t pending_ = 0;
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
