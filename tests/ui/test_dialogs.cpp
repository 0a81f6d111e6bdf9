// Every dialog of the program opens from its table, draws, and returns:
// Enter confirms, Escape after changes puts every value back, and the
// screen under the box comes back exactly.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/screen.h"
#include "interface/intrface.h"
#include "store/goto.h"
#include "support/ui_fixture.h"
#include "ui/dialogs.h"
#include "ui/edits.h"

namespace {

using namespace ui;
using namespace ui_test;

// One row per dialog. The last five fields go unchanged to get_from_popup.
struct dialog_case {
  const char* title;
  popup_item* items;
  int count, width, height, buttons;
};

// Help and About pass 1 as their button count, and every other dialog passes 2. Both Note Data
// rows share a title but use different tables.
const dialog_case kCatalogue[] = {
    {"Metronome Functions", metro_struct, 3, 600, 400, 2},
    {"Record Filter", filter_struct, 5, 700, 500, 2},
    {"Slide Data", slide_struct, 5, 700, 400, 2},
    {"Print Staff", prt_struct, 4, 700, 400, 2},
    {"Transpose Data", transpose_struct, 3, 600, 400, 2},
    {"Quantize", quantize_struct, 15, 800, 800, 2},
    {"Key Signature", key_sig_struct, 15, 550, 800, 2},
    {"Time Signature", time_sig_struct, 19, 700, 700, 2},
    {"Track Copy", copy_track_struct, 1, 500, 300, 2},
    {"Kill Track", kill_struct, 2, 600, 400, 2},
    {"Track Change", change_struct, 1, 600, 400, 2},
    {"Save As", save_as_struct, 5, 1000, 450, 2},
    {"Note Data", pdur_struct, 2, 500, 300, 2},
    {"Note Data", ndur_struct, 2, 500, 300, 2},
    {"User Defined Duration", pudur_struct, 1, 500, 300, 2},
    {"Copy Data", copy_struct, 7, 700, 500, 2},
    {"Cut Data", cut_struct, 10, 700, 650, 2},
    {"Paste Data", paste_struct, 10, 800, 650, 2},
    {"Record Choices", rec_choices_struct, 3, 700, 400, 2},
    {"Sync", sync_choices_struct, 4, 700, 400, 2},
    {"Set FROM Time", set_from_time_struct, 1, 500, 300, 2},
    {"Set THRU Time", set_thru_time_struct, 1, 500, 300, 2},
    {"Set NOW Time", get_now_time_struct, 1, 500, 300, 2},
    {"Default Velocity", set_dflt_vel_struct, 1, 500, 300, 2},
    {"Enter Text", gen_text_struct, 1, 900, 300, 2},
    {"Enter Text", gen_flip_text_struct, 1, 500, 300, 2},
    {"Enter Time", get_time_struct, 1, 900, 300, 2},
    {"Hotkey Help Screen", help_struct, 15, 800, 700, 1},
    {"Guess Rests", guess_struct, 2, 600, 350, 2},
    {"MIDI Input Bump", cb_amount_struct, 1, 700, 300, 2},
    {"About Orvindale", about_struct, 8, 700, 650, 1},
};

// Every value the items point at, as text.
std::vector<std::string> values_of(const dialog_case& d) {
  // Every item adds one entry, blank for kinds without a value, so positions match item indices
  // and comparing two calls shows any changed value.
  std::vector<std::string> out;
  for (int i = 0; i < d.count; ++i) {
    const popup_item& it = d.items[i];
    // Check boxes and radios keep an int16_t behind `data`, while flip and text fields keep
    // NUL-terminated text.
    if (it.kind == kCheckBox || it.kind == kRadio)
      out.push_back(std::to_string(*static_cast<int16_t*>(it.data)));
    else if (it.kind == kFlipField || it.kind == kTextField)
      out.push_back(static_cast<const char*>(it.data));
    else
      out.push_back("");
  }
  return out;
}

class DialogsTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // Time fields hold a time when their dialog opens.
    for (char* t : {slide_from, slide_thru, transpose_from, transpose_thru, quantize_from,
                    quantize_thru, copy_from, copy_thru, cut_from, cut_thru, paste_time,
                    set_from_time_buf, set_thru_time_buf, get_now_time_buf, get_time_buf})
      store::time_to_char(480, t);
    // The shared flip-text item is given a list and a starting value, since its table is reused by
    // other calls.
    gen_flip_text_struct[0].flip_list = transpose_items;
    std::strcpy(gen_flip_text_buf, "0");
    std::strcpy(save_as_name, "SONG");
    std::strcpy(save_as_path, "/home");
  }
  // A screen with something on it, so that a restore is seen.
  void busy_screen() {
    // The colour changes every 7 columns and 5 rows. For example, pixel (14, 10) gets (2 + 2) % 16
    // = 4, so a box restored one pixel off no longer matches.
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) pix(x, y) = static_cast<uint8_t>((x / 7 + y / 5) % 16);
  }
  // Does nothing unless ORV_UI_SHOTS names a directory, and then writes <dir>/<name>.png.
  void shot(const char* name) {
    if (const char* dir = std::getenv("ORV_UI_SHOTS"))
      platform::write_png((std::string(dir) + "/" + name + ".png").c_str());
  }
};

TEST_F(DialogsTest, EnterConfirmsEveryDialogAndTheScreenComesBack) {
  for (const dialog_case& d : kCatalogue) {
    SCOPED_TRACE(d.title);
    busy_screen();
    auto before = snapshot();
    auto values = values_of(d);
    bool drawn = false, title_shown = false;
    // The check on `drawn` only holds if this runs while the dialog is open and waiting for a key.
    then([&] {
      drawn = !changed(before).empty();
      box_at b = dialog(d.width, d.height);
      // Pixel width doubled into logical units. Half of it is taken from x 640 to centre the
      // title, so a 100-pixel title gives tw 200 and starts at 540.
      int tw = toolkit::get_line_len(toolkit::kDefaultFont, d.title,
                                     static_cast<int>(std::strlen(d.title))) *
               2;
      title_shown = shows_text(640 - tw / 2, b.top - 35, 13, 6, d.title);
      // Spaces become underscores, so Save As is shot as Save_As.
      std::string name = d.items[0].label[0] ? d.title : "untitled";
      for (char& c : name)
        if (c == ' ') c = '_';
      shot(name.c_str());
      key(kEnter);
    });
    EXPECT_EQ(get_from_popup(d.width, d.height, d.title, d.buttons, d.items, d.count), 1);
    EXPECT_TRUE(drawn);
    EXPECT_TRUE(title_shown);
    // Enter with no edits must leave every value as it was.
    EXPECT_EQ(values_of(d), values);
    EXPECT_TRUE(changed(before).empty());
    // The dialog must remove its hot spots and leave none asleep or the pointer hidden.
    EXPECT_EQ(toolkit::hot_spot_count(), 0);
    EXPECT_FALSE(toolkit::hot_spots_asleep());
    EXPECT_TRUE(toolkit::pointer_shown());
    EXPECT_EQ(ran_dry(), 0);
  }
}

TEST_F(DialogsTest, EscapeAfterChangesPutsEveryValueBack) {
  int dialogs_changed = 0;
  for (const dialog_case& d : kCatalogue) {
    SCOPED_TRACE(d.title);
    busy_screen();
    auto before = snapshot();
    auto values = values_of(d);
    // Walk the items, changing what each key changes, then give up.
    for (int round = 0; round < 3; ++round) {
      // Tab moves to the next item, and Space, Plus and '7' change whatever that item's kind
      // accepts. Three rounds reach items past the first.
      then_key(kTab);
      then_key(kSpace);
      then_key(kPlus);
      then_key('7');
    }
    then([&] {
      // Counts dialogs whose values really differed just before Escape, so the restore check below
      // is not passing trivially.
      if (values_of(d) != values) ++dialogs_changed;
      key(kEsc);
    });
    EXPECT_EQ(get_from_popup(d.width, d.height, d.title, d.buttons, d.items, d.count), 0);
    EXPECT_EQ(values_of(d), values);
    EXPECT_TRUE(changed(before).empty());
    EXPECT_TRUE(toolkit::pointer_shown());
  }
  // Most dialogs were really changed before the Escape.
  EXPECT_GE(dialogs_changed, 20);
}

TEST_F(DialogsTest, TablesFollowTheirNumberingRules) {
  for (const dialog_case& d : kCatalogue) {
    SCOPED_TRACE(d.title);
    for (int i = 0; i < d.count; ++i) {
      const popup_item& it = d.items[i];
      // Relies on the active kinds lying between kCheckBox and kTextField in the enum.
      bool active = it.kind >= kCheckBox && it.kind <= kTextField;
      // Active items are numbered 100 plus their index, for example the third item is 102. Every
      // other item takes kNoHotSpot.
      EXPECT_EQ(it.id, active ? 100 + i : kNoHotSpot) << i;
      if (active) {
        EXPECT_LT(i, 30);
        EXPECT_NE(it.data, nullptr);
      }
      if (it.kind == kFlipField) {
        EXPECT_LT(i, 20);
        EXPECT_EQ(it.exit_check, edit_flip_field);
        EXPECT_EQ(it.shift_step, it.flip_list == note_table2 ? 12 : 10);
      }
    }
  }
  // Spot checks of single fields in the copy and cut tables.
  EXPECT_EQ(copy_struct[3].gap, 58);
  EXPECT_EQ(copy_struct[6].gap, 30);
  EXPECT_EQ(cut_struct[6].num_choices, 129);
}

TEST_F(DialogsTest, TextFieldDialogsCopyBackOnlyOnOk) {
  char name[40] = "UNTITLED";
  then_text("Song");
  then_key(kEnter);
  EXPECT_EQ(do_get_text_field(name, 32, "Sequence title: and a long tail"), 1);
  EXPECT_STREQ(name, "Song");
  // A long prompt is cut to its first 20 characters before becoming the label.
  EXPECT_STREQ(gen_text_struct[0].label, "Sequence title: and ");
  then_text("Other");
  then_key(kEsc);
  // After Escape the buffer keeps the earlier result and the typed "Other" is dropped.
  EXPECT_EQ(do_get_text_field(name, 32, "Sequence title: "), 0);
  EXPECT_STREQ(name, "Song");
}

TEST_F(DialogsTest, FlipTextDialogTakesOnlyListValues) {
  char note[8] = "C-2";
  then_text("c3");
  then_key(kEnter);
  EXPECT_EQ(do_get_text_flip_field(note, note_table2, 129, 4, "Note"), 1);
  // Lower-case "c3" is accepted and stored in the list's spelling.
  EXPECT_STREQ(note, "C3");
  // Not a note: the field keeps the user until Escape; the text stays.
  then_text("H3");
  then_key(kEnter);
  then_key(kEsc);
  // Enter on "H3" does not close the dialog, so the queued Escape ends it with 0 and the earlier
  // "C3" stays.
  EXPECT_EQ(do_get_text_flip_field(note, note_table2, 129, 4, "Note"), 0);
  EXPECT_STREQ(note, "C3");
  char chan[8] = "5";
  then_text("-");
  then_key(kEnter);
  EXPECT_EQ(do_get_text_flip_field(chan, channel_items, 0, 3, "Channel"), 1);
  EXPECT_STREQ(chan, "0");
  // After the call the shared table's choice count is left at -1, whatever count was passed.
  EXPECT_EQ(gen_flip_text_struct[0].num_choices, -1);
}

TEST_F(DialogsTest, TimeDialogSaysWhetherTheTimeChanged) {
  char t[16];
  store::time_to_char(0, t);
  then_text("3:2");
  then_key(kEnter);
  // Entering "3:2" stores the eleven-character form, with the minutes padded to two digits and a
  // zero last field, and returns 1 because the time changed.
  EXPECT_EQ(do_get_time_field(t, 11, "Time"), 1);
  EXPECT_STREQ(t, "   3:02:000");
  then_text("3:2:0");
  then_key(kEnter);
  // The same time entered again returns -1, and so does Escape.
  EXPECT_EQ(do_get_time_field(t, 11, "Time"), -1);
  then_text("9");
  then_key(kEsc);
  EXPECT_EQ(do_get_time_field(t, 11, "Time"), -1);
  EXPECT_STREQ(t, "   3:02:000");
}

TEST_F(DialogsTest, AboutShowsVersionAndTheInterfaceLines) {
  struct Case {
    int16_t type;
    const char* first;
    const char* second;
  } cases[] = {
      {interface::kMpu401, "Interface Interrupt:", "Interface Address:"},
      {interface::kKeyMs103, "Interface Port:", "Interface Speed Comp:"},
      {interface::kMqNote1, "Interface Port:", "Interface Interrupt:"},
      {interface::kSerialSynth, "Interface Port:", ""},
      {interface::kNoInterface, "", ""},
  };
  // INTERFACE_TYPE and surec are globals, so they are saved here and put back after the loop.
  int16_t old_type = interface::INTERFACE_TYPE;
  interface::setup_rec old = interface::surec;
  std::strcpy(interface::surec.interface, "TESTCARD");
  std::strcpy(interface::surec.port, "COM2");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    interface::INTERFACE_TYPE = c.type;
    bool version = false;
    then([&] {
      box_at b = dialog(700, 650);
      version = shows_text(b.left + 380, b.bottom + 550, 0, 6, "1.50");
      if (c.type == interface::kKeyMs103) shot("About");
      key(kEnter);
    });
    do_about();
    EXPECT_TRUE(version);
    // Label 3 shows the interface name, and labels 4 and 6 change with the interface type. They
    // are empty when there is no interface, and the serial synth has no second line.
    EXPECT_STREQ(about_struct[3].label, "TESTCARD");
    EXPECT_STREQ(about_struct[4].label, c.first);
    EXPECT_STREQ(about_struct[6].label, c.second);
  }
  interface::INTERFACE_TYPE = old_type;
  interface::surec = old;
}

}  // namespace
