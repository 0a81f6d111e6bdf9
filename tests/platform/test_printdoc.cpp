// Print jobs as PDF and PNG documents: each page read back through
// poppler's pdftoppm or netpbm's pngtopnm and compared dot for dot with the
// bands, the pages cut where the job says, and nothing left under the
// final name when the disk fills.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "platform/lpt.h"
#include "platform/printdoc.h"

namespace {

using namespace platform;

struct Band {
  int width = 0, height = 0, stride = 0;
  std::vector<uint8_t> bits;
  bool dot(int x, int y) const { return bits[size_t(y) * stride + x / 8] & (0x80 >> (x & 7)); }
};

Band random_band(int width, int height, unsigned seed) {
  Band b{width, height, (width + 7) / 8, {}};
  b.bits.resize(size_t(b.stride) * height);
  std::mt19937 rng(seed);
  for (uint8_t& v : b.bits) v = uint8_t(rng() & rng());  // about a quarter ink
  return b;
}

// A greyscale picture read from a binary PGM (P5) file.
struct Grey {
  int width = 0, height = 0;
  std::vector<uint8_t> px;
  bool dark(int x, int y) const { return px[size_t(y) * width + x] < 128; }
};

Grey read_pgm(const std::string& path) {
  Grey g;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return g;
  int maxval = 0;
  if (std::fscanf(f, "P5 %d %d %d", &g.width, &g.height, &maxval) == 3 && maxval == 255) {
    std::fgetc(f);
    g.px.resize(size_t(g.width) * g.height);
    if (std::fread(g.px.data(), 1, g.px.size(), f) != g.px.size()) g.px.clear();
  }
  std::fclose(f);
  return g;
}

std::string run(const std::string& cmd) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[256];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  pclose(p);
  return out;
}

// The dots of `b` at (x0, y0) of the page, each dot `sx` by `sy` pixels;
// the count of dots that differ.
int differences(const Grey& page, const Band& b, int x0, int y0, int sx, int sy) {
  int bad = 0;
  for (int y = 0; y < b.height; ++y)
    for (int x = 0; x < b.width; ++x)
      bad += page.dark(x0 + x * sx + sx / 2, y0 + y * sy + sy / 2) != b.dot(x, y);
  return bad;
}

class PrintDocTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char d[] = "/tmp/orv-doc-XXXXXX";
    ASSERT_NE(mkdtemp(d), nullptr);
    dir_ = d;
  }
  void TearDown() override {
    unsetenv("ORVINDALE_LPT1");
    std::system(("rm -rf " + dir_).c_str());
  }
  std::string files() const { return run("ls -A " + dir_); }
  std::string dir_;
};

TEST(DocNames, FormatAndPageNames) {
  EXPECT_EQ(doc_format_of("out.pdf"), DocFormat::pdf);
  EXPECT_EQ(doc_format_of("/a/b/OUT.PNG"), DocFormat::png);
  EXPECT_EQ(doc_format_of(".pdf"), DocFormat::none);
  EXPECT_EQ(doc_format_of("out.prn"), DocFormat::none);
  EXPECT_EQ(doc_png_page_name("/x/staff.png", 2), "/x/staff-2.png");
}

// Through the printer port as the program prints: the reset and title
// bytes leave no mark, each form feed ends a page, an empty page is not
// kept, and the bands sit one under the other from the top margin.
TEST_F(PrintDocTest, PdfPagesHoldTheBandsDotForDot) {
  const std::string pdf = dir_ + "/staff.pdf";
  setenv("ORVINDALE_LPT1", pdf.c_str(), 1);
  EXPECT_EQ(lpt_target(0).kind, LptKind::document);
  EXPECT_EQ(lpt_status(0) & kLptReady, kLptReady);
  ASSERT_TRUE(lpt_open(0));
  ASSERT_TRUE(lpt_job_is_document(0));
  const Band a = random_band(300, 60, 1), b = random_band(300, 40, 2), c = random_band(120, 30, 3);
  ASSERT_TRUE(lpt_write(0,
                        "\x1b"
                        "E\r\nTitle\r",
                        10));
  ASSERT_TRUE(lpt_band(0, a.bits.data(), a.width, a.height, a.stride, 100, 100));
  ASSERT_TRUE(lpt_band(0, b.bits.data(), b.width, b.height, b.stride, 100, 100));
  ASSERT_TRUE(lpt_write(0, "\f\f", 2));
  ASSERT_TRUE(lpt_band(0, c.bits.data(), c.width, c.height, c.stride, 100, 100));
  EXPECT_EQ(files().rfind(".staff.pdf.orv", 0), 0u) << "only a hidden name before the end";
  ASSERT_TRUE(lpt_write(0, "\f", 1));
  ASSERT_TRUE(lpt_close(0));
  EXPECT_EQ(files(), "staff.pdf\n");
  EXPECT_EQ(run("pdfinfo " + pdf + " | sed -n 's/^Pages: *//p'"), "2\n");
  ASSERT_EQ(std::system(("pdftoppm -r 100 -gray " + pdf + " " + dir_ + "/p").c_str()), 0);
  Grey p1 = read_pgm(dir_ + "/p-1.pgm"), p2 = read_pgm(dir_ + "/p-2.pgm");
  ASSERT_EQ(p1.width, 850);
  ASSERT_EQ(p1.height, 1100);
  EXPECT_EQ(differences(p1, a, 25, 50, 1, 1), 0);
  EXPECT_EQ(differences(p1, b, 25, 110, 1, 1), 0);
  EXPECT_EQ(differences(p2, c, 25, 50, 1, 1), 0);
  EXPECT_FALSE(p1.dark(24, 50));
  EXPECT_FALSE(p1.dark(25, 49));
}

// One PNG a page at the band's across resolution; a band of another
// height resolution is stretched to square dots; a band that does not fit
// under the others goes on a new page.
TEST_F(PrintDocTest, PngPagesOneFileEach) {
  const std::string png = dir_ + "/staff.png";
  PrintDoc doc;
  ASSERT_EQ(doc.begin(png, DocFormat::png), 0);
  const Band a = random_band(200, 36, 4), tall = random_band(100, 1250, 5);
  ASSERT_EQ(doc.band(a.bits.data(), a.width, a.height, a.stride, 120, 72), 0);
  ASSERT_EQ(doc.band(tall.bits.data(), tall.width, tall.height, tall.stride, 120, 120), 0);
  EXPECT_EQ(files().rfind(".staff-1.png.orv", 0), 0u) << "page 1 only under a hidden name";
  ASSERT_EQ(doc.finish(), 0);
  EXPECT_EQ(doc.pages(), 2);
  EXPECT_EQ(files(), "staff-1.png\nstaff-2.png\n");
  ASSERT_EQ(std::system(("pngtopnm " + dir_ + "/staff-1.png | ppmtopgm > " + dir_ + "/1.pgm && " +
                         "pngtopnm " + dir_ + "/staff-2.png | ppmtopgm > " + dir_ + "/2.pgm")
                            .c_str()),
            0);
  Grey p1 = read_pgm(dir_ + "/1.pgm"), p2 = read_pgm(dir_ + "/2.pgm");
  ASSERT_EQ(p1.width, 1020);
  ASSERT_EQ(p1.height, 1320);
  // 72 dpi rows at 120 dpi: each dot 5/3 pixels high; sample dot centres.
  int bad = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) bad += p1.dark(30 + x, 60 + (y * 5 + 2) / 3) != a.dot(x, y);
  EXPECT_EQ(bad, 0);
  EXPECT_EQ(differences(p2, tall, 30, 60, 1, 1), 0);
}

// A full disk (the file size limit stands in for it) fails the document
// with ENOSPC and leaves no file behind, hidden or not.
TEST_F(PrintDocTest, FullDiskLeavesNothingBehind) {
  for (DocFormat f : {DocFormat::pdf, DocFormat::png}) {
    SCOPED_TRACE(f == DocFormat::pdf ? "pdf" : "png");
    PrintDoc doc;
    ASSERT_EQ(doc.begin(dir_ + (f == DocFormat::pdf ? "/x.pdf" : "/x.png"), f), 0);
    const Band a = random_band(800, 240, 6);
    int e = 0;
    for (int i = 0; i < 6 && e == 0; ++i) e = doc.band(a.bits.data(), 800, 240, a.stride, 100, 100);
    rlimit old;
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 2000;
    auto prev = signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    if (e == 0) e = doc.finish();
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, prev);
    EXPECT_EQ(e, ENOSPC);
    doc.abandon();
    EXPECT_EQ(files(), "");
  }
}

TEST_F(PrintDocTest, AFolderThatTakesNoFileIsRefusedAtOnce) {
  for (const char* name : {"/none/x.pdf", "/none/x.png"}) {
    PrintDoc doc;
    std::string path = dir_ + name;
    EXPECT_EQ(doc.begin(path, doc_format_of(path)), ENOENT) << name;
  }
  setenv("ORVINDALE_LPT1", (dir_ + "/none/x.pdf").c_str(), 1);
  EXPECT_FALSE(lpt_open(0));
  EXPECT_FALSE(lpt_is_open(0));
}

}  // namespace
