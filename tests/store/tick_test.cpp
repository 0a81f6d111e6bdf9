// The tick walks the tracks from trkp while the foreground edits. Whatever
// it sees with interrupts off must be a whole array: every play position
// leads to an end record.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/irq.h"
#include "support/store_fixture.h"

using namespace store;
using namespace storetest;

namespace {

class TickTest : public StoreTest {
 protected:
  TickTest() : StoreTest(20000) {}
};

TEST_F(TickTest, PlayPositionsAlwaysLeadToAnEndRecord) {
  for (int t = 1; t <= 8; ++t) fill(t, {note(0, 10), note(100, 10)});
  get_active_tracks();
  std::atomic<bool> stop{false};
  std::atomic<long> walks{0}, broken{0};
  std::thread tick([&] {
    while (!stop.load(std::memory_order_relaxed)) {
      platform::InterruptsOff off;
      for (int t = 0; t < kNumTracks; ++t) {
        const event_rec* p = trkp[t].load(std::memory_order_relaxed);
        if (!p) continue;
        while (p < sd.next_free && p->status != kEndOfTrack) ++p;
        if (p >= sd.next_free) broken.fetch_add(1);
      }
      walks.fetch_add(1);
    }
  });
  // The edits must overlap the walks, not run before the thread is up.
  while (walks.load() == 0) std::this_thread::yield();
  long before = walks.load();
  for (int i = 0; i < 3000; ++i) {
    // Every hundred edits the walker gets a full walk in, however busy the
    // machine is, so the two always overlap.
    if (i % 100 == 0) {
      long w = walks.load();
      while (walks.load() == w) std::this_thread::yield();
    }
    event_rec r = note(uint32_t(i % 500), 5, uint8_t(i % 128));
    int t = 1 + i % 8;
    ASSERT_EQ(merge_event(&r, t), 0);
    if (i % 3 == 0) delete_event(sd.tracks[t].start_td, t);
    if (i % 500 == 0) {
      copy_track(t, 20 + i / 500);
      messages.clear();
    }
  }
  long during = walks.load() - before;
  stop = true;
  tick.join();
  EXPECT_GT(during, 0);
  EXPECT_EQ(broken.load(), 0);
  expect_sound();
}

}  // namespace
