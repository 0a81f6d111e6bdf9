/*
 * Tests the two MIDI byte handlers. MidiAssembler builds whole messages, and feed returns a
 * message's length as it completes. MessageGate passes bytes through to an Out, whose put may
 * refuse a message, and reports lost bytes through dropped. The Line type below is a scripted Out
 * that records each put it takes and counts the dropped bytes.
 */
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
    // A nonzero n means data() holds a finished message, so it is read before the next feed.
    size_t n = a.feed(uint8_t(b));
    if (!n) continue;
    if (!out.empty()) out += "|";
    for (size_t i = 0; i < n; ++i) {
      char h[4];
      // h holds a space, two hex digits and the terminating zero.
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
  // Running status is expanded here, so 62 64 comes out as 90 3e 40, and real-time bytes come out
  // at once, before the message they interrupt.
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
  // The sysex carries kMaxSysex + 10 data bytes, so it goes whole, its F7 included, and only the
  // control change after it, b0 07 64, comes out.
  for (size_t i = 0; i < MidiAssembler::kMaxSysex + 10; ++i) in.push_back(0x11);
  in.push_back(0xF7);
  in.insert(in.end(), {0xB0, 7, 100});
  EXPECT_EQ(assemble(in), "b0 07 64");
}

// ---- MessageGate ----

using platform::MessageGate;

// A line that takes or refuses each put in turn as `answers` says (then
// takes everything), as hex with '|' between the puts taken.
struct Line : MessageGate::Out {
  std::vector<bool> answers;
  size_t asked = 0;
  std::vector<uint8_t> bytes;
  std::string puts;
  size_t lost = 0;
  bool put(const uint8_t* p, size_t n) override {
    // asked counts refused puts too, so answers[i] decides the i-th put.
    bool take = asked < answers.size() ? answers[asked] : true;
    ++asked;
    if (!take) return false;
    bytes.insert(bytes.end(), p, p + n);
    if (!puts.empty()) puts += "|";
    for (size_t i = 0; i < n; ++i) {
      char h[4];
      std::snprintf(h, sizeof h, i ? " %02x" : "%02x", p[i]);
      puts += h;
    }
    return true;
  }
  void dropped(size_t n) override { lost += n; }
};

// Fed bytes lie in 0 to 255, so -1 can never be confused with one.
constexpr int kGap = -1;  // bytes lost before the next one

void feed(MessageGate& g, const std::vector<int>& in) {
  for (int b : in) b == kGap ? g.gap() : g.feed(uint8_t(b));
}

TEST(MessageGate, WithNothingDroppedTheBytesPassUnchangedInWholeMessages) {
  const Case cases[] = {
      {"running status", {0x90, 60, 64, 62, 64, 0xC1, 5, 6}, "90 3c 40|3e 40|c1 05|06"},
      {"real-time alone, or with the message it interrupts",
       {0xF8, 0x90, 60, 0xF8, 64, 0xFE},
       "f8|90 3c f8 40|fe"},
      {"system common and exclusive",
       {0xF2, 1, 2, 0xF6, 0xF0, 0x41, 0x10, 0xF7, 0xF1, 9},
       "f2 01 02|f6|f0 41 10 f7|f1 09"},
      {"unfinished, stray and undefined bytes as they came",
       {0x40, 0x90, 60, 0xF0, 1, 0xB0, 7, 1, 0xF7, 0xF4},
       "40|90 3c|f0 01|b0 07 01|f7|f4"},
  };
  for (const Case& c : cases) {
    Line line;
    MessageGate g(&line);
    feed(g, c.in);
    EXPECT_EQ(line.puts, c.out) << c.what;
    EXPECT_EQ(line.lost, 0u) << c.what;
  }
  // Any byte stream, exclusives longer than the gate holds included, comes
  // out byte for byte once its last message is ended.
  Line line;
  MessageGate g(&line);
  std::vector<uint8_t> in;
  unsigned seed = 7;
  for (int i = 0; i < 200000; ++i) {
    seed = seed * 1103515245 + 12345;
    uint8_t b = uint8_t(seed >> 16);
    // Mostly data, so that long exclusives happen too.
    if (b >= 0x80 && (seed >> 8) % 16 != 0) b &= 0x7F;
    in.push_back(b);
    g.feed(b);
  }
  // The tune request ends the last message, so everything the gate holds must be put before the
  // comparison.
  in.push_back(0xF6);
  g.feed(0xF6);
  EXPECT_EQ(line.lost, 0u);
  EXPECT_TRUE(line.bytes == in);
}

TEST(MessageGate, DropsWholeMessagesAndRestoresRunningStatus) {
  struct DropCase {
    const char* what;
    std::vector<int> in;
    std::vector<bool> answers;
    const char* out;
    size_t lost;
  };
  std::vector<int> long_sysex = {0xF0};
  for (size_t i = 0; i < 2 * MessageGate::kHeld + 100; ++i) long_sysex.push_back(0x11);
  long_sysex.insert(long_sysex.end(), {0xF7, 0x90, 1, 2});
  // In the third case the receiver last saw 0x80 after the refused 80 01 00, so 03 00 goes out
  // with 80 added, while 06 07 follows the 0x90 it saw and goes as is.
  const DropCase cases[] = {
      {"a refused message goes whole", {0x90, 60, 64, 0x90, 61, 64}, {false}, "90 3d 40", 3},
      {"its status comes back for running status",
       {0x90, 60, 64, 61, 64, 62, 64},
       {false},
       "90 3d 40|3e 40",
       3},
      {"only when the receiver's differs",
       {0x90, 1, 2, 0x80, 1, 0, 3, 0, 0x90, 4, 5, 6, 7},
       {true, false},
       "90 01 02|80 03 00|90 04 05|06 07",
       3},
      {"a stray byte never takes the wrong status",
       {0x90, 1, 2, 0xF6, 0x40, 0x90, 3, 4},
       {true, false},
       "90 01 02|90 03 04",
       2},
      // The first piece goes, the second is refused: it and the rest are
      // dropped, the end of exclusive included.
      {"an exclusive cut after a piece is never ended",
       long_sysex,
       {true, false},
       "",
       MessageGate::kHeld + 102},
      {"lost bytes drop the message and all up to a status byte",
       {0x90, 60, kGap, 64, 61, 64, 0xF7, 0xF8, 0x80, 60, 0},
       {},
       "f8|80 3c 00",
       6},
  };
  for (const DropCase& c : cases) {
    SCOPED_TRACE(c.what);
    Line line;
    line.answers = c.answers;
    MessageGate g(&line);
    feed(g, c.in);
    if (c.in == long_sysex) {
      // The kHeld bytes of the first piece plus 90 01 02.
      ASSERT_EQ(line.bytes.size(), MessageGate::kHeld + 3);
      EXPECT_EQ(line.bytes.front(), 0xF0);
      EXPECT_EQ(line.bytes[MessageGate::kHeld - 1], 0x11);  // no end of exclusive after the cut
      EXPECT_EQ(line.puts.substr(line.puts.size() - 8), "90 01 02");
    } else {
      EXPECT_EQ(line.puts, c.out);
    }
    EXPECT_EQ(line.lost, c.lost);
  }
}

}  // namespace
