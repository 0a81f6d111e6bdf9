// PCX pictures: decoding the layouts we accept, drawing with the picture's
// own palette, and refusing damaged files without reading past them.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/video.h"
#include "support/frame_fixture.h"
#include "toolkit/picture.h"

namespace {

using Bytes = std::vector<uint8_t>;
using toolkit_test::H;
using toolkit_test::W;

// Header palette written by header() and compared by the tests. palette_once fills it during
// static initialisation, after this definition in the same file.
uint8_t kPal[16][3];

// Little-endian 16-bit store: v = 300 gives b[at] = 44 and b[at + 1] = 1.
void put16(Bytes& b, int at, int v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}

// A 128-byte PCX header. The left and top edges at offsets 4 and 6 stay 0, so the right and bottom
// edges are w - 1 and h - 1. The palette sits at 16, the plane count at 65 and the bytes per line
// at 66.
Bytes header(int w, int h, int bpp, int planes, int bpl) {
  Bytes b(128, 0);
  b[0] = 0x0A, b[1] = 5, b[2] = 1, b[3] = uint8_t(bpp);
  put16(b, 8, w - 1), put16(b, 10, h - 1);
  for (int i = 0; i < 16; ++i)
    for (int k = 0; k < 3; ++k) b[16 + i * 3 + k] = kPal[i][k];
  b[65] = uint8_t(planes), put16(b, 66, bpl);
  return b;
}

// Run-length encodes one plane line the usual way: runs of up to 63,
// single bytes with both top bits set escaped as runs of one.
void rle(Bytes& out, const Bytes& line) {
  for (size_t i = 0; i < line.size();) {
    size_t n = 1;
    while (i + n < line.size() && n < 63 && line[i + n] == line[i]) ++n;
    // Example: line {5, 5, 5, 0xC8} gives 0xC3 0x05 0xC1 0xC8. A run of 70 equal bytes splits into
    // 0xFF (63) and 0xC7 (7).
    if (n > 1 || line[i] >= 0xC0) out.push_back(uint8_t(0xC0 | n));
    out.push_back(line[i]);
    i += n;
  }
}

// A 4-plane, 1-bit picture of `px` (values 0..15).
Bytes pcx4(int w, int h, const Bytes& px) {
  // Rounded up to an even byte count: w = 21 gives (36 / 16) * 2 = 4 bytes for 21 bits.
  int bpl = (w + 15) / 16 * 2;
  Bytes b = header(w, h, 1, 4, bpl);
  for (int y = 0; y < h; ++y)
    for (int p = 0; p < 4; ++p) {
      Bytes line(bpl, 0);
      for (int x = 0; x < w; ++x)
        if (px[y * w + x] & (1 << p)) line[x / 8] |= uint8_t(0x80 >> (x % 8));
      // Each plane line is encoded on its own, so no run crosses from one plane or row to the
      // next.
      rle(b, line);
    }
  return b;
}

// One 8-bit plane with the 256-colour palette at the end.
Bytes pcx8(int w, int h, const Bytes& px, const std::function<void(int, uint8_t*)>& colour) {
  Bytes b = header(w, h, 8, 1, w);
  for (int y = 0; y < h; ++y) rle(b, Bytes(px.begin() + y * w, px.begin() + (y + 1) * w));
  // Marker byte, then 256 RGB triples after the image data.
  b.push_back(0x0C);
  for (int i = 0; i < 256; ++i) {
    uint8_t rgb[3];
    colour(i, rgb);
    b.insert(b.end(), rgb, rgb + 3);
  }
  return b;
}

// Values 0..15. For example, (1, 1) gives (3 + 5 + 1) % 16 = 9.
Bytes pattern(int w, int h) {
  Bytes px(w * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) px[y * w + x] = uint8_t((x * 3 + y * 5 + x * y) % 16);
  return px;
}

struct Palette {
  Palette() {
    for (int i = 0; i < 16; ++i) {
      kPal[i][0] = uint8_t(i * 16 + 3);
      kPal[i][1] = uint8_t(255 - i * 12);
      kPal[i][2] = uint8_t((i * 53) & 0xFF);
    }
  }
} palette_once;

// The path is returned even if the file could not be opened; that failure is recorded by the
// EXPECT.
std::string write_temp(const Bytes& b, const char* name) {
  std::string path = ::testing::TempDir() + name;
  FILE* f = std::fopen(path.c_str(), "wb");
  EXPECT_NE(f, nullptr);
  if (f) {
    std::fwrite(b.data(), 1, b.size(), f);
    std::fclose(f);
  }
  return path;
}

bool decodes(const Bytes& b) {
  toolkit::pcx_image img;
  // A copy sized exactly, so reading past the end is caught by sanitizers.
  std::vector<uint8_t> exact(b);
  return toolkit::decode_pcx(exact.data(), exact.size(), &img);
}

TEST(Pcx, FourPlanesDecodeToTheirPixelsAndPalette) {
  // 21 wide: the last byte of each plane line is partly padding.
  const int w = 21, h = 9;
  Bytes px = pattern(w, h);
  Bytes file = pcx4(w, h, px);
  toolkit::pcx_image img;
  ASSERT_TRUE(toolkit::decode_pcx(file.data(), file.size(), &img));
  EXPECT_EQ(img.width, w);
  EXPECT_EQ(img.height, h);
  EXPECT_EQ(img.pixels, px);
  for (int i = 0; i < 16; ++i)
    for (int k = 0; k < 3; ++k) EXPECT_EQ(img.palette[i][k], kPal[i][k]);
}

TEST(Pcx, EightBitPicturesWithFewColoursAreRenumbered) {
  const int w = 10, h = 4;
  Bytes px(w * h);
  const uint8_t used[] = {200, 3, 17, 3};  // three colours, in no particular order
  for (int i = 0; i < w * h; ++i) px[i] = used[i % 4];
  auto grey = [](int i, uint8_t* rgb) { rgb[0] = rgb[1] = rgb[2] = uint8_t(i); };
  toolkit::pcx_image img;
  Bytes file = pcx8(w, h, px, grey);
  ASSERT_TRUE(toolkit::decode_pcx(file.data(), file.size(), &img));
  // Colours in index order: 3 -> 0, 17 -> 1, 200 -> 2, each keeping its colour.
  const uint8_t want[] = {2, 0, 1, 0};
  for (int i = 0; i < w * h; ++i) ASSERT_EQ(img.pixels[i], want[i % 4]) << i;
  EXPECT_EQ(img.palette[0][0], 3);
  EXPECT_EQ(img.palette[1][1], 17);
  EXPECT_EQ(img.palette[2][2], 200);

  // Forty different indices, 0 to 195 in steps of 5, are too many, so the picture is refused.
  for (int i = 0; i < w * h; ++i) px[i] = uint8_t(i * 5);  // 40 colours
  EXPECT_FALSE(decodes(pcx8(w, h, px, grey)));
}

TEST(Pcx, DamagedFilesAreRefused) {
  const int w = 24, h = 6;
  const Bytes good = pcx4(w, h, pattern(w, h));
  ASSERT_TRUE(decodes(good));
  struct Case {
    const char* what;
    std::function<void(Bytes&)> spoil;
  };
  const Case cases[] = {
      {"empty", [](Bytes& b) { b.clear(); }},
      {"header only", [](Bytes& b) { b.resize(128); }},
      {"not a PCX", [](Bytes& b) { b[0] = 'G'; }},
      {"unknown version", [](Bytes& b) { b[1] = 9; }},
      {"not run-length encoded", [](Bytes& b) { b[2] = 0; }},
      {"right edge left of the left", [](Bytes& b) { put16(b, 4, 30); }},
      {"absurd width", [](Bytes& b) { put16(b, 8, 60000); }},
      {"absurd height", [](Bytes& b) { put16(b, 10, 50000); }},
      {"lines shorter than the width", [](Bytes& b) { put16(b, 66, 2); }},
      {"no bytes per line", [](Bytes& b) { put16(b, 66, 0); }},
      {"three 8-bit planes", [](Bytes& b) { b[3] = 8, b[65] = 3; }},
      {"five planes", [](Bytes& b) { b[65] = 5; }},
      {"no planes", [](Bytes& b) { b[65] = 0; }},
      {"2 bits per pixel", [](Bytes& b) { b[3] = 2, b[65] = 1; }},
      {"8 bits without the palette", [](Bytes& b) { b[3] = 8, b[65] = 1, put16(b, 66, 24); }},
      // A run of 63 where 3 bytes of the first plane line remain.
      {"run across the line's end",
       [](Bytes& b) {
         Bytes head(b.begin(), b.begin() + 128);
         head.push_back(0xC0 | 63), head.push_back(0x55);
         b = head;
         // Padding to 2000 bytes makes the file long enough, so only the run crossing the line's
         // end can cause the refusal.
         b.resize(2000, 0x11);
       }},
      {"run count without its byte",
       [](Bytes& b) {
         b.resize(128);
         // A run count as the file's last byte, with no value after it.
         b.push_back(0xC5);
       }},
  };
  for (const auto& c : cases) {
    Bytes b = good;
    c.spoil(b);
    EXPECT_FALSE(decodes(b)) << c.what;
  }
  // Cut anywhere, the file no longer holds a whole picture.
  for (size_t n = 0; n < good.size(); ++n)
    ASSERT_FALSE(decodes(Bytes(good.begin(), good.begin() + n))) << "cut at " << n;
}

class Picture : public toolkit_test::FrameTest {};

TEST_F(Picture, DrawsAtTheTopLeftWithItsOwnPalette) {
  const int w = 37, h = 23;
  Bytes px = pattern(w, h);
  std::string path = write_temp(pcx4(w, h, px), "pattern.pcx");
  int handle = toolkit::open_fpic(path.c_str(), 0);
  ASSERT_NE(handle, 0);
  // The palette registers are scrambled and the screen is set to 3. Then put_fpic's reset of the
  // registers to identity shows, and any pixel outside the picture would still read 3.
  for (int i = 0; i < 16; ++i) platform::set_palette_register(i, 63 - i);
  clear(3);
  ASSERT_NE(toolkit::put_fpic(0, 959, 80, 1, handle), 0);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      int want = x < w && y < h ? px[y * w + x] : 3;
      ASSERT_EQ(pix(x, y), want) << x << "," << y;
    }
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(platform::palette_register(i), i);
    platform::Rgb6 c = platform::dac(i);
    // The DAC holds 6-bit values: kPal[1][0] = 19 appears as 19 >> 2 = 4.
    EXPECT_EQ(c.r, kPal[i][0] >> 2);
    EXPECT_EQ(c.g, kPal[i][1] >> 2);
    EXPECT_EQ(c.b, kPal[i][2] >> 2);
  }

  // Elsewhere, and hanging off the bottom-right corner.
  clear(3);
  // Logical x 200 lands at pixel 100, and pixel 99 must keep the background.
  ASSERT_NE(toolkit::put_fpic(200, 759, 80, 1, handle), 0);
  int top = toolkit::logical_to_py(759);
  EXPECT_EQ(pix(100, top), px[0]);
  EXPECT_EQ(pix(100 + w - 1, top + h - 1), px[w * h - 1]);
  EXPECT_EQ(pix(99, top), 3);
  clear(3);
  // Logical x 1270 puts the first column at pixel 635, so most of the picture falls off the right
  // edge.
  ASSERT_NE(toolkit::put_fpic(1270, 10, 80, 1, handle), 0);
  EXPECT_EQ(pix(635, toolkit::logical_to_py(10)), px[0]);
  toolkit::close_fpic(handle);
}

TEST_F(Picture, MissingDamagedOrClosedPicturesAreNotDrawn) {
  EXPECT_EQ(toolkit::open_fpic((::testing::TempDir() + "no-such-picture.pcx").c_str(), 0), 0);
  Bytes bad = pcx4(8, 8, pattern(8, 8));
  bad.resize(bad.size() - 3);
  EXPECT_EQ(toolkit::open_fpic(write_temp(bad, "cut.pcx").c_str(), 0), 0);
  int handle = toolkit::open_fpic(write_temp(pcx4(8, 8, pattern(8, 8)), "small.pcx").c_str(), 0);
  ASSERT_NE(handle, 0);
  toolkit::close_fpic(handle);
  auto before = snapshot();
  // A closed handle, 0, -1 and an unknown 1000 all return 0 and draw nothing.
  for (int h : {handle, 0, -1, 1000}) EXPECT_EQ(toolkit::put_fpic(0, 959, 80, 1, h), 0) << h;
  EXPECT_TRUE(changed(before).empty());
}

TEST_F(Picture, TheTitlePictureFillsTheScreen) {
  int handle = toolkit::open_fpic(ORV_SOURCE_DIR "/data/title.pcx", 0);
  ASSERT_NE(handle, 0);
  clear(0);
  ASSERT_NE(toolkit::put_fpic(0, 959, 80, 1, handle), 0);
  std::set<int> colours;
  for (int i = 0; i < W * H; ++i) colours.insert(frame()[i]);
  // At least 12 distinct colours on screen show the picture was drawn over the cleared frame.
  EXPECT_GE(colours.size(), 12u);
  toolkit::close_fpic(handle);
}

}  // namespace
