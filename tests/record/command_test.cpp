// Where a take goes when the current track holds events, the count-in
// before a take, and a take played in over a real serial line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/ctimer.h"
#include "engine/midiplay.h"
#include "interface/intrface.h"
#include "platform/irq.h"
#include "record/rec_byte.h"
#include "record_fixture.h"
#include "store/goto.h"
#include "store/report.h"
#include "ui/dialogs.h"

namespace {

using namespace record_test;
using namespace std::chrono_literals;
using ui_test::kEnter;
using ui_test::kEsc;
using ui_test::kSpace;
using ui_test::kTab;

template <class F>
bool eventually(F done, std::chrono::milliseconds limit = 3000ms) {
  auto until = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(100us);
  }
  return true;
}

size_t count_events(int track) {
  const store::track_rec& t = store::sd.tracks[track];
  return t.start_td ? size_t(t.end_td - t.start_td) : 0;
}

class Destination : public Recording {
 protected:
  // Whether the open dialog of this size carries this title.
  static bool titled(int width, int height, const char* title) {
    box_at b = dialog(width, height);
    int tw = toolkit::get_line_len(toolkit::kDefaultFont, title, int(std::strlen(title))) * 2;
    return shows_text(640 - tw / 2, b.top - 35, 13, 6, title);
  }
  static void click_item(const ui::popup_item& it) {
    box_at b = dialog(700, 400);
    click(b.left + it.x + 10, b.bottom + it.y + 10);
  }
};

TEST_F(Destination, ATrackHoldingEventsAsksWhereTheTakeGoes) {
  enum How { kMerge, kNextEmpty, kNoChoice, kCancel };
  struct {
    const char* name;
    How how;
    int current, first_full, last_full;
    int result;
  } cases[] = {
      {"merge", kMerge, 1, 1, 2, 1},
      {"next empty", kNextEmpty, 1, 1, 2, 3},
      {"OK with no choice", kNoChoice, 5, 5, 5, 6},
      {"cancel", kCancel, 1, 1, 1, -1},
      {"none empty from here up", kNextEmpty, 70, 70, 72, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    store::init_new_seq();
    for (int t = c.first_full; t <= c.last_full; ++t) fill_track(t, {{0, 60}, {200, 62}});
    ASSERT_EQ(record::allocate_recbuff(), 0);
    engine::reset_record_counter();
    ticks(100);
    in({0x90, 0x40, 0x40});
    ticks(50);
    in({0x80, 0x40, 0x00});
    record::close_take();
    engine::rec_start_time = 0;

    bool asked = false, unpreset = false, error_shown = false;
    then([&] {
      asked = titled(700, 400, "Record Choices");
      unpreset = ui::rec_next_empty == 0 && ui::rec_merge == 0;
      switch (c.how) {
        case kMerge:
          click_item(ui::rec_choices_struct[2]);
          break;
        case kNextEmpty:
          key(kTab);
          break;
        case kNoChoice:
          key(kEnter);
          break;
        case kCancel:
          click(cancel_x(), button_y(dialog(700, 400)));
          break;
      }
    });
    if (c.how == kNextEmpty) then_key(kSpace);
    if (c.how == kMerge || c.how == kNextEmpty) then_key(kEnter);
    if (c.last_full == 72) {
      then([&] {
        error_shown = titled(518, 325, "Error Message");
        key(kEnter);
      });
    }

    EXPECT_EQ(record::convert_rec_to_track(c.current), c.result);
    EXPECT_TRUE(asked);
    EXPECT_TRUE(unpreset);
    EXPECT_EQ(error_shown, c.last_full == 72);
    EXPECT_TRUE(steps().empty());
    EXPECT_EQ(ran_dry(), 0);
    for (int t = 1; t < store::kNumTracks; ++t) {
      size_t held = t >= c.first_full && t <= c.last_full ? 2 : 0;
      EXPECT_EQ(count_events(t), held + (t == c.result ? 1 : 0)) << "track " << t;
    }
    if (c.result > 0) {
      auto e = events_of(c.result);
      const store::event_rec* taken = nullptr;
      for (size_t i = 0; i < e.size(); ++i) {
        if (i) {
          EXPECT_LE(e[i - 1].time, e[i].time);
        }
        if (e[i].data1 == 0x40) taken = &e[i];
      }
      ASSERT_NE(taken, nullptr);
      EXPECT_EQ(taken->time, 100u);
      EXPECT_EQ(taken->duration, 50);
      EXPECT_EQ(store::sd.tracks[c.result].current_mark, 1);
    }
  }
}

// A take goes in as it was played: what comes before a note in one tick
// (program change, pedal, bend) stays before it, a chord keeps its order,
// and so do mixer moves of one time. Merged into a track, the take's
// events go before old records of their time, as any new record does.
TEST_F(Destination, ATakeKeepsTheOrderItWasPlayedIn) {
  auto shown = [](int track) {
    std::vector<std::string> out;
    for (const store::event_rec& e : events_of(track)) {
      char text[32];
      std::snprintf(text, sizeof text, "%u:%02X:%d", unsigned(e.time), e.status, e.data1);
      out.push_back(text);
    }
    return out;
  };
  // The mixer's moves join after the played events, each before the
  // records already there at its time.
  const std::vector<std::string> take = {"10:C0:5",  "10:B0:64", "10:E0:0",  "10:90:48", "10:90:55",
                                         "10:90:60", "35:B0:10", "35:B0:10", "35:B0:64", "35:B0:7"};
  for (bool merge : {false, true}) {
    SCOPED_TRACE(merge ? "merged" : "into an empty track");
    store::init_new_seq();
    if (merge) fill_track(1, {{5, 50}, {10, 52}, {35, 53}});
    ASSERT_EQ(record::allocate_recbuff(), 0);
    ASSERT_EQ(record::allocate_slider_array(), 0);
    engine::reset_record_counter();
    ticks(10);
    in({0xC0, 0x05, 0xB0, 0x40, 0x7F, 0xE0, 0x00, 0x50, 0x90, 0x30, 0x40, 0x37, 0x40, 0x3C, 0x40});
    ticks(25);
    in({0x80, 0x30, 0x00, 0x37, 0x00, 0x3C, 0x00, 0xB0, 0x40, 0x00, 0x07, 0x64});
    store::now_time = 35;
    engine::get_main_time();
    record::record_slider_event(0xB0, 10, 20);
    record::record_slider_event(0xB0, 10, 90);
    record::close_take();
    engine::rec_start_time = 0;
    if (merge) {
      then([] { click_item(ui::rec_choices_struct[2]); });
      then_key(kEnter);
    }
    ASSERT_EQ(record::convert_rec_to_track(1), 1);
    std::vector<std::string> want = take;
    if (merge) {
      want.insert(want.begin(), "5:90:50");
      want.insert(want.begin() + 7, "10:90:52");
      want.push_back("35:90:53");
    }
    EXPECT_EQ(shown(1), want);
    auto e = events_of(1);
    EXPECT_EQ(e[merge ? 8 : 6].data2, 20);  // the mixer's moves in their order
    EXPECT_EQ(e[merge ? 9 : 7].data2, 90);
    record::free_slider_array();
  }
}

// The Record command on a foreground thread of its own while the test is
// the tick, one call at a time, so every count is exact. Bytes the tick
// sends are kept with the number of the tick that sent them.
thread_local bool in_tick = false;
int tick_no = 0;
std::vector<std::pair<int, int>> tick_out;
std::vector<int> redrawn_rows;

class RecordByHand : public Destination {
 protected:
  void SetUp() override {
    Destination::SetUp();
    engine::PLAY_RECORD = 0;
    record::free_recbuff();
    tick_no = 0;
    tick_out.clear();
    redrawn_rows.clear();
    engine::midi_out = +[](int b) {
      if (in_tick) tick_out.emplace_back(tick_no, b);
    };
    engine::rec_byte_handler = record::rec_byte;
    engine::reset_hooks();
    engine::metro_state = 1;
    engine::metro_accent = 1;
    interface::METRO_CHANNEL = 10;
    interface::ACCENT_BEAT_NOTE_NUM = 76;
    interface::NORMAL_BEAT_NOTE_NUM = 77;
    interface::ACCENT_BEAT_VEL = interface::NORMAL_BEAT_VEL = 100;
    saved_redraw = store::report.redraw_track_row;
    store::report.redraw_track_row = [](int track) { redrawn_rows.push_back(track); };
  }
  void TearDown() override {
    if (foreground.joinable()) {
      key(kSpace);  // a failed test leaves the transport running
      foreground.join();
    }
    store::report.redraw_track_row = saved_redraw;
    engine::rec_byte_handler = nullptr;
    engine::reset_hooks();
    Destination::TearDown();
  }

  void start() {
    foreground = std::thread([] { record::record(); });
  }
  void stop_and_wait() {
    key(kSpace);
    foreground.join();
  }
  // One tick after queueing its input; a beat flag is waited on until the
  // foreground has taken it.
  static void tick(std::initializer_list<int> input = {}) {
    pending_input.insert(pending_input.end(), input);
    ++tick_no;
    in_tick = true;
    {
      platform::InterruptsOff off;
      engine::timer_interrupt_handler();
    }
    in_tick = false;
    if (engine::beat_efw.load()) {
      ASSERT_TRUE(eventually([] { return engine::beat_efw.load() == 0; })) << "tick " << tick_no;
    }
  }
  static void tick_to(int last) {
    while (tick_no < last) tick();
  }
  // Through the count-in of a 4/4 measure: the take has not begun after
  // the first three beats and begins right after the fourth.
  static void count_in(std::initializer_list<std::pair<int, int>> notes_at = {}) {
    ASSERT_TRUE(eventually([] { return engine::doing_lead_in.load() == 1; }));
    for (int beat = 1; beat <= 4; ++beat) {
      while (tick_no < beat * 120) {
        int note = 0;
        for (auto [at, n] : notes_at)
          if (at == tick_no + 1) note = n;
        if (note)
          tick({0x90, note, 0x40});
        else
          tick();
      }
      if (beat < 4) {
        std::this_thread::sleep_for(5ms);
        EXPECT_EQ(engine::PLAY_RECORD.load(), 0) << "beat " << beat;
        EXPECT_EQ(engine::doing_lead_in.load(), 1) << "beat " << beat;
      }
    }
    ASSERT_TRUE(eventually([] { return engine::PLAY_RECORD.load() != 0; }));
    EXPECT_EQ(engine::doing_lead_in.load(), 0);
  }
  // The clicks sent: tick and note of each.
  static std::vector<std::pair<int, int>> clicks() {
    std::vector<std::pair<int, int>> out;
    for (size_t i = 0; i + 2 < tick_out.size(); ++i)
      if (tick_out[i].second == 0x99 && tick_out[i + 2].second > 0)
        out.emplace_back(tick_out[i].first, tick_out[i + 1].second);
    return out;
  }

  std::thread foreground;
  void (*saved_redraw)(int) = nullptr;
};

TEST_F(RecordByHand, ACountInOfOneMeasureAndWhatIsPlayedIntoIt) {
  then_key(kEnter);  // keep the take
  start();
  count_in({{200, 0x3C}});
  // The take begins after tick 480; its time stamps count from there.
  tick_to(509);
  tick({0x80, 0x3C, 0x00});
  tick_to(569);
  tick({0x90, 0x40, 0x50});
  tick_to(579);
  tick({0x40, 0x00});
  tick_to(600);
  stop_and_wait();

  using C = std::pair<int, int>;
  auto c = clicks();
  ASSERT_GE(c.size(), 5u);
  EXPECT_EQ(std::vector<C>(c.begin(), c.begin() + 5),
            (std::vector<C>{{1, 76}, {121, 77}, {241, 77}, {361, 77}, {481, 76}}));

  auto t = events_of(1);
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0].time, 0u);
  EXPECT_EQ(t[0].data1, 0x3C);
  EXPECT_EQ(t[0].duration, 30);
  EXPECT_EQ(t[1].time, 90u);
  EXPECT_EQ(t[1].data1, 0x40);
  EXPECT_EQ(t[1].duration, 10);
  EXPECT_TRUE(steps().empty());
  EXPECT_EQ(record::recbuff, nullptr);
  EXPECT_EQ(record::slider_events, nullptr);
}

// A chord still held when Stop is pressed ends at the stop; a note of it
// let go before ends where it was let go.
TEST_F(RecordByHand, NotesHeldAtTheStopEndThere) {
  then_key(kEnter);  // keep the take
  start();
  count_in();
  tick_to(499);
  tick({0x90, 0x30, 0x40, 0x37, 0x40, 0x3C, 0x40});  // 20 ticks into the take
  tick_to(549);
  tick({0x80, 0x37, 0x00});
  tick_to(600);
  stop_and_wait();

  auto t = events_of(1);
  ASSERT_EQ(t.size(), 3u);
  const int keys[] = {0x30, 0x37, 0x3C};
  const int durations[] = {100, 50, 100};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(t[i].time, 20u);
    EXPECT_EQ(t[i].data1, keys[i]);
    EXPECT_EQ(t[i].duration, durations[i]);
  }
}

// Stopped during the count-in: with nothing played there is no take to
// ask about; a note played into it is a take at the start.
TEST_F(RecordByHand, StoppedDuringTheCountIn) {
  for (bool played : {false, true}) {
    SCOPED_TRACE(played);
    store::init_new_seq();
    tick_no = 0;
    if (played) then_key(kEnter);
    start();
    ASSERT_TRUE(eventually([] { return engine::doing_lead_in.load() == 1; }));
    tick_to(150);
    if (played) tick({0x90, 0x3C, 0x40});
    tick_to(200);
    stop_and_wait();
    EXPECT_EQ(engine::doing_lead_in.load(), 0);
    EXPECT_EQ(engine::PLAY_RECORD.load(), 0);
    EXPECT_TRUE(steps().empty());
    EXPECT_EQ(ran_dry(), 0);
    EXPECT_EQ(record::recbuff, nullptr);
    auto t = events_of(1);
    ASSERT_EQ(t.size(), played ? 1u : 0u);
    if (played) {
      EXPECT_EQ(t[0].time, 0u);
      EXPECT_EQ(t[0].duration, 1);
    }
  }
}

// Kept, and "Place in next empty track" chosen: the other track is
// switched on for playing and its row redrawn with its count, the song
// rewound.
TEST_F(RecordByHand, ATakeForAnotherTrackIsSwitchedOnThere) {
  fill_track(1, {{0, 60}});
  store::tc[2].play = 0;
  store::sd.tracks[2].active = 0;
  store::TRACKDATA = 0;
  then_key(kEnter);
  then([] { click_item(ui::rec_choices_struct[1]); });
  then([] { click(ok_x(), button_y(dialog(700, 400))); });
  start();
  count_in();
  tick_to(489);
  tick({0x90, 0x3E, 0x40});
  tick_to(499);
  tick({0x90, 0x3E, 0x00});
  tick_to(600);
  stop_and_wait();

  EXPECT_TRUE(steps().empty());
  EXPECT_EQ(ran_dry(), 0);
  EXPECT_EQ(count_events(1), 1u);
  auto t = events_of(2);
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].time, 10u);
  EXPECT_EQ(t[0].duration, 10);
  EXPECT_EQ(store::sd.tracks[2].active, 1);
  EXPECT_EQ(store::tc[2].play, 1);
  EXPECT_EQ(redrawn_rows, std::vector<int>{2});
  EXPECT_EQ(store::TRACKDATA, 1);
  EXPECT_EQ(store::now_time, 0u);
}

// A pty stands for COM1 with a serial interface on it; bytes written to its
// master under running status, with real-time bytes among them, become the
// take, and MIDI thru sends them back with every status written out.
TEST_F(Recording, ATakePlayedInOverASerialLine) {
  engine::PLAY_RECORD = 0;
  record::free_recbuff();
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  termios raw;
  tcgetattr(master, &raw);
  cfmakeraw(&raw);
  tcsetattr(master, TCSANOW, &raw);
  const char* old = getenv("ORVINDALE_COM1");
  std::string old_com1 = old ? old : "";
  setenv("ORVINDALE_COM1", ptsname(master), 1);
  interface::INTERFACE_TYPE = interface::kSerialSynth;
  interface::INTERFACE_PORT = 1;
  ASSERT_EQ(interface::set_up_interface(), 1) << interface::interface_problem();
  auto read_master = [&](size_t n) {
    std::vector<uint8_t> got;
    while (got.size() < n) {
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 2000) <= 0) break;
      uint8_t b[64];
      ssize_t r = read(master, b, std::min(sizeof b, n - got.size()));
      if (r <= 0) break;
      got.insert(got.end(), b, b + r);
    }
    return hex(got.data(), got.size());
  };

  engine::midi_out = interface::send_a_byte;
  engine::midi_in = interface::get_a_byte;
  engine::rec_byte_handler = record::rec_byte;
  engine::metro_state = 0;
  engine::reset_hooks();
  store::sd.tempo = 240;
  then_key(kEnter);  // keep the take
  engine::clock_init();
  std::thread foreground([] { record::record(); });

  EXPECT_TRUE(eventually([] { return engine::PLAY_RECORD.load() != 0; }));
  const uint8_t first[] = {0x90, 0x3C, 0x40, 0xFE, 0x3E, 0x40};
  ASSERT_EQ(write(master, first, sizeof first), ssize_t(sizeof first));
  EXPECT_EQ(read_master(6), "90 3C 40 90 3E 40");
  std::this_thread::sleep_for(50ms);
  const uint8_t second[] = {0x3C, 0x00, 0xF8, 0x3E, 0x00, 0xC1, 0x05};
  ASSERT_EQ(write(master, second, sizeof second), ssize_t(sizeof second));
  EXPECT_EQ(read_master(8), "90 3C 00 90 3E 00 C1 05");
  key(kSpace);
  foreground.join();
  engine::clock_end();
  engine::rec_byte_handler = nullptr;
  interface::close_midi_interface();
  close(master);
  old ? setenv("ORVINDALE_COM1", old_com1.c_str(), 1) : unsetenv("ORVINDALE_COM1");

  auto t = events_of(1);
  ASSERT_EQ(t.size(), 3u);
  // Both notes may have come in the same tick: they keep the order played.
  EXPECT_EQ(t[0].data1 + t[1].data1, 0x3C + 0x3E);
  EXPECT_EQ(t[0].data1, 0x3C);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(t[i].status, 0x90);
    EXPECT_EQ(t[i].data2, 0x40);
    EXPECT_GE(t[i].duration, 1);
    EXPECT_LE(t[i].time + t[i].duration, t[2].time);
  }
  EXPECT_EQ(t[2].status, 0xC1);
  EXPECT_EQ(t[2].data1, 5);
  EXPECT_TRUE(steps().empty());
}

}  // namespace
