/*
 * Checks the emulated display and its host side: a pixel value goes through a palette register and
 * then the DAC to 24-bit RGB, write_png stores the frame in that form and is read back by a
 * zlib-based decoder, and letterbox and drawable_to_frame map between the 640 by 480 frame and a
 * window of any size. The Input tests drive the shared event queue and the pointer bounds
 * headless, and the Window tests open a real SDL window on an Xvfb server. Palette, pointer, mode
 * and script are global state, so tests put them back as they leave or reset them as they start.
 */
#include <SDL.h>
#include <gtest/gtest.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/input.h"
#include "platform/script.h"
#include "platform/video.h"
#include "platform/video_host.h"
#include "services.h"

using namespace platform;

namespace {

// Puts the palette back as the VGA starts, whatever a test did to it.
void reset_palette() {
  // Register 6 points at DAC 20, and registers 8 to 15 point at DAC 56 to 63.
  const int regs[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
  for (int i = 0; i < 16; ++i) set_palette_register(i, regs[i]);
  for (int i = 0; i < 64; ++i) {
    // Each DAC index holds two bits per channel, one worth 42 and one worth 21. DAC 20 is 010100
    // in binary, so red gets bit 2 (42), green gets bit 4 (21) and blue gets nothing, as
    // PowerOnColours checks.
    auto level = [i](int hi, int lo) {
      return static_cast<uint8_t>(((i >> hi) & 1) * 42 + ((i >> lo) & 1) * 21);
    };
    set_dac(i, Rgb6{level(2, 5), level(1, 4), level(0, 3)});
  }
}

// Values run 0..15 and change every 7 columns and every 5 rows, so scaling or offset errors show
// up as wrong colours. video_touch tells the display the frame has changed.
void fill_pattern() {
  uint8_t* f = frame();
  for (int y = 0; y < kScreenH; ++y)
    for (int x = 0; x < kScreenW; ++x) f[y * kScreenW + x] = uint8_t((x / 7 + y / 5 * 3) & 15);
  video_touch();
}

// Six-bit levels become eight bits: 42 * 255 / 63 = 170 (0xAA) and 21 gives 85 (0x55). Value 6
// goes through register 20 and comes out as 0xAA5500, not 0xAAAA00.
TEST(Palette, PowerOnColours) {
  reset_palette();
  struct {
    uint8_t value;
    uint32_t rgb;
  } cases[] = {
      {0, 0x000000}, {1, 0x0000AA}, {2, 0x00AA00}, {4, 0xAA0000},  {6, 0xAA5500},
      {7, 0xAAAAAA}, {8, 0x555555}, {9, 0x5555FF}, {14, 0xFFFF55}, {15, 0xFFFFFF},
  };
  for (auto& c : cases) EXPECT_EQ(pixel_rgb(c.value), c.rgb) << int(c.value);
  EXPECT_EQ(palette_register(6), 20);
  EXPECT_EQ(dac(20).r, 42);
  EXPECT_EQ(dac(20).g, 21);
  EXPECT_EQ(dac(20).b, 0);
}

TEST(Palette, ValueGoesThroughRegisterThenDac) {
  reset_palette();
  set_dac(9, Rgb6{63, 0, 32});
  EXPECT_NE(pixel_rgb(3), 0xFF0081u);  // register 3 does not point at DAC 9 yet
  set_palette_register(3, 9);
  EXPECT_EQ(pixel_rgb(3), 0xFF0081u);  // six bits to eight: 32 * 255 / 63 = 129
  // Only the low four bits of a pixel reach the attribute controller.
  EXPECT_EQ(pixel_rgb(0x13), pixel_rgb(3));
  // Out-of-range writes are ignored, levels keep six bits.
  set_palette_register(16, 1);
  set_palette_register(-1, 1);
  set_dac(256, Rgb6{1, 1, 1});
  // The high bits are dropped, not clamped: 0xFF keeps 63 and 0x40 becomes 0.
  set_dac(10, Rgb6{0xFF, 0x40, 0x3F});
  EXPECT_EQ(dac(10).r, 63);
  EXPECT_EQ(dac(10).g, 0);
  reset_palette();
  // After the reset, register 3 points at DAC 3 again.
  EXPECT_EQ(pixel_rgb(3), 0x00AAAAu);
}

// A PNG read back with zlib: every chunk's CRC checked, the image data
// inflated and unfiltered (the writer uses filter 0 only, but a reader must
// not assume it).
struct Png {
  // rgb holds three bytes per pixel, rows top to bottom, without the per-row filter bytes.
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;
};

// PNG stores chunk lengths, CRCs and IHDR sizes big-endian.
uint32_t be32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

::testing::AssertionResult read_png(const std::string& path, Png* out) {
  std::ifstream f(path, std::ios::binary);
  // A file that is missing reads as empty and fails on the signature.
  std::vector<uint8_t> b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  static const uint8_t sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (b.size() < 8 || std::memcmp(b.data(), sig, 8) != 0)
    return ::testing::AssertionFailure() << "no signature";
  size_t pos = 8;
  std::vector<uint8_t> idat;
  bool ended = false;
  // Each chunk takes 12 bytes around its data: a length, a type, the data and a CRC.
  while (pos + 12 <= b.size() && !ended) {
    uint32_t len = be32(&b[pos]);
    // The bound is checked before any data or CRC is touched, so a length that lies cannot read
    // past the buffer.
    if (pos + 12 + len > b.size()) return ::testing::AssertionFailure() << "chunk past the end";
    std::string type(reinterpret_cast<const char*>(&b[pos + 4]), 4);
    const uint8_t* data = &b[pos + 8];
    // The CRC covers the type and the data but not the length.
    uLong crc = crc32(0, &b[pos + 4], len + 4);
    if (crc != be32(data + len)) return ::testing::AssertionFailure() << "bad CRC in " << type;
    if (type == "IHDR") {
      // IHDR byte 8 is the bit depth, byte 9 the colour type (2 is RGB) and byte 12 the interlace
      // method, which must be none.
      if (len != 13 || data[8] != 8 || data[9] != 2 || data[12] != 0)
        return ::testing::AssertionFailure() << "not 8-bit RGB";
      out->w = int(be32(data));
      out->h = int(be32(data + 4));
    } else if (type == "IDAT") {
      // Image data may be split over several IDAT chunks and is inflated as one zlib stream.
      idat.insert(idat.end(), data, data + len);
    } else if (type == "IEND") {
      ended = true;
    }
    pos += 12 + len;
  }
  // A missing IHDR also lands here, because the width stays 0.
  if (!ended || out->w <= 0 || out->h <= 0) return ::testing::AssertionFailure() << "no IEND";
  size_t stride = size_t(out->w) * 3;
  // Each row is one filter byte followed by its pixel bytes.
  std::vector<uint8_t> raw((stride + 1) * out->h);
  uLongf rawlen = raw.size();
  // The data must inflate to exactly the expected size; a shorter or a longer stream fails.
  if (uncompress(raw.data(), &rawlen, idat.data(), idat.size()) != Z_OK || rawlen != raw.size())
    return ::testing::AssertionFailure() << "image data does not inflate to the size";
  out->rgb.assign(stride * out->h, 0);
  for (int y = 0; y < out->h; ++y) {
    uint8_t filter = raw[y * (stride + 1)];
    const uint8_t* src = &raw[y * (stride + 1) + 1];
    uint8_t* dst = &out->rgb[y * stride];
    // Filters predict from bytes already decoded, so the row above is taken from the output.
    const uint8_t* up = y ? dst - stride : nullptr;
    for (size_t i = 0; i < stride; ++i) {
      // a is the same channel one pixel to the left, u the byte above and c the one above-left,
      // each 0 outside the image.
      int a = i >= 3 ? dst[i - 3] : 0, u = up ? up[i] : 0, c = (i >= 3 && up) ? up[i - 3] : 0;
      int pred = 0;
      switch (filter) {
        case 0:
          pred = 0;
          break;
        case 1:
          pred = a;
          break;
        case 2:
          pred = u;
          break;
        case 3:
          pred = (a + u) / 2;
          break;
        case 4: {
          // Paeth: on a tie the left byte wins, then the one above.
          int p = a + u - c, pa = std::abs(p - a), pb = std::abs(p - u), pc = std::abs(p - c);
          pred = (pa <= pb && pa <= pc) ? a : pb <= pc ? u : c;
          break;
        }
        default:
          return ::testing::AssertionFailure() << "bad filter " << int(filter);
      }
      // The sum wraps modulo 256, as PNG filtering requires.
      dst[i] = uint8_t(src[i] + pred);
    }
  }
  return ::testing::AssertionSuccess();
}

std::string temp_path(const char* name) {
  return ::testing::TempDir() + "orv_video_" + std::to_string(getpid()) + "_" + name;
}

// The pointer is shown on screen, yet the shot must equal the bare frame through the current
// palette; register 5 is changed first, so a stale palette would show.
TEST(Png, ShotIsTheFrameThroughThePaletteWithoutThePointer) {
  ASSERT_TRUE(video_set_headless(true));
  ASSERT_TRUE(video_graphics(true));
  reset_palette();
  fill_pattern();
  set_palette_register(5, 62);  // a changed palette shows in the shot
  video_set_pointer(10, 10, true);
  std::string path = temp_path("frame.png");
  ASSERT_TRUE(write_png(path.c_str()));
  Png png;
  ASSERT_TRUE(read_png(path, &png));
  ASSERT_EQ(png.w, kScreenW);
  ASSERT_EQ(png.h, kScreenH);
  int mismatches = 0;
  for (int i = 0; i < kScreenW * kScreenH; ++i) {
    uint32_t want = pixel_rgb(frame()[i]);
    uint32_t got = uint32_t(png.rgb[i * 3]) << 16 | png.rgb[i * 3 + 1] << 8 | png.rgb[i * 3 + 2];
    // Only the first four mismatches are reported, so a wholly wrong image does not flood the log.
    if (got != want && ++mismatches < 5) ADD_FAILURE() << "pixel " << i << std::hex << " " << got;
  }
  EXPECT_EQ(mismatches, 0);

  // An independent decoder agrees, when netpbm is there.
  if (std::system("command -v pngtopnm >/dev/null 2>&1") == 0) {
    std::string ppm = temp_path("frame.ppm");
    ASSERT_EQ(std::system(("pngtopnm '" + path + "' > '" + ppm + "' 2>/dev/null").c_str()), 0);
    std::ifstream f(ppm, std::ios::binary);
    std::string magic;
    int w, h, maxv;
    f >> magic >> w >> h >> maxv;
    // Skips the single whitespace byte between the PPM header and the pixels.
    f.get();
    EXPECT_EQ(magic, "P6");
    EXPECT_EQ(w, kScreenW);
    EXPECT_EQ(h, kScreenH);
    std::vector<uint8_t> px(size_t(w) * h * 3);
    f.read(reinterpret_cast<char*>(px.data()), std::streamsize(px.size()));
    EXPECT_TRUE(f.good());
    EXPECT_TRUE(px == png.rgb);
    std::remove(ppm.c_str());
  }
  std::remove(path.c_str());
  // Pointer, palette and mode go back for the tests that follow.
  video_set_pointer(10, 10, false);
  reset_palette();
  video_graphics(false);
}

TEST(Png, UnwritablePathFails) {
  EXPECT_FALSE(write_png("/nonexistent/dir/x.png"));
  EXPECT_FALSE(write_png(""));
}

// The frame is scaled by the largest whole factor that fits and then centred: at 1400 by 1000 a
// scale of 2 gives 1280 by 960 at (60, 20). A window smaller than the frame shrinks it in its
// aspect: 400 by 200 gives 266 by 199 at x = 67. A size of zero or below falls back to 640 by 480
// at the origin.
TEST(Letterbox, WholeScalesCentredAndShrinkBelowTheFrame) {
  struct {
    int w, h;
    Letterbox lb;
  } cases[] = {
      {640, 480, {0, 0, 640, 480}},       {1280, 960, {0, 0, 1280, 960}},
      {1400, 1000, {60, 20, 1280, 960}},  {1919, 1079, {319, 59, 1280, 960}},
      {2000, 1000, {360, 20, 1280, 960}}, {640, 1000, {0, 260, 640, 480}},
      {1279, 959, {319, 239, 640, 480}},  {3840, 2160, {640, 120, 2560, 1920}},
      {320, 240, {0, 0, 320, 240}},       {400, 200, {67, 0, 266, 199}},
      {0, 0, {0, 0, 640, 480}},           {-5, 100, {0, 0, 640, 480}},
  };
  for (auto& c : cases) {
    Letterbox lb = letterbox(c.w, c.h);
    EXPECT_EQ(lb.x, c.lb.x) << c.w << "x" << c.h;
    EXPECT_EQ(lb.y, c.lb.y) << c.w << "x" << c.h;
    EXPECT_EQ(lb.w, c.lb.w) << c.w << "x" << c.h;
    EXPECT_EQ(lb.h, c.lb.h) << c.w << "x" << c.h;
  }
}

// Points in the drawable have the offset removed, are divided by the scale and are clamped to the
// frame: 62 gives (62 - 60) / 2 = 1, and points outside the picture land on its nearest edge.
TEST(Letterbox, DrawablePointsToFramePixels) {
  const Letterbox lb{60, 20, 1280, 960};
  struct {
    int dx, dy, fx, fy;
  } cases[] = {
      {60, 20, 0, 0},       {61, 21, 0, 0},        {62, 22, 1, 1},
      {700, 500, 320, 240}, {1339, 979, 639, 479}, {0, 0, 0, 0},
      {59, 19, 0, 0},       {1340, 980, 639, 479}, {5000, -7, 639, 0},
  };
  for (auto& c : cases) {
    int fx = -1, fy = -1;
    drawable_to_frame(lb, c.dx, c.dy, &fx, &fy);
    EXPECT_EQ(fx, c.fx) << c.dx << "," << c.dy;
    EXPECT_EQ(fy, c.fy) << c.dx << "," << c.dy;
  }
  // Shrunk below the frame: 266 drawable pixels stand for 640.
  int fx, fy;
  // 133 pixels in at 266 wide is halfway across, so 320. Row 199 of 199 scales to 480 and is
  // clamped to 479.
  drawable_to_frame(Letterbox{67, 0, 266, 199}, 67 + 133, 199, &fx, &fy);
  EXPECT_EQ(fx, 320);
  EXPECT_EQ(fy, 479);
}

// The largest whole scale that fits the desktop, at least 1: 1920 by 1080 allows 1080 / 480 =
// 2.25, so 2. The largest size tested gives 16.
TEST(Letterbox, WindowScaleFitsTheDesktop) {
  struct {
    int w, h, scale;
  } cases[] = {{1600, 1200, 2}, {1920, 1080, 2}, {3840, 2160, 4}, {1366, 768, 1},
               {800, 600, 1},   {100, 100, 1},   {0, 0, 1},       {100000, 100000, 16}};
  for (auto& c : cases) EXPECT_EQ(window_scale_for(c.w, c.h), c.scale) << c.w << "x" << c.h;
}

// A usable area only just taller than scale 2 gets scale 2 while the frame
// is unknown; the frame the window manager reports then decides.
TEST(Letterbox, WindowScaleAllowsForTheFrame) {
  // With a frame of 41 the height left is 1000 - 41 = 959, one short of 960, so the scale falls to
  // 1. A negative frame counts as none.
  struct {
    int w, h, frame_w, frame_h, scale;
  } cases[] = {
      {1400, 1000, 0, kTitleBarGuess, 2},
      {1400, 1000, 2, 38, 2},
      {1400, 1000, 0, 41, 1},
      {1290, 1000, 12, 30, 1},
      {1280, 960, 0, 0, 2},
      {1400, 1000, -5, -5, 2},
  };
  for (auto& c : cases)
    EXPECT_EQ(window_scale_for(c.w, c.h, c.frame_w, c.frame_h), c.scale)
        << c.w << "x" << c.h << " frame " << c.frame_w << "x" << c.frame_h;
  // With no frame given, the result is the same as with the title bar guess.
  EXPECT_EQ(window_scale_for(1400, 1000), 2);
}

class Input : public ::testing::Test {
 protected:
  // Stops any script and empties the queue, so that only the events a test pushes come back.
  void SetUp() override {
    ASSERT_TRUE(video_set_headless(true));
    script_start({}, "");
    set_pointer_bounds(0, 0, kScreenW - 1, kScreenH - 1);
    HostEvent e;
    while (poll_host_event(e, 0)) {
    }
  }
  // Puts the full-frame bounds back for the tests that follow.
  void TearDown() override { set_pointer_bounds(0, 0, kScreenW - 1, kScreenH - 1); }
  static HostEvent mouse(int x, int y, uint8_t buttons, uint8_t bits) {
    HostEvent e{};
    e.kind = HostEventKind::Mouse;
    e.x = int16_t(x);
    e.y = int16_t(y);
    e.buttons = buttons;
    e.mouse_bits = bits;
    return e;
  }
};

TEST_F(Input, PointerKeptWithinBounds) {
  // Bounds given the wrong way round are swapped, so x stays in 10..300 and y in 20..200.
  set_pointer_bounds(300, 200, 10, 20);  // given the wrong way round
  HostEvent e;
  push_host_event(mouse(600, 400, 1, kLeftPressed));
  ASSERT_TRUE(poll_host_event(e, 0));
  EXPECT_EQ(e.x, 300);
  EXPECT_EQ(e.y, 200);
  PointerState p = pointer_state();
  EXPECT_EQ(p.x, 300);
  EXPECT_EQ(p.y, 200);
  EXPECT_EQ(p.buttons, 1);
  push_host_event(mouse(-50, 5, 0, kLeftReleased));
  ASSERT_TRUE(poll_host_event(e, 0));
  EXPECT_EQ(pointer_state().x, 10);
  EXPECT_EQ(pointer_state().y, 20);
  EXPECT_EQ(pointer_state().buttons, 0);
  warp_pointer(1000, 100);
  EXPECT_EQ(pointer_state().x, 300);
  EXPECT_EQ(pointer_state().y, 100);
  // Narrowing the bounds pulls the pointer in.
  set_pointer_bounds(0, 0, 50, 50);
  EXPECT_EQ(pointer_state().x, 50);
  EXPECT_EQ(pointer_state().y, 50);
  set_pointer_bounds(-100, -100, 5000, 5000);
  warp_pointer(5000, 5000);
  // Bounds wider than the frame still leave the pointer inside it.
  EXPECT_EQ(pointer_state().x, kScreenW - 1);
  EXPECT_EQ(pointer_state().y, kScreenH - 1);
}

TEST_F(Input, EventsComeInOrderAndCarryTheShiftState) {
  HostEvent k{};
  k.kind = HostEventKind::Key;
  k.key = 0x2100;
  k.shift = kAlt;
  push_host_event(k);
  push_host_event(mouse(5, 6, 0, kMouseMoved));
  HostEvent q{};
  q.kind = HostEventKind::Quit;
  push_host_event(q);
  HostEvent e;
  ASSERT_TRUE(poll_host_event(e, 0));
  EXPECT_EQ(e.key, 0x2100);
  // shift_flags follows the last event handed out, so the mouse event after it resets the flags to
  // 0.
  EXPECT_EQ(shift_flags(), kAlt);
  ASSERT_TRUE(poll_host_event(e, 0));
  EXPECT_EQ(e.kind, HostEventKind::Mouse);
  EXPECT_EQ(shift_flags(), 0);
  ASSERT_TRUE(poll_host_event(e, 0));
  EXPECT_EQ(e.kind, HostEventKind::Quit);
  EXPECT_FALSE(poll_host_event(e, 0));
}

// The queue has a fixed size: more than 16 pushes survive, fewer than the full 1000, and the rest
// are dropped.
TEST_F(Input, FullQueueDropsRatherThanGrows) {
  for (int i = 0; i < 1000; ++i) push_host_event(mouse(i % 640, 0, 0, kMouseMoved));
  HostEvent e;
  int n = 0;
  while (poll_host_event(e, 0)) ++n;
  EXPECT_GT(n, 16);
  EXPECT_LT(n, 1000);
}

// A headless wait must wake when another thread pushes, long before its 20 s timeout runs out.
TEST_F(Input, HeadlessWaitWakesForAnEventFromAnotherThread) {
  std::thread t([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    HostEvent k{};
    k.kind = HostEventKind::Key;
    k.key = 0x1C0D;
    push_host_event(k);
  });
  HostEvent e;
  uint32_t t0 = monotonic_ms();
  bool got = poll_host_event(e, 20000);
  uint32_t took = monotonic_ms() - t0;
  t.join();
  ASSERT_TRUE(got);
  EXPECT_EQ(e.key, 0x1C0D);
  EXPECT_LT(took, 10000u) << "the wait ran out instead of waking";
}

TEST_F(Input, EmptyPollWaitsAboutAsLongAsAsked) {
  HostEvent e;
  uint32_t t0 = monotonic_ms();
  EXPECT_FALSE(poll_host_event(e, 40));
  EXPECT_GE(monotonic_ms() - t0, 40u);
}

// The real window, on an X server of its own: no window manager to move or
// resize it, the same on every machine, nothing shown on a desktop. One
// server for the whole run, as SDL keeps its connection to the end.
class Window : public ::testing::Test {
 protected:
  // The statics start Xvfb only on the first SetUp, and a failed start fails every Window test
  // with the same reason. A scale of 2 makes the window 1280 by 960, the size settle waits for.
  void SetUp() override {
#if defined(__SANITIZE_ADDRESS__)
    // SDL with a display loads D-Bus and the X libraries, which keep
    // blocks to the end that the sanitizer cannot trace to them; the
    // headless tests cover our own leaks. TearDown turns it back on.
    __lsan_disable();
#endif
    static testsvc::Child xvfb;
    static std::string display, problem;
    static bool up = testsvc::start_xvfb(xvfb, display, problem);
    ASSERT_TRUE(up) << problem;
    setenv("DISPLAY", display.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    script_start({}, "");
    setenv("ORVINDALE_SCALE", "2", 1);
    ASSERT_TRUE(video_set_headless(false));
    ASSERT_TRUE(video_graphics(true)) << video_error();
    reset_palette();
  }
  void TearDown() override {
    video_graphics(false);
    // Back to headless, which the other suites expect.
    video_set_headless(true);
    unsetenv("ORVINDALE_SCALE");
#if defined(__SANITIZE_ADDRESS__)
    __lsan_enable();
#endif
  }
  // Polls until the window's drawable has this size (the window manager or
  // X server may take a moment).
  static bool settle(int w, int h, std::vector<uint32_t>* px) {
    // At most 200 polls of 10 ms, about two seconds; each poll also handles the window's pending
    // events.
    for (int i = 0; i < 200; ++i) {
      HostEvent e;
      poll_host_event(e, 10);
      int ow, oh;
      if (video_window_pixels(px, &ow, &oh) && ow == w && oh == h) return true;
    }
    return false;
  }
};

TEST_F(Window, ShowsTheFrameScaledLetterboxedWithThePointer) {
  fill_pattern();
  video_set_pointer(100, 50, true);
  std::vector<uint32_t> px;
  ASSERT_TRUE(settle(1280, 960, &px));
  // Takes the low 24 bits of the drawable pixel, dropping the top byte.
  auto at = [&](int x, int y, int w) { return px[size_t(y) * w + x] & 0xFFFFFF; };
  int bad = 0;
  // Every 7th row and every 5th column is checked, each as a 2 by 2 block of drawable pixels.
  for (int y = 0; y < kScreenH; y += 7)
    for (int x = 0; x < kScreenW; x += 5) {
      // The pointer covers frame pixels 100..111 by 50..66 and is checked on its own.
      if (x >= 100 && x < 112 && y >= 50 && y < 67) continue;  // under the pointer
      uint32_t want = pixel_rgb(frame()[y * kScreenW + x]);
      for (int sy = 0; sy < 2; ++sy)
        for (int sx = 0; sx < 2; ++sx)
          if (at(2 * x + sx, 2 * y + sy, 1280) != want) ++bad;
    }
  EXPECT_EQ(bad, 0) << "pixels not scaled by two";
  // The arrow: black tip, white inside, not in the frame.
  EXPECT_EQ(at(200, 100, 1280), 0x000000u);
  EXPECT_EQ(at(2 * 101 + 1, 2 * 52 + 1, 1280), 0xFFFFFFu);
  // The frame pixel under the white is not colour 15, so the white must come from the pointer
  // drawn over the frame.
  EXPECT_NE(frame()[52 * kScreenW + 101], 15);

  SDL_Window* w = video_window();
  ASSERT_NE(w, nullptr);
  // At 1400 by 1000 the picture sits at (60, 20) with black borders; column 59 is still border.
  SDL_SetWindowSize(w, 1400, 1000);
  ASSERT_TRUE(settle(1400, 1000, &px)) << "the window did not take the new size";
  EXPECT_EQ(at(10, 10, 1400), 0u);
  EXPECT_EQ(at(1395, 995, 1400), 0u);
  EXPECT_EQ(at(59, 500, 1400), 0u);
  EXPECT_EQ(at(60 + 2 * 320, 20 + 2 * 240, 1400), pixel_rgb(frame()[240 * kScreenW + 320]));
  EXPECT_EQ(at(60, 20, 1400), pixel_rgb(frame()[0]));
  video_set_pointer(0, 0, false);
}

TEST_F(Window, SdlInputBecomesPcInput) {
  std::vector<uint32_t> px;
  ASSERT_TRUE(settle(1280, 960, &px));
  HostEvent e;
  while (poll_host_event(e, 0)) {
  }
  SDL_Event s{};
  s.type = SDL_KEYDOWN;
  s.key.keysym.sym = SDLK_f;
  s.key.keysym.mod = KMOD_LALT;
  SDL_PushEvent(&s);
  s = SDL_Event{};
  s.type = SDL_MOUSEMOTION;
  // Window point (700, 500) at scale 2 is frame point (350, 250); (3, 959) becomes (1, 479).
  s.motion.x = 700;
  s.motion.y = 500;
  SDL_PushEvent(&s);
  s = SDL_Event{};
  s.type = SDL_MOUSEBUTTONDOWN;
  s.button.button = SDL_BUTTON_RIGHT;
  s.button.x = 3;
  s.button.y = 959;
  SDL_PushEvent(&s);
  s = SDL_Event{};
  s.type = SDL_QUIT;
  SDL_PushEvent(&s);

  ASSERT_TRUE(poll_host_event(e, 100));
  EXPECT_EQ(e.kind, HostEventKind::Key);
  // Alt with f gives the same code and flag as the script's "Alt-F".
  EXPECT_EQ(e.key, 0x2100);
  EXPECT_EQ(e.shift, kAlt);
  ASSERT_TRUE(poll_host_event(e, 100));
  EXPECT_EQ(e.kind, HostEventKind::Mouse);
  EXPECT_EQ(e.mouse_bits, kMouseMoved);
  EXPECT_EQ(e.x, 350);
  EXPECT_EQ(e.y, 250);
  ASSERT_TRUE(poll_host_event(e, 100));
  EXPECT_EQ(e.mouse_bits, kRightPressed);
  // The right button is bit value 2 in buttons.
  EXPECT_EQ(e.buttons, 2);
  EXPECT_EQ(e.x, 1);
  EXPECT_EQ(e.y, 479);
  ASSERT_TRUE(poll_host_event(e, 100));
  EXPECT_EQ(e.kind, HostEventKind::Quit);
}

// Alt-Enter switches the window to full screen and back to the size it
// had; the program never sees the key. (Xvfb has no window manager to
// resize the X window, so the letterboxed picture itself is left to the
// Letterbox tests: 1600 x 1200 holds scale 2 at 160, 120.)
TEST_F(Window, AltEnterTogglesFullScreen) {
  std::vector<uint32_t> px;
  ASSERT_TRUE(settle(1280, 960, &px));
  HostEvent e;
  while (poll_host_event(e, 0)) {
  }
  auto press = [](SDL_Keycode sym, uint16_t mod) {
    SDL_Event s{};
    s.type = SDL_KEYDOWN;
    s.key.keysym.sym = sym;
    s.key.keysym.mod = mod;
    SDL_PushEvent(&s);
  };
  // 1600 by 1200 fits scale 2 with the picture at (160, 120).
  Letterbox lb = letterbox(1600, 1200);
  EXPECT_EQ(lb.x, 160);
  EXPECT_EQ(lb.y, 120);
  EXPECT_EQ(lb.w, 1280);

  press(SDLK_RETURN, KMOD_LALT);
  while (poll_host_event(e, 20)) EXPECT_NE(e.kind, HostEventKind::Key) << std::hex << e.key;
  EXPECT_TRUE(video_fullscreen());
  EXPECT_TRUE(SDL_GetWindowFlags(video_window()) & SDL_WINDOW_FULLSCREEN_DESKTOP);

  // Keypad Enter with right Alt toggles as well, back to the window.
  press(SDLK_KP_ENTER, KMOD_RALT);
  while (poll_host_event(e, 20)) EXPECT_NE(e.kind, HostEventKind::Key) << std::hex << e.key;
  EXPECT_FALSE(video_fullscreen());
  ASSERT_TRUE(settle(1280, 960, &px)) << "the window did not come back to its size";
}

}  // namespace
