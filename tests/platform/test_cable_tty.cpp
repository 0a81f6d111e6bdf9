#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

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

}  // namespace
