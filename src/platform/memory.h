// Far memory: the budget the program treats as free, and its allocations.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>

namespace platform {

inline constexpr uint64_t kDefaultFarMemory = uint64_t(64) << 20;

// Bytes of "free far memory": ORVINDALE_MEMORY (bytes, or with a K, M or G
// suffix), else 64 MiB; never more than the machine has available now.
uint64_t free_far_memory();

// ORVINDALE_MEMORY's syntax: digits, optionally one of K/M/G (either case,
// an optional trailing B or iB), surrounding blanks allowed. Empty when
// the text is not a size or overflows.
std::optional<uint64_t> parse_memory_size(const char* text);

// MemAvailable of /proc/meminfo in bytes; empty when it cannot be read.
std::optional<uint64_t> memory_available();

void* far_malloc(uint64_t bytes);  // nullptr when it cannot be had
void far_free(void* block);

}  // namespace platform
