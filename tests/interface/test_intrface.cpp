/*
 * Tests the MIDI interface layer. set_up_interface reads the kind, interrupt, address and port
 * from the INTERFACE_* globals; send_a_byte and get_a_byte move bytes, and close_midi_interface
 * takes the interface down. CardTest routes all four card devices to a capture cable, which writes
 * sent messages as text lines to a file and takes input from a FIFO. SerialTest and KeyTest put a
 * pseudo-terminal behind COM1 through ORVINDALE_COM1. Debug errors are collected through
 * report.msg_debug_err, and each fixture's TearDown closes the interface before undoing cables,
 * files and environment.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "interface/intrface.h"
#include "interface/mcctkf.h"
#include "interface/mqlaptop.h"
#include "interface/report.h"
#include "interface/serial.h"
#include "platform/irq.h"
#include "platform/midi_devices.h"

namespace ifc = interface;
using namespace std::chrono_literals;

namespace {

// Records each debug error as its text and source; the third argument is ignored.
std::vector<std::string> debug_errors;
void record_debug_err(const char* text, const char* source, int) {
  debug_errors.push_back(std::string(text) + " " + source);
}

// Polls get_a_byte until n bytes came or a second passed.
std::vector<int> receive(size_t n) {
  std::vector<int> got;
  auto until = std::chrono::steady_clock::now() + 1s;
  while (got.size() < n && std::chrono::steady_clock::now() < until) {
    int b = ifc::get_a_byte();
    if (b >= 0)
      got.push_back(b);
    else
      std::this_thread::sleep_for(200us);
  }
  return got;
}

// Waits until the count stops changing (the cable thread has delivered
// everything it will).
template <class F>
int settle(F count) {
  // Two equal readings 5 ms apart are needed, so the first reading never returns. After 200 tries,
  // about a second, the last count is returned.
  int last = -1;
  for (int i = 0; i < 200; ++i) {
    std::this_thread::sleep_for(5ms);
    int c = count();
    if (c == last) return c;
    last = c;
  }
  return last;
}

std::string read_file(const std::string& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The capture lines without their time stamps.
std::vector<std::string> messages(const std::string& path) {
  std::vector<std::string> out;
  std::istringstream in(read_file(path));
  std::string line;
  while (std::getline(in, line)) {
    // Drops everything up to the first space; a line without a space becomes an empty string.
    auto sp = line.find(' ');
    out.push_back(sp == std::string::npos ? "" : line.substr(sp + 1));
  }
  return out;
}

// A card kind plugged into a capture cable with a FIFO for input.
class CardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/orv_ifc_XXXXXX";
    // mkdtemp fills in the X's of tmpl, and dir keeps a copy.
    dir = mkdtemp(tmpl);
    out = dir + "/out.txt";
    fifo = dir + "/in.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // One cable string, capture:<output file>,<input FIFO>, serves each card kind.
    for (auto d : {platform::MidiDevice::mpu401, platform::MidiDevice::sbpro,
                   platform::MidiDevice::mq_parallel, platform::MidiDevice::media_vision})
      platform::midi_override_cable(d, "capture:" + out + "," + fifo);
    // Opening read-write and non-blocking means the open does not wait for a reader on Linux.
    writer = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    debug_errors.clear();
    ifc::report.msg_debug_err = record_debug_err;
  }
  void TearDown() override {
    // The interface is closed first, while its cable still exists; only then are the cables reset
    // to empty.
    ifc::close_midi_interface();
    ifc::reset_report();
    for (auto d : {platform::MidiDevice::mpu401, platform::MidiDevice::sbpro,
                   platform::MidiDevice::mq_parallel, platform::MidiDevice::media_vision})
      platform::midi_override_cable(d, "");
    close(writer);
    unlink(fifo.c_str());
    unlink(out.c_str());
    rmdir(dir.c_str());
  }
  void play(std::vector<uint8_t> bytes) {
    // The whole write must go through at once.
    ASSERT_EQ(write(writer, bytes.data(), bytes.size()), ssize_t(bytes.size()));
  }
  void set_up(int kind, int irq, int address, int port = 0) {
    ifc::INTERFACE_TYPE = int16_t(kind);
    ifc::INTERFACE_INTERRUPT = int16_t(irq);
    ifc::INTERFACE_ADDRESS = int16_t(address);
    ifc::INTERFACE_PORT = int16_t(port);
    ASSERT_EQ(ifc::set_up_interface(), 1) << ifc::interface_problem();
    ASSERT_EQ(ifc::interface_installed, 1);
  }
  // Every other kind, the MusicQuest ones here, uses the parallel device.
  platform::MidiDevice device(int kind) {
    switch (kind) {
      case ifc::kMpu401:
        return platform::MidiDevice::mpu401;
      case ifc::kSbPro:
        return platform::MidiDevice::sbpro;
      case ifc::kMediaVision:
        return platform::MidiDevice::media_vision;
      default:
        return platform::MidiDevice::mq_parallel;
    }
  }
  std::string dir, out, fifo;
  int writer = -1;
};

struct CardCase {
  const char* name;
  int kind, irq, address, port;
};

class EveryCard : public CardTest, public ::testing::WithParamInterface<CardCase> {};

// Each card kind: a running-status note goes out as whole messages, a
// keyboard's bytes come back in order with Active Sensing left out, and a
// second close does nothing.
TEST_P(EveryCard, SendsAndReceivesThroughItsModel) {
  const CardCase& c = GetParam();
  set_up(c.kind, c.irq, c.address, c.port);
  // Sends two notes under running status, a clock byte and a program change. The capture below
  // shows each as a whole message, with the second note's status restored.
  for (int b : {0x90, 0x3C, 0x40, 0x3E, 0x40, 0xF8, 0xC1, 0x05}) ifc::send_a_byte(b);
  // Waits until the device's output has gone out, within the limit given.
  ASSERT_TRUE(platform::midi_drain(device(c.kind), 1000));
  // FE, Active Sensing, does not come back from get_a_byte; FF and 81 do.
  play({0x91, 0x40, 0x7F, 0xFE, 0xFF, 0x81});
  std::vector<int> got = receive(5);
  EXPECT_EQ(got, (std::vector<int>{0x91, 0x40, 0x7F, 0xFF, 0x81}));
  EXPECT_EQ(ifc::get_a_byte(), -1);
  ifc::close_midi_interface();
  EXPECT_EQ(ifc::interface_installed, 0);
  // A clock byte from the tick after the close goes nowhere; the card
  // still answers its status port, so no driver waits on it for ever.
  ifc::send_a_byte(0xF8);
  // The F8 sent after the close is absent from the capture.
  EXPECT_EQ(messages(out), (std::vector<std::string>{"90 3c 40", "90 3e 40", "f8", "c1 05"}));
  EXPECT_TRUE(debug_errors.empty());
}

// Each card kind with the interrupt, address and port it sets up with; the name becomes the test's
// suffix.
INSTANTIATE_TEST_SUITE_P(Kinds, EveryCard,
                         ::testing::Values(CardCase{"MPU401", ifc::kMpu401, 2, 0x330, 0},
                                           CardCase{"SBPro", ifc::kSbPro, 5, 0x220, 0},
                                           CardCase{"MQ2PortSE", ifc::kMq2PortSe, 7, 0, 0},
                                           CardCase{"MQNote1", ifc::kMqNote1, 5, 0, 1},
                                           CardCase{"MQNote1Plus", ifc::kMqNote1Plus, 7, 0, 0},
                                           CardCase{"MediaVision", ifc::kMediaVision, 0, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The 2Port/SE's two outputs carry the same stream; its second jack has a
// cable of its own, and one that cannot be opened fails the set-up.
TEST_F(CardTest, TwoPortSecondOutputCarriesTheSameStream) {
  const std::string out2 = dir + "/out2.txt";
  // The second jack gets a capture file of its own and no input FIFO.
  platform::midi_override_second_cable("capture:" + out2);
  set_up(ifc::kMq2PortSe, 7, 0);
  for (int b : {0x90, 0x3C, 0x40, 0xC1, 0x05}) ifc::send_a_byte(b);
  ASSERT_TRUE(platform::midi_drain(platform::MidiDevice::mq_parallel, 1000));
  ifc::close_midi_interface();
  const std::vector<std::string> sent{"90 3c 40", "c1 05"};
  EXPECT_EQ(messages(out), sent);
  EXPECT_EQ(messages(out2), sent);
  unlink(out2.c_str());

  // An output that cannot be opened makes set-up fail, with a problem text naming the second
  // output.
  platform::midi_override_second_cable("capture:/nonexistent/dir/x");
  ifc::INTERFACE_TYPE = ifc::kMq2PortSe;
  ifc::INTERFACE_INTERRUPT = 7;
  EXPECT_NE(ifc::set_up_interface(), 1);
  EXPECT_NE(std::string(ifc::interface_problem()).find("second output"), std::string::npos)
      << ifc::interface_problem();
  platform::midi_override_second_cable("");
}

TEST_F(CardTest, MpuRingKeepsOrderAcrossTheWrapAndDropsThe65th) {
  set_up(ifc::kMpu401, 2, 0x330);
  // 50 in and out moves the ring's ends past the middle; 64 more then wrap.
  std::vector<uint8_t> first(50), second(65);
  for (int i = 0; i < 50; ++i) first[i] = uint8_t(i);
  play(first);
  ASSERT_EQ(receive(50).size(), 50u);
  for (int i = 0; i < 65; ++i) second[i] = uint8_t(i + 1);
  play(second);
  // With 65 sent, the count stops at 64: the ring keeps 64, and the byte valued 65 is lost.
  EXPECT_EQ(settle([] { return ifc::mcc_waiting(); }), 64);
  std::vector<int> got = receive(65);
  ASSERT_EQ(got.size(), 64u);
  // The 64 kept bytes arrive in order across the wrap.
  for (int i = 0; i < 64; ++i) EXPECT_EQ(got[i], i + 1);
}

TEST_F(CardTest, MpuDataDuringACommandReachesTheRing) {
  set_up(ifc::kMpu401, 2, 0x330);
  // Port 0x21 is the master interrupt controller's mask register, and bit 2 masks IRQ 2, the
  // card's line here.
  platform::outp(0x21, platform::inp(0x21) | 0x04);  // hold the card's interrupts back
  play({0x99});
  // Waits up to half a second for bit 7 of the status port at 0x331 to clear, which on an MPU-401
  // means a data byte is ready.
  for (int i = 0; i < 500 && (platform::inp(0x331) & 0x80); ++i) std::this_thread::sleep_for(1ms);
  // 0x3F is the MPU-401 command to enter UART mode, and mcc_command returns 1 even with a data
  // byte pending.
  EXPECT_EQ(ifc::mcc_command(0x3F), 1);
  platform::outp(0x21, platform::inp(0x21) & ~0x04);
  // Once unmasked, the byte that arrived during the command is delivered exactly once.
  EXPECT_EQ(ifc::get_a_byte(), 0x99);
  EXPECT_EQ(ifc::get_a_byte(), -1);
}

int previous_calls = 0;
// Counts its calls and acknowledges the interrupt by writing 0x20 to the controller at port 0x20.
void previous_handler() {
  ++previous_calls;
  platform::outp(0x20, 0x20);
}

// An interrupt on the card's line with nothing to read belongs to someone
// else sharing it: the previous handler gets it and nothing is stored. A
// second close restores nothing again.
TEST_F(CardTest, InterruptWithoutDataGoesToThePreviousHandler) {
  struct {
    int kind, irq, address;
  } cases[] = {{ifc::kMpu401, 2, 0x330}, {ifc::kSbPro, 5, 0x220}};
  for (auto& c : cases) {
    // On a PC, IRQ 0..7 use vectors 8..15.
    int vector = c.irq + 8;
    platform::isr_t saved = platform::getvect(vector);
    // The counting handler goes in before set-up, so the driver finds it as the previous handler.
    platform::setvect(vector, previous_handler);
    set_up(c.kind, c.irq, c.address);
    previous_calls = 0;
    // The interrupt comes with no data waiting: the previous handler runs once, and get_a_byte
    // finds nothing.
    platform::raise_irq(c.irq);
    EXPECT_EQ(previous_calls, 1) << c.kind;
    EXPECT_EQ(ifc::get_a_byte(), -1);
    ifc::close_midi_interface();
    // Closing puts the previous handler back. The second close must not write it over the test's
    // own setvect.
    EXPECT_EQ(platform::getvect(vector), previous_handler);
    platform::setvect(vector, saved);
    ifc::close_midi_interface();
    EXPECT_EQ(platform::getvect(vector), saved);
  }
}

TEST_F(CardTest, ParallelRingHoldsNinetyNine) {
  set_up(ifc::kMqNote1, 5, 0, 0);
  // 120 bytes go in, and only 99 are kept, in order.
  std::vector<uint8_t> bytes(120);
  for (int i = 0; i < 120; ++i) bytes[i] = uint8_t(i);
  play(bytes);
  int status;
  // Waits until the parallel ring stops filling before reading.
  int taken = settle([] { return ifc::data_avail_mqlaptop(); });
  (void)taken;
  std::vector<int> got = receive(120);
  ASSERT_EQ(got.size(), 99u);
  for (int i = 0; i < 99; ++i) EXPECT_EQ(got[i], i);
  int b;
  // When empty, the call returns 0 with both b and status set to -1.
  EXPECT_EQ(ifc::get_mqlaptop_byte(&b, &status), 0);
  EXPECT_EQ(b, -1);
  EXPECT_EQ(status, -1);
}

TEST_F(CardTest, MusicQuestNeedsAPrinterPortInTheBiosTable) {
  ifc::INTERFACE_TYPE = ifc::kMqNote1Plus;
  ifc::INTERFACE_PORT = 2;  // LPT3: entry 0 on this machine
  EXPECT_EQ(ifc::set_up_interface(), -1);
  EXPECT_EQ(ifc::interface_installed, 0);
}

TEST_F(CardTest, UnknownKindIsAnInternalError) {
  // 42 matches no kind, so set-up, send, get and close each report one debug error: four in all.
  ifc::INTERFACE_TYPE = 42;
  EXPECT_EQ(ifc::set_up_interface(), -1);
  ifc::send_a_byte(0x90);
  EXPECT_EQ(ifc::get_a_byte(), -1);
  // Forced to 1 so that close gets as far as the kind check.
  ifc::interface_installed = 1;
  ifc::close_midi_interface();
  ASSERT_EQ(debug_errors.size(), 4u);
  for (auto& e : debug_errors) EXPECT_EQ(e, "BAD INTERFACE TYPE INTRFACE");
}

TEST_F(CardTest, NoInterfaceSendsNothingAndReceivesNothing) {
  ifc::INTERFACE_TYPE = ifc::kNoInterface;
  // No interface sets up with success; send and get then do nothing and report no error.
  EXPECT_EQ(ifc::set_up_interface(), 1);
  ifc::send_a_byte(0x90);
  EXPECT_EQ(ifc::get_a_byte(), -1);
  EXPECT_TRUE(debug_errors.empty());
}

TEST_F(CardTest, ACableThatCannotOpenFailsTheSetUpWithItsProblem) {
  platform::midi_override_cable(platform::MidiDevice::mpu401, "capture:/nonexistent/dir/x");
  ifc::INTERFACE_TYPE = ifc::kMpu401;
  ifc::INTERFACE_ADDRESS = 0x330;
  ifc::INTERFACE_INTERRUPT = 2;
  EXPECT_EQ(ifc::set_up_interface(), -1);
  EXPECT_EQ(ifc::interface_installed, 0);
  // The problem text names the path that failed.
  EXPECT_NE(std::string(ifc::interface_problem()).find("/nonexistent/dir/x"), std::string::npos);
}

// The default set-up: an MPU-401 playing the built-in synthesizer, here
// rendering to a file.
TEST_F(CardTest, MpuPlaysTheSynth) {
  std::string wav = dir + "/song.wav";
  // A synth cable renders to a WAV file instead of capturing bytes.
  platform::midi_override_cable(platform::MidiDevice::mpu401, "synth:" + wav);
  ifc::INTERFACE_TYPE = ifc::kMpu401;
  ifc::INTERFACE_ADDRESS = 0x330;
  ifc::INTERFACE_INTERRUPT = 2;
  ASSERT_EQ(ifc::set_up_interface(), 1) << ifc::interface_problem();
  // Program 0 on channel 1, then key 0x45 at velocity 0x70, left sounding until the close.
  for (int b : {0xC0, 0x00, 0x90, 0x45, 0x70}) ifc::send_a_byte(b);
  std::this_thread::sleep_for(300ms);
  ifc::close_midi_interface();
  std::string data = read_file(wav);
  std::remove(wav.c_str());
  ASSERT_GT(data.size(), 44u + 44100u);  // a header and a quarter second at least
  int peak = 0;
  // Reads the samples after the 44-byte header as little-endian signed 16-bit values. A peak above
  // 1000 shows sound rather than silence.
  for (size_t i = 44; i + 1 < data.size(); i += 2)
    peak = std::max(peak, std::abs(int(int16_t(uint8_t(data[i]) | uint8_t(data[i + 1]) << 8))));
  EXPECT_GT(peak, 1000);
}

// Serial Synth on a real pty standing for COM1.
class SerialTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The pty must exist before set-up opens COM1.
    SetUpPty();
    ifc::INTERFACE_TYPE = ifc::kSerialSynth;
    ifc::INTERFACE_PORT = 1;
    ASSERT_EQ(ifc::set_up_interface(), 1) << ifc::interface_problem();
  }
  void SetUpPty() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    slave = ptsname(master);
    termios t;
    tcgetattr(master, &t);
    // Raw mode on the master lets bytes pass unchanged.
    cfmakeraw(&t);
    tcsetattr(master, TCSANOW, &t);
    // The old COM1 setting is kept so TearDown can put it back, or remove the variable if there
    // was none.
    const char* old = getenv("ORVINDALE_COM1");
    had_com1 = old != nullptr;
    if (old) old_com1 = old;
    setenv("ORVINDALE_COM1", slave.c_str(), 1);
  }
  void TearDown() override {
    ifc::close_midi_interface();
    if (master >= 0) close(master);
    master = -1;
    had_com1 ? setenv("ORVINDALE_COM1", old_com1.c_str(), 1) : unsetenv("ORVINDALE_COM1");
  }
  std::vector<uint8_t> read_master(size_t n) {
    std::vector<uint8_t> got;
    // Stops early when a second passes with nothing to read or when a read fails.
    while (got.size() < n) {
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 1000) <= 0) break;
      uint8_t b[256];
      ssize_t r = read(master, b, sizeof b);
      if (r <= 0) break;
      got.insert(got.end(), b, b + r);
    }
    return got;
  }
  int master = -1;
  std::string slave, old_com1;
  bool had_com1 = false;
};

TEST_F(SerialTest, BytesReachThePtyInOrderAndComeBack) {
  std::vector<uint8_t> sent;
  // 300 values of i * 7, wrapped to 8 bits, cover both status and data bytes.
  for (int i = 0; i < 300; ++i) sent.push_back(uint8_t(i * 7));
  for (uint8_t b : sent) ifc::send_a_byte(b);
  EXPECT_EQ(read_master(sent.size()), sent);

  // FE is dropped on the way in.
  uint8_t in[] = {0x90, 0xFE, 0x30, 0x7F, 0xFF};
  ASSERT_EQ(write(master, in, sizeof in), ssize_t(sizeof in));
  EXPECT_EQ(receive(4), (std::vector<int>{0x90, 0x30, 0x7F, 0xFF}));
}

TEST_F(SerialTest, RingHoldsSixtyThreeThenTakesTheNextAfterARead) {
  std::vector<uint8_t> in(70);
  for (int i = 0; i < 70; ++i) in[i] = uint8_t(i);
  // 70 bytes go to a ring that keeps 63: 0..62 stay and 63..69 are lost.
  ASSERT_EQ(write(master, in.data(), in.size()), 70);
  settle([] { return ifc::data_avail_serial(); });
  std::this_thread::sleep_for(50ms);
  int b;
  // Reading 0 frees one place, which the 0xAB written next fills, so the ring holds 1..62 and then
  // AB.
  ASSERT_EQ(ifc::get_serial_byte(&b), 1);
  EXPECT_EQ(b, 0);
  uint8_t next = 0xAB;
  ASSERT_EQ(write(master, &next, 1), 1);
  std::this_thread::sleep_for(50ms);
  std::vector<int> got = receive(100);
  ASSERT_EQ(got.size(), 63u);
  for (int i = 0; i < 62; ++i) EXPECT_EQ(got[i], i + 1);
  EXPECT_EQ(got[62], 0xAB);
}

// A Key box on the pty's line: found by its timing stream, then MIDI both
// ways; a box that answers too slowly (or not at all) fails the set-up.
class KeyTest : public SerialTest {
 protected:
  // Left empty so that each test sets a pace through start before set-up.
  void SetUp() override {}
  void start(int pace) {
    // The pace is set before the pty and set-up, since detection happens inside set_up_interface.
    platform::midi_key_box_pace(pace);
    SerialTest::SetUpPty();
    ifc::INTERFACE_TYPE = ifc::kKeyMs103;
    ifc::INTERFACE_PORT = 1;
    ifc::INTERFACE_COMP = 10;
    result = ifc::set_up_interface();
  }
  void TearDown() override {
    // -1 is the pace the cases below show detection accepting, and the one each test is left with.
    platform::midi_key_box_pace(-1);
    SerialTest::TearDown();
  }
  int result = 0;
};

TEST_F(KeyTest, DetectionNeedsTheTimingStream) {
  struct {
    int pace;
    int result;
  } cases[] = {{0, -1}, {100, -1}, {-1, 1}};
  for (auto& c : cases) {
    start(c.pace);
    EXPECT_EQ(result, c.result) << "pace " << c.pace;
    EXPECT_EQ(ifc::interface_installed, c.result == 1 ? 1 : 0);
    EXPECT_EQ(std::string(ifc::interface_problem()),
              c.result == 1 ? "" : "no Key Electronics interface answers on COM1");
    // Called by hand so the next case starts closed with COM1 restored; the framework's call at
    // the end closes once more.
    TearDown();
  }
}

TEST_F(KeyTest, CarriesMidiBothWays) {
  start(-1);
  ASSERT_EQ(result, 1);
  for (int b : {0x90, 0x3C, 0x40}) ifc::send_a_byte(b);
  EXPECT_EQ(read_master(3), (std::vector<uint8_t>{0x90, 0x3C, 0x40}));
  uint8_t in[] = {0xB0, 0xFE, 0x07, 0x64};
  ASSERT_EQ(write(master, in, sizeof in), ssize_t(sizeof in));
  // FE is left out here as well.
  EXPECT_EQ(receive(3), (std::vector<int>{0xB0, 0x07, 0x64}));
}

TEST(SerialPorts, Com2WithOneSerialPortFailsTheSetUp) {
  const char* c2 = getenv("ORVINDALE_COM2");
  // Skips when COM2 exists, either named in ORVINDALE_COM2 or present as /dev/ttyS1.
  if ((c2 && *c2) || access("/dev/ttyS1", F_OK) == 0) GTEST_SKIP() << "this machine has a COM2";
  ifc::INTERFACE_TYPE = ifc::kSerialSynth;
  ifc::INTERFACE_PORT = 2;
  EXPECT_EQ(ifc::set_up_interface(), -1);
  EXPECT_EQ(ifc::interface_installed, 0);
}

}  // namespace
