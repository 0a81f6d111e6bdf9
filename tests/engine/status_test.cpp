#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/routines.h"
#include "core/screen.h"
#include "engine/ctimer.h"
#include "engine/midiplay.h"
#include "engine/routine2.h"
#include "engine/sequart.h"
#include "engine_fixture.h"
#include "files/file_io.h"
#include "interface/intrface.h"
#include "platform/input.h"
#include "platform/video.h"
#include "store/bufmove.h"
#include "store/goto.h"
#include "store/report.h"
#include "support/fake_input_clock.h"
#include "support/frame_fixture.h"
#include "support/stand_in_terminal.h"
#include "toolkit/events.h"
#include "toolkit/text.h"

namespace {

using toolkit_test::W;

class StatusArea : public toolkit_test::FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    clear(15);
    if (!core::led_fh) core::led_fh = toolkit::open_mem_font(&toolkit::font_led15_92);
    ASSERT_NE(core::led_fh, 0);
    toolkit::font_spacing(core::led_fh, 2);
    ASSERT_EQ(store::alloc_event_array_records(4000), 1);
    wired = store::report;
    store::init_new_seq();
    enginetest::sent.clear();
    engine::midi_out = +[](int b) { enginetest::sent.push_back({0, b}); };
    while (toolkit::get_event(0)) {
    }
  }
  void TearDown() override {
    FrameTest::TearDown();
    engine::midi_out = +[](int) {};
    store::free_event_array();
    store::report = wired;
  }
  store::reporter wired{};
  // A logical point's pixel.
  static uint8_t at(int lx, int ly) { return pix(lx / 2, (959 - ly) / 2); }
  static int count_in(int lx1, int ly1, int lx2, int ly2, uint8_t c) {
    int n = 0;
    for (int y = (959 - ly2) / 2; y <= (959 - ly1) / 2; ++y)
      for (int x = lx1 / 2; x <= lx2 / 2; ++x) n += pix(x, y) == c;
    return n;
  }
  void song_of(uint32_t end) {
    ASSERT_EQ(store::create_new_track(1), 0);
    store::event_rec n{0, 1, 0x90, 60, 100};
    ASSERT_EQ(store::insert_event(store::sd.tracks[1].end_td, &n, 1), 0);
    store::sd.tracks[1].end_td->time = end;
    store::find_highest_time();
  }
  // A value in the field at (x, y) as the status area puts it: colour 0
  // on 9, blanks to the field's width.
  static void put_field(int x, int y, int width, const char* text) {
    core::cg_prts(x, y, 0, 9, toolkit::kDefaultFont, width, text);
  }
  static void restore(const std::vector<uint8_t>& shot) {
    std::memcpy(frame(), shot.data(), shot.size());
  }
};

// Where the Length, From and Thru values stand.
constexpr int kLengthX = 130, kLengthY = 20, kTimeY = 62, kFromX = 520, kThruX = 790;

TEST_F(StatusArea, DrawsButtonsNowDisplayAndFields) {
  engine::disp_bottom_stuff(toolkit::kDefaultFont);
  platform::write_png((::testing::TempDir() + "engine_status_area.png").c_str());
  // Faces: STOP lit at rest, the others plain.
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(at(55 + 120 * i, 165), i == engine::kStopButton ? 7 : 15) << i;
  // Frames and bevels in colour 0.
  EXPECT_EQ(at(40, 140), 0);
  EXPECT_EQ(at(90, 100), 0);
  EXPECT_EQ(at(50 + 120 * 3, 140), 0);
  // Each label is drawn on its face.
  for (int i = 0; i < 5; ++i)
    EXPECT_GT(count_in(50 + 120 * i, 110, 130 + 120 * i, 170, 0), 20) << i;
  // The now display: a dark box holding LED digits.
  EXPECT_EQ(at(662, 176), 0);
  EXPECT_GT(count_in(660, 130, 920, 180, 12), 50);
  // Field rows in colour 0 on 9; the title in 15 on 9.
  EXPECT_EQ(at(1275, 4), 9);
  EXPECT_GT(count_in(20, 20, 1279, 90, 0), 400);
  EXPECT_GT(count_in(740, 100, 1279, 128, 15), 40);
  // Nothing above the area.
  EXPECT_EQ(count_in(0, 200, 1279, 959, 9), 0);

  // A new title shows in the title field and nowhere else.
  auto shown = snapshot();
  std::strcpy(store::sd.title, "NOCTURNE");
  engine::disp_song_status();
  auto diff = changed(shown);
  ASSERT_FALSE(diff.empty());
  for (const std::string& p : diff) {
    int x = std::stoi(p), y = std::stoi(p.substr(p.find(',') + 1));
    EXPECT_TRUE(x >= 740 / 2 && y >= (959 - 128) / 2 && y <= (959 - 100) / 2) << p;
  }

  auto before = snapshot();
  engine::draw_transport_button(engine::kPlayButton, true);
  EXPECT_EQ(at(55 + 240, 165), 7);
  engine::draw_transport_button(engine::kPlayButton, false);
  EXPECT_TRUE(changed(before).empty());
}

TEST_F(StatusArea, NowAndBeatTimesAsText) {
  engine::disp_bottom_stuff(toolkit::kDefaultFont);
  struct Case {
    uint32_t time;
    bool beat;
    const char* text;
  } const cases[] = {{0, false, "   1:01:000"},
                     {479, false, "   1:04:119"},
                     {480, false, "   2:01:000"},
                     {530, true, "   2:01:000"},
                     {530, false, "   2:01:050"}};
  for (const Case& c : cases) {
    engine::show_now_text(c.text);
    auto want = snapshot();
    engine::show_now_text("88888888888");
    store::now_time = c.time;
    c.beat ? engine::show_beat_time() : engine::show_now_time();
    auto diff = changed(want);
    EXPECT_TRUE(diff.empty()) << c.time << " " << diff.size() << " "
                              << (diff.empty() ? "" : diff[0]);
  }
}

TEST_F(StatusArea, CountsStayReadableInTheirFields) {
  char text[16];
  struct Case {
    uint32_t n;
    int width;
    const char* text;
  } const cases[] = {{0, 6, "     0"},        {999999, 6, "999999"}, {3700000, 6, "  3.7M"},
                     {12345678, 6, " 12.3M"}, {0, 5, "    0"},       {4000000000u, 6, "  4.0G"}};
  for (const Case& c : cases) {
    engine::count_text(c.n, c.width, text);
    EXPECT_STREQ(text, c.text);
  }
}

TEST_F(StatusArea, LengthStaysInItsFieldAndLeavesNothingBehind) {
  store::report.show_measures = engine::show_measures;
  engine::disp_bottom_stuff(toolkit::kDefaultFont);
  song_of(479);
  const auto one_measure = snapshot();
  // Up to 99999 measures as they are, then thousands and millions.
  struct Case {
    uint32_t end;
    const char* text;
  } const cases[] = {{99999u * 480 - 1, "99999"},
                     {99999u * 480, " 100K"},
                     {998999u * 480, " 999K"},
                     {0xFFFFFFFEu, " 8.9M"}};
  for (const Case& c : cases) {
    store::sd.tracks[1].end_td->time = c.end;
    store::find_highest_time();
    const auto got = snapshot();
    restore(one_measure);
    put_field(kLengthX, kLengthY, 5, c.text);
    EXPECT_TRUE(changed(got).empty()) << c.text << ": " << changed(got).size() << " pixels";
    restore(got);
  }
  // A short song again: its length and nothing of the long one.
  store::sd.tracks[1].end_td->time = 479;
  store::find_highest_time();
  EXPECT_TRUE(changed(one_measure).empty());
}

TEST_F(StatusArea, AHugeFileShowsItsLengthInShortAndTheNextSongClearsIt) {
  // 47 bytes: two notes and the end of the track, each 0x0FFFFFFF units
  // after the one before at one unit a quarter, far past the latest time a
  // song can hold.
  const uint8_t file[] = {'M',  'T',  'h',  'd',  0,    0,    0,    6,    0,    0,    0,    1,
                          0,    1,    'M',  'T',  'r',  'k',  0,    0,    0,    25,   0x00, 0x90,
                          0x3C, 0x64, 0x8F, 0xFF, 0xFF, 0x7F, 0x80, 0x3C, 0x00, 0x8F, 0xFF, 0xFF,
                          0x7F, 0x90, 0x3E, 0x64, 0x8F, 0xFF, 0xFF, 0x7F, 0xFF, 0x2F, 0x00};
  static_assert(sizeof file == 47);
  store::report.show_measures = engine::show_measures;
  engine::disp_bottom_stuff(toolkit::kDefaultFont);
  const auto empty_song = snapshot();
  ASSERT_EQ(files::rd_smf_mem(file, sizeof file, "HUGE.MID"), 0);
  files::finish_load(false);
  EXPECT_EQ(store::sd.highest_time, 0xFFFFFFFEu);
  const auto got = snapshot();
  restore(empty_song);
  put_field(kLengthX, kLengthY, 5, " 8.9M");
  EXPECT_TRUE(changed(got).empty()) << changed(got).size() << " pixels";
  restore(got);
  store::init_new_seq();
  EXPECT_TRUE(changed(empty_song).empty());
}

TEST_F(StatusArea, TimesPastMeasure9999DropTheirTicksToStayInTheirFields) {
  engine::disp_bottom_stuff(toolkit::kDefaultFont);
  const auto base = snapshot();
  struct Case {
    uint32_t time;
    const char* text;
  } const cases[] = {
      {9999u * 480 - 1, "9999:04:119"}, {9999u * 480, "   10000:01"}, {0xFFFFFFFEu, " 8947849:03"}};
  for (const Case& c : cases) {
    store::from_time = store::thru_time = store::now_time = c.time;
    engine::disp_from_time();
    engine::disp_thru_time();
    engine::show_now_time();
    const auto got = snapshot();
    restore(base);
    put_field(kFromX, kTimeY, 11, c.text);
    put_field(kThruX, kTimeY, 11, c.text);
    engine::show_now_text(c.text);
    EXPECT_TRUE(changed(got).empty()) << c.text << ": " << changed(got).size() << " pixels";
    restore(base);
  }
}

TEST_F(StatusArea, FastForwardStopsAtTheSongEnd) {
  engine::disp_bottom_stuff(toolkit::kDefaultFont);
  song_of(3 * 480 - 1);
  store::now_time = 0;
  engine::ffwd();
  EXPECT_EQ(store::now_time, 3u * 480 - 1);
  EXPECT_EQ(at(55 + 480, 165), 15);  // FF plain again
  EXPECT_EQ(at(55 + 120, 165), 7);   // STOP lit
  store::now_time = 5;
  store::sd.tracks[1].end_td->time = 30 * 480;
  store::find_highest_time();
  engine::ffwd();
  EXPECT_EQ(store::now_time, 5u + 4800);
  engine::rew();
  EXPECT_EQ(store::now_time, 0u);
  EXPECT_EQ(engine::seq_at_start, 1);
}

TEST_F(StatusArea, PanicSendsSustainOffThenEveryNoteOff) {
  // Each look at the event queue waits for input; on this clock the waits
  // take no real time, and each byte is stamped with the time it went out.
  using toolkit_test::FakeInputClock;
  FakeInputClock fake;
  engine::midi_out = +[](int b) { enginetest::sent.push_back({long(FakeInputClock::now()), b}); };
  engine::disp_bottom_stuff(toolkit::kDefaultFont);
  auto before = snapshot();
  engine::panic();
  const auto& s = enginetest::sent;
  ASSERT_EQ(s.size(), 16u * 3 + 16u * 127 * 3);
  // The queue is looked at after every sustain message with its line, after
  // every note-off message and once more after each channel's line: the
  // bytes sent before each look.
  std::vector<size_t> looks, expected;
  for (const FakeInputClock::wait& w : FakeInputClock::waits()) {
    auto after = std::partition_point(s.begin(), s.end(),
                                      [&](const auto& b) { return b.tick <= long(w.at_ms); });
    looks.push_back(size_t(after - s.begin()));
  }
  for (size_t ch = 1; ch <= 16; ++ch) expected.push_back(3 * ch);
  for (size_t ch = 0; ch < 16; ++ch) {
    for (size_t note = 1; note <= 127; ++note) expected.push_back(48 + 381 * ch + 3 * note);
    expected.push_back(48 + 381 * (ch + 1));
  }
  EXPECT_EQ(looks, expected);
  EXPECT_EQ(s[0].byte, 0xB0);
  EXPECT_EQ(s[1].byte, 0x40);
  EXPECT_EQ(s[45].byte, 0xBF);
  EXPECT_EQ(s[48].byte, 0x90);
  EXPECT_EQ(s[48 + 126 * 3 + 1].byte, 126);
  EXPECT_EQ(s[48 + 127 * 3].byte, 0x91);
  EXPECT_EQ(s.back().byte, 0);
  EXPECT_EQ(s[s.size() - 3].byte, 0x9F);
  EXPECT_TRUE(changed(before).empty());  // the screen under the box is back

  // A key stops it at once and is used up.
  enginetest::sent.clear();
  platform::HostEvent k{};
  k.kind = platform::HostEventKind::Key;
  k.key = 0x1E61;
  k.time_ms = platform::monotonic_ms();
  platform::push_host_event(k);
  FakeInputClock::waits().clear();
  engine::panic();
  EXPECT_EQ(enginetest::sent.size(), 3u);
  EXPECT_TRUE(FakeInputClock::waits().empty());
  EXPECT_EQ(toolkit::get_event(0), nullptr);
  EXPECT_TRUE(changed(before).empty());
}

TEST_F(StatusArea, AfterTheShellTheScreenIsBackAtTheStart) {
  // A terminal program that ends at once.
  stand_in::Terminals terminal({"x-terminal-emulator"});
  interface::INTERFACE_TYPE = interface::kNoInterface;
  engine::disp_bottom_stuff(toolkit::kDefaultFont);
  song_of(4000);
  store::now_time = 1000;
  engine::shellout();

  EXPECT_TRUE(platform::video_graphics_on());
  EXPECT_EQ(store::now_time, 0u);
  EXPECT_EQ(at(55 + 120, 165), 7);  // the transport at rest
  EXPECT_EQ(at(1275, 4), 9);
  auto after = snapshot();
  engine::show_now_text("   1:01:000");
  EXPECT_TRUE(changed(after).empty());
  EXPECT_EQ(toolkit::get_event(0), nullptr);
}

// A loaded song's length, the From and Thru times and the copy buffer's
// count come back as they were, and the terminal opened in the folder the
// program is in.
TEST_F(StatusArea, AfterTheShellTheSongsValuesAreBack) {
  stand_in::Terminals terminal({"x-terminal-emulator", "xterm"});
  store::report.show_measures = engine::show_measures;
  interface::INTERFACE_TYPE = interface::kNoInterface;
  engine::disp_bottom_stuff(toolkit::kDefaultFont);
  song_of(152 * 480 - 1);
  engine::show_used();
  store::from_time = 480;
  store::thru_time = 10 * 480;
  engine::disp_from_time();
  engine::disp_thru_time();
  store::now_time = 0;
  const auto before = snapshot();
  engine::shellout();
  // The area itself; above it the shell draws the menu bar and the scroll
  // bars, which this screen never had.
  int in_area = 0;
  for (const std::string& p : changed(before))
    in_area += std::stoi(p.substr(p.find(',') + 1)) >= (959 - 198) / 2;
  EXPECT_EQ(in_area, 0) << "pixels changed in the status area";
  EXPECT_EQ(terminal.started_in("x-terminal-emulator"), std::filesystem::current_path().string());
  EXPECT_EQ(terminal.started_in("xterm"), "");
}

// With no terminal program a message box says so, and the screen and the
// position stay as they were.
TEST_F(StatusArea, WithoutATerminalProgramTheShellOnlySaysSo) {
  stand_in::Terminals none({});
  interface::INTERFACE_TYPE = interface::kNoInterface;
  engine::disp_bottom_stuff(toolkit::kDefaultFont);
  song_of(4000);
  store::now_time = 1000;
  engine::show_now_time();
  const auto before = snapshot();
  platform::HostEvent enter{};
  enter.kind = platform::HostEventKind::Key;
  enter.key = 0x1C0D;
  enter.time_ms = platform::monotonic_ms();
  platform::push_host_event(enter);
  engine::shellout();
  EXPECT_EQ(toolkit::get_event(0), nullptr) << "the box took the Enter";
  EXPECT_EQ(store::now_time, 1000u);
  EXPECT_TRUE(changed(before).empty()) << changed(before).size() << " pixels";
}

class Routines : public enginetest::EngineTest {};

TEST_F(Routines, NoteNamesFollowTheKey) {
  using engine::note_table;
  using engine::note_table2;
  EXPECT_STREQ(note_table[1], " C-2(  0)");
  EXPECT_STREQ(note_table[2], "C#-2(  1)");
  EXPECT_STREQ(note_table[61], " C3 ( 60)");
  EXPECT_STREQ(note_table[127], "F#8 (126)");
  EXPECT_STREQ(note_table[128], " G8 (127)");
  EXPECT_STREQ(note_table2[1], "C-2");
  EXPECT_STREQ(note_table2[128], "G8");
  store::sd.key_sig = -1;
  engine::setup_note_table();
  EXPECT_STREQ(note_table2[62], "Db3");
  EXPECT_STREQ(note_table[62], "Db3 ( 61)");
  store::sd.key_sig = 1;
  engine::setup_note_table();
  EXPECT_STREQ(note_table2[62], "C#3");

  const char* names[15] = {"Cb", "Gb", "Db", "Ab", "Eb", "Bb", "F", "C",
                           "G",  "D",  "A",  "E",  "B",  "F#", "C#"};
  char text[8];
  for (int sf = -7; sf <= 7; ++sf) {
    engine::get_key_sig(sf, text);
    EXPECT_STREQ(text, names[sf + 7]);
  }
}

TEST_F(Routines, FirstChannelAndTimeInTrack) {
  fill(1, {enginetest::ctl(0, 115, 1, 5), enginetest::ctl(10, 115, 1, 5)});
  fill(2, {enginetest::ctl(0, 115, 1, 5), enginetest::note(5, 10, 60, 100, 0x93)});
  EXPECT_EQ(engine::find_first_chan_on_track(1), 0);
  EXPECT_EQ(engine::find_first_chan_on_track(2), 3);
  EXPECT_EQ(engine::find_first_chan_on_track(3), 0);
  store::event_rec* e = nullptr;
  EXPECT_EQ(engine::find_time_in_track(3, 0, &e), -1);
  ASSERT_EQ(engine::find_time_in_track(2, 1, &e), 0);
  EXPECT_EQ(e, store::sd.tracks[2].start_td + 1);
  ASSERT_EQ(engine::find_time_in_track(2, 100, &e), 0);
  EXPECT_EQ(e, store::sd.tracks[2].end_td);
}

TEST_F(Routines, BankAndProgramFromTheTrackRow) {
  fill(1, {enginetest::note(0, 1, 60, 100, 0x92)});
  store::tc[1].bank = 5;
  store::tc[1].patch = 10;
  EXPECT_EQ(engine::change_patch(1), 0);
  fill(2, {enginetest::note(0, 1)});
  store::tc[2].channel = 4;
  store::tc[2].patch = 0;
  EXPECT_EQ(engine::change_patch(2), 2);
  EXPECT_EQ(store::tc[2].patch, 1);
  EXPECT_EQ(engine::change_patch(3), 3);
  EXPECT_EQ(store::tl.channel, 1);
  EXPECT_EQ(enginetest::messages(), (std::vector<std::string>{"0: B2 00 05", "0: B2 20 00",
                                                              "0: C2 09", "0: C3 00", "0: C0 00"}));
}

}  // namespace
