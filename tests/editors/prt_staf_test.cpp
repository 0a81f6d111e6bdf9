// Printing the staff: the dialog's range, the bands and sheets each printer
// type gets, the failures, and the view and now time put back afterwards.
#include "editors/prt_staf.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "editors/noteview_fixture.h"
#include "interface/intrface.h"
#include "platform/dos.h"
#include "platform/lpt.h"
#include "platform/video.h"
#include "toolkit/printer.h"
#include "ui/messages.h"

namespace {

using namespace nv_test;
using Bytes = std::string;

class PrintTest : public NoteViewTest {
 protected:
  void SetUp() override {
    NoteViewTest::SetUp();
    char dir[] = "/tmp/orv-print-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
    out_ = dir_ + "/out.prn";
    setenv("ORVINDALE_LPT1", out_.c_str(), 1);
    interface::PRINTER_PORT = 0;
    interface::PRINTER_TYPE = 0;
    first_print_measure = 1;
    last_print_measure = 999;
    ui::prt_all = 1;
    ui::prt_partial = 0;
    // Printing draws each page through the screen redraw, as the program's
    // own does for the notation view.
    store::report.draw_screen = [] {
      storetest::messages.push_back("draw");
      draw_note_view();
    };
    boxes().clear();
  }
  void TearDown() override {
    platform::set_critical_error_handler(nullptr);
    unsetenv("ORVINDALE_LPT1");
    std::system(("rm -rf " + dir_).c_str());
    NoteViewTest::TearDown();
  }

  // A track of `measures` measures of quarter notes, shown from measure 1.
  void song_of(int measures) {
    std::vector<store::event_rec> recs;
    for (int m = 0; m < measures; ++m)
      recs.push_back(storetest::note(uint32_t(m) * 480 + 120, 119));
    show(0, recs);
  }

  static std::vector<std::string>& boxes() {
    static std::vector<std::string> b;
    return b;
  }
  // An error box of one line that must show `text`; it is answered with
  // Enter.
  static void then_box(const char* text) {
    then([text] {
      const int w = int(std::strlen(text)) * 16 + 150, h = 250;
      box_at b = dialog(w, h);
      if (shows_text(b.left + ui::center_text(w, text), b.bottom + h - 100, 0, 6, text))
        boxes().push_back(text);
      else
        boxes().push_back(std::string("not shown: ") + text);
      key(ui_test::kEnter);
    });
  }
  // The dialog: "All" or "Partial" clicked, then OK.
  void then_choose(bool all) {
    then_click_item(700, 400, ui::prt_struct[all ? 0 : 1]);
    then_key(ui_test::kEnter);
  }

  Bytes output() const {
    std::ifstream f(out_, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), {});
  }
  static int occurrences(const Bytes& s, const Bytes& what) {
    int n = 0;
    for (size_t at = s.find(what); at != Bytes::npos; at = s.find(what, at + 1)) ++n;
    return n;
  }
  // The bands on each sheet: a form feed right after a band's end starts
  // the next sheet (inside the graphics 0x0C is only a picture byte), and
  // one ends the job.
  static std::vector<int> bands_per_sheet_in(const Bytes& s, const Bytes& band_end) {
    std::vector<int> sheets{0};
    for (size_t at = s.find(band_end); at != Bytes::npos; at = s.find(band_end, at + 1)) {
      ++sheets.back();
      const size_t after = at + band_end.size();
      if (after + 1 < s.size() && s[after] == '\f') sheets.push_back(0);
    }
    EXPECT_EQ(s.empty() ? 0 : s.back(), '\f');
    return sheets;
  }

  std::string dir_, out_;
};

const Bytes kPclEnd = "\x1b*rB";
// The last band's CR LF, then the normal line spacing back.
const Bytes kEpsonEnd =
    "\r\n\x1b"
    "2";

TEST_F(PrintTest, BandsAndSheetsByRangeAndPrinter) {
  struct Case {
    const char* name;
    int type, measures;
    bool all;
    int16_t first, last;
    std::vector<int> sheets;
  } const cases[] = {
      {"All, five measures: three bands on one sheet", 0, 5, true, 1, 999, {3}},
      {"1..20 on an HP: 4 + 4 + 2", 0, 24, false, 1, 20, {4, 4, 2}},
      {"the same on a DeskJet", 3, 24, false, 1, 20, {4, 4, 2}},
      {"Epson 9-pin: three a sheet", 1, 24, false, 1, 20, {3, 3, 3, 1}},
      {"a Last measure of 0 prints the first page", 0, 24, false, 1, 0, {1}},
      {"a range past the song stops at its end", 0, 5, false, 3, 40, {2}},
      {"a range after the song prints nothing", 0, 5, false, 9, 12, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    storetest::messages.clear();
    store::now_time = 0;
    song_of(c.measures);
    interface::PRINTER_TYPE = int16_t(c.type);
    first_print_measure = c.first;
    last_print_measure = c.last;
    store::now_time = 960;  // measure 3
    draw_note_view();
    auto before = snapshot();
    then_choose(c.all);
    run(prt_staf);
    const Bytes out = output();
    EXPECT_EQ(bands_per_sheet_in(out, c.type == 1 ? kEpsonEnd : kPclEnd), c.sheets);
    // The title line follows the reset.
    EXPECT_EQ(out.rfind(c.type == 1 ? "\x1b@\r\n"
                                    : "\x1b"
                                      "E\r\n",
                        0),
              0u);
    EXPECT_EQ(store::now_time, 960u);
    EXPECT_TRUE(changed(before).empty()) << changed(before).size() << " pixels differ";
    EXPECT_EQ(ran_dry(), 0);
    EXPECT_EQ(boxes(), std::vector<std::string>{});
    store::delete_track(1);
  }
}

// The 24-pin printer is on continuous paper: its sheets are moved on by 8
// and then 9 line feeds, and the job ends with a form feed.
TEST_F(PrintTest, Epson24SeparatesSheetsByLineFeeds) {
  song_of(24);
  interface::PRINTER_TYPE = 4;
  first_print_measure = 1;
  last_print_measure = 20;
  then_choose(false);
  run(prt_staf);
  const Bytes out = output();
  std::vector<int> runs;  // the CR LF pairs after each band but the last
  for (size_t at = out.find(kEpsonEnd); at != Bytes::npos; at = out.find(kEpsonEnd, at + 1)) {
    size_t p = at + kEpsonEnd.size();
    int n = 0;
    while (out.compare(p, 2, "\r\n") == 0) {
      p += 2;
      ++n;
    }
    runs.push_back(n);
  }
  EXPECT_EQ(runs, (std::vector<int>{0, 0, 8, 0, 0, 9, 0, 0, 8, 0}));
  EXPECT_EQ(bands_per_sheet_in(out, kEpsonEnd), std::vector<int>{10})
      << "one form feed, at the end";
}

// The first band is the staff of the first page as the screen shows it,
// through the HP driver at its geometry, black only.
TEST_F(PrintTest, FirstBandIsTheScreensStaff) {
  song_of(5);
  auto frame = snapshot();
  then_choose(true);
  run(prt_staf);
  toolkit::PrxBitmap b = toolkit::prx_render(frame.data(), px(0), py(790), px(1269), py(260), 680,
                                             239, 50, 0, 0x0001, toolkit::PrxDriver::pcl);
  std::vector<uint8_t> want = toolkit::prx_encode(toolkit::PrxDriver::pcl, b);
  const Bytes out = output();
  EXPECT_NE(out.find(Bytes(want.begin(), want.end())), Bytes::npos);
  EXPECT_NE(out.find("\r"
                     "\x1b*t100R"),
            Bytes::npos)
      << "the title ends with CR alone";
}

TEST_F(PrintTest, FailuresPrintNothingAndPutTheViewBack) {
  struct Case {
    const char* name;
    const char* port;  // relative to the test's folder when not absolute
    int type;
    std::vector<std::string> boxes;
  } const cases[] = {
      {"no printer on the port", "/dev/usb/lp9", 0, {"Error sending data to printer"}},
      {"a file that cannot be created", "no/such/out.prn", 0, {"Error setting up printer"}},
      {"unknown printer type",
       "out.prn",
       7,
       {"Invalid printer selection", "Error setting up printer"}},
  };
  song_of(5);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string port = c.port[0] == '/' ? c.port : dir_ + "/" + c.port;
    setenv("ORVINDALE_LPT1", port.c_str(), 1);
    interface::PRINTER_TYPE = int16_t(c.type);
    boxes().clear();
    auto before = snapshot();
    then_choose(true);
    for (const std::string& b : c.boxes) then_box(b.c_str());
    run(prt_staf);
    EXPECT_EQ(boxes(), c.boxes);
    EXPECT_TRUE(changed(before).empty());
    EXPECT_EQ(store::now_time, 0u);
    EXPECT_TRUE(output().empty());
    EXPECT_EQ(ran_dry(), 0);
    EXPECT_FALSE(platform::lpt_is_open(0));
  }
}

TEST_F(PrintTest, CancelPrintsNothing) {
  song_of(5);
  then_key(ui_test::kEsc);
  run(prt_staf);
  EXPECT_EQ(access(out_.c_str(), F_OK), -1);
  EXPECT_EQ(first_print_measure, 1);
}

// A key pressed while a band prints stops the job after that swath: the
// graphics end and a form feed follows.
TEST_F(PrintTest, AKeyStopsPrinting) {
  song_of(24);
  store::now_time = 480;
  draw_note_view();
  auto before = snapshot();
  then_click_item(700, 400, ui::prt_struct[0]);
  then([] {
    key(ui_test::kEnter);
    key('x');
  });
  run(prt_staf);
  const Bytes out = output();
  EXPECT_EQ(print_abort, 1);
  EXPECT_EQ(bands_per_sheet_in(out, kPclEnd), std::vector<int>{1});
  EXPECT_EQ(occurrences(out, "\x1b*b"), 24 + 1) << "one swath of rows, after its mode";
  EXPECT_EQ(store::now_time, 480u);
  EXPECT_TRUE(changed(before).empty());
}

// A printer command that stops taking data: the critical error is
// reported once, printing stops without a hang and the view comes back.
TEST_F(PrintTest, ACommandThatExitsEarlyStopsTheJob) {
  static int reported = 0;
  reported = 0;
  platform::set_critical_error_handler([](bool, int) {
    ++reported;
    core::crit_err_flag = 1;
  });
  setenv("ORVINDALE_LPT1", "|head -c 100 >/dev/null", 1);
  song_of(24);
  auto before = snapshot();
  then_choose(true);
  run(prt_staf);
  EXPECT_EQ(reported, 1);
  EXPECT_EQ(store::now_time, 0u);
  EXPECT_TRUE(changed(before).empty());
  EXPECT_FALSE(platform::lpt_is_open(0));
}

}  // namespace
