// 16-colour PCX pictures: read whole into memory at open, drawn by put.
//
// The classic EGA/VGA layout is four bit planes of one bit, run-length
// encoded line by line, with the colours in the header. Pictures saved by
// later paint programs as one plane of 8 bits (palette at the file's end)
// or of 4 bits are taken too when they use no more than 16 colours. A file
// is outside input: every count and run is checked before it is used.
#include "toolkit/picture.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>

#include "platform/dos.h"
#include "platform/video.h"
#include "toolkit/gfx.h"

namespace toolkit {

namespace {

constexpr size_t kHeader = 128;
constexpr int kMaxSide = 4096;                // no picture of ours comes near
constexpr long kMaxFile = 16L * 1024 * 1024;  // a 4096 x 4096 8-bit file fits
constexpr int kMaxPictures = 8;

std::array<std::unique_ptr<pcx_image>, kMaxPictures> pictures;

unsigned u16(const uint8_t* p) {
  return p[0] | (p[1] << 8);
}

}  // namespace

bool decode_pcx(const uint8_t* data, size_t size, pcx_image* out) {
  if (!data || !out || size < kHeader) return false;
  const uint8_t* h = data;
  if (h[0] != 0x0A || h[1] > 5 || h[2] != 1) return false;
  const int bpp = h[3], planes = h[65];
  const unsigned xmin = u16(h + 4), ymin = u16(h + 6), xmax = u16(h + 8), ymax = u16(h + 10);
  const unsigned bpl = u16(h + 66);
  if (xmax < xmin || ymax < ymin) return false;
  const int w = int(xmax - xmin) + 1, ht = int(ymax - ymin) + 1;
  if (w > kMaxSide || ht > kMaxSide) return false;
  const bool planar = bpp == 1 && planes >= 1 && planes <= 4;
  const bool packed = (bpp == 4 || bpp == 8) && planes == 1;
  if (!planar && !packed) return false;
  if (bpl == 0 || bpl > 4 * kMaxSide || size_t(bpl) * 8 < size_t(w) * bpp) return false;

  // An 8-bit picture keeps its palette after the pixels, behind a 12.
  size_t end = size;
  const uint8_t* vga = nullptr;
  if (bpp == 8) {
    if (size < kHeader + 769 || data[size - 769] != 0x0C) return false;
    vga = data + size - 768;
    end = size - 769;
  }

  const size_t line_len = size_t(bpl) * planes;
  std::vector<uint8_t> line(line_len);
  std::vector<uint8_t> pix(size_t(w) * ht);
  size_t pos = kHeader;
  for (int y = 0; y < ht; ++y) {
    // A run may cross from one plane into the next but not into the next
    // line: a run that does is damage, not a picture.
    size_t n = 0;
    while (n < line_len) {
      if (pos >= end) return false;
      uint8_t c = data[pos++];
      size_t count = 1;
      if ((c & 0xC0) == 0xC0) {
        count = c & 0x3F;
        if (pos >= end) return false;
        c = data[pos++];
      }
      if (count > line_len - n) return false;
      std::fill_n(line.begin() + n, count, c);
      n += count;
    }
    uint8_t* row = pix.data() + size_t(y) * w;
    for (int x = 0; x < w; ++x) {
      unsigned v = 0;
      if (planar) {
        for (int p = 0; p < planes; ++p)
          v |= ((line[size_t(p) * bpl + x / 8] >> (7 - x % 8)) & 1u) << p;
      } else if (bpp == 4) {
        v = (line[x / 2] >> (x % 2 ? 0 : 4)) & 0x0F;
      } else {
        v = line[x];
      }
      row[x] = uint8_t(v);
    }
  }

  pcx_image img;
  img.width = w;
  img.height = ht;
  if (vga) {
    // Number the colours in use 0..15 in the order of their indices.
    std::array<int, 256> map;
    map.fill(-1);
    for (uint8_t v : pix) map[v] = 0;
    int next = 0;
    for (int i = 0; i < 256; ++i)
      if (map[i] == 0) {
        if (next == 16) return false;
        for (int k = 0; k < 3; ++k) img.palette[next][k] = vga[i * 3 + k];
        map[i] = next++;
      }
    for (uint8_t& v : pix) v = uint8_t(map[v]);
  } else {
    for (int i = 0; i < 16; ++i)
      for (int k = 0; k < 3; ++k) img.palette[i][k] = h[16 + i * 3 + k];
    if (planar && planes == 1) {
      // Black-and-white files often leave the header palette empty.
      bool blank = std::all_of(h + 16, h + 22, [](uint8_t b) { return b == 0; });
      if (blank) img.palette[1][0] = img.palette[1][1] = img.palette[1][2] = 255;
    }
  }
  img.pixels = std::move(pix);
  *out = std::move(img);
  return true;
}

int open_fpic(const char* name, int /*mode*/) {
  if (!name) return 0;
  std::FILE* f = platform::dos_fopen(name, "rb");
  if (!f) return 0;
  std::vector<uint8_t> data;
  bool ok = std::fseek(f, 0, SEEK_END) == 0;
  long size = ok ? std::ftell(f) : -1;
  if (size > 0 && size <= kMaxFile && std::fseek(f, 0, SEEK_SET) == 0) {
    data.resize(size_t(size));
    ok = std::fread(data.data(), 1, data.size(), f) == data.size();
  } else {
    ok = false;
  }
  std::fclose(f);
  if (!ok) return 0;
  auto img = std::make_unique<pcx_image>();
  if (!decode_pcx(data.data(), data.size(), img.get())) return 0;
  for (int i = 0; i < kMaxPictures; ++i)
    if (!pictures[i]) {
      pictures[i] = std::move(img);
      return i + 1;
    }
  return 0;
}

int put_fpic(int x, int y, int /*a*/, int /*b*/, int handle) {
  if (handle < 1 || handle > kMaxPictures || !pictures[handle - 1]) return 0;
  const pcx_image& img = *pictures[handle - 1];
  for (int i = 0; i < 16; ++i) {
    platform::set_palette_register(i, i);
    platform::set_dac(i, {uint8_t(img.palette[i][0] >> 2), uint8_t(img.palette[i][1] >> 2),
                          uint8_t(img.palette[i][2] >> 2)});
  }
  const int left = logical_to_px(x), top = logical_to_py(y);
  const int x0 = std::max(0, left), x1 = std::min(platform::kScreenW, left + img.width);
  const int y0 = std::max(0, top), y1 = std::min(platform::kScreenH, top + img.height);
  uint8_t* frame = platform::frame();
  for (int py = y0; py < y1; ++py)
    if (x0 < x1)
      std::copy_n(img.pixels.data() + size_t(py - top) * img.width + (x0 - left), x1 - x0,
                  frame + size_t(py) * platform::kScreenW + x0);
  platform::video_touch();
  return 1;
}

void close_fpic(int handle) {
  if (handle >= 1 && handle <= kMaxPictures) pictures[handle - 1].reset();
}

}  // namespace toolkit
