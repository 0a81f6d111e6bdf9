// Step entry: MIDI bytes from a scripted keyboard, the notes they leave in
// track 1, the now time, the page and what goes out as MIDI thru.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "edit/undo.h"
#include "editors/noteview.h"
#include "engine/ctimer.h"
#include "interface/intrface.h"
#include "noteview_fixture.h"
#include "record/rec_byte.h"
#include "store/goto.h"

namespace {

using namespace nv_test;
using store::event_rec;
constexpr uint16_t kF5 = 0x3F00;  // the track sheet

std::deque<int> keyboard;
bool flood = false;  // after the script, real-time bytes without end
std::vector<int> sent;

int from_keyboard() {
  if (keyboard.empty()) return flood ? 0xF8 : -1;
  const int b = keyboard.front();
  keyboard.pop_front();
  return b;
}
void to_output(int b) {
  sent.push_back(b);
}

struct note {
  uint32_t time;
  uint16_t duration;
  uint8_t status, key, velocity;
  bool operator==(const note&) const = default;
};
std::ostream& operator<<(std::ostream& o, const note& n) {
  return o << n.time << "+" << n.duration << " " << std::hex << int(n.status) << std::dec << " "
           << int(n.key) << "/" << int(n.velocity);
}

class StepTest : public NoteViewTest {
 protected:
  void SetUp() override {
    NoteViewTest::SetUp();
    keyboard.clear();
    sent.clear();
    flood = false;
    engine::midi_in = from_keyboard;
    engine::midi_out = to_output;
    record::midi_thru_mode = 1;
    // A system common message clears the running status a step keeps.
    play({0xF6});
  }
  void TearDown() override {
    engine::midi_in = interface::get_a_byte;
    engine::midi_out = interface::send_a_byte;
    NV_MODE = 0;
    NoteViewTest::TearDown();
  }
  // The step tool with a note value (icon 7 whole .. 11 sixteenth).
  void step_tool(int value, bool dot = false) {
    nv_set_icon(3);
    nv_set_icon(value);
    if (dot) nv_set_icon(6);
    ASSERT_EQ(NV_MODE, 3);
  }
  // One step from the scripted bytes, as the main loop starts it.
  static int play(const std::vector<int>& bytes) {
    keyboard.assign(bytes.begin(), bytes.end());
    const int first = from_keyboard();
    return do_step_mode(first);
  }
  static std::vector<note> notes() {
    std::vector<note> out;
    for (const event_rec& e : storetest::records_of(1))
      if ((e.status & 0xF0) == 0x90)
        out.push_back({e.time, e.duration, e.status, e.data1, e.data2});
    return out;
  }
};

// A chord of C, E and G on channel 2, struck and released.
const std::vector<int> kTriad = {0x91, 60, 90, 0x91, 64, 100, 0x91, 67, 110,
                                 0x81, 60, 0,  0x81, 64, 0,   0x81, 67, 0};

TEST_F(StepTest, AChordBecomesNotesAtTheNowTimeWhichMovesOnByTheValue) {
  struct {
    const char* what;
    int value;
    bool dot;
    std::vector<int> bytes;
    std::vector<note> want;
    uint32_t now_after;  // from 240
  } cases[] = {
      {"three keys, quarters: 119 ticks on the keyboard's channel at velocity 64",
       kQuarter,
       false,
       kTriad,
       {{240, 119, 0x91, 67, 64}, {240, 119, 0x91, 64, 64}, {240, 119, 0x91, 60, 64}},
       360},
      {"a dotted quarter lasts 179 ticks but the step is a quarter",
       kQuarter,
       true,
       {0x90, 72, 80, 0x80, 72, 64},
       {{240, 179, 0x90, 72, 64}},
       360},
      {"a key struck again before the others are let go is entered twice",
       kEighth,
       false,
       {0x90, 60, 80, 0x90, 64, 80, 0x80, 60, 0, 0x90, 60, 80, 0x80, 60, 0, 0x80, 64, 0},
       {{240, 59, 0x90, 60, 64}, {240, 59, 0x90, 64, 64}, {240, 59, 0x90, 60, 64}},
       300},
      {"running status, a note-on of velocity 0 as the release, real time anywhere",
       kSixteenth,
       false,
       {0x92, 0xF8, 48, 0xFA, 70, 55, 0xF8, 70, 48, 0, 0xFC, 55, 0xF8, 0},
       {{240, 29, 0x92, 55, 64}, {240, 29, 0x92, 48, 64}},
       270},
      {"a system exclusive inside the chord is skipped",
       kHalf,
       false,
       {0x90, 60, 80, 0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7, 0x90, 60, 0},
       {{240, 239, 0x90, 60, 64}},
       480},
      {"a data byte cut short by a new status starts that message afresh",
       kWhole,
       false,
       {0x90, 60, 0x90, 62, 80, 0x80, 62, 0},
       {{240, 479, 0x90, 62, 64}},
       720},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    storetest::messages.clear();
    store::init_new_seq();
    show(0, {});
    store::now_time = 240;
    draw_note_view2();
    step_tool(c.value, c.dot);
    sent.clear();
    EXPECT_EQ(play(c.bytes), 1);
    EXPECT_EQ(notes(), c.want);
    EXPECT_EQ(store::now_time, c.now_after);
    EXPECT_TRUE(keyboard.empty());
    EXPECT_EQ(edit::undo_menu_text(), std::string("Undo STEP      ALT-Z or F2"));
  }
}

// Messages that are not notes end the step at once, and so do stray bytes
// and the releases of keys struck before: nothing is entered and the now
// time stays.
TEST_F(StepTest, NothingButAChordChangesTheSong) {
  struct {
    const char* what;
    std::vector<int> bytes;
  } cases[] = {
      {"a controller", {0xB0, 7, 100}},
      {"a program change", {0xC3, 5}},
      {"a pitch bend", {0xE0, 0, 64}},
      {"a data byte with no status before it", {60, 64}},
      {"a release with no key held", {0x80, 60, 0}},
      {"real time", {0xF8}},
      {"an end of exclusive on its own", {0xF7}},
  };
  show(0, {{0, 119, 0x90, 60, 64}});
  store::now_time = 120;
  step_tool(kQuarter);
  const std::string before = song_bytes();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    play({0xF6});
    EXPECT_EQ(play(c.bytes), -1);
    EXPECT_EQ(song_bytes(), before);
    EXPECT_EQ(store::now_time, 120u);
  }
  // The controller's running status does not make the next data bytes a
  // step either.
  play({0xB0, 7, 100});
  EXPECT_EQ(play({7, 90}), -1);
  EXPECT_EQ(song_bytes(), before);
}

TEST_F(StepTest, NoteMessagesGoOutAsMidiThruWhenItIsOn) {
  show(0, {});
  step_tool(kQuarter);
  // Running status is written out in full; the controller is not a note.
  play({0xB0, 1, 2});
  sent.clear();
  play({0x93, 60, 90, 60, 0});
  EXPECT_EQ(sent, (std::vector<int>{0x93, 60, 90, 0x93, 60, 0}));
  record::midi_thru_mode = 0;
  sent.clear();
  play({0x93, 62, 90, 62, 0});
  EXPECT_EQ(sent, std::vector<int>{});
  EXPECT_EQ(notes().size(), 2u);
}

TEST_F(StepTest, ASeventeenthKeyBeepsAndIsNotEntered) {
  show(0, {});
  step_tool(kQuarter);
  std::vector<int> bytes;
  for (int k = 0; k < 17; ++k) bytes.insert(bytes.end(), {0x90, 40 + k, 80});
  for (int k = 0; k < 17; ++k) bytes.insert(bytes.end(), {0x80, 40 + k, 0});
  storetest::messages.clear();
  EXPECT_EQ(play(bytes), 1);
  EXPECT_EQ(count("beep"), 1);
  std::vector<int> keys;
  for (const note& n : notes()) keys.push_back(n.key);
  std::sort(keys.begin(), keys.end());
  ASSERT_EQ(keys.size(), 16u);
  EXPECT_EQ(keys.front(), 40);
  EXPECT_EQ(keys.back(), 55);
  EXPECT_EQ(store::now_time, 120u);
  // Only 15 keys are followed: the last two releases are left over, and
  // end the next steps without a change.
  const std::string before = song_bytes();
  while (!keyboard.empty()) EXPECT_EQ(do_step_mode(from_keyboard()), -1);
  EXPECT_EQ(song_bytes(), before);
}

TEST_F(StepTest, OneUndoTakesTheWholeChordBack) {
  // Into an empty track, which Undo removes again; then into one with data.
  show(0, {});
  step_tool(kQuarter);
  ASSERT_EQ(play(kTriad), 1);
  edit::undo();
  EXPECT_EQ(store::sd.tracks[1].start_td, nullptr);

  show(0, {{0, 119, 0x90, 72, 64}});
  step_tool(kQuarter);
  store::now_time = 120;
  const std::string before = song_bytes();
  ASSERT_EQ(play(kTriad), 1);
  ASSERT_EQ(notes().size(), 4u);
  edit::undo();
  EXPECT_EQ(song_bytes(), before);
}

TEST_F(StepTest, AFullArrayReportsAndTheNowTimeStays) {
  show(0, {{0, 119, 0x90, 72, 64}});
  fill(2, {});
  while (store::sd.next_free + 1 < store::data_end) {
    event_rec r{0, 5, 0x90, 30, 90};
    ASSERT_EQ(store::insert_event(store::sd.tracks[2].end_td, &r, 2), 0);
  }
  draw_note_view2();
  step_tool(kQuarter);
  store::now_time = 120;
  storetest::messages.clear();
  EXPECT_EQ(play(kTriad), -1);
  EXPECT_EQ(count("out_of_array"), 1);
  EXPECT_EQ(store::now_time, 120u);
}

// None of the waits hangs: an exclusive that never ends is given up, and
// Esc ends a chord whose keys are never let go while the keyboard sends
// real-time bytes without pause.
TEST_F(StepTest, EndlessInputGivesUpOrEndsWithEsc) {
  show(0, {});
  step_tool(kQuarter);
  EXPECT_EQ(play({0xF0, 1, 2, 3}), -1);
  EXPECT_EQ(store::sd.tracks[1].start_td, nullptr);

  key(ui_test::kEsc);
  flood = true;
  EXPECT_EQ(play({0x90, 60, 80}), -1);
  EXPECT_EQ(store::sd.tracks[1].start_td, nullptr);
  EXPECT_EQ(store::now_time, 0u);
}

TEST_F(StepTest, SpaceAndStepsMoveThePointerAndTurnThePage) {
  show(0, {});
  step_tool(kWhole);
  // A whole note in 4/4: a measure on, the pointer four beats.
  key(ui_test::kSpace);
  pump();
  EXPECT_EQ(store::now_time, 480u);
  EXPECT_EQ(beat_in_nv_page, 4);
  EXPECT_EQ(first_nv_beat, 1);
  // Past the page's end the page turns two measures.
  nv_set_icon(kQuarter);
  store::now_time = 840;  // the page's last beat
  draw_note_view2();
  key(ui_test::kSpace);
  pump();
  EXPECT_EQ(store::now_time, 960u);
  EXPECT_EQ(first_nv_beat, 1);  // the pointer rests on the closing bar line
  EXPECT_EQ(beat_in_nv_page, 8);
  // The next chord goes on the next page, and is shown there.
  ASSERT_EQ(play({0x90, 65, 80, 0x80, 65, 0}), 1);
  EXPECT_EQ(first_nv_beat, 9);
  EXPECT_EQ(beat_in_nv_page, 1);
  EXPECT_EQ(notes(), (std::vector<note>{{960, 119, 0x90, 65, 64}}));
  ASSERT_EQ(entries_of(65).size(), 1u);
  EXPECT_EQ(entries_of(65)[0]->time, 960u);
  // Space past the page's end turns it too.
  store::now_time = 15 * 120;
  draw_note_view2();
  ASSERT_EQ(beat_in_nv_page, 7);
  key(ui_test::kSpace);
  pump();
  EXPECT_EQ(first_nv_beat, 9);
  key(ui_test::kSpace);
  pump();
  EXPECT_EQ(store::now_time, 17 * 120u);
  EXPECT_EQ(first_nv_beat, 17);
  EXPECT_EQ(beat_in_nv_page, 1);
}

// The main loop hands the input to step entry while the tool is on, and
// the tick leaves it alone; another view, or playing, turns it off.
TEST_F(StepTest, TheMainLoopReadsTheKeyboardOnlyWhileTheToolIsOn) {
  show(0, {});
  click_at(icon_x(3), 900);
  ASSERT_EQ(NV_MODE, 3);
  keyboard.assign({0x90, 60, 80, 0x80, 60, 0});
  pump();
  EXPECT_EQ(notes(), (std::vector<note>{{0, 119, 0x90, 60, 64}}));
  EXPECT_EQ(store::now_time, 120u);
  ASSERT_EQ(entries_of(60).size(), 1u);

  click_at(icon_x(3), 900);  // the step icon again: the insert tool
  EXPECT_EQ(NV_MODE, 1);
  keyboard.assign({0x90, 62, 80, 0x80, 62, 0});
  pump();
  EXPECT_EQ(keyboard.size(), 6u);
  EXPECT_EQ(notes().size(), 1u);

  keyboard.clear();
  nv_set_icon(3);
  ASSERT_EQ(NV_MODE, 3);
  key(kF5);
  pump();
  ASSERT_EQ(core::screen_view, core::kTrackView);
  EXPECT_EQ(NV_MODE, 1);
  keyboard.assign({0x90, 62, 80, 0x80, 62, 0});
  pump();
  EXPECT_EQ(keyboard.size(), 6u);
}

}  // namespace
