/*
 * Reads the monotonic clock in nanoseconds, measures time from a start fixed at load or first use,
 * and sleeps the calling thread.
 */
#include "platform/clock.h"

#include <time.h>

#include <chrono>
#include <thread>

namespace platform {

int64_t monotonic_ns() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

namespace {
int64_t start_ns() {
  static const int64_t start = monotonic_ns();
  return start;
}
// Takes the start during static initialisation, so it does not wait for the first call.
[[maybe_unused]] const int64_t started_at_load = start_ns();
}  // namespace

int64_t ns_since_start() {
  return monotonic_ns() - start_ns();
}

void sleep_ms(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
void sleep_us(int us) {
  std::this_thread::sleep_for(std::chrono::microseconds(us));
}

}  // namespace platform
