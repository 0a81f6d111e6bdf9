// Any bytes as a picture file: the decoder refuses or returns a picture
// whose pixels are all colours 0..15 and match its size.
#include <cstdint>
#include <cstdlib>

#include "toolkit/picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  toolkit::pcx_image img;
  if (!toolkit::decode_pcx(data, size, &img)) return 0;
  if (img.width < 1 || img.height < 1) std::abort();
  if (img.pixels.size() != size_t(img.width) * size_t(img.height)) std::abort();
  for (uint8_t v : img.pixels)
    if (v > 15) std::abort();
  return 0;
}
