#include "platform/memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform {

std::optional<uint64_t> parse_memory_size(const char* text) {
  if (!text) return std::nullopt;
  const char* p = text;
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  if (!std::isdigit(static_cast<unsigned char>(*p))) return std::nullopt;
  uint64_t v = 0;
  while (std::isdigit(static_cast<unsigned char>(*p))) {
    unsigned d = unsigned(*p++ - '0');
    if (v > (UINT64_MAX - d) / 10) return std::nullopt;
    v = v * 10 + d;
  }
  unsigned shift = 0;
  switch (std::toupper(static_cast<unsigned char>(*p))) {
    case 'K':
      shift = 10;
      break;
    case 'M':
      shift = 20;
      break;
    case 'G':
      shift = 30;
      break;
    default:
      break;
  }
  if (shift) {
    ++p;
    if (*p == 'i' || *p == 'I') ++p;
    if (*p == 'b' || *p == 'B') ++p;
  } else if (*p == 'b' || *p == 'B') {
    ++p;
  }
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  if (*p) return std::nullopt;
  if (shift && v > (UINT64_MAX >> shift)) return std::nullopt;
  return v << shift;
}

std::optional<uint64_t> memory_available() {
  FILE* f = std::fopen("/proc/meminfo", "r");
  if (!f) return std::nullopt;
  char line[256];
  std::optional<uint64_t> result;
  while (std::fgets(line, sizeof line, f)) {
    unsigned long long kb;
    if (std::sscanf(line, "MemAvailable: %llu kB", &kb) == 1) {
      result = uint64_t(kb) * 1024;
      break;
    }
  }
  std::fclose(f);
  return result;
}

namespace {

struct budget {
  uint64_t bytes = kDefaultFarMemory;
  const char* text = nullptr;  // the variable, when it is set
  bool malformed = false;
  bool capped = false;
};

budget far_memory_budget() {
  budget b;
  if (const char* env = std::getenv("ORVINDALE_MEMORY"); env && *env) {
    b.text = env;
    if (auto v = parse_memory_size(env))
      b.bytes = *v;
    else
      b.malformed = true;
  }
  if (auto avail = memory_available(); avail && *avail < b.bytes) {
    b.capped = b.text && !b.malformed;
    b.bytes = *avail;
  }
  return b;
}

}  // namespace

uint64_t free_far_memory() {
  return far_memory_budget().bytes;
}

std::string memory_size_text(uint64_t bytes) {
  static constexpr struct {
    unsigned shift;
    char suffix;
  } kUnits[] = {{30, 'G'}, {20, 'M'}, {10, 'K'}};
  char text[32];
  for (const auto& u : kUnits) {
    uint64_t unit = uint64_t(1) << u.shift;
    if (bytes < unit) continue;
    if (bytes % unit == 0 || bytes / unit >= 100)
      std::snprintf(text, sizeof text, "%llu%c", static_cast<unsigned long long>(bytes / unit),
                    u.suffix);
    else  // one decimal, rounded down so a cap is never overstated
      std::snprintf(text, sizeof text, "%llu.%llu%c", static_cast<unsigned long long>(bytes / unit),
                    static_cast<unsigned long long>(bytes % unit * 10 / unit), u.suffix);
    return text;
  }
  std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(bytes));
  return text;
}

std::string far_memory_note() {
  budget b = far_memory_budget();
  if (!b.malformed && !b.capped) return "";
  // A value pasted from somewhere odd could be any length; the box has
  // room for a short one.
  constexpr size_t kShown = 20;
  std::string shown(b.text, strnlen(b.text, kShown + 1));
  for (char& c : shown)
    if (!std::isprint(static_cast<unsigned char>(c))) c = '?';
  if (shown.size() > kShown) shown.replace(kShown, std::string::npos, "...");
  std::string note = "ORVINDALE_MEMORY=\"" + shown + "\" ";
  if (b.malformed)
    return note + "is not a size:\nusing the default, " + memory_size_text(b.bytes) + ".";
  return note + "is more than\nthe machine has free: using " + memory_size_text(b.bytes) + ".";
}

void* far_malloc(uint64_t bytes) {
  if (bytes == 0 || bytes > SIZE_MAX) return nullptr;
  return std::malloc(size_t(bytes));
}

void far_free(void* block) {
  std::free(block);
}

#if defined(__SANITIZE_ADDRESS__)
#define ORV_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORV_ADDRESS_SANITIZER 1
#endif
#endif

#ifdef ORV_ADDRESS_SANITIZER

// The sanitizer puts guard zones around what the ordinary allocator hands
// out, not around a mapping of our own: the block comes from there, so a
// move past either end of it is caught. Large blocks come zeroed from
// fresh mappings, so the empty tail still costs nothing until written.
void* far_reserve(uint64_t bytes) {
  if (bytes == 0 || bytes > SIZE_MAX) return nullptr;
  return std::calloc(1, size_t(bytes));
}

void far_unreserve(void* block, uint64_t /*bytes*/) {
  std::free(block);
}

void far_discard(void* at, uint64_t bytes) {
  std::memset(at, 0, size_t(bytes));
}

void* far_alloc_huge(uint64_t bytes) {
  if (bytes == 0 || bytes > SIZE_MAX) return nullptr;
  return std::malloc(size_t(bytes));
}

#else

namespace {

// A mapping of its own starting on a huge-page boundary, which the machine
// is asked to back with huge pages: filling it takes a fault per 2 MiB
// instead of one per page. 2 MiB is the huge page of x86-64 and of the
// usual arm64 set-up; where it is another, the advice costs nothing and
// the block works all the same.
void* map_huge(uint64_t bytes, int flags) {
  constexpr uintptr_t kHugePage = uintptr_t(2) << 20;
  if (bytes == 0 || bytes > SIZE_MAX - kHugePage) return nullptr;
  static const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
  // One huge page more than asked for, so that a boundary lies in reach;
  // what lies before it and after the block goes back at once.
  const size_t mapped = size_t(bytes) + kHugePage;
  void* raw =
      mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | flags, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const auto first = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t start = (first + kHugePage - 1) & ~(kHugePage - 1);
  const uintptr_t end = (start + uintptr_t(bytes) + page - 1) & ~(page - 1);
  if (start > first) munmap(raw, start - first);
  if (first + mapped > end) munmap(reinterpret_cast<void*>(end), first + mapped - end);
  // Only advice: without huge pages the block is had page by page.
  madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
  return reinterpret_cast<void*>(start);
}

}  // namespace

// The event array: a song's records are written in one sweep by a load.
void* far_reserve(uint64_t bytes) {
  return map_huge(bytes, MAP_NORESERVE);
}

void far_unreserve(void* block, uint64_t bytes) {
  if (block) munmap(block, size_t(bytes));
}

void far_discard(void* at, uint64_t bytes) {
  if (bytes == 0) return;
  static const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
  auto first = reinterpret_cast<uintptr_t>(at);
  uintptr_t last = first + bytes;
  uintptr_t whole_first = (first + page - 1) & ~(page - 1);
  uintptr_t whole_last = last & ~(page - 1);
  if (whole_first >= whole_last) {  // no whole page inside
    std::memset(at, 0, size_t(bytes));
    return;
  }
  std::memset(at, 0, whole_first - first);
  std::memset(reinterpret_cast<void*>(whole_last), 0, last - whole_last);
  // Private anonymous pages read as zero after this; should the advice
  // fail, writing the zeros keeps the promise all the same.
  if (madvise(reinterpret_cast<void*>(whole_first), whole_last - whole_first, MADV_DONTNEED) != 0)
    std::memset(reinterpret_cast<void*>(whole_first), 0, whole_last - whole_first);
}

void* far_alloc_huge(uint64_t bytes) {
  return map_huge(bytes, 0);
}

#endif  // ORV_ADDRESS_SANITIZER

}  // namespace platform
