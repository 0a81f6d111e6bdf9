// The dialog engine: focus, check boxes, radio groups, flip fields by
// arrows, keys and typed entry, text fields entered at once, OK, CANCEL
// and Escape.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/routines.h"
#include "store/goto.h"
#include "support/ui_fixture.h"
#include "ui/dialogs.h"
#include "ui/getflip.h"

namespace {

using namespace ui;
using namespace ui_test;

class PopupTest : public UiTest {
 protected:
  // Logical point of an item's parts in the open dialog `b`.
  static int item_x(const box_at& b, const popup_item& it) { return b.left + it.x; }
  static int item_y(const box_at& b, const popup_item& it) { return b.bottom + it.y; }
  static int value_x(const box_at& b, const popup_item& it) {
    return item_x(b, it) + popup_value_offset(it);
  }
  static int arrows_x(const box_at& b, const popup_item& it) {
    return value_x(b, it) + popup_arrows_offset(it.width);
  }
  static void click_up(const box_at& b, const popup_item& it, uint8_t shift = 0) {
    click(arrows_x(b, it) + 10, item_y(b, it) + 20, shift);
  }
  static void click_down(const box_at& b, const popup_item& it) {
    click(arrows_x(b, it) + 10, item_y(b, it));
  }
  static void click_item(const box_at& b, const popup_item& it) {
    click(item_x(b, it) + 10, item_y(b, it) + 10);
  }
};

TEST_F(PopupTest, PointerOnOkAndTheFocusFrameFollowsTabPastLabels) {
  box_at b = dialog(700, 400);
  popup_item* s = sync_choices_struct;
  // Black at a point of a radio's focus circle, or of a check box's frame.
  auto radio_frame = [&](int i) {
    return pix(px(item_x(b, s[i]) + 10 + 16), py(item_y(b, s[i]) + 10));
  };
  auto check_frame = [&](int i) { return pix(px(item_x(b, s[i]) - 6), py(item_y(b, s[i]) + 10)); };
  int pointer_ok = 0;
  int steps_seen = 0;
  then([&] {
    pointer_ok = toolkit::pointer_x() == px(ok_x()) && toolkit::pointer_y() == py(button_y(b));
    EXPECT_EQ(check_frame(0), 6);
    key(kTab);
  });
  then([&] {
    EXPECT_EQ(popup_focus, 2);  // the label is skipped
    EXPECT_EQ(radio_frame(2), 0);
    key(kTab);
  });
  then([&] {
    EXPECT_EQ(popup_focus, 3);
    EXPECT_EQ(radio_frame(2), 6);
    EXPECT_EQ(radio_frame(3), 0);
    key(kSpace);
  });
  then([&] {
    EXPECT_EQ(sync_external, 1);
    EXPECT_EQ(sync_internal, 0);
    key(kTab);  // wraps to the first item
  });
  then([&] {
    EXPECT_EQ(popup_focus, 0);
    EXPECT_EQ(check_frame(0), 0);
    EXPECT_EQ(radio_frame(3), 6);
    key(kBackTab);  // and back
  });
  then([&] {
    EXPECT_EQ(popup_focus, 3);
    key(kBackTab);
  });
  then([&] {
    EXPECT_EQ(popup_focus, 2);
    key(kBackTab);
  });
  then([&] {
    EXPECT_EQ(popup_focus, 0);
    key(kSpace);
    ++steps_seen;
  });
  then([&] {
    EXPECT_EQ(popup_focus, 0);
    key(kEnter);
    ++steps_seen;
  });
  EXPECT_EQ(get_from_popup(700, 400, "Sync", 2, s, 4), 1);
  EXPECT_EQ(pointer_ok, 1);
  EXPECT_EQ(steps_seen, 2);
  EXPECT_EQ(sync_send_start, 1);
  EXPECT_EQ(sync_external, 1);
  EXPECT_EQ(sync_internal, 0);
  sync_send_start = 0;
  sync_external = 0;
  sync_internal = 1;
}

TEST_F(PopupTest, CheckBoxClickTogglesTheCross) {
  box_at b = dialog(600, 400);
  popup_item& playback = metro_struct[1];
  int cross_on = -1, cross_off = -1;
  then([&] { click_item(b, playback); });
  then([&] {
    cross_on = pix(px(item_x(b, playback) + 10), py(item_y(b, playback) + 10));
    click_item(b, playback);
  });
  then([&] {
    cross_off = pix(px(item_x(b, playback) + 10), py(item_y(b, playback) + 10));
    click_item(b, playback);
  });
  then_key(kEnter);
  EXPECT_EQ(get_from_popup(600, 400, "Metronome Functions", 2, metro_struct, 3), 1);
  EXPECT_EQ(cross_on, 0);
  EXPECT_EQ(cross_off, 15);
  EXPECT_EQ(metro_playback, 1);
  metro_playback = 0;
}

TEST_F(PopupTest, RadioGroupsAreIndependentAndAChosenRadioStaysChosen) {
  box_at b = dialog(800, 650);
  popup_item* p = paste_struct;
  store::time_to_char(0, paste_time);
  then([&] { click_item(b, p[5]); });  // into the current track; leaves the time field
  then([&] { click_item(b, p[5]); });  // again: stays
  then([&] {
    EXPECT_EQ(paste_current, 1);
    EXPECT_EQ(paste_original, 0);
    EXPECT_EQ(paste_insert, 1);
    // The circles as drawn.
    EXPECT_EQ(pix(px(item_x(b, p[5]) + 10), py(item_y(b, p[5]) + 10)), 0);
    EXPECT_EQ(pix(px(item_x(b, p[4]) + 10), py(item_y(b, p[4]) + 10)), 15);
    click_item(b, p[9]);  // replace
  });
  then_key(kEnter);
  EXPECT_EQ(get_from_popup(800, 650, "Paste Data", 2, p, 10), 1);
  EXPECT_EQ(paste_current, 1);
  EXPECT_EQ(paste_original, 0);
  EXPECT_EQ(paste_insert, 0);
  EXPECT_EQ(paste_merge, 0);
  EXPECT_EQ(paste_replace, 1);
  EXPECT_EQ(ran_dry(), 0);
  paste_original = 1;
  paste_current = 0;
  paste_insert = 1;
  paste_replace = 0;
}

TEST_F(PopupTest, EscapeAndCancelPutSteppedValuesBack) {
  box_at b = dialog(500, 300);
  popup_item& it = copy_track_struct[0];
  struct Case {
    const char* what;
    int how;  // 0 Escape, 1 CANCEL, 2 Enter
    int16_t result;
    const char* after;
  } cases[] = {
      {"Escape", 0, 0, "1"},
      {"CANCEL", 1, 0, "1"},
      {"OK by Enter", 2, 1, "  5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::strcpy(copy_track_to, "1");
    for (int i = 0; i < 4; ++i) then([&] { click_up(b, it); });
    then([&] {
      EXPECT_STREQ(copy_track_to, "  5");
      EXPECT_TRUE(shows_text(value_x(b, it), item_y(b, it), 0, 6, "  5"));
      if (c.how == 0) key(kEsc);
      if (c.how == 1) click(cancel_x(), button_y(b));
      if (c.how == 2) key(kEnter);
    });
    EXPECT_EQ(get_from_popup(500, 300, "Track Copy", 2, copy_track_struct, 1), c.result);
    EXPECT_STREQ(copy_track_to, c.after);
  }
  std::strcpy(copy_track_to, "1");
}

TEST_F(PopupTest, ArrowsWrapWithShiftAndPlusMinusStepTheFocusedFlip) {
  box_at b = dialog(600, 400);
  popup_item& amount = transpose_struct[0];
  std::strcpy(transpose_amount, " 45");
  store::time_to_char(0, transpose_from);
  store::time_to_char(0, transpose_thru);
  // The dialog opens in the From field; the click leaves it.
  then([&] { click_up(b, amount, platform::kShiftLeft); });
  then([&] {
    EXPECT_STREQ(transpose_amount, "-48");
    EXPECT_EQ(popup_focus, 0);
    // The frame moved from the From field to the flip field.
    const popup_item& from = transpose_struct[1];
    EXPECT_EQ(pix(px(value_x(b, from) - 12), py(item_y(b, from) + 10)), 6);
    EXPECT_EQ(pix(px(value_x(b, amount) - 6), py(item_y(b, amount) + 10)), 0);
    EXPECT_EQ(pix(px(value_x(b, amount) + 90), py(item_y(b, amount) + 10)), 0);
    set_shift(0);
    key(kPlus);
  });
  then([&] {
    EXPECT_STREQ(transpose_amount, "-47");
    key(kMinus);
  });
  then_key(kMinus);
  then([&] {
    EXPECT_STREQ(transpose_amount, " 48");
    click_down(b, amount);
  });
  then_key(kEnter);
  EXPECT_EQ(get_from_popup(600, 400, "Transpose Data", 2, transpose_struct, 3), 1);
  EXPECT_STREQ(transpose_amount, " 47");
  std::strcpy(transpose_amount, "0");
}

TEST_F(PopupTest, TypedEntryOnDoubleClickWithTheBlankValue) {
  box_at b = dialog(700, 300);
  popup_item& it = cb_amount_struct[0];
  std::strcpy(cb_channel, "0");
  bool dash_shown = false, dash_again = false;
  then([&] {
    dash_shown = shows_text(value_x(b, it), item_y(b, it), 0, 6, "  -");
    double_click(value_x(b, it) + 8, item_y(b, it) + 10);
  });
  then_nothing();  // the double click is two presses
  // 20 is no channel: Enter beeps and the field keeps the user.
  then_text("20");
  then_key(kEnter);
  then_key(kBackspace);
  then_key(kBackspace);
  then_key('-');
  then_key(kEnter);  // accepted, and then confirms the dialog
  EXPECT_EQ(get_from_popup(700, 300, "MIDI Input Bump", 2, cb_amount_struct, 1), 1);
  EXPECT_STREQ(cb_channel, "  0");
  EXPECT_TRUE(dash_shown);
  EXPECT_EQ(ran_dry(), 0);

  // A value typed and left with Tab, shown and kept; Escape still cancels.
  then([&] { double_click(value_x(b, it) + 8, item_y(b, it) + 10); });
  then_nothing();
  then_text("7");
  then_key(kTab);
  then([&] {
    EXPECT_STREQ(cb_channel, "  7");
    EXPECT_TRUE(shows_text(value_x(b, it), item_y(b, it), 0, 6, "  7"));
    key(kEsc);
  });
  EXPECT_EQ(get_from_popup(700, 300, "MIDI Input Bump", 2, cb_amount_struct, 1), 0);
  EXPECT_STREQ(cb_channel, "  0");

  // A single click on the value does nothing; a double click on an arrow
  // is two steps.
  then([&] { click(value_x(b, it) + 8, item_y(b, it) + 10); });
  then([&] {
    EXPECT_STREQ(cb_channel, "  0");
    double_click(arrows_x(b, it) + 10, item_y(b, it) + 20);
  });
  then_nothing();
  then([&] {
    dash_again = shows_text(value_x(b, it), item_y(b, it), 0, 6, "  2");
    key(kEnter);
  });
  EXPECT_EQ(get_from_popup(700, 300, "MIDI Input Bump", 2, cb_amount_struct, 1), 1);
  EXPECT_STREQ(cb_channel, "  2");
  EXPECT_TRUE(dash_again);
  std::strcpy(cb_channel, "0");
}

TEST_F(PopupTest, FirstTextFieldIsEnteredAtOnce) {
  box_at b = dialog(500, 300);
  store::time_to_char(0, set_from_time_buf);
  bool highlighted = false;
  then([&] {
    // The fresh text is highlighted: the editor is running already.
    const popup_item& it = set_from_time_struct[0];
    highlighted = pix(px(value_x(b, it) - 2), py(item_y(b, it) + 10)) == 12;
    key('1');
  });
  then_key('2');
  then([&] { click(ok_x(), button_y(b)); });
  EXPECT_EQ(get_from_popup(500, 300, "Set FROM Time", 2, set_from_time_struct, 1), 1);
  EXPECT_TRUE(highlighted);
  EXPECT_STREQ(set_from_time_buf, "  12:01:000");

  // OK with a time the field refuses stays in the field; CANCEL puts the
  // text back.
  then_key('0');
  then([&] { click(ok_x(), button_y(b)); });
  then([&] {
    EXPECT_STREQ(set_from_time_buf, "0");
    click(cancel_x(), button_y(b));
  });
  EXPECT_EQ(get_from_popup(500, 300, "Set FROM Time", 2, set_from_time_struct, 1), 0);
  EXPECT_STREQ(set_from_time_buf, "  12:01:000");
  EXPECT_EQ(ran_dry(), 0);
}

TEST_F(PopupTest, LabelsOnlyDialogIgnoresFocusKeysAndEarlierHotSpotsSleep) {
  // A hot spot of the screen beneath, outside the box.
  toolkit::hot_spot outside{};
  outside.left = 10;
  outside.top = 10;
  outside.right = 60;
  outside.bottom = 40;
  outside.code = 7;
  outside.marker = toolkit::kMarkDialog;
  outside.flags = 1;
  toolkit::push_hot_spot(&outside);
  std::vector<uint8_t> opened;
  bool unchanged = false;
  then([&] {
    opened = snapshot();
    for (uint16_t k : {kTab, kBackTab, kSpace, kPlus, kMinus}) key(k);
    mouse_px(30, 25, platform::kLeftPressed);
    mouse_px(30, 25, platform::kLeftReleased);
  });
  then([&] {
    unchanged = snapshot() == opened;
    key(kEnter);
  });
  EXPECT_EQ(get_from_popup(600, 400, "Kill Track", 2, kill_struct, 2), 1);
  EXPECT_TRUE(unchanged);
  EXPECT_EQ(toolkit::hot_spot_count(), 1);
  EXPECT_FALSE(toolkit::hot_spots_asleep());
  then_key(kEsc);
  EXPECT_EQ(get_from_popup(600, 400, "Kill Track", 2, kill_struct, 2), 0);
  toolkit::pop_hot_spots(1);
}

TEST_F(PopupTest, TabIntoATextFieldEntersIt) {
  box_at b = dialog(700, 400);
  popup_item* p = prt_struct;
  std::strcpy(prt_first, "1");
  std::strcpy(prt_last, "999");
  // Opens in "First measure"; Tab leaves it for "Last measure", entered too.
  then_text("5");
  then_key(kTab);
  then([&] {
    EXPECT_EQ(popup_focus, 3);
    EXPECT_EQ(pix(px(value_x(b, p[3]) - 12), py(item_y(b, p[3]) + 10)), 0);
    EXPECT_EQ(pix(px(value_x(b, p[2]) - 12), py(item_y(b, p[2]) + 10)), 6);
    EXPECT_EQ(pix(px(value_x(b, p[3]) - 2), py(item_y(b, p[3]) + 10)), 12);
    key('4');
  });
  then_key(kTab);  // wraps to "All"
  then([&] {
    EXPECT_EQ(popup_focus, 0);
    key(kEnter);
  });
  EXPECT_EQ(get_from_popup(700, 400, "Print Staff", 2, p, 4), 1);
  EXPECT_STREQ(prt_first, "5");
  EXPECT_STREQ(prt_last, "4");
  std::strcpy(prt_first, "1");
  std::strcpy(prt_last, "999");
}

}  // namespace
