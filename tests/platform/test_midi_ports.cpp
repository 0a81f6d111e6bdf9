// Choosing MIDI ports: the machine's list, the pair of an output and an
// input endpoint, and a terminal left quiet by the host libraries.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "platform/midi_cable.h"

namespace {

std::string read_all(const std::string& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The bytes come in on the cable's own thread.
struct Keep : platform::MidiSink {
  void midi_in(uint8_t b) override {
    std::lock_guard<std::mutex> hold(lock);
    got += char(b);
  }
  std::string seen() {
    std::lock_guard<std::mutex> hold(lock);
    return got;
  }

 private:
  std::mutex lock;
  std::string got;
};

}  // namespace

// Probing the ALSA sequencer and JACK where neither is there (no
// /dev/snd/seq, no server) must not print the libraries' own lines.
TEST(MidiPorts, ListingLeavesTheTerminalQuiet) {
  char path[] = "/tmp/orv-stderr-XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  setenv("JACK_DEFAULT_SERVER", "orvindale-no-such-server", 1);
  setenv("JACK_NO_START_SERVER", "1", 1);
  std::fflush(stderr);
  int saved = dup(2);
  dup2(fd, 2);
  platform::quiet_midi_libraries();
  auto outputs = platform::list_midi_ports(false);
  auto inputs = platform::list_midi_ports(true);
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  close(fd);
  unsetenv("JACK_DEFAULT_SERVER");
  unsetenv("JACK_NO_START_SERVER");
  EXPECT_EQ(read_all(path), "");
  unlink(path);
  ASSERT_FALSE(outputs.empty());
  ASSERT_FALSE(inputs.empty());
  EXPECT_EQ(outputs.back(), "none");
  EXPECT_EQ(inputs.back(), "none");
  // The synth only plays; it is never offered as an input.
  for (const auto& name : inputs) EXPECT_NE(name, "synth");
  EXPECT_EQ(outputs.front() == "synth", !platform::soundfont_path().empty());
}

// Bytes sent go to the output endpoint only; what comes in comes from the
// input endpoint.
TEST(MidiPorts, APairSendsOnOneEndpointAndReceivesFromTheOther) {
  std::string dir = testing::TempDir();
  std::string out = dir + "orv-pair-out.txt", in = dir + "orv-pair-in.bin",
              in_echo = dir + "orv-pair-in-echo.txt";
  {
    std::ofstream f(in, std::ios::binary);
    f << "\x90\x3c\x40";
  }
  Keep sink;
  std::string problem;
  auto pair =
      platform::open_midi_pair("capture:" + out, "capture:" + in_echo + "," + in, &sink, problem);
  ASSERT_TRUE(pair) << problem;
  for (int x : {0xC0, 5}) pair->send(uint8_t(x));
  ASSERT_TRUE(pair->drain(2000));
  for (int i = 0; i < 200 && sink.seen().size() < 3; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  pair.reset();
  EXPECT_EQ(sink.seen(), "\x90\x3c\x40");
  EXPECT_NE(read_all(out).find("c0 05"), std::string::npos) << read_all(out);
  EXPECT_EQ(read_all(in_echo), "");

  // The input side failing to open is named as the input's problem.
  EXPECT_FALSE(platform::open_midi_pair("none", "tty:/nonexistent/tty", &sink, problem));
  EXPECT_EQ(problem.rfind("MIDI input: ", 0), 0u) << problem;
}

// ORVINDALE_MIDI overrides the chosen ports; without it they are used.
TEST(MidiPorts, TheEnvironmentOverridesTheChosenPorts) {
  platform::choose_midi_ports("alsa:FLUID Synth", "alsa:Keystation");
  setenv("ORVINDALE_MIDI", "capture:/tmp/x", 1);
  EXPECT_EQ(platform::default_midi_cable(), "capture:/tmp/x");
  EXPECT_EQ(platform::default_midi_input(), "");
  unsetenv("ORVINDALE_MIDI");
  EXPECT_EQ(platform::default_midi_cable(), "alsa:FLUID Synth");
  EXPECT_EQ(platform::default_midi_input(), "alsa:Keystation");
  platform::choose_midi_ports("", "");
  EXPECT_EQ(platform::default_midi_cable(), platform::soundfont_path().empty() ? "none" : "synth");
}
