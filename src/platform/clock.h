// The monotonic clock, and the time since the program started.
#pragma once
#include <cstdint>

namespace platform {

int64_t monotonic_ns();
// From when the program loaded (or the first call, if that comes earlier in
// static initialisation); callers only ever take differences of it, or show
// it as the program's own time.
int64_t ns_since_start();

// Gives the processor away for at least that long: the foreground's
// polling loops wait here between looks at a flag or the clock.
void sleep_ms(int ms);
void sleep_us(int us);

}  // namespace platform
