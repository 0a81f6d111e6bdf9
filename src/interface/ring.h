// The receive ring every MIDI driver keeps: its interrupt handler is the one
// writer, its receive operation the one reader. Fixed size, no allocation,
// every step bounded, so the handler half may run in interrupt context.
//
// A full ring drops the newest byte: no unread byte is ever overwritten.
// `Holds` is how many bytes may wait at once; the serial and parallel rings
// keep one of their `Size` places free (a free count that starts one below
// the size), the card rings use all of them.
#pragma once
#include <atomic>
#include <cstdint>

#include "platform/irq.h"

namespace interface {

template <int Size, int Holds = Size>
class ReceiveRing {
  static_assert(Holds >= 1 && Holds <= Size);

 public:
  // From the interrupt handler, which holds the interrupt lock. The count
  // is published last (release), so a reader that sees it sees the byte.
  void put(uint8_t byte) {
    if (count_.load(std::memory_order_relaxed) >= Holds) return;
    int t = tail_.load(std::memory_order_relaxed);
    slots_[t].store(byte, std::memory_order_relaxed);
    tail_.store((t + 1) % Size, std::memory_order_relaxed);
    count_.fetch_add(1, std::memory_order_release);
  }

  // The oldest byte, or -1 when none waits. The count is shared with the
  // handler, so the byte is taken with interrupts disabled.
  int get() {
    if (count_.load(std::memory_order_acquire) == 0) return -1;
    platform::InterruptsOff off;
    count_.fetch_sub(1, std::memory_order_relaxed);
    int h = head_.load(std::memory_order_relaxed);
    int b = slots_[h].load(std::memory_order_relaxed);
    head_.store((h + 1) % Size, std::memory_order_relaxed);
    return b;
  }

  int waiting() const { return count_.load(std::memory_order_acquire); }

  // Empties the ring; the caller keeps the handler away (interrupts
  // disabled or the handler not installed).
  void clear() {
    head_.store(0, std::memory_order_relaxed);
    tail_.store(0, std::memory_order_relaxed);
    count_.store(0, std::memory_order_release);
  }

  // Sets every place, read or not, to `byte` (the parallel ring starts out
  // filled with 0xFF).
  void fill(uint8_t byte) {
    for (auto& s : slots_) s.store(byte, std::memory_order_relaxed);
  }

 private:
  std::atomic<uint8_t> slots_[Size];
  std::atomic<int> head_{0}, tail_{0}, count_{0};
};

}  // namespace interface
