// The setup screen on a white screen, over an orviset.dat in a folder of
// its own that is the current directory for the test.
#pragma once
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/screen.h"
#include "core/setupfile.h"
#include "interface/intrface.h"
#include "platform/midi_cable.h"
#include "setup/orviset.h"
#include "setup/setupscr.h"
#include "support/ui_fixture.h"
#include "ui/messages.h"

namespace setup_test {

// The default file, as data/orviset.dat has it.
inline std::vector<std::string> default_lines() {
  std::vector<std::string> l = {"OrviOrvi Setup File Version 1.50",
                                "MPU-401",
                                "2",
                                "330",
                                "COM1",
                                "10",
                                "HP LASERJET",
                                "LPT1",
                                "Color 1",
                                "36",
                                "100",
                                "56",
                                "90",
                                "10"};
  for (const core::rgb_level& c : core::kColorSets[0].colors)
    l.push_back(std::to_string(c.red) + " " + std::to_string(c.green) + " " +
                std::to_string(c.blue));
  return l;
}

inline std::string read_all(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

class SetupScreen : public ui_test::UiTest {
 protected:
  static constexpr int F = toolkit::kDefaultFont;

  void SetUp() override {
    UiTest::SetUp();
    // The screen lists the MIDI ports: the program's start quiets the
    // sound libraries first, and so does the test.
    platform::quiet_midi_libraries();
    clear(15);
    old_dir = std::filesystem::current_path();
    char tmpl[] = "/tmp/orv_setup_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    std::filesystem::current_path(dir);
    write_setup(default_lines());
    ASSERT_EQ(core::read_setup_file(), 0);
    core::dflt_fh = F;
    setup::help_fh = F;
    setup::do_setup(setup::kNumItems);
  }
  void TearDown() override {
    setup::set_setup_idle(nullptr);
    setup::pop_setup_hot_spots();
    interface::close_midi_interface();
    std::filesystem::current_path(old_dir);
    std::filesystem::remove_all(dir);
    UiTest::TearDown();
  }

  static void write_setup(const std::vector<std::string>& lines) {
    std::ofstream f(core::kSetupFileName, std::ios::binary);
    for (const std::string& l : lines) f << l << "\r\n";
  }
  // Handles every queued event as the program's loop does.
  static void run_events() {
    while (setup::main_loop_step()) {
    }
  }
  static const setup::setup_field& field(int i) { return setup::fields[i]; }
  static void click_plus(int i) { click(setup::kPlusX + 15, field(i).y + 9); }
  static void click_minus(int i) { click(setup::kMinusX + 15, field(i).y + 9); }
  static void click_value(int i) { click(setup::kValueX + 10, field(i).y + 9); }
  static void click_play() { click((setup::kPlayLeft + setup::kPlayRight) / 2, 80); }
  static void click_stop() { click((setup::kStopLeft + setup::kStopRight) / 2, 80); }
  // The value as the screen shows it: right-justified in the field.
  static bool shows_value(int i, const char* text, int fg = 0) {
    std::string shown(size_t(field(i).width) - std::strlen(text), ' ');
    shown += text;
    return shows_text(setup::kValueX, field(i).y, fg, 15, shown.c_str());
  }

  // Whether a message box of this many lines is on the screen, its first
  // line where the boxes put it.
  static bool box_shows(const char* first_line, int lines) {
    int width, height;
    ui::find_size_of_box(&width, &height, first_line, lines);
    int left = 640 - width / 2, bottom = 480 - height / 2;
    return shows_text(left + ui::center_text(width, first_line), bottom + height - 100, 0, 6,
                      first_line);
  }

  std::filesystem::path old_dir;
  std::string dir;
};

}  // namespace setup_test
