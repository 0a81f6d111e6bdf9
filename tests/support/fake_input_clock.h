// An input clock on which the event queue's waits for host input take no
// real time: each wait moves the time on by its length and is noted, so a
// test sees when the queue was looked at and how long it would have waited.
// Input already pushed to the platform is still taken at once.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/input.h"
#include "toolkit/events.h"

namespace toolkit_test {

class FakeInputClock {
 public:
  struct wait {
    uint32_t at_ms;
    int ms;
  };

  FakeInputClock() {
    now() = 0;
    waits().clear();
    toolkit::set_input_clock(&kClock);
  }
  ~FakeInputClock() { toolkit::set_input_clock(nullptr); }
  FakeInputClock(const FakeInputClock&) = delete;
  FakeInputClock& operator=(const FakeInputClock&) = delete;

  static uint32_t& now() {
    static uint32_t t = 0;
    return t;
  }
  static std::vector<wait>& waits() {
    static std::vector<wait> w;
    return w;
  }

 private:
  static uint32_t read() { return now(); }
  static bool poll(platform::HostEvent& out, int wait_ms) {
    if (platform::poll_host_event(out, 0)) return true;
    if (wait_ms > 0) {
      waits().push_back({now(), wait_ms});
      now() += uint32_t(wait_ms);
    }
    return false;
  }
  static constexpr toolkit::input_clock kClock = {read, poll};
};

}  // namespace toolkit_test
