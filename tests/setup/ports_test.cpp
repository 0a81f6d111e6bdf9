// The MIDI port fields: what they list, what they show for the file's
// lines 31 and 32, and what Save writes back.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>

#include "platform/input.h"
#include "platform/midi_cable.h"
#include "platform/midi_devices.h"
#include "services.h"
#include "setup_fixture.h"

namespace setup_test {
namespace {

using setup::fields;
namespace ifc = interface;

constexpr uint16_t kAltS = 0x1F00;

std::vector<std::string> file_lines() {
  std::vector<std::string> lines;
  std::string text = read_all(core::kSetupFileName);
  for (size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
    lines.push_back(text.substr(at, end - at));
  return lines;
}

std::vector<std::string> listed(int field) {
  return {fields[field].list + 1, fields[field].list + fields[field].count};
}

bool lists(int field, const std::string& name) {
  auto l = listed(field);
  return std::find(l.begin(), l.end(), name) != l.end();
}

class PortFields : public SetupScreen {
 protected:
  void start_with(const std::vector<std::string>& extra) {
    auto lines = default_lines();
    lines.insert(lines.end(), extra.begin(), extra.end());
    write_setup(lines);
    ASSERT_EQ(core::read_setup_file(), 0);
    setup::do_setup(setup::kNumItems);
  }
};

TEST_F(PortFields, ShowWhatTheFileNamesOrTheDefaultAndSaveItBack) {
  const std::string out_default = platform::soundfont_path().empty() ? "none" : "synth";
  const struct {
    const char* what;
    std::vector<std::string> extra;  // lines after the 30
    std::string out_shown, in_shown;
  } kCases[] = {
      {"a file of 30 lines", {}, out_default, "none"},
      {"ports not there now",
       {"alsa:Gone Keys", "jack:gone:capture"},
       "alsa:Gone Keys",
       "jack:gone:capture"},
      {"an input only", {"", "alsa:Gone Keys"}, out_default, "alsa:Gone Keys"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    start_with(c.extra);
    EXPECT_TRUE(shows_text(70, 570, 0, 15, "MIDI Output Port:"));
    EXPECT_TRUE(shows_text(70, 350, 0, 15, "MIDI Input Port:"));
    EXPECT_TRUE(shows_value(setup::kFieldMidiOut, c.out_shown.c_str()));
    EXPECT_TRUE(shows_value(setup::kFieldMidiIn, c.in_shown.c_str()));
    // A port that is not there now is still a choice, before "none".
    for (int f : {setup::kFieldMidiOut, setup::kFieldMidiIn}) {
      EXPECT_EQ(listed(f).back(), "none");
      EXPECT_TRUE(lists(f, setup::port_shown(f)));
    }
    key(kAltS);
    run_events();
    auto saved = file_lines();
    std::vector<std::string> want = default_lines();
    want[6] = "HP LaserJet";  // as the screen's list spells it
    want.insert(want.end(), c.extra.begin(), c.extra.end());
    EXPECT_EQ(saved, want);
  }
}

TEST_F(PortFields, StepThroughTheListAndSaveTheChoice) {
  start_with({});
  const auto outputs = listed(setup::kFieldMidiOut);
  const size_t n = outputs.size();
  const size_t at =
      size_t(std::find(outputs.begin(), outputs.end(), setup::port_shown(setup::kFieldMidiOut)) -
             outputs.begin());
  ASSERT_LT(at, n);
  // "-" from the default steps back, wrapping; "+" comes back to it.
  const std::string before = outputs[(at + n - 1) % n];
  click_minus(setup::kFieldMidiOut);
  run_events();
  EXPECT_EQ(setup::current_field, setup::kFieldMidiOut);
  EXPECT_EQ(std::string(ifc::surec.midi_out), before);
  click_plus(setup::kFieldMidiOut);
  run_events();
  EXPECT_EQ(std::string(ifc::surec.midi_out), outputs[at]);
  click_minus(setup::kFieldMidiOut);
  run_events();
  // An output chosen here makes the input what its field showed: "none",
  // not the output's own port.
  EXPECT_STREQ(ifc::surec.midi_in, "none");
  key(kAltS);
  run_events();
  auto saved = file_lines();
  ASSERT_EQ(saved.size(), 32u);
  EXPECT_EQ(saved[30], before);
  EXPECT_EQ(saved[31], "none");
  std::memset(&ifc::surec, 0, sizeof ifc::surec);
  ASSERT_EQ(core::read_setup_file(), 0);
  EXPECT_EQ(std::string(ifc::surec.midi_out), before);
}

TEST_F(PortFields, FollowTheColourSetInKeyOrderAndGreyWhereUnused) {
  start_with({});
  setup::current_field = setup::kFieldColorSet;
  for (int want : {setup::kFieldMidiOut, setup::kFieldMidiIn, setup::kFieldAccentNote}) {
    key(0x5000);  // Down
    run_events();
    EXPECT_EQ(setup::current_field, want);
  }
  EXPECT_TRUE(shows_text(setup::kHelpLeft + 14, setup::kHelpTop - 40, 0, 6,
                         "     Accent Beat Note Number"));
  key(0x4800);  // Up
  run_events();
  EXPECT_EQ(setup::current_field, setup::kFieldMidiIn);
  EXPECT_TRUE(
      shows_text(setup::kHelpLeft + 14, setup::kHelpTop - 40, 0, 6, "       MIDI Input Port"));
  // The serial kinds play through their COM port, NONE nowhere: the ports
  // grey, and the cursor leaves them.
  const struct {
    const char* kind;
    bool active;
  } kKinds[] = {{"KEY MS-101", false},
                {"Serial Synth", false},
                {"NONE", false},
                {"MQ Note/1", true},
                {"Media Vision", true}};
  for (const auto& k : kKinds) {
    SCOPED_TRACE(k.kind);
    std::strcpy(ifc::surec.interface, k.kind);
    setup::gray_out_fields(ifc::surec.interface);
    for (int f : {setup::kFieldMidiOut, setup::kFieldMidiIn}) {
      EXPECT_EQ(fields[f].active, k.active);
      EXPECT_TRUE(shows_text(70, fields[f].y, k.active ? 0 : 7, 15, fields[f].label));
    }
    if (!k.active) {
      EXPECT_NE(setup::current_field, setup::kFieldMidiIn);
    }
  }
}

// With a JACK server running, a sound module's input and a keyboard's
// output are offered, each on its own side, chosen, saved, and the
// metronome clicks reach the module.
class JackPortFields : public PortFields {
 protected:
  void SetUp() override {
    PortFields::SetUp();
    // One JACK server at a time among the test programs.
    lock_fd = open("/tmp/orvindale-jack-tests.lock", O_CREAT | O_RDWR, 0666);
    if (lock_fd >= 0) flock(lock_fd, LOCK_EX);
    std::string name = testsvc::kJackServerName;
    setenv("JACK_DEFAULT_SERVER", name.c_str(), 1);
    setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
    std::string problem;
    ASSERT_TRUE(testsvc::start_jack(server, name, problem)) << problem;
    ASSERT_TRUE(module.start({"/usr/bin/jack_midi_dump", "sound-module"}, problem)) << problem;
    ASSERT_TRUE(
        keyboard.start({"/usr/bin/jack_midiseq", "keyboard", "48000", "0", "60", "100"}, problem))
        << problem;
  }
  void TearDown() override {
    platform::midi_override_cable(platform::MidiDevice::mpu401, "");
    PortFields::TearDown();  // closes the interface while the server runs
    keyboard.stop();
    module.stop();
    server.stop();
    unsetenv("JACK_DEFAULT_SERVER");
    if (lock_fd >= 0) close(lock_fd);
  }
  // Waits until the clients' ports are listed.
  static bool ports_listed(const std::string& out, const std::string& in) {
    for (int i = 0; i < 200; ++i) {
      auto o = platform::list_midi_ports(false), n = platform::list_midi_ports(true);
      if (std::find(o.begin(), o.end(), out) != o.end() &&
          std::find(n.begin(), n.end(), in) != n.end())
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  int lock_fd = -1;
  testsvc::Child server, module, keyboard;
};

TEST_F(JackPortFields, ListTheServersPortsAndTheMetronomePlaysThroughTheChosenOne) {
  const std::string out = "jack:sound-module:input", in = "jack:keyboard:out";
  ASSERT_TRUE(ports_listed(out, in)) << module.report() << keyboard.report();
  start_with({});
  EXPECT_TRUE(lists(setup::kFieldMidiOut, out));
  EXPECT_TRUE(lists(setup::kFieldMidiIn, in));
  EXPECT_FALSE(lists(setup::kFieldMidiOut, in));
  EXPECT_FALSE(lists(setup::kFieldMidiIn, out));
  for (int n = 0; n < fields[setup::kFieldMidiOut].count && ifc::surec.midi_out != out; ++n) {
    click_plus(setup::kFieldMidiOut);
    run_events();
  }
  ASSERT_EQ(std::string(ifc::surec.midi_out), out);
  // The field shows the name's start; the help box shows it whole.
  EXPECT_TRUE(shows_text(setup::kValueX, fields[setup::kFieldMidiOut].y, 0, 15,
                         out.substr(0, size_t(fields[setup::kFieldMidiOut].width)).c_str()));
  EXPECT_TRUE(shows_text(setup::kHelpLeft + 30, setup::kHelpTop - 40 - 11 * 30, 0, 6, out.c_str()));
  for (int n = 0; n < fields[setup::kFieldMidiIn].count && ifc::surec.midi_in != in; ++n) {
    click_plus(setup::kFieldMidiIn);
    run_events();
  }
  ASSERT_EQ(std::string(ifc::surec.midi_in), in);
  key(kAltS);
  run_events();
  auto saved = file_lines();
  ASSERT_EQ(saved.size(), 32u);
  EXPECT_EQ(saved[30], out);
  EXPECT_EQ(saved[31], in);

  // PLAY: the clicks go to the module chosen in the field.
  platform::midi_override_cable(platform::MidiDevice::mpu401, "");
  const char* env = std::getenv("ORVINDALE_MIDI");
  std::string kept = env ? env : "";
  unsetenv("ORVINDALE_MIDI");
  static uint32_t started;
  static bool stopped;
  started = platform::monotonic_ms();
  stopped = false;
  setup::set_setup_idle(+[] {
    if (!stopped && platform::monotonic_ms() - started > 900) {
      click_stop();
      stopped = true;
    }
  });
  click_play();
  run_events();
  if (!kept.empty()) setenv("ORVINDALE_MIDI", kept.c_str(), 1);
  // The dump prints each message as it comes; give it a moment. A click
  // on channel 10, whichever: on a slow machine the connection the port
  // asks for may be made only after the first (accented) one went out.
  const auto heard_click = [&] {
    std::istringstream lines(module.report());
    for (std::string line; std::getline(lines, line);)
      if (line.find(": 99 ") != std::string::npos && line.find("note on") != std::string::npos &&
          line.find(": 99 ") + 8 < line.size() && line.substr(line.find(": 99 ") + 8, 2) != "00")
        return true;
    return false;
  };
  bool heard = false;
  for (int i = 0; i < 100 && !heard; ++i) {
    heard = heard_click();
    if (!heard) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(heard) << module.report();
}

}  // namespace
}  // namespace setup_test
