#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/midi_cable.h"

using platform::MidiAssembler;

namespace {

// Feeds bytes and writes each completed message as hex, '|' between them.
std::string assemble(const std::vector<int>& bytes) {
  MidiAssembler a;
  std::string out;
  for (int b : bytes) {
    size_t n = a.feed(uint8_t(b));
    if (!n) continue;
    if (!out.empty()) out += "|";
    for (size_t i = 0; i < n; ++i) {
      char h[4];
      std::snprintf(h, sizeof h, i ? " %02x" : "%02x", a.data()[i]);
      out += h;
    }
  }
  return out;
}

struct Case {
  const char* what;
  std::vector<int> in;
  const char* out;
};

TEST(MidiAssembler, BuildsWholeMessages) {
  const Case cases[] = {
      {"running status", {0x90, 60, 64, 62, 64, 0x80, 60, 0}, "90 3c 40|90 3e 40|80 3c 00"},
      {"real-time inside a message", {0x90, 60, 0xF8, 64}, "f8|90 3c 40"},
      {"real-time inside sysex", {0xF0, 0x41, 0xFA, 0x10, 0xF7}, "fa|f0 41 10 f7"},
      {"one data byte messages", {0xC3, 5, 6, 0xD0, 9}, "c3 05|c3 06|d0 09"},
      {"stray data dropped", {0x40, 0x41, 0x90, 1, 2}, "90 01 02"},
      {"system common cancels running status", {0x90, 1, 2, 0xF3, 4, 5, 6}, "90 01 02|f3 04"},
      {"song position, tune request", {0xF2, 1, 2, 0xF6}, "f2 01 02|f6"},
      {"unterminated sysex dropped by a status", {0xF0, 1, 2, 0x90, 3, 4}, "90 03 04"},
      {"undefined and stray bytes ignored", {0xF4, 0xF5, 0xF7, 0xF9, 0xFD, 0xFE}, "fe"},
      {"reset", {0xFF}, "ff"},
  };
  for (const Case& c : cases) EXPECT_EQ(assemble(c.in), c.out) << c.what;
}

TEST(MidiAssembler, DropsAnOversizedSysexWhole) {
  std::vector<int> in = {0xF0};
  for (size_t i = 0; i < MidiAssembler::kMaxSysex + 10; ++i) in.push_back(0x11);
  in.push_back(0xF7);
  in.insert(in.end(), {0xB0, 7, 100});
  EXPECT_EQ(assemble(in), "b0 07 64");
}

}  // namespace
