// Any bytes as a Standard MIDI File: the loader refuses with a message or
// gives a consistent song of channel records in time order.
#include <cstddef>
#include <cstdint>

#include "files/file_io.h"
#include "fuzz_files_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzfiles::setup();
  fuzzfiles::fresh_song();
  if (files::rd_smf_mem(data, size, "fuzz.mid") == 0) files::finish_load(false);
  fuzzfiles::check_song(true);
  return 0;
}
