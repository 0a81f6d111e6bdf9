// The monotonic clock, and the time since the program started.
#pragma once
#include <cstdint>

namespace platform {

int64_t monotonic_ns();
// From when the program loaded (or the first call, if that comes earlier in
// static initialisation); callers only ever take differences of it, or show
// it as the program's own time.
int64_t ns_since_start();

}  // namespace platform
