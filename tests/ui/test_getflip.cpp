// Stepping flip values and validating typed ones against their lists.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/routines.h"
#include "support/ui_fixture.h"
#include "ui/edits.h"
#include "ui/getflip.h"
#include "ui/popup.h"

namespace {

using namespace ui;
using ui_test::UiTest;

// Adds nothing to UiTest; the tests below use its clear, snapshot, shows_text and set_shift.
class GetflipTest : public UiTest {};

// Each case steps once from `start`, by 1 or by `step` when shift is held, and wraps to the other
// end instead of going past it. For example, " 45" shifted up by 10 would be 55, beyond the
// maximum, so it becomes the minimum "-48" rather than wrapping round modularly. Numeric lists
// pass count -1 and return 0. The note list passes 129 and returns the new entry's index, so G#7
// shifted up by 12 would pass G8 (entry 128) and lands on C-2 (entry 1).
TEST_F(GetflipTest, StepsWrapAndTakeTheShiftStep) {
  struct Case {
    const char* what;
    flip_list_t list;
    int count, width;
    const char* start;
    int up;
    bool shift;
    int step;
    const char* stored;  // the text afterwards
    const char* shown;   // as printed, right-justified
    int result;
  } cases[] = {
      {"number up", transpose_items, -1, 3, "  5", 1, false, 10, "  6", "  6", 0},
      {"shift up past the maximum goes to the minimum", transpose_items, -1, 3, " 45", 1, true, 10,
       "-48", "-48", 0},
      {"down past the minimum goes to the maximum", transpose_items, -1, 3, "-48", 0, false, 10,
       " 48", " 48", 0},
      {"shift down", velocity_items, -1, 3, " 50", 0, true, 10, " 40", " 40", 0},
      {"D list wraps from 0 down to its maximum", channel_items, -1, 3, "  0", 0, false, 10, " 16",
       " 16", 0},
      {"D list shows 0 as -", channel_items, -1, 3, "  1", 0, false, 10, "  0", "  -", 0},
      {"E list shows 128 as -", bank_items, -1, 3, "127", 1, false, 10, "128", "  -", 0},
      {"E list wraps past 128", bank_items, -1, 3, "128", 1, false, 10, "  0", "  0", 0},
      {"notes: G8 up wraps to C-2", note_table2, 129, 4, "G8", 1, false, 12, "C-2", " C-2", 1},
      {"notes: shift G7 up is G8", note_table2, 129, 4, "G7", 1, true, 12, "G8", "  G8", 128},
      {"notes: shift G#7 up wraps to C-2", note_table2, 129, 4, "G#7", 1, true, 12, "C-2", " C-2",
       1},
      {"notes: C-2 down wraps to G8", note_table2, 129, 4, "C-2", 0, false, 12, "G8", "  G8", 128},
      {"notes: C3 is entry 61", note_table2, 129, 4, "B2", 1, false, 12, "C3", "  C3", 61},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The shift state decides whether getflip moves by 1 or by `step`, so it must be set before
    // the call.
    set_shift(c.shift ? platform::kShiftLeft : 0);
    // Paints background colour 6, which getflip's colour arguments and shows_text's check below
    // both use.
    clear(6);
    // Eight bytes hold every start and stored text here, the longest being "G#7".
    char text[8];
    std::strcpy(text, c.start);
    // The 0 and 6 before the step are the foreground and background colours that shows_text checks
    // afterwards.
    EXPECT_EQ(getflip(400, 400, text, c.list, c.up, toolkit::kDefaultFont, c.count, c.width, 0, 6,
                      c.step),
              c.result);
    EXPECT_STREQ(text, c.stored);
    // The printed field is right-justified to `width`, which is why four-wide notes show " C-2".
    // Blank values print as "-" even though the stored text stays "0" or "128".
    EXPECT_TRUE(shows_text(400, 400, 0, 6, c.shown));
  }
  // Reset so later tests do not inherit a held shift.
  set_shift(0);
}

// A start that is not in the list makes getflip return -1, leave the text alone and draw nothing,
// which the snapshot comparison proves.
TEST_F(GetflipTest, ChoiceNotInListChangesNothing) {
  clear(6);
  auto before = snapshot();
  char text[8] = "H3";
  EXPECT_EQ(getflip(400, 400, text, note_table2, 1, toolkit::kDefaultFont, 129, 4, 0, 6, 12), -1);
  EXPECT_STREQ(text, "H3");
  EXPECT_TRUE(changed(before).empty());
}

// getplace returns the entry index for the note list (C3 is 61) and 1 for a valid number, or -1.
// Notes are matched without regard to case and after leading blanks, but a trailing blank is
// refused. Numbers may carry text after a blank (" 12 junk") but not glued to the digits ("12a").
// The blank lists turn "-" into "0" or "128".
TEST_F(GetflipTest, GetplaceAcceptsOnlyValuesOfTheList) {
  struct Case {
    flip_list_t list;
    const char* typed;
    int result;
    const char* after;
  } cases[] = {
      {note_table2, "C3", 61, "C3"},       {note_table2, "  c#-2", 2, "  c#-2"},
      {note_table2, "H3", -1, "H3"},       {note_table2, "C3 ", -1, "C3 "},
      {transpose_items, "-48", 1, "-48"},  {transpose_items, "49", -1, "49"},
      {transpose_items, "", -1, ""},       {transpose_items, "   ", -1, "   "},
      {transpose_items, "12a", -1, "12a"}, {transpose_items, " 12 junk", 1, " 12 junk"},
      {transpose_items, "1-2", -1, "1-2"}, {channel_items, "-", 1, "0"},
      {channel_items, "17", -1, "17"},     {bank_items, "-", 1, "128"},
      {bank_items, "128", 1, "128"},       {channel2_items, "-", -1, "-"},
      {channel2_items, "0", -1, "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    char text[16];
    std::strcpy(text, c.typed);
    EXPECT_EQ(getplace(text, c.list, 129), c.result);
    // The text is rewritten only when a blank "-" is replaced; everything else stays exactly as
    // typed.
    EXPECT_STREQ(text, c.after);
  }
}

// On success edit_flip_field rewrites the text in the list's own spelling and returns 1, so " f#3"
// becomes "F#3". A value outside the list returns -1.
TEST_F(GetflipTest, EditFlipFieldTakesListValuesAndSpellsChoicesAsTheListDoes) {
  popup_item notes{};
  notes.kind = kFlipField;
  notes.flip_list = note_table2;
  notes.num_choices = NOTE_TABLE_SIZE;
  notes.width = 4;
  char text[16] = " f#3";
  EXPECT_EQ(edit_flip_field(text, &notes), 1);
  EXPECT_STREQ(text, "F#3");
  std::strcpy(text, "F#9");
  EXPECT_EQ(edit_flip_field(text, &notes), -1);

  popup_item chan{};
  chan.kind = kFlipField;
  chan.flip_list = channel_items;
  chan.num_choices = -1;
  chan.width = 3;
  std::strcpy(text, "-");
  EXPECT_EQ(edit_flip_field(text, &chan), 1);
  EXPECT_STREQ(text, "0");
  std::strcpy(text, "99");
  EXPECT_EQ(edit_flip_field(text, &chan), -1);
}

// flip_kind looks only at the list's first entry, which the trace prints. A first entry it does
// not recognise yields unknown.
TEST_F(GetflipTest, KindFollowsTheTypeLetterOfEachList) {
  // A list whose first entry, "X", names no known kind.
  static const char* const other_items[3] = {"X", "0", "9"};
  struct Case {
    flip_list_t list;
    flip_kind_t kind;
  } cases[] = {
      {transpose_items, flip_kind_t::number},     {channel_items, flip_kind_t::number_blank_0},
      {patch_items, flip_kind_t::number_blank_0}, {bank_items, flip_kind_t::number_blank_128},
      {note_table2, flip_kind_t::choice},         {other_items, flip_kind_t::unknown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list[0]);
    EXPECT_EQ(flip_kind(c.list), c.kind);
  }
}

// Entry 0 is the list's type entry, so note n-1 sits at index n. That puts C3 at 61 and G8 at 128,
// which is why getflip's note results run from 1 to 128 and its count is 129.
TEST_F(GetflipTest, NoteNamesRunFromCMinus2ToG8) {
  EXPECT_STREQ(note_table2[0], "C");
  EXPECT_STREQ(note_table2[1], "C-2");
  EXPECT_STREQ(note_table2[2], "C#-2");
  EXPECT_STREQ(note_table2[61], "C3");
  EXPECT_STREQ(note_table2[128], "G8");
}

}  // namespace
