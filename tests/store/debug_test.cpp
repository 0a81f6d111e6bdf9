#include "store/debug.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "store/bufmove.h"
#include "support/store_fixture.h"

using namespace store;
using namespace storetest;

namespace {

using DebugTest = StoreTest;

// Each corruption must be reported with its own text; the check repairs
// nothing, so the fixture puts the song back afterwards.
TEST_F(DebugTest, EachCorruptionIsReportedWithItsText) {
  struct {
    const char* what;
    std::function<void()> corrupt;
    std::vector<std::string> reported;
  } cases[] = {
      {"track count",
       [] { sd.num_tracks = 5; },
       {"check Struct failed - Number of tracks BUFMOVE 7"}},
      {"data top",
       [] { sd.tracks[0].start_td = data_top + 1; },
       {"check Struct failed - Data_top BUFMOVE 7",
        "check Struct failed - Number of events - track 0 BUFMOVE 7"}},
      {"event count",
       [] { sd.tracks[2].num_events = 7; },
       {"check Struct failed - Number of events - track 2 BUFMOVE 7"}},
      {"end pointer",
       [] { sd.tracks[2].end_td -= 1; },
       {"check Struct failed - end_td pointer - track 2 BUFMOVE 7"}},
      {"track time",
       [] { sd.tracks[2].end_td->time = 5; },
       {"check Struct failed - highest track time - track 2 BUFMOVE 7"}},
      {"song time", [] { sd.highest_time = 1; }, {"check Struct failed - Highest time BUFMOVE 7"}},
      {"lost end record",
       [] { sd.tracks[2].end_td->status = 0x90; },
       {"check Struct failed - Number of events - track 2 BUFMOVE 7",
        "check Struct failed - end_td pointer - track 2 BUFMOVE 7"}},
      {"overrun",
       [] { main_size_in_bytes = 9 * 5; },
       {"check Struct failed - MEMORY OVERRUN BUFMOVE 7"}},
  };
  for (auto& c : cases) {
    init_new_seq();
    fill(1, {note(0, 10)});
    fill(2, {note(0, 10), ctl(20)});
    uint32_t size = main_size_in_bytes;
    expect_sound();
    c.corrupt();
    messages.clear();
    EXPECT_EQ(testall("Insert_event", "BUFMOVE", 7), int(c.reported.size())) << c.what;
    EXPECT_EQ(messages, c.reported) << c.what;
    messages.clear();
    main_size_in_bytes = size;
  }
  init_new_seq();
}

TEST_F(DebugTest, HeapCheckSeesWritesPastTheArray) {
  EXPECT_EQ(check_heap("x", "X", 1), 0);
  unsigned char* past = reinterpret_cast<unsigned char*>(data_end);
  unsigned char saved = past[3];
  past[3] ^= 0x5A;  // a stray move one record beyond the array
  EXPECT_EQ(heap_status(), heap_state::corrupted);
  EXPECT_EQ(check_heap("x", "X", 1), 1);
  EXPECT_EQ(messages, std::vector<std::string>{"check Heap CORRUPTED DEBUG 249"});
  past[3] = saved;
  messages.clear();
  EXPECT_EQ(check_heap("x", "X", 1), 0);
  // And before the first record, over the block's header.
  unsigned char* before = reinterpret_cast<unsigned char*>(data_top) - 8;
  saved = *before;
  *before ^= 1;
  EXPECT_EQ(heap_status(), heap_state::corrupted);
  *before = saved;
  EXPECT_EQ(heap_status(), heap_state::ok);
}

TEST_F(DebugTest, HeapCheckWithOtherBlocksAndNone) {
  void* a = heap_alloc(100);
  void* b = heap_alloc(0);
  ASSERT_TRUE(a && b);
  std::memset(a, 0xEE, 100);
  EXPECT_EQ(heap_status(), heap_state::ok);
  static_cast<unsigned char*>(a)[100] = 0;
  EXPECT_EQ(heap_status(), heap_state::corrupted);
  heap_free(b);
  EXPECT_EQ(heap_status(), heap_state::corrupted);
  // heap_free trusts the header only, so a damaged tail can still be given
  // back; the heap is sound again afterwards.
  heap_free(a);
  EXPECT_EQ(heap_status(), heap_state::ok);
  free_event_array();
  EXPECT_EQ(heap_status(), heap_state::empty);
  EXPECT_EQ(check_heap("x", "X", 1), 1);
  EXPECT_EQ(messages, std::vector<std::string>{"check Heap not Initalized DEBUG 249"});
  messages.clear();
  ASSERT_EQ(alloc_event_array_records(records_), 1);
  init_new_seq();
}

// A block in huge pages is one of the heap's: the check passes while it
// is written to its last byte, finds a write past it, and it is freed
// like any other.
TEST_F(DebugTest, HugeBlocksAreCheckedAndFreedLikeTheOthers) {
  constexpr size_t kBytes = size_t(2) << 20;
  auto* block = static_cast<unsigned char*>(heap_alloc_huge(kBytes));
  ASSERT_NE(block, nullptr);
  std::memset(block, 0xEE, kBytes);
  EXPECT_EQ(heap_status(), heap_state::ok);
  block[kBytes] ^= 1;
  EXPECT_EQ(heap_status(), heap_state::corrupted);
  block[kBytes] ^= 1;
  heap_free(block);
  EXPECT_EQ(heap_status(), heap_state::ok);
}

// Inside a command the store's operations leave their checks to the
// command's end: one report, with the command's place, and none when the
// command ran its own check last or changed nothing.
TEST_F(DebugTest, ACommandChecksOnceWhereItEnds) {
  const std::string fault = "check Struct failed - Number of tracks ";
  auto slide_both = [] {
    slide_a_track(10, 0, UINT32_MAX, 1);
    slide_a_track(10, 0, UINT32_MAX, 2);
  };
  struct {
    const char* what;
    std::function<void()> command;
    std::vector<std::string> reported;
  } cases[] = {
      {"no command", slide_both, {fault + "BUFMOVE 382", fault + "BUFMOVE 382"}},
      {"one command",
       [&] {
         command_check check("Cut_data", "CUT_COPY", 298);
         slide_both();
         EXPECT_TRUE(messages.empty());
       },
       {fault + "CUT_COPY 298"}},
      {"nested",
       [&] {
         command_check outer("UNDO", "UNDO", 217);
         {
           command_check inner("do_slide", "DO_POP", 9);
           slide_both();
         }
         EXPECT_TRUE(messages.empty());
       },
       {fault + "UNDO 217"}},
      {"its own check last",
       [&] {
         command_check check("Cut_data", "CUT_COPY", 298);
         slide_both();
         testall("do cut", "DO_POP", 1838);
       },
       {fault + "DO_POP 1838"}},
      {"an operation after its own check",
       [&] {
         command_check check("Cut_data", "CUT_COPY", 298);
         testall("do cut", "DO_POP", 1838);
         slide_both();
       },
       {fault + "DO_POP 1838", fault + "CUT_COPY 298"}},
      {"nothing changed", [] { command_check check("Cut_data", "CUT_COPY", 298); }, {}},
  };
  for (auto& c : cases) {
    init_new_seq();
    fill(1, {note(0, 10)});
    fill(2, {note(0, 10), ctl(20)});
    expect_sound();
    ++sd.num_tracks;  // a fault no operation mends
    messages.clear();
    c.command();
    EXPECT_EQ(messages, c.reported) << c.what;
    messages.clear();
    --sd.num_tracks;
  }
  init_new_seq();
}

}  // namespace
