/*
 * Encodes an 8-bit RGB image as a PNG file. Each row gets a leading filter byte of 0, the whole
 * buffer is deflated in one zlib call at level 6, and the result is wrapped after the signature in
 * IHDR, a single IDAT and IEND chunks. The file is built in memory and written with one fwrite; if
 * writing or closing fails, the file is removed.
 */
#include "platform/png.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace platform {

namespace {

// Writes big-endian, as PNG lengths, sizes and CRCs require: 0x0102 becomes 00 00 01 02.
void put_u32(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v >> 24));
  out.push_back(static_cast<uint8_t>(v >> 16));
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}

// Each chunk is laid out as a 4-byte length, a 4-byte type, the data, then a CRC-32. `start` marks
// where the CRC's range begins.
void put_chunk(std::vector<uint8_t>& out, const char type[4], const uint8_t* data, size_t len) {
  put_u32(out, static_cast<uint32_t>(len));
  size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  if (len) out.insert(out.end(), data, data + len);
  // The CRC covers the type and the data, not the length.
  uLong crc = crc32(0L, Z_NULL, 0);
  crc = crc32(crc, out.data() + start, static_cast<uInt>(out.size() - start));
  put_u32(out, static_cast<uint32_t>(crc));
}

}  // namespace

bool write_png_rgb(const char* path, const uint8_t* rgb, int width, int height) {
  // A null argument, an empty image or a side over 65535 writes nothing and returns false.
  if (!path || !rgb || width <= 0 || height <= 0 || width > 65535 || height > 65535) return false;
  const size_t row = size_t(width) * 3;
  std::vector<uint8_t> raw;
  raw.reserve((row + 1) * size_t(height));
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);  // filter: none; screens compress well enough without
    const uint8_t* src = rgb + row * size_t(y);
    raw.insert(raw.end(), src, src + row);
  }
  // compress2 shrinks zlen to the real compressed size, and IDAT below uses that size rather than
  // the bound.
  uLongf zlen = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> z(zlen);
  if (compress2(z.data(), &zlen, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK)
    return false;

  std::vector<uint8_t> out;
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  out.insert(out.end(), kSignature, kSignature + 8);
  std::vector<uint8_t> ihdr;
  put_u32(ihdr, static_cast<uint32_t>(width));
  put_u32(ihdr, static_cast<uint32_t>(height));
  ihdr.push_back(8);  // bits per sample
  ihdr.push_back(2);  // truecolour
  ihdr.push_back(0);  // deflate
  ihdr.push_back(0);  // adaptive filtering
  ihdr.push_back(0);  // no interlace
  put_chunk(out, "IHDR", ihdr.data(), ihdr.size());
  put_chunk(out, "IDAT", z.data(), zlen);
  put_chunk(out, "IEND", nullptr, 0);

  FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
  ok = std::fclose(f) == 0 && ok;
  // Removes a partly written file, so a false return leaves no truncated PNG at the path.
  if (!ok) std::remove(path);
  return ok;
}

}  // namespace platform
