#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "core/screen.h"
#include "engine/ctimer.h"
#include "engine/midiplay.h"
#include "interface/intrface.h"
#include "platform/input.h"
#include "platform/irq.h"
#include "record/rec_byte.h"
#include "record_fixture.h"
#include "store/goto.h"
#include "store/song.h"
#include "toolkit/events.h"
#include "toolkit/gfx.h"

namespace {

using namespace record_test;
using ui_test::kEnter;

TEST_F(Recording, RunningStatusIsStoredAndEchoedWithItsStatus) {
  in({0x90, 0x3C, 0x40, 0x3E, 0x40});
  EXPECT_EQ(stored(), "00 90 3C 40 00 90 3E 40");
  EXPECT_EQ(echo(), "90 3C 40 90 3E 40");
}

TEST_F(Recording, TimeStampsAndDurationsComeBack) {
  in({0x90, 0x3C, 0x40});
  ticks(240);
  in({0x90, 0x3E, 0x50});
  ticks(10);
  in({0x90, 0x3C, 0x00});
  ticks(7);
  in({0x80, 0x3E, 0x00});
  ticks(600);
  in({0x90, 0x40, 0x30});  // held past the stop
  in({0xC2, 0x05});
  EXPECT_EQ(stored(),
            "00 90 3C 40 F8 00 90 3E 50 0A 90 3C 00 07 80 3E 00 F8 F8 78 90 40 30 00 C2 05");
  auto t = take(480);
  ASSERT_EQ(t.size(), 4u);
  EXPECT_EQ(t[0].time, 480u);
  EXPECT_EQ(t[0].duration, 250);
  EXPECT_EQ(t[1].time, 720u);
  EXPECT_EQ(t[1].duration, 17);
  // The take keeps the order in which events of one time were played.
  EXPECT_EQ(t[2].time, 1337u);
  EXPECT_EQ(t[2].duration, 1);
  EXPECT_EQ(t[3].status, 0xC2);
  EXPECT_EQ(t[3].data1, 5);
  EXPECT_EQ(store::sd.tracks[1].current_mark, 1);
}

// A pause takes one 0xF8 per 240 ticks however long it is; a note held
// past what a duration holds keeps the longest one.
TEST_F(Recording, PausesOfAnyLengthComeBack) {
  struct {
    uint32_t gap;
    uint16_t duration;
  } cases[] = {{0, 1},       {239, 239},     {240, 240},     {7679, 7679},
               {7680, 7680}, {20000, 20000}, {70000, 0xFFFF}};
  for (auto c : cases) {
    SCOPED_TRACE(c.gap);
    ASSERT_EQ(record::allocate_recbuff(), 0);
    engine::reset_record_counter();
    in({0x90, 0x3C, 0x40});
    ticks(int(c.gap));
    in({0x80, 0x3C, 0x00});
    ticks(int(c.gap));
    in({0x90, 0x3E, 0x40});
    const uint32_t stamp = c.gap / 240 + 1;
    EXPECT_EQ(record::recbuff_ptr, 3 * 4 + 2 * (stamp - 1));
    EXPECT_EQ(record::recbuff[4 + stamp - 1], c.gap % 240);
    store::init_new_seq();
    auto t = take(960);
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].time, 960u);
    EXPECT_EQ(t[0].duration, c.duration);
    EXPECT_EQ(t[1].time, 960 + 2 * c.gap);
  }
}

// A note still held at the stop lasts up to the stop, as long as a
// duration can say; one held when the buffer closed ends with the take's
// last entry, where the take ended.
TEST_F(Recording, NotesHeldAtTheStopEndThere) {
  struct {
    const char* name;
    int to_stop;
    bool full;
    uint16_t duration;
  } cases[] = {
      {"stopped right after the last entry", 0, false, 30},
      {"stopped later", 45, false, 75},
      {"held past what a duration holds", 70000, false, 0xFFFF},
      {"the buffer closed", 45, true, 30},
  };
  for (auto c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(record::allocate_recbuff(), 0);
    engine::reset_record_counter();
    store::init_new_seq();
    in({0x90, 0x3C, 0x40});
    ticks(30);
    in({0xC0, 0x01});
    if (c.full) {
      record::recbuff_size = 40;
      while (!record::recbuff_full_flag.load()) in({0xC0, 0x01});
    }
    ticks(c.to_stop);
    auto t = take();
    ASSERT_GE(t.size(), 2u);
    EXPECT_EQ(t[0].status, 0x90);
    EXPECT_EQ(t[0].duration, c.duration);
  }
}

TEST_F(Recording, FilteredMessagesLeaveTheTimingWhole) {
  record::controller_filter = 1;
  in({0x90, 0x3C, 0x40});
  ticks(10);
  in({0xB0, 0x07, 0x64});
  ticks(15);
  in({0x90, 0x3C, 0x00});
  EXPECT_EQ(stored(), "00 90 3C 40 19 90 3C 00");
  EXPECT_EQ(echo(), "90 3C 40 B0 07 64 90 3C 00");  // thru ignores the filter
  auto t = take();
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].duration, 25);
}

TEST_F(Recording, ChannelBumpForcesStoreAndThru) {
  record::channel_bump = 3;
  in({0x90, 0x3C, 0x40, 0x3C, 0x00});
  EXPECT_EQ(stored(), "00 92 3C 40 00 92 3C 00");
  EXPECT_EQ(echo(), "92 3C 40 92 3C 00");
  auto t = take();
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].duration, 1);  // released within the same tick
}

TEST_F(Recording, SystemExclusiveIsSkippedEvenWhenItNeverEnds) {
  pending_input = {0x01, 0x02, 0xF7};
  in({0x90, 0x3C, 0x40, 0xF0});
  EXPECT_TRUE(pending_input.empty());
  in({0x3E, 0x40});  // no running status after it
  in({0xF0});        // nothing follows: the wait gives up
  in({0x91, 0x3E, 0x40});
  EXPECT_EQ(stored(), "00 90 3C 40 00 91 3E 40");
  EXPECT_EQ(echo(), "90 3C 40 91 3E 40");
}

TEST_F(Recording, ThruWithoutRecordingAndNothingToKeep) {
  engine::PLAY_RECORD = 0;
  in({0xE0, 0x00, 0x40, 0xFE, 0xF8});
  EXPECT_EQ(record::recbuff_ptr, 0u);
  EXPECT_EQ(echo(), "E0 00 40");
  record::midi_thru_mode = 0;
  in({0xE0, 0x00, 0x41});
  EXPECT_EQ(echo(), "E0 00 40");
  record::close_take();
  EXPECT_EQ(record::check_for_real_data(), -1);
}

// The take closes with the entry that leaves less than 13 bytes, which is
// kept; so does a pause whose 0xF8 run cannot fit, without its entry.
TEST_F(Recording, AFullBufferClosesTheTake) {
  record::recbuff_size = 40;
  int sent = 0;
  while (!record::recbuff_full_flag.load() && sent < 100) {
    in({0x90, 0x3C, 0x40});
    ++sent;
  }
  ASSERT_EQ(record::recbuff_full_flag.load(), 1);
  EXPECT_EQ(sent, 7);  // 28 bytes leave 12
  EXPECT_EQ(stored().substr(7 * 12), "00 FC");
  in({0x90, 0x3E, 0x40});  // after the close: not stored
  EXPECT_EQ(record::recbuff_ptr, 30u);
  auto t = take();
  EXPECT_EQ(t.size(), size_t(sent));

  ASSERT_EQ(record::allocate_recbuff(), 0);
  record::recbuff_size = 40;
  engine::reset_record_counter();
  in({0x90, 0x3C, 0x40});
  ticks(240 * 40);
  in({0x90, 0x3E, 0x40});
  EXPECT_EQ(stored(), "00 90 3C 40 00 FC");
  EXPECT_EQ(record::recbuff_full_flag.load(), 1);
}

TEST_F(Recording, ExternalStartAndStop) {
  engine::sync_type = 1;
  engine::midi_start_flag = 0;
  in({0xFA});  // not waiting: ignored
  EXPECT_EQ(engine::midi_start_flag.load(), 0);
  engine::waiting_for_midi_start_flag = 1;
  in({0xFB});
  EXPECT_EQ(engine::midi_start_flag.load(), 1);
  engine::waiting_for_midi_start_flag = 0;
  engine::PLAY_RECORD = 3;
  in({0xFC});
  EXPECT_EQ(engine::PLAY_RECORD.load(), 0);
  EXPECT_TRUE(echoed.empty());
  engine::sync_type = 0;
  engine::setclockrate(0);
}

// Control moves recorded in the mixer join the take after the played
// events; with no array at all the take is converted all the same.
TEST_F(Recording, MixerMovesJoinTheTake) {
  in({0x90, 0x3C, 0x40});
  ticks(50);
  in({0x80, 0x3C, 0x00});
  ASSERT_EQ(record::allocate_slider_array(), 0);
  EXPECT_EQ(record::slider_events[record::slider_array_size - 1].time, 0xFFFFFFFFu);
  store::now_time = 0;
  engine::get_main_time();
  ticks(30);
  record::record_slider_event(0xB1, 7, 90);
  ticks(5);
  record::record_slider_event(0xB1, 10, 20);
  EXPECT_EQ(record::slider_array_count, 2u);
  auto t = take();
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t[0].status, 0x90);
  EXPECT_EQ(t[0].duration, 50);
  EXPECT_EQ(t[1].time, 30u);
  EXPECT_EQ(t[1].data1, 7);
  EXPECT_EQ(t[2].time, 35u);
  EXPECT_EQ(t[2].data2, 20);

  record::free_slider_array();
  ASSERT_EQ(record::allocate_recbuff(), 0);
  in({0x90, 0x40, 0x40});
  store::init_new_seq();
  EXPECT_EQ(take().size(), 1u);
}

// Mixer moves alone are a take only when recorded in the mixer view; a
// full array keeps what it has.
TEST_F(Recording, MixerMovesAloneAndAFullArray) {
  ASSERT_EQ(record::allocate_slider_array(), 0);
  record::slider_array_size = 2;
  record::close_take();
  EXPECT_EQ(record::check_for_real_data(), -1);
  record::record_slider_event(0xB0, 7, 1);
  record::record_slider_event(0xB0, 7, 2);  // the last entry: the error box
  record::record_slider_event(0xB0, 7, 3);  // dropped
  EXPECT_EQ(record::slider_array_count, 2u);
  EXPECT_EQ(ran_dry(), 1);
  EXPECT_EQ(record::check_for_real_data(), -1);
  core::screen_view = 1;
  EXPECT_EQ(record::check_for_real_data(), 0);
  core::screen_view = 0;
  EXPECT_EQ(record::convert_rec_to_track(1), 1);
  auto t = events_of(1);
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0].data2 + t[1].data2, 1 + 2);
}

// The Record command from start to end on the real clock: lead-in, a note
// played in, stopped by the user, the take kept with Enter.
std::atomic<int> input_phase{0};
std::atomic<int> quiet_ticks{0};
int played_in() {
  static const int note_on[3] = {0x90, 0x3C, 0x40}, note_off[3] = {0x80, 0x3C, 0x00};
  int phase = input_phase.load();
  if (phase == 0 && engine::PLAY_RECORD.load() != engine::kRecording) return -1;
  if (phase < 3) {
    input_phase = phase + 1;
    return note_on[phase];
  }
  if (phase == 3) {
    if (quiet_ticks.fetch_add(1) < 60) return -1;
    input_phase = 4;
  }
  phase = input_phase.load();
  if (phase < 7) {
    input_phase = phase + 1;
    return note_off[phase - 4];
  }
  return -1;
}

TEST(RecordCommand, ATakePlayedInIsKeptOnTheCurrentTrack) {
  ASSERT_EQ(toolkit::set_video_mode(), 2);
  toolkit::logical_int_view(0, 959, 1279, 0);
  toolkit::mouse_reset();
  toolkit::init_mouse();
  while (toolkit::get_event(0)) {
  }
  ASSERT_EQ(store::alloc_event_array_records(2000), 1);
  store::init_new_seq();
  store::sd.tempo = 240;
  engine::midi_out = +[](int) {};
  input_phase = 0;
  quiet_ticks = 0;
  engine::midi_in = played_in;
  engine::rec_byte_handler = record::rec_byte;
  engine::sync_type = 0;
  record::channel_bump = 0;
  record::reset_collector();
  engine::reset_hooks();
  engine::hooks.follow_beat = [](int, bool) {
    if (input_phase.load() >= 7) engine::request_stop();
  };
  engine::hooks.after_stop = [] {
    platform::HostEvent enter{};
    enter.kind = platform::HostEventKind::Key;
    enter.key = 0x1C0D;
    enter.time_ms = platform::monotonic_ms();
    platform::push_host_event(enter);
  };

  engine::clock_init();
  record::record();
  engine::clock_end();
  engine::rec_byte_handler = nullptr;
  engine::reset_hooks();
  engine::midi_out = interface::send_a_byte;
  engine::midi_in = interface::get_a_byte;

  EXPECT_EQ(input_phase.load(), 7);
  const store::track_rec& t = store::sd.tracks[1];
  ASSERT_NE(t.start_td, nullptr);
  ASSERT_EQ(t.num_events, 2u);
  EXPECT_EQ(t.start_td->status, 0x90);
  EXPECT_EQ(t.start_td->data1, 0x3C);
  EXPECT_EQ(t.start_td->data2, 0x40);
  EXPECT_LE(t.start_td->time, 2u);  // the take starts with the transport
  EXPECT_EQ(t.start_td->duration, 60);
  EXPECT_EQ(store::TRACKDATA, 1);
  EXPECT_EQ(store::now_time, 0u);
  EXPECT_EQ(record::recbuff, nullptr);
  store::free_event_array();
}

}  // namespace
