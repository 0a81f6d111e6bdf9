// Any bytes as orviset.dat: the reader returns 0 or -2 and keeps every field
// terminated within its width.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/setupfile.h"
#include "interface/intrface.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::FILE* f = size ? fmemopen(const_cast<uint8_t*>(data), size, "r") : std::tmpfile();
  if (!f) return 0;
  int r = core::read_setup_stream(f);
  std::fclose(f);
  if (r != 0 && r != -2) std::abort();
  const interface::setup_rec& s = interface::surec;
  if (memchr(s.interface, 0, sizeof s.interface) == nullptr) std::abort();
  if (memchr(s.metro_channel, 0, sizeof s.metro_channel) == nullptr) std::abort();
  return 0;
}
