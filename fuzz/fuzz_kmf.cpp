// Any bytes as a .kmf file: the reader refuses with "Error reading file" or
// gives a consistent song.
#include <cstddef>
#include <cstdint>

#include "files/file_io.h"
#include "fuzz_files_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzfiles::setup();
  fuzzfiles::fresh_song();
  if (files::rd_kmf_mem(data, size) == 0) files::finish_load(true);
  fuzzfiles::check_song(false);
  return 0;
}
