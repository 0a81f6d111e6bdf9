#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/midi_cable.h"

namespace {

struct Count : platform::MidiSink {
  std::atomic<int> n{0};
  void midi_in(uint8_t) override { ++n; }
};

TEST(TtyCable, RefusesWhatIsNotASerialDevice) {
  Count sink;
  std::string problem;
  EXPECT_FALSE(platform::open_midi_cable("tty:/dev/null", &sink, problem));
  EXPECT_NE(problem.find("not a serial device"), std::string::npos) << problem;
  EXPECT_FALSE(platform::open_midi_cable("tty:/nonexistent/tty", &sink, problem));
  EXPECT_FALSE(platform::open_midi_cable("bogus", &sink, problem));
  EXPECT_NE(problem.find("bogus"), std::string::npos);
}

// The other end going away is reported once; the cable then drops bytes
// without blocking.
TEST(TtyCable, AFailureLaterIsReportedOnceThenBytesAreDropped) {
  std::string text;
  while (platform::take_midi_cable_failure(text)) {
  }
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  grantpt(master);
  unlockpt(master);
  Count sink;
  std::string problem;
  auto cable = platform::open_midi_cable(std::string("tty:") + ptsname(master), &sink, problem);
  ASSERT_TRUE(cable) << problem;
  close(master);
  for (int i = 0; i < 200 && !cable->failed(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(cable->failed());
  ASSERT_TRUE(platform::take_midi_cable_failure(text));
  EXPECT_NE(text.find("tty:"), std::string::npos) << text;
  EXPECT_FALSE(platform::take_midi_cable_failure(text));
  uint64_t before = cable->dropped();
  for (int i = 0; i < 10; ++i) cable->send(0x90);
  EXPECT_EQ(cable->dropped(), before + 10);
}

// A pty whose reader stops: the line's buffer fills at once, so the stall
// takes a moment rather than seconds. What arrives is whole messages, in
// order; every byte sent arrived or is counted as dropped; the overflow is
// reported once and the cable goes on working when the reader comes back.
class StalledPty : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string text;
    while (platform::take_midi_cable_failure(text)) {
    }
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    grantpt(master_);
    unlockpt(master_);
    std::string problem;
    cable_ = platform::open_midi_cable(std::string("tty:") + ptsname(master_), &sink_, problem);
    ASSERT_TRUE(cable_) << problem;
    // The master raw too, so that nothing is echoed or translated.
    termios t;
    ASSERT_EQ(tcgetattr(master_, &t), 0);
    cfmakeraw(&t);
    tcsetattr(master_, TCSANOW, &t);
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  }
  void TearDown() override {
    cable_.reset();
    if (master_ >= 0) close(master_);
  }

  // Message i: a note-on on a channel that is its number, or every 50th an
  // exclusive carrying it; either way with its status byte.
  void send_message(int i) {
    if (i % 50 == 0) {
      cable_->send(0xF0);
      for (int k = 0; k < 40; ++k) cable_->send(uint8_t(i >> (k % 3 * 7) & 0x7F));
      cable_->send(0xF7);
      sent_ += 42;
    } else {
      for (uint8_t b : {uint8_t(0x90 | (i & 15)), uint8_t(i & 0x7F), uint8_t(i >> 7 & 0x7F)})
        cable_->send(b);
      sent_ += 3;
    }
  }

  // Reads the master until the cable has nothing left for it.
  void read_all() {
    uint8_t b[4096];
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (int idle = 0; idle < 20 && std::chrono::steady_clock::now() < give_up;) {
      ssize_t n = read(master_, b, sizeof b);
      if (n > 0) {
        got_.insert(got_.end(), b, b + n);
        idle = 0;
      } else {
        // Quiet and nothing left in the cable, for a while.
        idle = cable_->drain(0) ? idle + 1 : 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
  }

  // The messages received, by number; fails on anything but whole ones.
  std::vector<int> messages() {
    std::vector<int> ids;
    for (size_t p = 0; p < got_.size();) {
      uint8_t s = got_[p];
      if (s == 0xF0) {
        size_t end = p + 41;
        if (end >= got_.size() || got_[end] != 0xF7) {
          ADD_FAILURE() << "exclusive cut at byte " << p;
          return ids;
        }
        ids.push_back(got_[p + 1] | got_[p + 2] << 7);
        p = end + 1;
      } else if ((s & 0xF0) == 0x90 && p + 2 < got_.size() && got_[p + 1] < 0x80 &&
                 got_[p + 2] < 0x80 && (got_[p + 1] & 15) == (s & 15)) {
        ids.push_back(got_[p + 1] | got_[p + 2] << 7);
        p += 3;
      } else {
        ADD_FAILURE() << "not a whole message at byte " << p;
        return ids;
      }
    }
    return ids;
  }

  bool report_within(int ms, std::string& text) {
    for (int i = 0; i < ms / 5; ++i) {
      if (platform::take_midi_cable_failure(text)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  int master_ = -1;
  Count sink_;
  std::unique_ptr<platform::MidiCable> cable_;
  uint64_t sent_ = 0;
  std::vector<uint8_t> got_;
};

TEST_F(StalledPty, LosesWholeMessagesOnlyAndSaysSoOnce) {
  // The line is full before the cable sends anything: what it sends now
  // can only wait in its own queue, and past that be dropped.
  int line = open(ptsname(master_), O_WRONLY | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(line, 0);
  std::vector<uint8_t> fill(4096, 0x40);
  size_t filled = 0;
  for (ssize_t n; (n = write(line, fill.data(), fill.size())) > 0;) filled += size_t(n);
  close(line);
  ASSERT_GT(filled, 0u);

  // More than the cable's queue, in bursts its ring takes whole (numbers
  // stay below 2^14, the two data bytes that carry them).
  int next = 0;
  for (; next < 4000; ++next) {
    send_message(next);
    if (next % 500 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  std::string text;
  ASSERT_TRUE(report_within(2000, text)) << "the overflow was not reported";
  EXPECT_NE(text.find("tty:"), std::string::npos) << text;
  EXPECT_NE(text.find("dropped"), std::string::npos) << text;
  EXPECT_FALSE(cable_->failed());

  read_all();
  ASSERT_GE(got_.size(), filled);
  got_.erase(got_.begin(), got_.begin() + long(filled));
  std::vector<int> ids = messages();
  ASSERT_FALSE(ids.empty());
  EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()) &&
              std::adjacent_find(ids.begin(), ids.end()) == ids.end());
  EXPECT_LT(ids.size(), size_t(next));
  EXPECT_EQ(got_.size() + cable_->dropped(), sent_);

  // The reader is back: everything now arrives.
  got_.clear();
  for (int i = 0; i < 200; ++i) send_message(next + i);
  read_all();
  ids = messages();
  ASSERT_EQ(ids.size(), 200u);
  EXPECT_EQ(ids.front(), next);

  // A second stall, with bytes lost in the ring too, drops again without a
  // second report.
  uint64_t dropped = cable_->dropped();
  for (int i = 0; i < 15000; ++i) send_message(i);
  EXPECT_FALSE(report_within(300, text)) << text;
  EXPECT_GT(cable_->dropped(), dropped);
}

}  // namespace
