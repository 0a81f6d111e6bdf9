/*
 * Checks the "synth:" MIDI cable, which renders what it is sent into a WAV file. The first test
 * plays one note and then reads the WAV header and samples back. The second shows that a missing
 * SoundFont makes opening fail with a message that names the file.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "platform/midi_cable.h"

namespace {

struct NoInput : platform::MidiSink {
  void midi_in(uint8_t) override {}
};

TEST(SynthCable, RendersANoteToAWavFileThatIsNotSilent) {
  ASSERT_FALSE(platform::soundfont_path().empty())
      << "no SoundFont: scripts/deps.sh installs fluid-soundfont-gm";
  // The process id keeps concurrent runs from writing the same output file.
  std::string wav = "/tmp/orv_synth_" + std::to_string(getpid()) + ".wav";
  NoInput sink;
  std::string problem;
  {
    auto cable = platform::open_midi_cable("synth:" + wav, &sink, problem);
    ASSERT_TRUE(cable) << problem;
    // Program change to program 0 on channel 0, then a note-on for key 60 at velocity 110; the
    // sleep lets the note sound before the note-off that follows.
    for (int b : {0xC0, 0, 0x90, 60, 110}) cable->send(uint8_t(b));
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    for (int b : {0x80, 60, 0}) cable->send(uint8_t(b));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  FILE* f = std::fopen(wav.c_str(), "rb");
  ASSERT_TRUE(f);
  std::vector<unsigned char> header(44);
  ASSERT_EQ(std::fread(header.data(), 1, 44, f), 44u);
  EXPECT_EQ(std::string(header.begin(), header.begin() + 4), "RIFF");
  EXPECT_EQ(std::string(header.begin() + 8, header.begin() + 12), "WAVE");
  // The data chunk's byte count, read little-endian from offset 40 of the canonical 44-byte
  // header.
  uint32_t data = header[40] | header[41] << 8 | header[42] << 16 | uint32_t(header[43]) << 24;
  EXPECT_GT(data, 44100u * 4 / 4);  // at least a quarter second was rendered
  std::vector<int16_t> samples(data / 2);
  size_t got = std::fread(samples.data(), 2, samples.size(), f);
  std::fclose(f);
  std::remove(wav.c_str());
  EXPECT_EQ(got, samples.size());
  int peak = 0;
  for (int16_t s : samples) peak = std::max(peak, std::abs(int(s)));
  EXPECT_GT(peak, 1000);
}

TEST(SynthCable, NamesWhatIsMissing) {
  NoInput sink;
  std::string problem;
  // The override points at a file that does not exist, so the open has to fail.
  setenv("ORVINDALE_SOUNDFONT", "/nonexistent.sf2", 1);
  auto cable = platform::open_midi_cable("synth:/tmp/x.wav", &sink, problem);
  unsetenv("ORVINDALE_SOUNDFONT");
  EXPECT_FALSE(cable);
  EXPECT_NE(problem.find("/nonexistent.sf2"), std::string::npos) << problem;
}

}  // namespace
