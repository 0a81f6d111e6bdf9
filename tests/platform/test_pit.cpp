#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "platform/irq.h"
#include "platform/pit.h"

using namespace platform;
using Clock = std::chrono::steady_clock;

namespace {

void program_channel0(uint16_t divisor) {
  InterruptsOff off;
  outp(0x43, 0x36);
  outp(0x40, divisor & 0xFF);
  outp(0x40, divisor >> 8);
}

std::atomic<uint64_t> handler_calls{0};
isr_t bios_handler = nullptr;
void tick_handler() {
  handler_calls.fetch_add(1, std::memory_order_relaxed);
  bios_handler();
}

class Timer : public ::testing::Test {
 protected:
  void SetUp() override {
    bios_handler = getvect(8);
    setvect(8, tick_handler);
  }
  void TearDown() override {
    pit_stop();
    setvect(8, bios_handler);
  }

  // Ticks and handler calls over `seconds` of wall-clock time, against the
  // count the rate asks for.
  struct Run {
    double expected;
    int64_t ticks;
    int64_t calls;
  };
  // The end is read a few times, a millisecond apart, and the reading
  // nearest the wall clock is kept: a virtual machine can hold the tick
  // thread off for tens of milliseconds at any moment, which it then
  // catches up, and that is not what is measured here.
  // The start is taken right after a tick that is not part of a catch-up
  // burst, when the count is exactly what the wall clock says.
  Run measure(double seconds, double rate, void (*during)() = nullptr) {
    auto t0 = Clock::now();
    uint64_t k0 = pit_tick_count(), c0 = handler_calls;
    for (int i = 0; i < 20; ++i) {
      uint64_t k = pit_tick_count();
      auto give_up = Clock::now() + std::chrono::milliseconds(100);
      while (pit_tick_count() == k && Clock::now() < give_up) {
      }
      t0 = Clock::now();
      k0 = pit_tick_count();
      c0 = handler_calls;
      std::this_thread::sleep_for(std::chrono::microseconds(300));
      if (pit_tick_count() == k0) break;
    }
    if (during) during();
    std::this_thread::sleep_until(t0 + std::chrono::duration<double>(seconds));
    Run best{0, 0, 0};
    double best_gap = 1e9;
    for (int i = 0; i < 30 && best_gap > 0.5; ++i) {
      uint64_t k1 = pit_tick_count(), c1 = handler_calls;
      double expected = std::chrono::duration<double>(Clock::now() - t0).count() * rate;
      double gap = std::fabs(double(k1 - k0) - expected);
      if (gap < best_gap) best_gap = gap, best = {expected, int64_t(k1 - k0), int64_t(c1 - c0)};
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return best;
  }
};

constexpr double rate_of(uint32_t divisor) {
  return double(kPitHz) / divisor;
}

TEST_F(Timer, ProgrammingChannel0StartsTicksAtTheDivisorRate) {
  program_channel0(4970);
  EXPECT_EQ(pit_divisor(0), 4970u);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // first period at the old rate
  ASSERT_TRUE(pit_running());
  Run r = measure(2.0, rate_of(4970));
  EXPECT_NEAR(double(r.ticks), r.expected, 1.0);
  EXPECT_NEAR(double(r.calls), r.expected, 1.0);
}

TEST_F(Timer, ReprogrammingTakesEffectFromTheNextTick) {
  program_channel0(4970);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  program_channel0(2485);
  EXPECT_EQ(pit_divisor(0), 2485u);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  Run r = measure(1.0, rate_of(2485));
  EXPECT_NEAR(double(r.ticks), r.expected, 1.0);
  program_channel0(0);  // back to the BIOS rate
  EXPECT_EQ(pit_divisor(0), 65536u);
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  r = measure(1.0, rate_of(65536));
  EXPECT_NEAR(double(r.ticks), r.expected, 1.0);
}

TEST_F(Timer, TicksHeldOffByTheForegroundAreCaughtUp) {
  program_channel0(4970);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  Run r = measure(0.5, rate_of(4970), [] {
    disable();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    enable();
  });
  EXPECT_NEAR(double(r.ticks), r.expected, 1.0);
  EXPECT_NEAR(double(r.calls), r.expected, 1.0);
  EXPECT_EQ(pit_resyncs(), 0u);
}

TEST_F(Timer, MoreThanASecondBehindResyncsInsteadOfBursting) {
  program_channel0(4970);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  uint64_t before = pit_resyncs();
  uint64_t calls0 = handler_calls;
  disable();
  std::this_thread::sleep_for(std::chrono::milliseconds(1300));
  enable();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(pit_resyncs(), before + 1);
  // The missed 300-odd ticks were dropped, not replayed.
  EXPECT_LT(handler_calls - calls0, 20u);
}

TEST(TimerPorts, Channel2DrivesTheSpeakerThroughPort61) {
  outp(0x43, 0xB6);
  outp(0x42, 1355 & 0xFF);
  outp(0x42, 1355 >> 8);
  EXPECT_EQ(pit_divisor(2), 1355u);
  EXPECT_EQ(speaker_frequency_hz(), 0u);
  outp(0x61, inp(0x61) | 0x03);
  EXPECT_EQ(inp(0x61) & 0x03, 0x03);
  EXPECT_EQ(speaker_frequency_hz(), 880u);
  outp(0x61, inp(0x61) & ~0x01);  // gate off: silent
  EXPECT_EQ(speaker_frequency_hz(), 0u);
  outp(0x61, inp(0x61) & ~0x03);
  EXPECT_EQ(inp(0x61) & 0x03, 0);
  speaker_close();
}

TEST(TimerPorts, LatchedCountReadsLowThenHighWithinTheDivisor) {
  outp(0x43, 0xB6);
  outp(0x42, 0x00);
  outp(0x42, 0x40);  // 0x4000
  outp(0x43, 0x80);  // latch channel 2
  uint16_t a = inp(0x42);
  a |= uint16_t(inp(0x42) << 8);
  EXPECT_GE(a, 1);
  EXPECT_LE(a, 0x4000);
  // Low-byte-only access mode.
  outp(0x43, 0x96);
  outp(0x42, 200);
  EXPECT_EQ(pit_divisor(2), 200u);
  EXPECT_FALSE(pit_running());  // channel 2 alone starts no ticks
}

}  // namespace
