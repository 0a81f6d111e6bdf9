/*
 * Tests that saving writes a file the sequencer's reader reads back as edited, and the metronome
 * test run from the setup screen. The Saving tests drive the screen by clicks and keys, save with
 * kAltS, then zero the record and reread the file so each compared value must come from disk.
 * MetronomeTest routes the MPU-401 cable into a capture file. Its static idle hook samples the
 * PLAY and STOP pixels and clicks STOP after a set time, which lets run_events return. messages()
 * then parses the capture into timed byte strings.
 */
#include <sys/stat.h>

#include <cstring>
#include <utility>

#include "platform/input.h"
#include "platform/midi_devices.h"
#include "setup_fixture.h"

namespace setup_test {
namespace {

using setup::fields;
namespace ifc = interface;

constexpr uint16_t kAltS = 0x1F00, kAltQ = 0x1000;

class Saving : public SetupScreen {};

TEST_F(Saving, WritesAFileTheSequencersReaderReadsBackAsEdited) {
  // A header from another version stays as it was read.
  auto lines = default_lines();
  // A header differing from default_lines() shows that the save keeps the header as read.
  lines[0] = "OrviOrvi Setup File Version 1.40";
  write_setup(lines);
  ASSERT_EQ(core::read_setup_file(), 0);
  // Redraws the screen from the record just read, so the edits start from this file.
  setup::do_setup(setup::kNumItems);

  // Through the "+" button until KEY MS-124 comes up.
  while (std::strcmp(ifc::surec.interface, "KEY MS-124") != 0) {
    click_plus(setup::kFieldInterface);
    run_events();
  }
  click_plus(setup::kFieldPort);  // COM2
  click_plus(setup::kFieldComp);  // 11
  click_plus(setup::kFieldPrinterType);
  click_minus(setup::kFieldPrinterPort);  // LPT2
  click_minus(setup::kFieldColorSet);     // LCD Panel
  click_minus(setup::kFieldChannel);      // 9
  click_plus(setup::kFieldNormalNote);    // 57
  key(kAltS);
  run_events();

  // Copied before the record is zeroed, so the reread values can be compared with what the screen
  // held.
  ifc::setup_rec edited = ifc::surec;
  std::string text = read_all(core::kSetupFileName);
  EXPECT_EQ(text.substr(0, text.find("\r\n")), "OrviOrvi Setup File Version 1.40");
  // 30 lines, each ended by CR LF.
  size_t crlf = 0;
  // Counts CR LF pairs; stepping past each pair by 2 keeps any pair from being counted twice.
  for (size_t p = 0; (p = text.find("\r\n", p)) != std::string::npos; p += 2) ++crlf;
  EXPECT_EQ(crlf, 30u);
  // The last newline is the file's last byte, so nothing trails the final CR LF.
  EXPECT_EQ(text.size(), text.find_last_of('\n') + 1);

  // Zeroing ensures no field passes by keeping a value left from before the save.
  std::memset(&ifc::surec, 0, sizeof ifc::surec);
  ASSERT_EQ(core::read_setup_file(), 0);
  const ifc::setup_rec& r = ifc::surec;
  const std::pair<const char*, const char*> kFields[] = {{r.header, edited.header},
                                                         {r.interface, edited.interface},
                                                         {r.interrupt, edited.interrupt},
                                                         {r.address, edited.address},
                                                         {r.port, edited.port},
                                                         {r.comp, edited.comp},
                                                         {r.printer_type, edited.printer_type},
                                                         {r.printer_port, edited.printer_port},
                                                         {r.color_set, edited.color_set},
                                                         {r.accent_note, edited.accent_note},
                                                         {r.accent_vel, edited.accent_vel},
                                                         {r.normal_note, edited.normal_note},
                                                         {r.normal_vel, edited.normal_vel},
                                                         {r.metro_channel, edited.metro_channel}};
  for (const auto& [read_back, saved] : kFields) EXPECT_STREQ(read_back, saved);
  EXPECT_STREQ(ifc::surec.printer_type, "IBM Pro Printer");
  // The translated settings follow the texts: COM2 gives port 2, LPT2 gives printer port 1, and
  // channel "9" gives 9.
  EXPECT_EQ(ifc::INTERFACE_TYPE, ifc::kKeyMs124);
  EXPECT_EQ(ifc::INTERFACE_PORT, 2);
  EXPECT_EQ(ifc::INTERFACE_COMP, 11);
  EXPECT_EQ(ifc::PRINTER_TYPE, 2);
  EXPECT_EQ(ifc::PRINTER_PORT, 1);
  EXPECT_EQ(ifc::METRO_CHANNEL, 9);
  EXPECT_EQ(ifc::NORMAL_BEAT_NOTE_NUM, 57);
  // The LCD Panel palette, not the LCD one.
  const core::color_set& panel = core::kColorSets[5];
  ASSERT_STREQ(panel.name, "LCD Panel");
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(core::big_color_palette[i].red, panel.colors[i].red) << i;
    EXPECT_EQ(core::big_color_palette[i].green, panel.colors[i].green) << i;
    EXPECT_EQ(core::big_color_palette[i].blue, panel.colors[i].blue) << i;
  }
}

TEST_F(Saving, AFileThatCannotBeOpenedGivesTheOpenError) {
  // A directory under the setup file's name makes opening it for writing fail.
  std::filesystem::remove(core::kSetupFileName);
  std::filesystem::create_directory(core::kSetupFileName);
  bool shown = false;
  // Runs once the message box is up: it records whether the one-line error shows, then dismisses
  // it with Enter.
  then([&] {
    shown = box_shows("Error opening file - orviset.dat", 1);
    key(ui_test::kEnter);
  });
  key(kAltS);
  run_events();
  EXPECT_TRUE(shown);
  EXPECT_EQ(ran_dry(), 0);
  // The failed save leaves the directory in place.
  EXPECT_TRUE(std::filesystem::is_directory(core::kSetupFileName));
}

TEST_F(Saving, QuitAnsweredNoAndEscapeLeaveTheFileAsItWas) {
  std::string before = read_all(core::kSetupFileName);
  // This moves the interface to Media Vision, which greys fields 1 to 4, so the Tab check below
  // also shows the change was kept.
  click_plus(setup::kFieldInterface);
  key(ui_test::kEsc);
  bool asked = false;
  then([&] {
    asked = box_shows("Are you sure you want", 2);
    // Escape answers the quit question with no.
    key(ui_test::kEsc);
  });
  key(kAltQ);
  run_events();
  EXPECT_TRUE(asked);
  EXPECT_EQ(ran_dry(), 0);
  // Still running: the screen takes the next event.
  key(ui_test::kTab);
  run_events();
  EXPECT_EQ(setup::current_field, setup::kFieldPrinterType);  // Media Vision greys 1..4
  EXPECT_EQ(read_all(core::kSetupFileName), before);
}

// The metronome test, with the card kinds' MIDI caught in a file.
class MetronomeTest : public SetupScreen {
 protected:
  void SetUp() override {
    SetupScreen::SetUp();
    // The capture file lives in the test's own folder, which TearDown removes.
    capture = dir + "/midi.txt";
    platform::midi_override_cable(platform::MidiDevice::mpu401, "capture:" + capture);
    // The hook is a captureless lambda and can reach only statics; these persist between tests, so
    // each SetUp resets them.
    idle_calls = 0;
    stop_after_ms = 0;
    stop_clicked = false;
    play_lit = stop_plain = true;
  }
  void TearDown() override {
    platform::midi_override_cable(platform::MidiDevice::mpu401, "");
    SetupScreen::TearDown();
  }
  // Clicks STOP once the test has run this long.
  static void stop_later(uint32_t ms) {
    stop_after_ms = ms;
    started_ms = platform::monotonic_ms();
    setup::set_setup_idle(+[] {
      ++idle_calls;
      // Each flag stays true only if every idle call saw it: PLAY lit (7) and STOP plain (15)
      // while clicking.
      play_lit = play_lit && pix(px(setup::kPlayLeft + 5), py(100)) == 7;
      stop_plain = stop_plain && pix(px(setup::kStopLeft + 5), py(100)) == 15;
      // stop_clicked makes sure STOP is clicked only once, even though idle calls go on until the
      // loop notices it.
      if (!stop_clicked && platform::monotonic_ms() - started_ms >= stop_after_ms) {
        click_stop();
        stop_clicked = true;
      }
    });
  }
  // The capture's messages: seconds and bytes.
  struct message {
    double seconds;
    std::string bytes;
  };
  std::vector<message> messages() const {
    std::vector<message> out;
    std::istringstream in(read_all(capture));
    std::string line;
    while (std::getline(in, line)) {
      // Each line is "seconds bytes"; a line with no space is skipped.
      auto sp = line.find(' ');
      if (sp == std::string::npos) continue;
      out.push_back({std::stod(line.substr(0, sp)), line.substr(sp + 1)});
    }
    return out;
  }
  bool buttons_at_rest() const {
    return pix(px(setup::kStopLeft + 5), py(100)) == 7 &&
           pix(px(setup::kPlayLeft + 5), py(100)) == 15 && pix(px(1210), py(80)) == 15;
  }

  std::string capture;
  static inline int idle_calls = 0;
  static inline uint32_t stop_after_ms = 0, started_ms = 0;
  static inline bool stop_clicked = false, play_lit = true, stop_plain = true;
};

TEST_F(MetronomeTest, ClicksTheAccentThenThreeNormalBeatsUntilStop) {
  // Channel 10, accent 36 at 100, normal 56 at 90, from the file; the
  // fields' current texts are what is played.
  std::strcpy(ifc::surec.normal_vel, "80");
  // 1700 ms covers beats at 0 to 1.6 s, five beats of two messages each, hence at least 10.
  stop_later(1700);
  click_play();
  run_events();
  ASSERT_TRUE(stop_clicked);
  EXPECT_TRUE(play_lit);
  EXPECT_TRUE(stop_plain);
  EXPECT_TRUE(buttons_at_rest());
  EXPECT_EQ(ifc::interface_installed, 0);

  auto got = messages();
  // Beats at 0, 0.4, 0.8, 1.2 and 1.6 s; STOP is noticed at the end of
  // the beat it falls in.
  ASSERT_GE(got.size(), 10u);
  ASSERT_EQ(got.size() % 2, 0u);
  for (size_t i = 0; i < got.size(); i += 2) {
    SCOPED_TRACE(i);
    // Each beat is a note-on and then a note-off, so beat i/2 is an accent when it is a multiple
    // of 4. For example, 0x99 0x24 0x64 is note 36 at velocity 100 on channel 10.
    bool accent = (i / 2) % 4 == 0;
    EXPECT_EQ(got[i].bytes, accent ? "99 24 64" : "99 38 50");
    EXPECT_EQ(got[i + 1].bytes, accent ? "99 24 00" : "99 38 00");
    // Notes last about 100 ms and beats are about 400 ms apart, with 1 ms of slack.
    EXPECT_GE(got[i + 1].seconds - got[i].seconds, 0.099);
    if (i >= 2) {
      EXPECT_GE(got[i].seconds - got[i - 2].seconds, 0.399);
    }
  }
}

TEST_F(MetronomeTest, WithNoInterfaceItRunsAndStopEndsIt) {
  std::strcpy(ifc::surec.interface, "NONE");
  // With no delay, STOP is clicked on the first idle call.
  stop_later(0);
  click_play();
  run_events();
  EXPECT_TRUE(stop_clicked);
  EXPECT_GT(idle_calls, 0);
  EXPECT_TRUE(play_lit);
  EXPECT_TRUE(buttons_at_rest());
  // With NONE nothing reaches the cable, yet the clicking loop still runs.
  EXPECT_TRUE(messages().empty());
}

TEST_F(MetronomeTest, AnInterfaceThatCannotBeSetUpGivesTheErrorOnly) {
  // An unwritable capture path makes setting up the interface fail.
  platform::midi_override_cable(platform::MidiDevice::mpu401, "capture:/nonexistent/dir/x");
  bool shown = false;
  then([&] {
    shown = box_shows("Error setting up MIDI interface", 1);
    key(ui_test::kEnter);
  });
  stop_later(0);
  click_play();
  run_events();
  EXPECT_TRUE(shown);
  // The idle hook runs only while clicking, so a count of 0 shows clicking never began.
  EXPECT_EQ(idle_calls, 0);  // no clicking started
  EXPECT_EQ(ifc::interface_installed, 0);
  EXPECT_TRUE(buttons_at_rest());
}

// The output port in the record is where the card kinds click, unless
// ORVINDALE_MIDI says otherwise.
TEST_F(MetronomeTest, PlaysThroughTheChosenPort) {
  // Cleared so that the record's midi_out picks the port; the environment variable is unset
  // because it would take precedence.
  platform::midi_override_cable(platform::MidiDevice::mpu401, "");
  std::string chosen = dir + "/chosen.txt";
  std::snprintf(ifc::surec.midi_out, sizeof ifc::surec.midi_out, "capture:%s", chosen.c_str());
  const char* env = std::getenv("ORVINDALE_MIDI");
  std::string saved = env ? env : "";
  unsetenv("ORVINDALE_MIDI");
  stop_later(500);
  click_play();
  run_events();
  if (!saved.empty()) setenv("ORVINDALE_MIDI", saved.c_str(), 1);
  // Clearing midi_out and translating again keeps later tests from using the chosen capture.
  ifc::surec.midi_out[0] = '\0';
  ifc::translate_setup();
  EXPECT_TRUE(stop_clicked);
  EXPECT_NE(read_all(chosen).find("99 24 64"), std::string::npos) << read_all(chosen);
  // The default capture stays empty because the clicks went only to the chosen port.
  EXPECT_TRUE(messages().empty());
}

}  // namespace
}  // namespace setup_test
