// A real JACK MIDI path: jackd with its dummy driver, started and ended by
// the test, our cable on one side and a second cable of ours as the peer.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/midi_cable.h"
#include "services.h"

namespace {

using namespace std::chrono_literals;

struct Collect : platform::MidiSink {
  std::mutex m;
  std::vector<int> bytes;
  void midi_in(uint8_t b) override {
    std::lock_guard<std::mutex> g(m);
    bytes.push_back(b);
  }
  void clear() {
    std::lock_guard<std::mutex> g(m);
    bytes.clear();
  }
  std::vector<int> wait_for(size_t n) {
    for (int i = 0; i < 300; ++i) {
      {
        std::lock_guard<std::mutex> g(m);
        if (bytes.size() >= n) return bytes;
      }
      std::this_thread::sleep_for(10ms);
    }
    std::lock_guard<std::mutex> g(m);
    return bytes;
  }
};

class Jack : public ::testing::Test {
 protected:
  void SetUp() override {
    // One JACK server at a time among the test programs: a server on its
    // way out removes the metadata folder all servers share.
    lock_fd = open(kJackLock, O_CREAT | O_RDWR, 0666);
    if (lock_fd >= 0) flock(lock_fd, LOCK_EX);
    name = testsvc::kJackServerName;
    setenv("JACK_DEFAULT_SERVER", name.c_str(), 1);
    setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
    std::string problem;
    ASSERT_TRUE(testsvc::start_jack(server, name, problem)) << problem;
    // The server answers: the cable opens at the first attempt.
    a = platform::open_midi_cable("jack", &sink_a, problem);
    ASSERT_TRUE(a) << problem;
  }
  void TearDown() override {
    b.reset();
    a.reset();
    server.stop();
    if (lock_fd >= 0) close(lock_fd);  // lets the next server start
  }
  static constexpr const char* kJackLock = "/tmp/orvindale-jack-tests.lock";
  int lock_fd = -1;
  std::string name;
  testsvc::Child server;
  Collect sink_a, sink_b;
  std::unique_ptr<platform::MidiCable> a, b;
};

TEST_F(Jack, MessagesTravelBothWaysBetweenClients) {
  std::string problem;
  b = platform::open_midi_cable("jack:Orvindale", &sink_b, problem);
  ASSERT_TRUE(b) << problem;
  // The server makes the connections in its own time: probe each way with
  // a tune request until it arrives.
  for (auto [from, to] : {std::pair{a.get(), &sink_b}, std::pair{b.get(), &sink_a}}) {
    for (int i = 0; i < 50 && to->wait_for(0).empty(); ++i) {
      from->send(0xF6);
      std::this_thread::sleep_for(20ms);
    }
    ASSERT_FALSE(to->wait_for(1).empty()) << "no connection";
    std::this_thread::sleep_for(50ms);
    to->clear();
  }
  for (int x : {0x90, 60, 100, 62, 100, 0xF0, 0x7E, 0x01, 0xF7}) a->send(uint8_t(x));
  EXPECT_EQ(sink_b.wait_for(10),
            (std::vector<int>{0x90, 60, 100, 0x90, 62, 100, 0xF0, 0x7E, 0x01, 0xF7}));
  for (int x : {0xB0, 7, 90}) b->send(uint8_t(x));
  EXPECT_EQ(sink_a.wait_for(3), (std::vector<int>{0xB0, 7, 90}));
}

TEST_F(Jack, AServerThatStopsIsReportedOnceThenBytesAreDropped) {
  std::string text;
  while (platform::take_midi_cable_failure(text)) {
  }
  // An orderly stop: a killed server would leave its entry in JACK's
  // shared registry, and enough of those keep any new server from starting.
  server.stop();
  for (int i = 0; i < 300 && !a->failed(); ++i) std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(a->failed());
  ASSERT_TRUE(platform::take_midi_cable_failure(text));
  EXPECT_EQ(text, "jack: the JACK server has stopped");
  EXPECT_FALSE(platform::take_midi_cable_failure(text));
  uint64_t before = a->dropped();
  for (int i = 0; i < 5; ++i) a->send(0xF8);
  EXPECT_EQ(a->dropped(), before + 5);
}

TEST_F(Jack, AnUnknownPeerIsAProblemAtOpen) {
  std::string problem;
  EXPECT_FALSE(platform::open_midi_cable("jack:NoSuchClient", &sink_b, problem));
  EXPECT_NE(problem.find("NoSuchClient"), std::string::npos) << problem;
}

}  // namespace
