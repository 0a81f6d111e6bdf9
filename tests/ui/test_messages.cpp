// Message boxes: each is as wide as its lines need, cut only where the
// screen ends, and leaves the screen as it found it; a waiting banner does
// not show around a box.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "support/ui_fixture.h"
#include "ui/gettext.h"
#include "ui/messages.h"
#include "ui/popup.h"

namespace {

using namespace ui_test;

class MessagesTest : public UiTest {
 protected:
  // A screen with something on it, so that a restore is seen.
  void busy_screen() {
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) pix(x, y) = static_cast<uint8_t>((x / 7 + y / 5) % 16);
  }
};

const std::string kLongPath =
    "/home/player/music/sketches/2024/autumn/very-long-folder-name-for-takes/"
    "take-number-seventeen.mid";

TEST_F(MessagesTest, BoxIsAsWideAsItsLongestLineAndTheScreenComesBack) {
  struct Case {
    const char* name;
    std::function<void()> show;
    std::vector<std::string> lines;  // as shown, after any cut
    int width, height;
  } const cases[] = {
      // The first line is the longest: the box as the first line makes it.
      {"first line longest",
       [] { ui::msg_copy_alloc_err(); },
       {"Out of Memory for Copy Buffer.", "Copy or Cut Operation Failed."},
       30 * 16 + 150,
       275},
      {"short lines",
       [] { ui::msg_general_err("BUFMOVE", 119); },
       {"ORVINDALE GENERAL ERROR", "BUFMOVE", "119"},
       23 * 16 + 150,
       325},
      // A later line that would stick out widens the box to its own size.
      {"longer second line",
       [] { ui::msg_interface_lost("JACK port system:midi_playback_1: server went away"); },
       {"MIDI interface stopped working:", "JACK port system:midi_playback_1: server went away"},
       50 * 16 + 150,
       275},
      // Lines wider than the widest box are cut where it ends.
      {"second line past the screen",
       [] { ui::msg_interface_lost(("/dev/snd/seq " + kLongPath).c_str()); },
       {"MIDI interface stopped working:", ("/dev/snd/seq " + kLongPath).substr(0, 74)},
       1240,
       275},
      {"first line past the screen",
       [] { ui::msg_file_open_err(kLongPath.c_str()); },
       {("Error opening file - " + kLongPath).substr(0, 74)},
       1240,
       250},
      // Texts made elsewhere, split into their lines.
      {"memory note",
       [] {
         ui::msg_memory_note("ORVINDALE_MEMORY=\"abc\" is not a size:\nusing the default, 64M.");
       },
       {"ORVINDALE_MEMORY=\"abc\" is not a size:", "using the default, 64M."},
       37 * 16 + 150,
       275},
      {"part of a file",
       [] {
         ui::msg_part_loaded("926 tracks with 1852 events left out",
                             "1 track cut short at a damaged event");
       },
       {"Part of the file was not loaded:", "926 tracks with 1852 events left out",
        "1 track cut short at a damaged event"},
       32 * 16 + 150,
       325},
      {"part of a file, one line",
       [] { ui::msg_part_loaded("", "1 track cut short at a damaged event"); },
       {"Part of the file was not loaded:", "1 track cut short at a damaged event"},
       32 * 16 + 150,
       275},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    busy_screen();
    auto before = snapshot();
    std::vector<bool> shown;
    bool left_edge = false;
    then([&] {
      box_at b = dialog(c.width, c.height);
      // The frame starts at the box's left side and not a pixel before.
      int x = px(b.left), y = py(480);
      left_edge = pix(x, y) == 0 && pix(x - 1, y) == before[y * W + x - 1];
      for (size_t i = 0; i < c.lines.size(); ++i) {
        const char* text = c.lines[i].c_str();
        shown.push_back(shows_text(b.left + ui::center_text(c.width, text),
                                   b.bottom + c.height - 100 - 30 * int(i), 0, 6, text));
      }
      key(kEnter);
    });
    c.show();
    EXPECT_TRUE(left_edge);
    EXPECT_EQ(shown, std::vector<bool>(c.lines.size(), true));
    EXPECT_TRUE(changed(before).empty()) << changed(before).size() << " pixels differ";
    EXPECT_EQ(ran_dry(), 0);
  }
}

TEST_F(MessagesTest, BannerStepsAsideForABoxAndComesBackAfterIt) {
  busy_screen();
  auto before = snapshot();
  ui::msg_saving_file();
  auto with_banner = snapshot();
  ASSERT_FALSE(changed(before).empty());
  std::vector<std::string> outside;
  then([&] {
    // "Error writing file" makes a 500 x 250 box; its saved block is all
    // that may differ from the screen before the banner.
    box_at b = dialog(500, 250);
    int x1 = px(b.left), y1 = py(b.top), x2 = x1 + 250 + 12, y2 = y1 + 125 + 12;
    for (const std::string& p : changed(before)) {
      int x = std::stoi(p), y = std::stoi(p.substr(p.find(',') + 1));
      if (x < x1 || x >= x2 || y < y1 || y >= y2) outside.push_back(p);
    }
    key(kEnter);
  });
  ui::msg_file_write_err();
  EXPECT_TRUE(outside.empty()) << outside.size() << " pixels, the first at "
                               << (outside.empty() ? "" : outside[0]);
  // The work goes on under its banner until it is cleared.
  EXPECT_TRUE(changed(with_banner).empty());
  ui::clear_message();
  EXPECT_TRUE(changed(before).empty());
  EXPECT_EQ(ran_dry(), 0);
}

// The question before a changed song goes: each button, Enter and Escape
// give their answer, the text names the song, and the screen comes back.
TEST_F(MessagesTest, SaveChangesAnswersByButtonAndKey) {
  static const char* const kButtons[] = {"SAVE", "DON'T SAVE", "CANCEL"};
  const char* kText = "Save the changes to tune.kmf?";
  const int width = std::max(500, ui::choice_buttons_width(kButtons, 3) + 100);
  // Centre of button i, as the row lies centred on the screen.
  auto button_x = [](int i) {
    int left = 640 - ui::choice_buttons_width(kButtons, 3) / 2;
    int before = i ? ui::choice_buttons_width(kButtons, i) + 40 : 0;
    return left + before + ui::choice_buttons_width(kButtons + i, 1) / 2;
  };
  using answer = ui::save_answer;
  struct Case {
    const char* name;
    std::function<void()> press;
    answer expected;
  } const cases[] = {
      {"SAVE", [&] { click(button_x(0), button_y(dialog(width, 250))); }, answer::save},
      {"DON'T SAVE", [&] { click(button_x(1), button_y(dialog(width, 250))); }, answer::dont_save},
      {"CANCEL", [&] { click(button_x(2), button_y(dialog(width, 250))); }, answer::cancel},
      {"Enter", [] { key(kEnter); }, answer::save},
      {"Escape", [] { key(kEsc); }, answer::cancel},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    busy_screen();
    auto before = snapshot();
    bool named = false;
    then([&] {
      box_at b = dialog(width, 250);
      named = shows_text(b.left + ui::center_text(width, kText), b.top - 100, 0, 6, kText);
      c.press();
    });
    EXPECT_EQ(ui::msg_save_changes("tune.kmf"), c.expected);
    EXPECT_TRUE(named);
    EXPECT_TRUE(changed(before).empty());
    EXPECT_EQ(ran_dry(), 0);
  }
}

// The first Save over a Standard MIDI File: its four buttons.
TEST_F(MessagesTest, SmfSaveOffersTheMidTheKmfAndSaveAs) {
  static const char* const kButtons[] = {"SAVE .MID", "SAVE .KMF", "SAVE AS...", "CANCEL"};
  const char* kFirst = "tune.mid will be written as this program makes it:";
  const int width = std::max(std::min(int(std::strlen(kFirst)) * ui::char_space + 150, 1240),
                             ui::choice_buttons_width(kButtons, 4) + 100);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(kButtons[i]);
    then([&] {
      box_at b = dialog(width, 325);
      int left = 640 - ui::choice_buttons_width(kButtons, 4) / 2;
      int before = i ? ui::choice_buttons_width(kButtons, i) + 40 : 0;
      click(left + before + ui::choice_buttons_width(kButtons + i, 1) / 2, button_y(b));
    });
    EXPECT_EQ(ui::msg_smf_save("tune.mid"), i == 3 ? 0 : i + 1);
    EXPECT_EQ(ran_dry(), 0);
  }
}

}  // namespace
