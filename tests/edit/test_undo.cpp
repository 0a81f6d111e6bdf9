// Undo over the song store: saving the marked tracks, putting them back,
// removing created tracks, the menu label, and running out of heap or of
// event array.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "edit/undo.h"
#include "platform/input.h"
#include "store/bufmove.h"
#include "store/debug.h"
#include "store/report.h"
#include "store/song.h"
#include "support/store_fixture.h"
#include "toolkit/events.h"
#include "toolkit/gfx.h"
#include "toolkit/menus.h"
#include "toolkit/text.h"
#include "ui/menubar.h"

using namespace store;
using namespace edit;

namespace {

// Every reporter hook appends a tagged string here; tests clear it just before the step they
// check, and TearDown fails on any entry that failures() picks out.
std::vector<std::string> messages;

void push(std::string s) {
  messages.push_back(std::move(s));
}

// Only the undo hook is wired to the real undo_clear_all, so init_new_seq in setup really drops
// any saved undo while every other report is just recorded.
void install_recording_reporter() {
  reset_report();
  report.msg_general_err = [](const char* source, int line) {
    push("general " + std::string(source) + " " + std::to_string(line));
  };
  report.msg_debug_err = [](const char* text, const char* source, int line) {
    push("check " + std::string(text) + " " + source + " " + std::to_string(line));
  };
  report.msg_out_of_array_err = [] { push("out_of_array"); };
  report.beep_it = [] { push("beep"); };
  report.show_used = [] { push("show_used"); };
  report.draw_screen = [] { push("draw_screen"); };
  report.undo_clear_all = edit::undo_clear_all;
}

bool has(const std::string& m) {
  for (const auto& s : messages)
    if (s == m) return true;
  return false;
}
// rfind at position 0 is a prefix test, so only "check ..." and "general ..." entries count as
// failures; beeps, redraws and out_of_array do not fail a test by themselves.
std::vector<std::string> failures() {
  std::vector<std::string> out;
  for (const auto& m : messages)
    if (m.rfind("check ", 0) == 0 || m.rfind("general ", 0) == 0) out.push_back(m);
  return out;
}

event_rec note(uint32_t time, uint16_t duration, uint8_t key = 60) {
  return event_rec{time, duration, 0x90, key, 100};
}

// The track's records with its end record, as bytes for comparison.
std::string run_of(int track) {
  const track_rec& t = sd.tracks[track];
  // A track with no start record gives an empty string, so a removed track compares equal to "".
  if (!t.start_td) return "";
  return std::string(reinterpret_cast<const char*>(t.start_td), t.num_events * sizeof(event_rec));
}

// The queued key is read by the question box that undo_copy_all may open, standing in for the
// user's answer.
void push_key(uint16_t k) {
  platform::HostEvent e{};
  e.kind = platform::HostEventKind::Key;
  e.key = k;
  platform::push_host_event(e);
}

// The counter is post-decremented: with allocations_left = 1 the first call reaches heap_alloc and
// every later call returns nullptr, the counter going on below zero.
int allocations_left = 0;
void* failing_alloc(size_t bytes) {
  if (allocations_left-- <= 0) return nullptr;
  return heap_alloc(bytes);
}

class UndoTest : public ::testing::Test {
 protected:
  void SetUp() override { setup(1000); }
  // The records argument sizes the event array, so a small value lets a test fill it. The array
  // must exist before init_undo_pointers and init_new_seq, and clearing selected_tracks and
  // messages last keeps setup's own reports out of the test.
  void setup(uint32_t records) {
    ASSERT_EQ(toolkit::set_video_mode(), 2);
    toolkit::logical_int_view(0, 959, 1279, 0);
    toolkit::init_auto_gfx_menu(1, 0, 3, toolkit::kDefaultFont, 640, 480);
    toolkit::reset_auto_cs_layout(0);
    toolkit::mouse_show_crsr();
    install_recording_reporter();
    ASSERT_EQ(alloc_event_array_records(records), 1);
    init_undo_pointers();
    init_new_seq();  // clears the undo through the reporter
    std::memset(selected_tracks, 0, sizeof selected_tracks);
    messages.clear();
  }
  // The undo copies are released and the allocator put back before the event array is freed.
  void TearDown() override {
    EXPECT_EQ(failures(), std::vector<std::string>{});
    undo_clear_all();
    set_undo_allocator(nullptr);
    free_event_array();
    reset_report();
    toolkit::mouse_hide_crsr();
  }
  // A missing track is created first; each record goes in before the end record, so the given
  // order is the track order, and highest time is recomputed afterwards.
  void fill(int track, std::vector<event_rec> recs) {
    if (!sd.tracks[track].start_td) {
      ASSERT_EQ(create_new_track(track), 0);
    }
    for (const event_rec& r : recs) {
      ASSERT_EQ(insert_event(sd.tracks[track].end_td, &r, track), 0);
    }
    find_highest_time();
  }
  // The song passes only if testall adds no message and the store reports no layout fault; highest
  // time is refreshed first so that a stale value is not what gets checked.
  void expect_sound() {
    size_t before = messages.size();
    find_highest_time();
    testall("test", "TEST", 1);
    EXPECT_EQ(messages.size(), before) << (messages.empty() ? "" : messages.back());
    EXPECT_EQ(storetest::layout_fault(), "");
  }
};

TEST_F(UndoTest, CutThenUndoRestoresEveryMarkedTrackAndGreysTheItem) {
  fill(1, {note(0, 60), note(120, 60), note(240, 60)});
  fill(2, {note(0, 30, 40), note(480, 30, 41)});
  fill(3, {note(10, 10, 70)});  // not marked, above both: must move back and forth intact
  std::string before1 = run_of(1), before2 = run_of(2), before3 = run_of(3);
  selected_tracks[1] = 1;
  selected_tracks[2] = 2;

  // Tracks 1 and 2 are marked, so they get copies and unmarked track 3 gets none.
  ASSERT_EQ(undo_copy_all(1), 1);
  EXPECT_NE(undo_pointers[1], nullptr);
  EXPECT_NE(undo_pointers[2], nullptr);
  EXPECT_EQ(undo_pointers[3], nullptr);
  set_undo_menu("CUT");
  EXPECT_STREQ(ui::choices[8].text, "Undo CUT       ALT-Z or F2");
  EXPECT_FALSE(ui::choices[8].flags & toolkit::kItemDisabled);
  EXPECT_TRUE(ui::choices[8].flags & toolkit::kItemSeparator);

  delete_block_in_track(0, 200, 1);
  delete_block_in_track(0, 1000, 2);
  ASSERT_NE(run_of(1), before1);
  messages.clear();
  // A play position on a higher track keeps pointing at its record.
  trkp[3].store(sd.tracks[3].start_td);

  // Restoring tracks 1 and 2 changes their lengths, so track 3's records move; the play position
  // stored above must follow them.
  undo();
  EXPECT_EQ(trkp[3].load(), sd.tracks[3].start_td);
  trkp[3].store(nullptr);
  EXPECT_EQ(run_of(1), before1);
  EXPECT_EQ(run_of(2), before2);
  EXPECT_EQ(run_of(3), before3);
  expect_sound();
  EXPECT_TRUE(has("show_used"));
  EXPECT_TRUE(has("draw_screen"));
  EXPECT_FALSE(undo_available());
  EXPECT_TRUE(ui::choices[8].flags & toolkit::kItemDisabled);
  EXPECT_STREQ(ui::choices[8].text, "Undo           ALT-Z or F2");
  for (int t = 0; t < kNumTracks; ++t) EXPECT_EQ(undo_pointers[t], nullptr) << t;
  // 510 is track 2's last note, 480 plus its duration 30, the latest end in the song.
  EXPECT_EQ(sd.highest_time, 510u);
}

TEST_F(UndoTest, PasteIntoAnEmptyTrackThenUndoRemovesThatTrackOnly) {
  fill(2, {note(0, 60)});
  fill(5, {note(0, 60, 50)});
  std::string before2 = run_of(2), before5 = run_of(5);
  selected_tracks[2] = selected_tracks[4] = 2;
  ASSERT_EQ(undo_copy_all(1), 1);
  // Track 4 is marked but has no records, so nothing is saved for it; instead
  // undo_delete_track_num[4] is set below once the paste creates it.
  EXPECT_EQ(undo_pointers[4], nullptr);  // nothing there to copy
  set_undo_menu("PASTE");

  std::vector<event_rec> paste = {note(960, 120, 62), note(1080, 120, 64)};
  ASSERT_EQ(create_new_track(4), 0);
  undo_delete_track_num[4] = 1;
  ASSERT_EQ(merge_events(paste.data(), 2, 4), 0);
  ASSERT_EQ(merge_events(paste.data(), 2, 2), 0);
  ASSERT_EQ(sd.num_tracks, 4);

  // Undo removes track 4 rather than restoring it, the track count drops by one, and the flag goes
  // back to -1.
  undo();
  EXPECT_EQ(sd.tracks[4].start_td, nullptr);
  EXPECT_EQ(sd.num_tracks, 3);
  EXPECT_EQ(run_of(2), before2);
  EXPECT_EQ(run_of(5), before5);
  EXPECT_EQ(undo_delete_track_num[4], -1);
  expect_sound();
}

TEST_F(UndoTest, OnlyTheSecondOfTwoEditsCanBeUndone) {
  fill(1, {note(0, 60), note(120, 60)});
  fill(2, {note(0, 60)});
  selected_tracks[1] = 1;
  ASSERT_EQ(undo_copy_all(1), 1);
  set_undo_menu("SLIDE");
  slide_a_track(480, 0, 1000, 1);
  std::string after_first = run_of(1);
  std::string before2 = run_of(2);

  selected_tracks[1] = 0;
  selected_tracks[2] = 1;
  // A second copy replaces the first, so track 1's SLIDE can no longer be undone and stays as it
  // was after the slide.
  ASSERT_EQ(undo_copy_all(1), 1);
  EXPECT_EQ(undo_pointers[1], nullptr);  // the first edit's copy is gone
  set_undo_menu("TRANSPOSE");
  EXPECT_STREQ(ui::choices[8].text, "Undo TRANSPOSE ALT-Z or F2");
  sd.tracks[2].start_td->data1 += 5;

  undo();
  EXPECT_EQ(run_of(1), after_first);
  EXPECT_EQ(run_of(2), before2);
  // A second Undo has nothing left to do.
  sd.tracks[2].start_td->data1 += 1;
  std::string changed = run_of(2);
  messages.clear();
  // After one undo the copy is gone, so a second call changes nothing and reports nothing.
  undo();
  EXPECT_EQ(run_of(2), changed);
  EXPECT_EQ(messages, std::vector<std::string>{});
  expect_sound();
}

TEST_F(UndoTest, ATrackWithOnlyItsEndRecordComesBackAsOneRecord) {
  ASSERT_EQ(create_new_track(3), 0);
  fill(4, {note(0, 10)});
  std::string before = run_of(3);
  // Clearing first makes sure only the copy of track 3 made next is held.
  undo_clear_all();
  // The track holds just its end record; undo must bring it back as exactly that one record, not
  // as an empty track.
  ASSERT_EQ(undo_copy_track(3), 1);
  ASSERT_NE(undo_pointers[3], nullptr);
  set_undo_menu("INSERT");
  fill(3, {note(0, 60), note(60, 60)});
  undo();
  EXPECT_EQ(sd.tracks[3].num_events, 1u);
  EXPECT_EQ(run_of(3), before);
  expect_sound();
}

TEST_F(UndoTest, AKilledTrackStaysEmptyWithABeepAndTheRestIsRestored) {
  fill(1, {note(0, 60)});
  fill(2, {note(0, 60), note(200, 10)});
  std::string before1 = run_of(1);
  selected_tracks[1] = selected_tracks[2] = 1;
  ASSERT_EQ(undo_copy_all(1), 1);
  set_undo_menu("QUANTIZE");
  sd.tracks[1].start_td->time = 5;
  // Killing track 2 does not clear the undo, so the QUANTIZE copy of both tracks is still held.
  delete_track(2);  // Kill keeps the undo of the earlier edit
  messages.clear();
  // Track 2 no longer exists, so undo beeps and leaves it empty while track 1 is still put back.
  undo();
  EXPECT_TRUE(has("beep"));
  EXPECT_EQ(sd.tracks[2].start_td, nullptr);
  EXPECT_EQ(run_of(1), before1);
  expect_sound();
}

// The name is padded with spaces or cut to nine characters, so "TOOLONGNAME" shows as "TOOLONGNA";
// a blank or empty name leaves the item disabled with an empty field.
TEST_F(UndoTest, NamesFillANineCharacterField) {
  struct {
    const char* name;
    const char* label;
    bool enabled;
  } cases[] = {
      {"CUT", "Undo CUT       ALT-Z or F2", true},
      {"P BEND", "Undo P BEND    ALT-Z or F2", true},
      {"TRANSPOSE", "Undo TRANSPOSE ALT-Z or F2", true},
      {"TOOLONGNAME", "Undo TOOLONGNA ALT-Z or F2", true},
      {" ", "Undo           ALT-Z or F2", false},
      {"", "Undo           ALT-Z or F2", false},
  };
  for (const auto& c : cases) {
    set_undo_menu(c.name);
    EXPECT_STREQ(ui::choices[8].text, c.label) << c.name;
    EXPECT_EQ(undo_available(), c.enabled) << c.name;
    EXPECT_EQ(!(ui::choices[8].flags & toolkit::kItemDisabled), c.enabled) << c.name;
  }
}

TEST_F(UndoTest, NoHeapForACopyLeavesNoPartialUndo) {
  fill(1, {note(0, 60)});
  fill(2, {note(0, 60)});
  fill(3, {note(0, 60)});
  selected_tracks[1] = selected_tracks[2] = selected_tracks[3] = 1;
  // With ask 0 the failed copy returns -2 without a box; with ask 1 the queued key answers the
  // box, Enter giving 1 and Escape 0.
  struct {
    int ask;
    uint16_t key;  // the answer to the question box, 0 for none
    int result;
  } cases[] = {
      {0, 0, -2},
      {1, 0x1C0D, 1},  // Enter: OK, go on without undo
      {1, 0x011B, 0},  // Escape: cancel the edit
  };
  for (const auto& c : cases) {
    set_undo_menu("EDIT");
    // The counter is reset on each pass, so every case fails at track 2 after track 1 already has
    // its copy.
    allocations_left = 1;  // track 1 gets its copy, track 2 does not
    set_undo_allocator(failing_alloc);
    if (c.key) push_key(c.key);
    EXPECT_EQ(undo_copy_all(c.ask), c.result) << c.ask << " " << c.key;
    set_undo_allocator(nullptr);
    // In every case the copy made for track 1 is discarded, so no partial undo is left.
    for (int t = 0; t < kNumTracks; ++t) EXPECT_EQ(undo_pointers[t], nullptr) << t;
    EXPECT_FALSE(undo_available());
    EXPECT_EQ(toolkit::get_event(0), nullptr);  // the box took its key
  }
  // A sound heap after all three passes shows the discarded copies were freed.
  EXPECT_EQ(heap_status(), heap_state::ok);
}

class UndoFullArrayTest : public UndoTest {
 protected:
  // Twenty records is small enough for the take below to use up every free slot.
  void SetUp() override { setup(20); }
};

TEST_F(UndoFullArrayTest, AFullArrayKeepsTheEndRecordAndTheOtherTracksComeBack) {
  // Conductor 3 records; track 1: 5 + end; track 2: 2 + end.
  fill(1, {note(0, 10), note(10, 10), note(20, 10), note(30, 10), note(40, 10)});
  fill(2, {note(0, 10, 40), note(50, 10, 41)});
  std::string before1 = run_of(1), before2 = run_of(2);
  selected_tracks[1] = selected_tracks[2] = 1;
  ASSERT_EQ(undo_copy_all(1), 1);
  set_undo_menu("CUT");
  delete_block_in_track(0, 35, 1);  // track 1 keeps 1 record + end
  delete_block_in_track(0, 100, 2);
  // A take fills the array afterwards without touching the undo.
  fill(3, {});
  // Records go onto track 3 until next_free reaches data_end, so undo finds no free slot beyond
  // what the cuts gave back.
  while (sd.next_free < data_end) {
    event_rec r = note(0, 5, 90);
    ASSERT_EQ(insert_event(sd.tracks[3].end_td, &r, 3), 0);
  }
  messages.clear();
  undo();
  EXPECT_TRUE(has("out_of_array"));
  // Track 1 got back what fit, ending with its own end record.
  const track_rec& t1 = sd.tracks[1];
  ASSERT_NE(t1.start_td, nullptr);
  EXPECT_EQ(t1.end_td->status, kEndOfTrack);
  // A record is nine bytes here, so the last nine bytes of before1 are track 1's saved end record,
  // which must survive even though the array ran out.
  EXPECT_EQ(std::memcmp(t1.end_td, before1.data() + before1.size() - 9, 9), 0);
  // Each deleted run freed only its own slots: track 1 had 2, track 2 had 1.
  ASSERT_EQ(t1.num_events, 2u);
  EXPECT_EQ(std::memcmp(t1.start_td, before1.data(), 9), 0);
  // Track 2 had only one slot after its cut, which its end record fills, so only that record comes
  // back.
  EXPECT_EQ(run_of(2), before2.substr(before2.size() - 9));
  EXPECT_EQ(sd.next_free, data_end);
  messages.erase(std::remove_if(messages.begin(), messages.end(),
                                [](const std::string& m) { return m == "out_of_array"; }),
                 messages.end());
  expect_sound();
}

}  // namespace
