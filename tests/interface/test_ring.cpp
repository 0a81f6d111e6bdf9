#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "interface/ring.h"
#include "platform/irq.h"

namespace {

using interface::ReceiveRing;

// Moves the ring's ends past the middle first, so that filling it wraps;
// then a full ring must keep the oldest bytes, and a cleared one none.
template <int Size, int Holds>
void check_wrap_and_overflow() {
  SCOPED_TRACE(testing::Message() << Size << " places holding " << Holds);
  ReceiveRing<Size, Holds> ring;
  ring.fill(0xFF);
  EXPECT_EQ(ring.get(), -1);
  for (int i = 0; i < Size / 2 + 1; ++i) ring.put(uint8_t(i));
  for (int i = 0; i < Size / 2 + 1; ++i) ASSERT_EQ(ring.get(), i);
  EXPECT_EQ(ring.get(), -1);

  for (int i = 0; i < Holds + 5; ++i) ring.put(uint8_t(100 + i));
  EXPECT_EQ(ring.waiting(), Holds);
  for (int i = 0; i < Holds; ++i) ASSERT_EQ(ring.get(), uint8_t(100 + i));
  EXPECT_EQ(ring.get(), -1);

  ring.put(1);
  ring.put(2);
  ring.clear();
  EXPECT_EQ(ring.waiting(), 0);
  EXPECT_EQ(ring.get(), -1);
  ring.put(3);
  EXPECT_EQ(ring.get(), 3);
}

TEST(ReceiveRing, KeepsOrderAcrossTheWrapAndDropsTheNewestWhenFull) {
  check_wrap_and_overflow<64, 64>();   // the card rings
  check_wrap_and_overflow<64, 63>();   // serial
  check_wrap_and_overflow<100, 99>();  // parallel
}

// A handler on another thread, holding the interrupt lock as handlers do,
// against a reader taking bytes as they come: nothing lost, nothing out of
// order. The writer waits for room, so no byte is dropped on purpose.
TEST(ReceiveRing, AHandlerThreadAndTheReaderPassEveryByteInOrder) {
  static ReceiveRing<64> ring;
  ring.clear();
  constexpr int kBytes = 20000;
  std::thread handler([] {
    for (int i = 0; i < kBytes; ++i) {
      while (ring.waiting() == 64) std::this_thread::yield();
      platform::InterruptsOff off;
      ring.put(uint8_t(i));
    }
  });
  std::vector<int> got;
  got.reserve(kBytes);
  while (int(got.size()) < kBytes) {
    int b = ring.get();
    if (b >= 0) {
      got.push_back(b);
    } else {
      std::this_thread::yield();
    }
  }
  handler.join();
  for (int i = 0; i < kBytes; ++i) ASSERT_EQ(got[i], i & 0xFF) << "byte " << i;
  EXPECT_EQ(ring.get(), -1);
}

}  // namespace
