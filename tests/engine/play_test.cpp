// A small song played through the real clock and the MIDI interface into a
// capture cable: the bytes, their order and their spacing in time.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/ctimer.h"
#include "engine/midiplay.h"
#include "engine_fixture.h"
#include "interface/intrface.h"
#include "platform/midi_devices.h"
#include "store/bufmove.h"
#include "store/goto.h"
#include "support/frame_fixture.h"
#include "toolkit/events.h"
#include "toolkit/text.h"

namespace {

struct line {
  double seconds;
  std::string bytes;
};

std::vector<line> read_capture(const std::string& path) {
  std::vector<line> out;
  std::ifstream f(path);
  std::string text;
  while (std::getline(f, text)) {
    auto sp = text.find(' ');
    if (sp == std::string::npos) continue;
    out.push_back({std::atof(text.substr(0, sp).c_str()), text.substr(sp + 1)});
  }
  return out;
}

class Playback : public toolkit_test::FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    char tmpl[] = "/tmp/orv_engine_XXXXXX";
    dir = mkdtemp(tmpl);
    out = dir + "/out.txt";
    platform::midi_override_cable(platform::MidiDevice::mpu401, "capture:" + out);
    interface::INTERFACE_TYPE = interface::kMpu401;
    interface::INTERFACE_INTERRUPT = 2;
    interface::INTERFACE_ADDRESS = 0x330;
    interface::INTERFACE_PORT = 0;
    ASSERT_EQ(interface::set_up_interface(), 1) << interface::interface_problem();
    engine::midi_out = interface::send_a_byte;
    engine::midi_in = interface::get_a_byte;
    engine::metro_state = 1;  // clicks while recording only
    engine::METRO = 0;
    engine::midi_start_stop = 0;
    engine::sync_type = 0;
    ASSERT_EQ(store::alloc_event_array_records(4000), 1);
    store::init_new_seq();
    for (auto& row : store::tc) row.play = 1;
    while (toolkit::get_event(0)) {
    }
  }
  void TearDown() override {
    engine::clock_end();
    interface::close_midi_interface();
    platform::midi_override_cable(platform::MidiDevice::mpu401, "");
    store::free_event_array();
    unlink(out.c_str());
    rmdir(dir.c_str());
    FrameTest::TearDown();
  }
  void fill(int track, const std::vector<store::event_rec>& recs) {
    if (!store::sd.tracks[track].start_td) {
      ASSERT_EQ(store::create_new_track(track), 0);
    }
    for (const auto& r : recs)
      ASSERT_EQ(store::insert_event(store::sd.tracks[track].end_td, &r, track), 0);
    store::reset_eot(track);
    store::find_highest_time();
  }
  std::string dir, out;
};

TEST_F(Playback, SmallSongPlaysAsExactlyTheseBytesInTimeOrder) {
  using enginetest::ctl;
  using enginetest::note;
  store::sd.tempo = 240;  // 480 ticks a second
  fill(1, {note(0, 60, 60), note(120, 60, 64)});
  fill(2, {note(60, 120, 67, 100, 0x91), ctl(240, 7, 80, 1)});
  store::tc[1].patch = 5;
  engine::auto_rewind = 1;

  engine::clock_init();
  ASSERT_EQ(engine::play_track(toolkit::kDefaultFont, 1), 1);
  EXPECT_EQ(engine::PLAY_RECORD.load(), 0);
  EXPECT_EQ(engine::eot_reached.load(), 1);
  EXPECT_EQ(store::now_time, 0u);  // rewound at the end
  engine::clock_end();
  ASSERT_TRUE(platform::midi_drain(platform::MidiDevice::mpu401, 1000));

  std::vector<line> got = read_capture(out);
  std::vector<std::string> want = {"c0 04",    "90 3c 64", "90 3c 00", "91 43 64",
                                   "90 40 64", "91 43 00", "90 40 00", "b1 07 50"};
  for (int ch = 0; ch < 16; ++ch) {
    char text[16];
    std::snprintf(text, sizeof text, "b%x 7b 00", ch);
    want.push_back(text);
  }
  for (int ch = 0; ch < 16; ++ch) {
    char text[16];
    std::snprintf(text, sizeof text, "b%x 40 00", ch);
    want.push_back(text);
  }
  std::vector<std::string> bytes;
  for (const line& l : got) bytes.push_back(l.bytes);
  EXPECT_EQ(bytes, want);
  ASSERT_EQ(got.size(), want.size());

  for (size_t i = 1; i < got.size(); ++i) EXPECT_GE(got[i].seconds, got[i - 1].seconds) << i;
  // The clock paces the song: the control change at tick 240 comes half a
  // second after the first note (the tick may be late, never early).
  EXPECT_GE(got[7].seconds - got[1].seconds, 0.45);
  EXPECT_GE(got[4].seconds - got[1].seconds, 0.22);
}

// Stopped by the user on the first beat, with MIDI Start/Stop on: the
// clock runs throughout, Continue goes out for a start past 0, Stop before
// the all-notes-off, and the held note's note-off last.
TEST_F(Playback, StopSendsStopNotesOffPedalAndTheHeldNotesOff) {
  using enginetest::note;
  store::sd.tempo = 240;
  fill(1, {note(0, 10, 50), note(480, 2000, 60)});
  store::now_time = 480;
  engine::midi_start_stop = 1;
  engine::reset_hooks();
  engine::hooks.follow_beat = [](int, bool) { engine::request_stop(); };

  engine::clock_init();
  ASSERT_EQ(engine::play_track(toolkit::kDefaultFont, 1), 1);
  engine::clock_end();
  engine::midi_start_stop = 0;
  engine::reset_hooks();
  ASSERT_TRUE(platform::midi_drain(platform::MidiDevice::mpu401, 1000));
  EXPECT_EQ(engine::eot_reached.load(), 0);
  EXPECT_GE(store::now_time, 480u + 120);  // a beat has passed, no rewind
  EXPECT_LT(store::now_time, 480u + 2000);

  std::vector<line> got = read_capture(out);
  std::vector<std::string> bytes;
  size_t clocks = 0;
  for (const line& l : got) {
    if (l.bytes == "f8")
      ++clocks;
    else
      bytes.push_back(l.bytes);
  }
  EXPECT_GE(clocks, 24u);  // at least a beat's worth
  std::vector<std::string> want = {"fb", "90 3c 64", "fc"};
  for (int ch = 0; ch < 16; ++ch) {
    char text[16];
    std::snprintf(text, sizeof text, "b%x 7b 00", ch);
    want.push_back(text);
  }
  for (int ch = 0; ch < 16; ++ch) {
    char text[16];
    std::snprintf(text, sizeof text, "b%x 40 00", ch);
    want.push_back(text);
  }
  want.push_back("90 3c 00");
  EXPECT_EQ(bytes, want);
}

}  // namespace
