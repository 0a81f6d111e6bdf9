// Far memory: the budget the program treats as free, and its allocations.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace platform {

inline constexpr uint64_t kDefaultFarMemory = uint64_t(64) << 20;

// Bytes of "free far memory": ORVINDALE_MEMORY (bytes, or with a K, M or G
// suffix), else 64 MiB; never more than the machine has available now.
uint64_t free_far_memory();

// What the user should hear about ORVINDALE_MEMORY at start, on two lines:
// a value that is not a size (the default is used) or a budget above what
// the machine has available (it is capped). Empty when there is nothing
// to say.
std::string far_memory_note();

// "64M", "7.5G", "512K", "100": a size as the variable would give it.
std::string memory_size_text(uint64_t bytes);

// ORVINDALE_MEMORY's syntax: digits, optionally one of K/M/G (either case,
// an optional trailing B or iB), surrounding blanks allowed. Empty when
// the text is not a size or overflows.
std::optional<uint64_t> parse_memory_size(const char* text);

// MemAvailable of /proc/meminfo in bytes; empty when it cannot be read.
std::optional<uint64_t> memory_available();

void* far_malloc(uint64_t bytes);  // nullptr when it cannot be had
void far_free(void* block);

// Address space for a block that may grow to `bytes` but costs nothing
// until written: the machine hands out zeroed pages as they are first
// touched, and nothing is promised ahead (a reservation bigger than the
// memory free now still succeeds). nullptr when the space cannot be had.
// The block starts on a huge-page boundary and the machine is asked to back
// it with huge pages, as far_alloc_huge's, except in a build with
// AddressSanitizer: there it comes from the ordinary allocator, zeroed, so
// that the sanitizer's guard zones lie around it.
void* far_reserve(uint64_t bytes);
void far_unreserve(void* block, uint64_t bytes);
// Bytes [at, at + bytes) of a reserved block read as zero again; the whole
// pages among them go back to the machine.
void far_discard(void* at, uint64_t bytes);

// A block that is written through as soon as it is had (the copy buffer's
// large blocks): a mapping of its own, starting on a huge-page boundary,
// that the machine is asked to back with huge pages, so that filling it
// takes a fault per 2 MiB instead of one per page. Its bytes are
// unspecified. Freed with far_unreserve and the same size. nullptr when it
// cannot be had. Under AddressSanitizer it comes from the ordinary
// allocator, as a reserved block does.
void* far_alloc_huge(uint64_t bytes);

}  // namespace platform
