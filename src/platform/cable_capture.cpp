// The capture endpoint: every message sent becomes a line
// "SECONDS HEX-BYTES" (seconds since the program started, six decimals, the
// time the message's last byte was sent); input bytes come from a file or
// FIFO as if a keyboard had played them.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/midi_cable.h"

namespace platform {

namespace {

class CaptureCable : public MidiCable {
 public:
  CaptureCable(FILE* out, int in, const std::string& file, MidiSink* sink)
      : MidiCable(sink), out_(out), in_(in) {
    name_ = "capture:" + file;
    start();
  }
  ~CaptureCable() override {
    stop();
    std::fclose(out_);
    if (in_ >= 0) close(in_);
  }

 protected:
  void out_byte(uint8_t byte, int64_t ns) override {
    size_t n = assembler_.feed(byte);
    if (n == 0) return;
    const uint8_t* m = assembler_.data();
    std::fprintf(out_, "%lld.%06lld", static_cast<long long>(ns / 1000000000),
                 static_cast<long long>(ns % 1000000000 / 1000));
    for (size_t i = 0; i < n; ++i) std::fprintf(out_, " %02x", m[i]);
    std::fputc('\n', out_);
  }

  void out_flush() override {
    if (std::fflush(out_) != 0) fail(std::strerror(errno));
  }

  int input_fd() override { return in_; }

  void on_input() override {
    uint8_t b[256];
    ssize_t n = read(in_, b, sizeof b);
    if (n > 0) {
      for (ssize_t i = 0; i < n; ++i) deliver(b[i]);
    } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
      // A plain file that has been read to its end: no more input.
      close(in_);
      in_ = -1;
    }
  }

 private:
  FILE* out_;
  int in_;
  MidiAssembler assembler_;
};

}  // namespace

std::unique_ptr<MidiCable> open_capture_cable(const std::string& file, const std::string& in,
                                              MidiSink* sink, std::string& problem) {
  int fd = -1;
  if (!in.empty()) {
    struct stat st;
    // A FIFO is held open for writing too, so it never reads end-of-file
    // between one writer and the next.
    bool fifo = stat(in.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
    fd = open(in.c_str(), (fifo ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      problem = in + ": " + std::strerror(errno);
      return nullptr;
    }
  }
  FILE* out = std::fopen(file.c_str(), "w");
  if (!out) {
    problem = file + ": " + std::strerror(errno);
    if (fd >= 0) close(fd);
    return nullptr;
  }
  return std::make_unique<CaptureCable>(out, fd, file, sink);
}

}  // namespace platform
