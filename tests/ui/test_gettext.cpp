// The one-line text editor: keys, the mouse, the character and leaving
// checks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "store/goto.h"
#include "support/ui_fixture.h"
#include "ui/edits.h"
#include "ui/gettext.h"
#include "ui/popup.h"

namespace {

using namespace ui;
using namespace ui_test;

// The field's top-left in logical coordinates; char_x and every drag and pixel check are computed
// from these.
constexpr int kX = 300, kY = 400;

class GettextTest : public UiTest {
 protected:
  // Builds a bare text field. The optional char check vets each typed character, and the exit
  // check vets the whole text on leaving.
  popup_item field(int width, char_check_fn cc = nullptr, exit_check_fn xc = nullptr) {
    popup_item it{};
    it.kind = kTextField;
    it.width = static_cast<int16_t>(width);
    it.num_choices = -1;
    it.char_check = cc;
    it.exit_check = xc;
    return it;
  }
  // Runs the editor on `start` with the scripted keys.
  std::string edit(const char* start, popup_item it, const std::vector<uint16_t>& keys,
                   int* result = nullptr) {
    // Larger than any start text plus the blanks Right can append.
    char text[64];
    std::strcpy(text, start);
    // Keys must be queued before the call, because get_some_text loops until Enter, Escape, Tab or
    // a leaving press consumes them.
    for (uint16_t k : keys) then_key(k);
    clear(6);
    // The 1000, 200 pair is the corner point where the typeover mark is printed, as
    // TypeoverMarkAtTheCornerPoint checks.
    int r = get_some_text(kX, kY, 1000, 200, text, &it);
    if (result) *result = r;
    return text;
  }
  // Each character becomes a key code equal to its byte value, followed by Enter unless `after`
  // says otherwise.
  static std::vector<uint16_t> typed(const char* s, std::vector<uint16_t> after = {kEnter}) {
    std::vector<uint16_t> out;
    for (const char* p = s; *p; ++p) out.push_back(static_cast<uint8_t>(*p));
    out.insert(out.end(), after.begin(), after.end());
    return out;
  }
  // The logical x of the middle of character k of the field.
  static int char_x(int k) { return kX + k * char_space + char_space / 2; }
};

// The whole start text begins fresh, that is selected: the first character replaces it, Backspace
// drops its last character and Delete empties it. Any cursor key ends the fresh state without
// moving the text. Right past the end pads with blanks that stay in the result. In insert mode a
// field already at its width refuses further characters, while typeover at the last column keeps
// overwriting that column.
TEST_F(GettextTest, Keys) {
  struct Case {
    const char* what;
    const char* start;
    int width;
    std::vector<uint16_t> keys;
    const char* result;
  } cases[] = {
      {"the first character replaces the fresh text", "hello", 8, typed("X"), "X"},
      {"typing after the text", "ab", 8, {kLeft, kRight, 'c', 'd', kEnter}, "abcd"},
      {"insert in the middle", "abef", 8, {kLeft, kLeft, 'c', 'd', kEnter}, "abcdef"},
      {"Backspace on the fresh text takes the last character",
       "abc",
       8,
       {kBackspace, kEnter},
       "ab"},
      {"Backspace in the middle", "abcd", 8, {kLeft, kLeft, kBackspace, kEnter}, "acd"},
      {"Backspace at position 0 does nothing",
       "ab",
       8,
       {kLeft, kLeft, kLeft, kBackspace, kEnter},
       "ab"},
      {"Delete takes the fresh selection", "abc", 8, {kDelete, 'z', kEnter}, "z"},
      {"Delete at the cursor", "abcd", 8, {kLeft, kLeft, kLeft, kDelete, kEnter}, "acd"},
      {"Delete at the end does nothing",
       "ab",
       8,
       {kRight, kLeft, kLeft, kRight, kRight, kDelete, kEnter},
       "ab "},
      {"Right past the end appends blanks that stay",
       "ab",
       8,
       {kRight, kRight, 'c', kEnter},
       "ab  c"},
      {"Right stops at the width", "ab", 3, {kRight, kRight, kRight, kRight, kEnter}, "ab "},
      {"Home and End are not editing keys", "abc", 8, {kHome, kEnd, kEnter}, "abc"},
      {"a full field refuses a ninth character in insert mode",
       "ABCDEFGH",
       8,
       {kLeft, 'x', kEnter},
       "ABCDEFGH"},
      {"typeover replaces at the cursor",
       "ABCDEFGH",
       8,
       {kLeft, kLeft, kInsert, 'x', kEnter},
       "ABCDEFxH"},
      {"typeover at the width overwrites nothing",
       "ABCDEFGH",
       8,
       {kLeft, kInsert, 'x', 'y', 'z', kEnter},
       "ABCDEFGx"},
      {"typeover at the end grows the text",
       "ab",
       8,
       {kRight, kLeft, kInsert, 'c', 'd', kEnter},
       "abcd"},
      {"Insert twice is insert again",
       "abcd",
       8,
       {kLeft, kLeft, kInsert, kInsert, 'x', kEnter},
       "abxcd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(edit(c.start, field(c.width), c.keys), c.result);
    // After Enter, ev still holds that key, so the caller can tell how editing ended.
    EXPECT_EQ(ev.flags, toolkit::kEvKey);
    EXPECT_EQ(ev.code, '\r');
  }
}

// Escape throws away every edit, returns 0 and leaves the Escape code (27) in ev.
TEST_F(GettextTest, EscapeRestoresTheTextAsEntered) {
  int result = 1;
  EXPECT_EQ(edit("abc", field(8), {'z', 'z', kLeft, kBackspace, kEsc}, &result), "abc");
  EXPECT_EQ(result, 0);
  EXPECT_EQ(ev.code, 27);
}

// Tab and Shift-Tab keep the edit and return 1. Shift-Tab arrives with code 0 and scan 0x0F, and
// the caller receives it unchanged.
TEST_F(GettextTest, TabAndShiftTabLeaveWithTheEventKept) {
  int result = 0;
  EXPECT_EQ(edit("abc", field(8), typed("q", {kTab}), &result), "q");
  EXPECT_EQ(result, 1);
  EXPECT_EQ(ev.code, '\t');
  EXPECT_EQ(edit("abc", field(8), typed("r", {kBackTab}), &result), "r");
  EXPECT_EQ(ev.code, 0);
  EXPECT_EQ(ev.scan, 0x0F);
}

// Each check gets a one-character string and answers 1 to accept it or -1 to refuse it.
TEST_F(GettextTest, CharacterChecks) {
  struct Case {
    const char* what;
    char_check_fn check;
    const char* accepted;
    const char* refused;
  } cases[] = {
      {"time", store::edit_time_loop_exit, "0123456789: ", "a.-/x"},
      {"number", edit_number_loop_exit, "0123456789", " :a-."},
      {"file name", edit_filename_loop_exit, "azAZ09_^$~!#%&-{}()@'`", ". \\:/*?\"<>|+"},
      {"path", edit_path_loop_exit, "azAZ09_^$~!#%&-{}()@'`\\:/.", " *?\"<>|+"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* p = c.accepted; *p; ++p) {
      char one[2] = {*p, 0};
      EXPECT_EQ(c.check(one), 1) << one;
    }
    for (const char* p = c.refused; *p; ++p) {
      char one[2] = {*p, 0};
      EXPECT_EQ(c.check(one), -1) << one;
    }
  }
}

// A refused character is dropped silently and editing goes on. Left and Right first end the fresh
// state, so '2' is appended to "song"; in the second case '4' replaces the fresh "1", 'x' is
// dropped and '2' follows.
TEST_F(GettextTest, RefusedCharactersAreNotTyped) {
  // A file name takes no extension: the dot is refused, the text stays.
  EXPECT_EQ(edit("song", field(8, edit_filename_loop_exit), {kLeft, kRight, '.', '2', kEnter}),
            "song2");
  EXPECT_EQ(edit("1", field(3, edit_number_loop_exit), typed("4x2")), "42");
}

// The exit check runs on Enter. While it refuses, Enter only beeps and the field stays open, and
// an accepted text comes back normalised to the field's width. "10000" is refused at the first
// Enter; after Backspace, "1000" passes.
TEST_F(GettextTest, LeavingCheckKeepsTheUserInTheFieldUntilItAccepts) {
  popup_item it = field(11, store::edit_time_loop_exit, edit_event_time);
  int result = 0;
  // Measure 0 is refused: Enter beeps and editing goes on.
  std::string got =
      edit("   1:01:000", it, {'0', kEnter, kBackspace, '3', ':', '5', kEnter}, &result);
  EXPECT_EQ(got, "   4:01:000");  // 3:5 in 4/4: the fifth beat is the next measure's first
  EXPECT_EQ(result, 1);
  EXPECT_EQ(edit("   1:01:000", it, typed("12")), "  12:01:000");
  EXPECT_EQ(edit("   1:01:000", it, typed("10000", {kEnter, kBackspace, kEnter})), "1000:01:000");
}

// Two pixels into a character cell counts as that character's left edge, so the drag covers
// characters 1 to 3, "bcd", and 'Z' replaces them.
TEST_F(GettextTest, DraggingSelectsAndTypingReplacesTheSelection) {
  char text[16] = "abcdef";
  popup_item it = field(8);
  // From the left edge of character 1 to the left edge of character 4.
  then([] { drag(kX + 1 * char_space + 2, kY + 10, kX + 4 * char_space + 2, kY + 10); });
  then_key('Z');
  then_key(kEnter);
  clear(6);
  EXPECT_EQ(get_some_text(kX, kY, 1000, 200, text, &it), 1);
  EXPECT_STREQ(text, "aZef");
}

// The selected range is drawn on colour 12 and the rest on white (15). A plain click removes the
// highlight without changing the text.
TEST_F(GettextTest, DragShowsTheRangeHighlighted) {
  char text[16] = "abcdef";
  popup_item it = field(8);
  int highlighted = -1, plain_after_click = -1;
  then([] { drag(kX + 2 * char_space + 2, kY + 10, kX + 5 * char_space + 2, kY + 10); });
  then([&] {
    // Characters 2..4 on colour 12, the others on white.
    highlighted = pix(px(char_x(3)), py(kY + 2)) == 12 && pix(px(char_x(1)), py(kY + 2)) == 15 &&
                  pix(px(char_x(5)), py(kY + 2)) == 15;
    click(char_x(1), kY + 10);
  });
  then([&] {
    plain_after_click = pix(px(char_x(3)), py(kY + 2)) == 15;
    key(kEnter);
  });
  clear(6);
  get_some_text(kX, kY, 1000, 200, text, &it);
  EXPECT_EQ(highlighted, 1);
  EXPECT_EQ(plain_after_click, 1);
  EXPECT_STREQ(text, "abcdef");
}

// Fresh text sits on colour 12 with a colour-12 strip just left of the field, and the first typed
// key redraws it on white. Once editing stops the strip turns white and no cursor remains after
// the one-character text.
TEST_F(GettextTest, FreshTextIsHighlightedAndStoppingDrawsItPlain) {
  char text[16] = "abc";
  popup_item it = field(8);
  int fresh_bg = -1, strip = -1, after_typing = -1;
  then([&] {
    fresh_bg = pix(px(char_x(1)), py(kY + 2));
    strip = pix(px(kX - 2), py(kY + 10));
    key('x');
  });
  then([&] {
    after_typing = pix(px(char_x(0)), py(kY + 2));
    key(kEnter);
  });
  clear(6);
  get_some_text(kX, kY, 1000, 200, text, &it);
  EXPECT_EQ(fresh_bg, 12);
  EXPECT_EQ(strip, 12);
  EXPECT_EQ(after_typing, 15);
  // Stopped: plain, no cursor after the text, strip white again.
  EXPECT_EQ(pix(px(kX - 2), py(kY + 10)), 15);
  EXPECT_EQ(pix(px(kX + char_space - 1), py(kY + 21)), 15);
}

// Insert toggles typeover, shown as "T" at the corner point, and a second Insert prints a blank
// there again.
TEST_F(GettextTest, TypeoverMarkAtTheCornerPoint) {
  char text[16] = "abc";
  popup_item it = field(8);
  bool t_shown = false, blank_again = false;
  then_key(kInsert);
  then([&] {
    t_shown = shows_text(1000, 200, 0, 6, "T");
    key(kInsert);
  });
  then([&] {
    blank_again = shows_text(1000, 200, 0, 6, " ");
    key(kEnter);
  });
  clear(6);
  get_some_text(kX, kY, 1000, 200, text, &it);
  EXPECT_TRUE(t_shown);
  EXPECT_TRUE(blank_again);
}

// A press outside the field runs the exit check just as Enter does. "0" is refused and editing
// continues; "7" is accepted, the result is 1 and ev keeps the press.
TEST_F(GettextTest, PressOutsideTheFieldRunsTheLeavingCheck) {
  popup_item it = field(11, store::edit_time_loop_exit, edit_event_time);
  char text[16] = "   1:01:000";
  // First with a text the check refuses: the press beeps and editing goes on.
  then_key('0');
  then([] { click(900, 800); });
  then_key(kBackspace);
  then_key('7');
  then([] { click(900, 800); });
  clear(6);
  EXPECT_EQ(get_some_text(kX, kY, 1000, 200, text, &it), 1);
  EXPECT_STREQ(text, "   7:01:000");
  EXPECT_TRUE(ev.flags & toolkit::kEvPress);
  EXPECT_EQ(ran_dry(), 0);
}

// The other hot spots are put to sleep so only the new Cancel spot answers the click. Cancel
// returns 0 and restores the text without calling the exit check, which would have refused "0".
// The added spot is popped before the others are woken, so the fixture's hot-spot state comes back
// as it was.
TEST_F(GettextTest, PressOnCancelPutsTheTextBackWithoutCheck) {
  popup_item it = field(11, store::edit_time_loop_exit, edit_event_time);
  char text[16] = "   1:01:000";
  toolkit::sleep_all_hot_spots();
  make_popup_hot_spot(800, 100, 900, 160, kCancelCode);
  then_key('0');  // a text the check would refuse
  then([] { click(850, 130); });
  clear(6);
  EXPECT_EQ(get_some_text(kX, kY, 1000, 200, text, &it), 0);
  EXPECT_STREQ(text, "   1:01:000");
  EXPECT_EQ(ev.scan, toolkit::kMarkDialog);
  EXPECT_EQ(ev.code, kCancelCode);
  toolkit::pop_hot_spots(1);
  toolkit::wake_hot_spots();
}

// draw_field draws the text on white in a field five characters wide and puts a black cursor
// column just left of character 2's cell. erase_cursor repaints that column white, and draw_cursor
// at 4 reaches three pixels above the field's top.
TEST_F(GettextTest, DrawFieldAndCursor) {
  clear(6);
  draw_field(kX, kY, "ab", 5);
  EXPECT_EQ(pix(px(kX + 2 * char_space - 1), py(kY + 10)), 0);  // cursor after "ab"
  EXPECT_EQ(pix(px(kX + 5 * char_space - 2), py(kY + 10)), 15);
  erase_cursor(kX, kY, 2);
  EXPECT_EQ(pix(px(kX + 2 * char_space - 1), py(kY + 10)), 15);
  EXPECT_TRUE(shows_text(kX, kY, 0, 15, "ab"));
  draw_cursor(kX, kY, 4);
  EXPECT_EQ(pix(px(kX + 4 * char_space - 1), py(kY - 3)), 0);
  EXPECT_EQ(get_size_of_char(toolkit::kDefaultFont), 16);
}

}  // namespace
