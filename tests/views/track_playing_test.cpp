// The track sheet edited while the real clock plays the song: each change
// reaches the notes the tick sends next, and (under ThreadSanitizer) the
// sheet and the tick never race on a row.
#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "engine/midiplay.h"
#include "interface/intrface.h"
#include "store/goto.h"
#include "track_fixture.h"

namespace {

using namespace views_test;
using namespace views;
using store::tc;

// Note-ons the tick sent, as status/key/velocity, kept without allocating.
constexpr int kMaxNotes = 4096;
std::array<std::atomic<uint32_t>, kMaxNotes> notes;
std::atomic<int> note_count{0};
uint8_t message[3];
int message_len = 0;

void catch_note_on(int b) {
  if (b & 0x80) message_len = 0;
  if (message_len < 3) message[message_len++] = uint8_t(b);
  if (message_len == 3 && (message[0] & 0xF0) == 0x90 && message[2] != 0) {
    int i = note_count.load(std::memory_order_relaxed);
    if (i < kMaxNotes) {
      notes[i].store(uint32_t(message[0]) << 16 | uint32_t(message[1]) << 8 | message[2],
                     std::memory_order_relaxed);
      note_count.store(i + 1, std::memory_order_release);
    }
  }
}

class TrackWhilePlaying : public TrackView {
 protected:
  void SetUp() override {
    TrackView::SetUp();
    // Track 1: a note every 12 ticks for much longer than the test runs.
    for (int i = 3; i < 2000; ++i) {
      store::event_rec e{uint32_t(12 * i), 6, 0x90, 60, 100};
      ASSERT_EQ(store::insert_event(store::sd.tracks[1].end_td, &e, 1), 0);
    }
    store::sd.tracks[1].end_td->time = 12 * 2000;
    store::find_highest_time();
    tc[2].play = 0;  // track 1 alone
    note_count = 0;
    message_len = 0;
    engine::midi_out = catch_note_on;
    engine::midi_in = +[] { return -1; };
    engine::METRO = 0;
    engine::clock_init();
    engine::set_tempo(240);
    store::now_time = 0;
    engine::clear_off_stack();
    engine::clear_program_change();
    engine::clear_did_event_occur();
    engine::clear_event_to_play();
    engine::eot_reached = 0;
    engine::last_time = 0;
    engine::find_now_time_in_all_tracks();
    engine::set_sound_delay(1);
    engine::PLAY_RECORD.store(engine::kPlaying, std::memory_order_release);
  }
  void TearDown() override {
    engine::stop_tick_play();
    engine::clock_end();
    engine::clear_off_stack();
    engine::midi_in = interface::get_a_byte;
    TrackView::TearDown();
  }

  static int count() { return note_count.load(std::memory_order_acquire); }
  static uint32_t note(int i) { return notes[i].load(std::memory_order_relaxed); }
  // Waits (two seconds at most) for a note-on after `from` that `want` accepts.
  static bool later_note(int from, const std::function<bool(uint32_t)>& want) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    for (int i = from; std::chrono::steady_clock::now() < until;) {
      if (i < count()) {
        if (want(note(i++))) return true;
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    }
    return false;
  }
};

TEST_F(TrackWhilePlaying, EditsReachTheNextNotes) {
  ASSERT_TRUE(later_note(0, [](uint32_t n) { return n == 0x903C64; })) << "nothing played";

  struct edit_case {
    const char* what;
    int col;
    int key;
    uint32_t want;  // the note-on looked for after the edit
  };
  const edit_case cases[] = {
      {"transpose up a semitone", kColTrans, '+', 0x903D64},
      {"velocity up by one", kColVel, '+', 0x903D65},
      {"channel 1", kColChan, '+', 0x903D65},
      {"channel 2", kColChan, '+', 0x913D65},
  };
  for (const edit_case& c : cases) {
    SCOPED_TRACE(c.what);
    tv_cursor_col = int16_t(c.col);
    int from = count();
    press(c.key);
    EXPECT_TRUE(later_note(from, [&](uint32_t n) { return n == c.want; }));
  }

  // Muted, the track goes quiet once what was already chosen has gone out;
  // played again, it sounds again.
  press('M');
  ASSERT_EQ(tc[1].play, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  int quiet_from = count();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(count(), quiet_from);
  press('M');
  EXPECT_TRUE(later_note(quiet_from, [](uint32_t n) { return n == 0x913D65; }));

  // A solo on track 2, whose notes are all behind, silences track 1;
  // switching it off gives track 1 its play state back.
  left_click(410, row_y(2) + 10);
  ASSERT_EQ(tc[2].solo, 1);
  EXPECT_EQ(tc[1].play, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  quiet_from = count();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(count(), quiet_from);
  left_click(410, row_y(2) + 10);
  EXPECT_EQ(tc[1].play, 1);
  EXPECT_TRUE(later_note(quiet_from, [](uint32_t n) { return n == 0x913D65; }));
}

}  // namespace
