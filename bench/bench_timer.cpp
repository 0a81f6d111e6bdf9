// Tick-time error of the interval timer's tick thread.
//
// Runs the tick thread at a chosen divisor, and from inside the timer
// handler records how late each tick reached it against the tick's
// absolute deadline. Two views of it:
//  - woken ticks: the ticks the thread slept for. This is what cyclictest
//    reports for its own sleeps (it skips the periods it overran);
//  - all ticks: including the ones raised at once to catch up after a
//    stall, each late by what is left of the stall.
// Also the drift of the tick count against the wall clock over the run.
//
//   bench_timer [--divisor N | --hz F] [--seconds S]
//
// Default divisor 1193 (a tick every millisecond). 4970 is the program's
// tick at 120 BPM (120 ticks per quarter note, 240 Hz).
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/irq.h"
#include "platform/pit.h"

namespace {

int64_t now_ns() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Written only by the handler, read after the tick thread stopped.
struct Sample {
  int64_t deadline, entry;
};
Sample* samples = nullptr;
size_t capacity = 0;
std::atomic<size_t> recorded{0};
std::atomic<bool> recording{false};
platform::isr_t bios_handler = nullptr;

void measuring_handler() {
  int64_t entry = now_ns();
  if (recording.load(std::memory_order_relaxed)) {
    size_t i = recorded.load(std::memory_order_relaxed);
    if (i < capacity) {
      samples[i] = {platform::pit_tick_deadline_ns(), entry};
      recorded.store(i + 1, std::memory_order_relaxed);
    }
  }
  bios_handler();
}

void program(uint16_t divisor) {
  platform::InterruptsOff off;
  platform::outp(0x43, 0x36);
  platform::outp(0x40, divisor & 0xFF);
  platform::outp(0x40, divisor >> 8);
}

}  // namespace

int main(int argc, char** argv) {
  uint32_t divisor = 1193;
  double seconds = 30;
  for (int i = 1; i < argc; ++i) {
    auto next = [&](const char* what) -> const char* {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "%s needs a value\n", what);
        std::exit(2);
      }
      return argv[++i];
    };
    if (!std::strcmp(argv[i], "--divisor")) {
      divisor = uint32_t(std::strtoul(next("--divisor"), nullptr, 0));
    } else if (!std::strcmp(argv[i], "--hz")) {
      double hz = std::strtod(next("--hz"), nullptr);
      divisor = hz > 0 ? uint32_t(platform::kPitHz / hz + 0.5) : 0;
    } else if (!std::strcmp(argv[i], "--seconds")) {
      seconds = std::strtod(next("--seconds"), nullptr);
    } else {
      std::fprintf(stderr, "usage: %s [--divisor N | --hz F] [--seconds S]\n", argv[0]);
      return 2;
    }
  }
  if (divisor < 100 || divisor > 65535 || seconds <= 0) {
    std::fprintf(stderr, "divisor must be 100..65535 and seconds positive\n");
    return 2;
  }
  const double rate = double(platform::kPitHz) / divisor;
  capacity = size_t(seconds * rate * 1.1) + 1000;
  std::vector<Sample> store(capacity);
  samples = store.data();

  bios_handler = platform::getvect(8);
  platform::setvect(8, measuring_handler);
  program(uint16_t(divisor));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // old period, settle

  const int64_t t0 = now_ns();
  const uint64_t k0 = platform::pit_tick_count();
  recording.store(true);
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  recording.store(false);
  // The count against the wall clock, sampled a few times: a stall of the
  // whole machine at the moment of reading is not drift, so the sample
  // closest to the wall clock counts.
  double drift_ticks = -1e18;
  for (int i = 0; i < 20; ++i) {
    uint64_t k = platform::pit_tick_count();
    double expected = double(now_ns() - t0) / 1e9 * rate;
    drift_ticks = std::max(drift_ticks, double(k - k0) - expected);
    std::this_thread::sleep_for(std::chrono::microseconds(int(1e6 / rate / 3)));
  }
  const double elapsed = double(now_ns() - t0) / 1e9;
  platform::PitThreadInfo info = platform::pit_thread_info();
  platform::pit_stop();
  platform::setvect(8, bios_handler);

  size_t n = recorded.load();
  if (n < 2) {
    std::fprintf(stderr, "no ticks recorded\n");
    return 1;
  }
  std::vector<int64_t> all, woken;
  for (size_t i = 0; i < n; ++i) {
    int64_t late = store[i].entry - store[i].deadline;
    all.push_back(late);
    if (i == 0 || store[i].deadline > store[i - 1].entry) woken.push_back(late);
  }
  std::sort(all.begin(), all.end());
  std::sort(woken.begin(), woken.end());
  auto us = [](int64_t ns) { return double(ns) / 1000.0; };
  auto pct = [&](const std::vector<int64_t>& v, double p) {
    return us(v[size_t(double(v.size() - 1) * p)]);
  };
  // The deadlines themselves, against an ideal grid from the first one.
  double grid_ns = double(store[n - 1].deadline - store[0].deadline) - double(n - 1) * 1e9 / rate;

  std::printf("divisor %u (%.3f Hz, period %.1f us), %.1f s, %zu ticks, %zu caught up\n", divisor,
              rate, 1e6 / rate, elapsed, n, n - woken.size());
  std::printf("tick thread: %s, memory %s\n",
              info.realtime ? "SCHED_FIFO" : "SCHED_OTHER with 1 ns timer slack",
              info.memory_locked ? "locked" : "not locked");
  std::printf("woken ticks: min %.1f us, p50 %.1f us, p99 %.1f us, max %.1f us\n", us(woken[0]),
              pct(woken, 0.5), pct(woken, 0.99), us(woken.back()));
  std::printf("all ticks:   min %.1f us, p50 %.1f us, p99 %.1f us, max %.1f us\n", us(all[0]),
              pct(all, 0.5), pct(all, 0.99), us(all.back()));
  std::printf(
      "count vs wall clock: %+.2f ticks (%+.1f us) after %.1f s, resyncs %llu; "
      "deadline grid error %+.0f ns\n",
      drift_ticks, drift_ticks / rate * 1e6, elapsed, (unsigned long long)platform::pit_resyncs(),
      grid_ns);
  // One line for scripts.
  std::printf(
      "RESULT p50_us=%.1f p99_us=%.1f max_us=%.1f all_p99_us=%.1f caught_up=%zu "
      "drift_ticks=%.2f realtime=%d\n",
      pct(woken, 0.5), pct(woken, 0.99), us(woken.back()), pct(all, 0.99), n - woken.size(),
      drift_ticks, info.realtime ? 1 : 0);
  return 0;
}
