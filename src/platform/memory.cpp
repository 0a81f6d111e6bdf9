#include "platform/memory.h"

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

uint64_t free_far_memory() {
  uint64_t want = kDefaultFarMemory;
  if (const char* env = std::getenv("ORVINDALE_MEMORY"); env && *env) {
    if (auto v = parse_memory_size(env)) want = *v;
  }
  if (auto avail = memory_available(); avail && *avail < want) want = *avail;
  return want;
}

void* far_malloc(uint64_t bytes) {
  if (bytes == 0 || bytes > SIZE_MAX) return nullptr;
  return std::malloc(size_t(bytes));
}

void far_free(void* block) {
  std::free(block);
}

}  // namespace platform
