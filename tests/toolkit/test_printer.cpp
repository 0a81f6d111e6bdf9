// Printer output. The drivers' byte streams are checked against netpbm's
// own converters run on the same bitmaps (pbmtolj, pbmtoepson), then
// print_area is run from the screen into a real port target.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/dos.h"
#include "platform/lpt.h"
#include "support/frame_fixture.h"
#include "toolkit/printer.h"

namespace {

using toolkit::PrxBitmap;
using toolkit::PrxDriver;
using Bytes = std::vector<uint8_t>;

std::string temp_path(const std::string& name) {
  return ::testing::TempDir() + "prx_" + std::to_string(getpid()) + "_" + name;
}

Bytes slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool on_path(const char* tool) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');)
    if (access((dir + "/" + tool).c_str(), X_OK) == 0) return true;
  return false;
}

// Runs a netpbm converter on the bitmap written as a raw PBM file.
Bytes netpbm(const char* tool, const std::string& options, const PrxBitmap& b) {
  if (!on_path(tool)) {
    ADD_FAILURE() << tool << " is missing: install netpbm (scripts/deps.sh)";
    return {};
  }
  std::string pbm = temp_path("in.pbm");
  {
    std::ofstream out(pbm, std::ios::binary);
    out << "P4\n" << b.width << " " << b.height << "\n";
    out.write(reinterpret_cast<const char*>(b.bits.data()),
              static_cast<std::streamsize>(b.bits.size()));
  }
  std::string cmd = std::string(tool) + " " + options + " '" + pbm + "' 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  Bytes bytes;
  if (!p) {
    ADD_FAILURE() << "cannot run " << cmd;
    return bytes;
  }
  uint8_t buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) bytes.insert(bytes.end(), buf, buf + n);
  EXPECT_EQ(pclose(p), 0) << cmd;
  std::remove(pbm.c_str());
  return bytes;
}

// Small pictures with the awkward spots: widths that are not whole bytes,
// heights that end inside a band, blank bands and blank trailing columns,
// more than 255 columns, a single dot.
struct Picture {
  const char* name;
  PrxBitmap bitmap;
};

std::vector<Picture> pictures() {
  std::vector<Picture> out;
  PrxBitmap b;
  b.resize(43, 30);  // a diagonal through a box, a dot in the last corner
  for (int i = 0; i < 30; ++i) b.set(i, i);
  for (int x = 20; x <= 40; ++x) b.set(x, 5), b.set(x, 20);
  for (int y = 5; y <= 20; ++y) b.set(20, y), b.set(40, y);
  b.set(42, 29);
  out.push_back({"diagonal_and_box", b});

  b.resize(17, 50);  // ink only near the top and bottom, and only at the left
  for (int y = 0; y < 4; ++y) b.set(y, y);
  for (int y = 40; y < 50; ++y) b.set(5, y);
  out.push_back({"blank_bands", b});

  b.resize(300, 9);  // a 9th row alone in its band, 300 columns
  for (int x = 0; x < 300; x += 3) b.set(x, 8);
  b.set(299, 0);
  out.push_back({"wide", b});

  b.resize(1, 1);
  b.set(0, 0);
  out.push_back({"single_dot", b});

  b.resize(8, 24);  // nothing at all
  out.push_back({"empty", b});
  return out;
}

TEST(PrinterEncode, PclMatchesPbmtolj) {
  for (const auto& [name, b] : pictures()) {
    // The band carries no job reset and no page setup (-noreset, -float):
    // those belong to the job, written by the caller before the first band.
    Bytes theirs = netpbm("pbmtolj", "-resolution 100 -noreset -float", b);
    Bytes ours = toolkit::prx_encode(PrxDriver::pcl, b);
    EXPECT_EQ(ours, theirs) << name << "\nours:   " << std::string(ours.begin(), ours.end())
                            << "\ntheirs: " << std::string(theirs.begin(), theirs.end());
  }
}

// An Epson stream read back as the printer would act on it.
struct Band {
  int dpi = 0;  // 0: no graphics in this band
  int bytes_per_column = 0;
  Bytes data;
  bool operator==(const Band&) const = default;
};
struct EpsonJob {
  int spacing_216 = 0;  // line spacing in 1/216" while the bands print (9-pin)
  int spacing_180 = 0;  // ESC 3 n read as n/180" (24-pin)
  std::vector<Band> bands;
  std::string other;  // everything else, for messages and checks
  bool ok = true;
};

EpsonJob parse_epson(const Bytes& s) {
  EpsonJob job;
  Band band;
  for (size_t i = 0; i < s.size();) {
    uint8_t c = s[i];
    auto need = [&](size_t n) {
      if (i + n > s.size()) job.ok = false;
      return job.ok;
    };
    if (c == 0x1B && need(2)) {
      uint8_t cmd = s[i + 1];
      int mode = -1, head = 2;
      if (cmd == 'A' && need(3)) {
        job.spacing_216 = s[i + 2] * 3, i += 3;
        continue;
      }
      if (cmd == '3' && need(3)) {
        job.spacing_216 = s[i + 2], job.spacing_180 = s[i + 2], i += 3;
        continue;
      }
      if (cmd == 'L') mode = 1;
      if (cmd == 'K') mode = 0;
      if (cmd == '*' && need(3)) mode = s[i + 2], head = 3;
      if (mode < 0) {  // ESC @, ESC 2: set-up and reset
        job.other += "ESC " + std::string(1, static_cast<char>(cmd)) + " ";
        i += 2;
        continue;
      }
      if (!need(head + 2)) break;
      int cols = s[i + head] | s[i + head + 1] << 8;
      int per = mode >= 32 ? 3 : 1;
      static const int dpi8[] = {60, 120, 120, 240, 80, 72, 90, 144};
      int dpi = mode < 8 ? dpi8[mode] : mode == 33 ? 120 : mode == 39 ? 180 : -1;
      size_t start = i + head + 2;
      if (!need(head + 2 + static_cast<size_t>(cols) * per)) break;
      band = {dpi, per, Bytes(s.begin() + start, s.begin() + start + cols * per)};
      i = start + static_cast<size_t>(cols) * per;
      continue;
    }
    if (c == '\n') {
      job.bands.push_back(band);
      band = {};
    } else if (c == '\f') {
      job.other += "FF ";
    } else if (c != '\r') {
      job.other += "? ";
      job.ok = false;
    }
    ++i;
  }
  if (band.dpi) job.ok = false;  // graphics never ended by a line feed
  return job;
}

std::string show(const std::vector<Band>& bands) {
  std::string s;
  for (const auto& b : bands)
    s += std::to_string(b.dpi) + ":" + std::to_string(b.data.size()) + " ";
  return s;
}

// pbmtoepson writes ESC A 8 and ESC * 1 with LF; the driver writes ESC 3 24
// and ESC L (the same spacing and density in the forms IBM's Proprinter
// takes too) with CR LF, and leaves the form feed and reset to the caller.
// The bands themselves must be identical.
TEST(PrinterEncode, Epson9MatchesPbmtoepson) {
  for (const auto& [name, b] : pictures()) {
    EpsonJob theirs = parse_epson(netpbm("pbmtoepson", "-protocol=escp9 -dpi=120", b));
    Bytes raw = toolkit::prx_encode(PrxDriver::epson9, b);
    EpsonJob ours = parse_epson(raw);
    ASSERT_TRUE(theirs.ok && ours.ok) << name;
    EXPECT_EQ(ours.spacing_216, theirs.spacing_216) << name;
    EXPECT_EQ(ours.bands, theirs.bands)
        << name << "\nours:   " << show(ours.bands) << "\ntheirs: " << show(theirs.bands);
    EXPECT_EQ(ours.other, "ESC 2 ") << name;  // 1/6" again for the text after the picture
    EXPECT_EQ(std::string(raw.begin(), raw.begin() + 3),
              "\x1b"
              "3\x18")
        << name;
  }
}

// netpbm has no 24-pin converter. A 24-dot band is three 8-dot bands of
// pbmtoepson one above the other, column by column, so its bytes follow
// from theirs exactly.
TEST(PrinterEncode, Epson24IsThreeStackedPbmtoepsonBands) {
  for (const auto& [name, b] : pictures()) {
    EpsonJob eight = parse_epson(netpbm("pbmtoepson", "-protocol=escp9 -dpi=120", b));
    EpsonJob ours = parse_epson(toolkit::prx_encode(PrxDriver::epson24, b));
    ASSERT_TRUE(eight.ok && ours.ok) << name;
    std::vector<Band> want;
    for (size_t k = 0; k < eight.bands.size(); k += 3) {
      Band w;
      size_t cols = 0;
      for (size_t j = k; j < k + 3 && j < eight.bands.size(); ++j)
        cols = std::max(cols, eight.bands[j].data.size());
      if (cols) {
        w = {120, 3, Bytes(cols * 3, 0)};
        for (size_t j = k; j < k + 3 && j < eight.bands.size(); ++j)
          for (size_t c = 0; c < eight.bands[j].data.size(); ++c)
            w.data[c * 3 + (j - k)] = eight.bands[j].data[c];
      }
      want.push_back(w);
    }
    EXPECT_EQ(ours.bands, want) << name << "\nours: " << show(ours.bands)
                                << "\nwant: " << show(want);
    EXPECT_EQ(ours.spacing_180, 24) << name;
    EXPECT_EQ(ours.other, "ESC 2 ") << name;
  }
}

// ---- rendering the screen ----

class PrinterRender : public toolkit_test::FrameTest {};

TEST_F(PrinterRender, InkColours) {
  // Five one-pixel columns in colours 0, 1, 7, 14 and 15 on white.
  clear(15);
  const uint8_t colours[] = {0, 1, 7, 14, 15};
  for (int i = 0; i < 5; ++i) pix(10 + 2 * i, 10) = colours[i];
  struct Case {
    uint16_t mask;
    bool prints[5];
  } cases[] = {
      {0, {true, true, true, true, false}},         // every colour but white
      {0x0081, {true, false, true, false, false}},  // black and grey only
      {0xFFFF, {true, true, true, true, true}},
  };
  for (const auto& c : cases) {
    PrxBitmap b = toolkit::prx_render(frame(), 10, 10, 18, 10, 0, 1, 0, 0, c.mask, PrxDriver::pcl);
    ASSERT_EQ(b.width, 9);
    for (int i = 0; i < 5; ++i)
      EXPECT_EQ(b.dot(2 * i, 0), c.prints[i]) << "mask " << c.mask << " colour " << int(colours[i]);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(b.dot(2 * i + 1, 0), c.mask == 0xFFFF) << c.mask;
  }
}

TEST_F(PrinterRender, ThinLinesSurviveScaling) {
  // Staff lines one pixel thick, five pixels apart, and one-pixel stems,
  // in the printed screen area, at every driver's size.
  clear(15);
  const int top = 84, bottom = 349, left = 0, right = 634;
  int lines = 0, stems = 0;
  for (int y = top + 2; y <= bottom; y += 5, ++lines)
    std::memset(&pix(left, y), 0, right - left + 1);
  for (int x = left + 3; x <= right; x += 7, ++stems)
    for (int y = top; y <= bottom; ++y) pix(x, y) = 0;
  struct Case {
    PrxDriver d;
    int w, h;
  } cases[] = {
      {PrxDriver::pcl, 680, 239}, {PrxDriver::epson9, 750, 0}, {PrxDriver::epson24, 750, 0}};
  for (const auto& c : cases) {
    PrxBitmap b = toolkit::prx_render(frame(), left, top, right, bottom, c.w, c.h, 0, 0, 0, c.d);
    // Along the column with least ink (between stems) every staff line
    // is a run of its own; along the row with least ink, every stem.
    auto runs = [](int n, auto&& ink) {
      int count = 0;
      for (int i = 0; i < n; ++i) count += ink(i) && (i == 0 || !ink(i - 1));
      return count;
    };
    std::vector<int> in_col(b.width), in_row(b.height);
    for (int yy = 0; yy < b.height; ++yy)
      for (int xx = 0; xx < b.width; ++xx)
        if (b.dot(xx, yy)) ++in_col[xx], ++in_row[yy];
    int x = static_cast<int>(std::min_element(in_col.begin(), in_col.end()) - in_col.begin());
    int y = static_cast<int>(std::min_element(in_row.begin(), in_row.end()) - in_row.begin());
    EXPECT_EQ(runs(b.height, [&](int i) { return b.dot(x, i); }), lines) << int(c.d);
    EXPECT_EQ(runs(b.width, [&](int i) { return b.dot(i, y); }), stems) << int(c.d);
  }
}

TEST_F(PrinterRender, HeightZeroKeepsTheShapeAndMarginsStayBlank) {
  clear(15);
  for (int y = 100; y < 200; ++y) std::memset(&pix(200, y), 0, 100);  // a square
  for (PrxDriver d : {PrxDriver::pcl, PrxDriver::epson9, PrxDriver::epson24}) {
    PrxBitmap b = toolkit::prx_render(frame(), 0, 84, 634, 349, 750, 0, 25, 7, 0, d);
    int x0 = b.width, x1 = -1, y0 = b.height, y1 = -1;
    for (int y = 0; y < b.height; ++y)
      for (int x = 0; x < b.width; ++x)
        if (b.dot(x, y))
          x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    ASSERT_GE(x1, 0);
    auto res = toolkit::prx_resolution(d);
    double inches_wide = (x1 - x0 + 1) / double(res.hdpi),
           inches_high = (y1 - y0 + 1) / double(res.vdpi);
    EXPECT_NEAR(inches_high / inches_wide, 1.0, 0.03) << int(d);
    EXPECT_EQ(b.width, 25 + 750);
    // The square starts at screen x 200 of 635 columns and row 16 of 266.
    EXPECT_NEAR(x0, 25 + 200 * 750 / 635.0, 1.5) << int(d);
    EXPECT_NEAR(y0, 7 + 16.0 * (b.height - 7) / 266, 1.5) << int(d);
  }
  // Nothing to render from, or a silly size: an empty bitmap.
  EXPECT_EQ(toolkit::prx_render(frame(), 700, 0, 800, 10, 10, 10, 0, 0, 0, PrxDriver::pcl).height,
            0);
  EXPECT_EQ(toolkit::prx_render(frame(), 0, 0, 10, 10, 1 << 20, 10, 0, 0, 0, PrxDriver::pcl).height,
            0);
}

// ---- print_area through a port ----

std::vector<std::pair<int, int>> g_calls;
int g_stop_at = 0;
int record_swath(int swath, int swaths) {
  g_calls.emplace_back(swath, swaths);
  return swath == g_stop_at ? 0 : 1;
}
std::vector<int> g_crit;
void record_crit(bool, int error) {
  g_crit.push_back(error);
}

class PrintArea : public toolkit_test::FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    out_ = temp_path(::testing::UnitTest::GetInstance()->current_test_info()->name());
    setenv("ORVINDALE_LPT1", out_.c_str(), 1);
    g_calls.clear();
    g_crit.clear();
    g_stop_at = 0;
    platform::set_critical_error_handler(record_crit);
    toolkit::link_all_printer_types();
    toolkit::set_prx_options(1, 0, -1, 0, 0);
    toolkit::set_prx_solid_output(0);
    toolkit::set_prx_swath_hook(record_swath);
    // Some notation-like ink on white, and ink just outside the area.
    clear(15);
    for (int y = 100; y < 300; y += 6) std::memset(&pix(5, y), 0, 600);
    toolkit::circle(600, 500, 40, 0x4000);
    pix(0, 83) = 0;
  }
  void TearDown() override {
    platform::set_critical_error_handler(nullptr);
    toolkit::set_prx_swath_hook(nullptr);
    unsetenv("ORVINDALE_LPT1");
    std::remove(out_.c_str());
    FrameTest::TearDown();
  }
  std::string out_;
};

struct Geometry {
  const char* letter;
  PrxDriver d;
  int width, height, left;
};
const Geometry kGeometries[] = {
    {"A", PrxDriver::pcl, 680, 239, 50},
    {"G", PrxDriver::epson9, 750, 0, 25},
    {"3", PrxDriver::epson24, 750, 0, 25},
};

TEST_F(PrintArea, WholeBandReachesThePortWithEverySwathReported) {
  for (const auto& g : kGeometries) {
    g_calls.clear();
    ASSERT_EQ(toolkit::set_mem_printer_rec(g.letter, "LPT1"), 1) << g.letter;
    ASSERT_EQ(toolkit::print_area(0, 260, 1269, 790, g.width, g.height, g.left, 0), 1) << g.letter;
    EXPECT_EQ(toolkit::printer_error(), 0);
    // The area is screen rows 84..349 and columns 0..634.
    PrxBitmap b =
        toolkit::prx_render(frame(), 0, 84, 634, 349, g.width, g.height, g.left, 0, 0, g.d);
    // The area is the screen's rows 84..349: the ink of row 83 stays out,
    // the first line (row 100, from column 5) is where it belongs.
    int first_x = b.width, first_y = b.height;
    for (int y = 0; y < b.height; ++y)
      for (int x = 0; x < b.width; ++x)
        if (b.dot(x, y)) first_x = std::min(first_x, x), first_y = std::min(first_y, y);
    EXPECT_NEAR(first_y, 16.0 * b.height / 266, 1.0) << g.letter;
    EXPECT_NEAR(first_x, g.left + 5.0 * g.width / 635, 1.0) << g.letter;
    EXPECT_EQ(slurp(out_), toolkit::prx_encode(g.d, b)) << g.letter;
    int n = toolkit::prx_swath_count(g.d, b);
    ASSERT_EQ(static_cast<int>(g_calls.size()), n) << g.letter;
    for (int i = 0; i < n; ++i) EXPECT_EQ(g_calls[i], std::make_pair(i + 1, n)) << g.letter;
  }
  EXPECT_TRUE(g_crit.empty());
}

TEST_F(PrintArea, HookStopsAfterItsSwathAndTheGraphicsEndCleanly) {
  for (const auto& g : kGeometries) {
    g_calls.clear();
    g_stop_at = 3;
    ASSERT_EQ(toolkit::set_mem_printer_rec(g.letter, "LPT1"), 1);
    EXPECT_NE(toolkit::print_area(0, 260, 1269, 790, g.width, g.height, g.left, 0), 1) << g.letter;
    EXPECT_EQ(toolkit::printer_error(), toolkit::kPrxStopped);
    ASSERT_EQ(g_calls.size(), 3u) << g.letter;
    EXPECT_EQ(g_calls.back().first, 3);
    PrxBitmap b =
        toolkit::prx_render(frame(), 0, 84, 634, 349, g.width, g.height, g.left, 0, 0, g.d);
    Bytes want;
    toolkit::prx_encode_start(g.d, want);
    for (int s = 0; s < 3; ++s) toolkit::prx_encode_swath(g.d, b, s, want);
    toolkit::prx_encode_end(g.d, want);
    EXPECT_EQ(slurp(out_), want) << g.letter;
  }
}

TEST_F(PrintArea, JoinsTheJobTheProgramOpened) {
  // The program opens the port, writes its own lines, prints two bands
  // and ejects: one job, in that order.
  ASSERT_EQ(toolkit::set_mem_printer_rec("A", "lpt1"), 1);
  ASSERT_TRUE(platform::lpt_open(0));
  ASSERT_TRUE(platform::lpt_write(0,
                                  "\x1b"
                                  "E\r\n",
                                  4));
  ASSERT_EQ(toolkit::print_area(0, 260, 1269, 790, 680, 239, 50, 0), 1);
  ASSERT_EQ(toolkit::print_area(0, 260, 1269, 790, 680, 239, 50, 0), 1);
  ASSERT_TRUE(platform::lpt_write(0, "\f", 1));
  ASSERT_TRUE(platform::lpt_close(0));
  Bytes band = toolkit::prx_encode(
      PrxDriver::pcl,
      toolkit::prx_render(frame(), 0, 84, 634, 349, 680, 239, 50, 0, 0, PrxDriver::pcl));
  Bytes want = {0x1B, 'E', '\r', '\n'};
  want.insert(want.end(), band.begin(), band.end());
  want.insert(want.end(), band.begin(), band.end());
  want.push_back('\f');
  EXPECT_EQ(slurp(out_), want);
}

TEST_F(PrintArea, UnknownDriverOrPortIsRefused) {
  struct Case {
    const char* letter;
    const char* port;
  } cases[] = {{"B", "LPT1"}, {"", "LPT1"},  {"AG", "LPT1"}, {nullptr, "LPT1"},
               {"A", "LPT3"}, {"A", "COM1"}, {"A", nullptr}};
  for (const auto& c : cases) {
    ASSERT_EQ(toolkit::set_mem_printer_rec("A", "LPT1"), 1);
    EXPECT_EQ(toolkit::set_mem_printer_rec(c.letter, c.port), 0)
        << (c.letter ? c.letter : "null") << " " << (c.port ? c.port : "null");
    // The refused call leaves no driver behind to print with.
    EXPECT_NE(toolkit::print_area(0, 260, 1269, 790, 680, 239, 50, 0), 1);
    EXPECT_EQ(toolkit::printer_error(), toolkit::kPrxNoPrinter);
  }
  EXPECT_TRUE(g_calls.empty());
  EXPECT_NE(access(out_.c_str(), F_OK), 0);  // nothing was printed
}

TEST_F(PrintArea, PortFailures) {
  ASSERT_EQ(toolkit::set_mem_printer_rec("G", "LPT1"), 1);
  // Nothing at the port: refused before any swath, no critical error.
  setenv("ORVINDALE_LPT1", "/dev/usb/lp9", 1);
  EXPECT_NE(toolkit::get_printer_status(0) & 0x90, 0x90);
  EXPECT_NE(toolkit::print_area(0, 260, 1269, 790, 750, 0, 25, 0), 1);
  EXPECT_EQ(toolkit::printer_error(), toolkit::kPrxPortError);
  EXPECT_TRUE(g_crit.empty());
  // A full device: the first write fails, the program hears it once and
  // printing stops at once.
  setenv("ORVINDALE_LPT1", "/dev/full", 1);
  EXPECT_EQ(toolkit::get_printer_status(0), 0x90);
  EXPECT_NE(toolkit::print_area(0, 260, 1269, 790, 750, 0, 25, 0), 1);
  EXPECT_EQ(toolkit::printer_error(), toolkit::kPrxPortError);
  EXPECT_EQ(g_crit, std::vector<int>{ENOSPC});
  EXPECT_TRUE(g_calls.empty());
  EXPECT_FALSE(platform::lpt_is_open(0));
  // An area wholly off the screen.
  setenv("ORVINDALE_LPT1", out_.c_str(), 1);
  EXPECT_EQ(toolkit::get_printer_status(0), 0x90);
  EXPECT_NE(toolkit::print_area(1300, 0, 1400, 100, 750, 0, 25, 0), 1);
  EXPECT_EQ(toolkit::printer_error(), toolkit::kPrxBadArea);
}

}  // namespace
