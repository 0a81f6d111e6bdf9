#include <gtest/gtest.h>

#include <vector>

#include "engine/ctimer.h"
#include "engine/midiplay.h"
#include "engine_fixture.h"
#include "interface/intrface.h"
#include "platform/irq.h"
#include "platform/pit.h"
#include "store/goto.h"
#include "store/song.h"

namespace {

using namespace enginetest;
using Msgs = std::vector<std::string>;

class Clock : public EngineTest {};

TEST_F(Clock, TempoProgramsTheTimerDivisor) {
  struct Case {
    int bpm;
    uint32_t divisor;  // as the 8253 holds it, 0 read as 65536
  } const cases[] = {{120, 4970},
                     {100, 5965},
                     {240, 2485},
                     {10, 59650},
                     {9, 65536},
                     {8, 65536},
                     {133, 1193 * 451 / 120}};
  store::sd.numerator = 3;
  store::sd.denominator = 8;
  store::set_time_base();
  for (const Case& c : cases) {
    engine::set_tempo(c.bpm);
    EXPECT_EQ(platform::pit_divisor(0), c.divisor) << c.bpm;
  }
  EXPECT_EQ(engine::midi_clock_count.load(), 5);
  EXPECT_EQ(engine::beat_count.load(), int16_t(store::tpb));
  EXPECT_EQ(engine::metro_count.load(), int16_t(store::tpb));
  EXPECT_EQ(engine::led_count.load(), int16_t(store::tpb / 10));
  EXPECT_EQ(engine::clock_divisor_for(0, 120), 0u);
  engine::setclockrate(0);
  EXPECT_EQ(platform::pit_divisor(0), 65536u);
}

TEST_F(Clock, MidiClockRunsEveryFiveTicksWhileStopped) {
  engine::set_tempo(120);
  engine::midi_start_stop = 1;
  ticks(5);  // wherever the counter stood, it has come round
  sent.clear();
  ticks(20);
  std::vector<long> at;
  for (const sent_byte& s : sent)
    if (s.byte == 0xF8) at.push_back(s.tick);
  ASSERT_EQ(at.size(), 4u);
  for (size_t i = 1; i < at.size(); ++i) EXPECT_EQ(at[i] - at[i - 1], 5);
  EXPECT_EQ(engine::check_midi_clock_efw(), 1);
  EXPECT_EQ(engine::check_midi_clock_efw(), 0);

  engine::sync_type = 1;
  sent.clear();
  ticks(20);
  EXPECT_TRUE(sent.empty());
}

std::vector<int> recorded;
void record_byte(int b) {
  recorded.push_back(b);
}

TEST_F(Clock, InputIsDrainedToTheRecorderExceptInStepEntry) {
  recorded.clear();
  engine::rec_byte_handler = record_byte;
  input = {0x90, 60, 100};
  engine::NV_MODE = 3;
  ticks(2);
  EXPECT_EQ(input.size(), 3u);
  EXPECT_TRUE(recorded.empty());
  engine::NV_MODE = 0;
  ticks(1);
  EXPECT_TRUE(input.empty());
  EXPECT_EQ(recorded, (std::vector<int>{0x90, 60, 100}));
  engine::rec_byte_handler = nullptr;
}

TEST_F(Clock, BeatAndLedFlagsComeAtTheirCounts) {
  engine::set_tempo(120);
  engine::set_beat_counter(3);
  engine::set_led_counter(1);
  engine::check_beat_efw();
  ticks(2);
  EXPECT_EQ(engine::check_beat_efw(), 0);
  EXPECT_EQ(engine::check_led_efw(), 1);
  ticks(1);
  EXPECT_EQ(engine::check_beat_efw(), 1);
  ticks(store::tpb - 1);
  EXPECT_EQ(engine::check_beat_efw(), 0);
  ticks(1);
  EXPECT_EQ(engine::check_beat_efw(), 1);
  engine::get_main_counter();
  ticks(7);
  EXPECT_EQ(engine::get_main_time(), 7);
  EXPECT_EQ(engine::get_main_time(), 0);
}

// A tick that comes while the scheduler sends (interrupts are enabled
// there) only counts: no flag, no second scheduler pass, and the lateness
// is taken off the next delay.
long handler_calls = 0;
int nested_left = 0;
void send_with_nested_ticks(int b) {
  sent.push_back({tick_no, b});
  while (nested_left > 0) {
    --nested_left;
    ++handler_calls;
    EXPECT_FALSE(platform::interrupts_disabled());
    platform::InterruptsOff off;
    engine::timer_interrupt_handler();
  }
}

TEST_F(Clock, NestedTicksOnlyCountWhileTheSchedulerRuns) {
  fill(1, {note(0, 2, 60), note(10, 2, 62)});
  engine::set_tempo(120);
  engine::midi_out = send_with_nested_ticks;
  handler_calls = 0;
  nested_left = 0;
  start();
  engine::check_beat_efw();
  // The first tick chooses the note at 0 and sends it at once; three ticks
  // arrive meanwhile, one of them due to raise the beat flag.
  engine::set_beat_counter(2);
  nested_left = 3;
  ticks(1);
  ++handler_calls;
  EXPECT_EQ(handler_calls, 4);
  EXPECT_EQ(engine::check_beat_efw(), 0);
  EXPECT_FALSE(engine::tick_is_busy());
  // Its note-off at 2 fell due during those ticks, so it followed at once.
  ASSERT_EQ(sent.size(), 6u);
  EXPECT_EQ(sent[3].tick, 1);
  ticks(1);
  ++handler_calls;
  EXPECT_EQ(engine::check_beat_efw(), 1);  // the skipped section runs now
  // The lateness is carried: the note at 10 goes when 11 ticks have
  // passed in all, nested ones included.
  while (sent.size() < 9 && handler_calls < 40) {
    ticks(1);
    ++handler_calls;
  }
  EXPECT_EQ(handler_calls, 11);
  EXPECT_EQ(sent[6].byte, 0x90);
  EXPECT_EQ(sent[7].byte, 62);
}

}  // namespace

namespace {

// Clicks as "TICK:a" (accent) or "TICK:n" (normal), from the note-ons
// with velocity.
std::vector<std::string> clicks() {
  std::vector<std::string> out;
  for (const std::string& m : messages()) {
    auto colon = m.find(':');
    std::string bytes = m.substr(colon + 2);
    if (bytes.size() != 8 || bytes.substr(6) == "00") continue;
    out.push_back(m.substr(0, colon) + (bytes.substr(3, 2) == "4B" ? ":a" : ":n"));
  }
  return out;
}

class Metronome : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    interface::ACCENT_BEAT_NOTE_NUM = 75;
    interface::ACCENT_BEAT_VEL = 120;
    interface::NORMAL_BEAT_NOTE_NUM = 76;
    interface::NORMAL_BEAT_VEL = 90;
    interface::METRO_CHANNEL = 10;
    engine::metro_state = 2;
    engine::metro_accent = 1;
  }
  // The clock's part of a play start at `now`.
  void start_metronome(uint32_t now) {
    store::now_time = now;
    engine::set_tempo(120);
    engine::beat_position p = engine::beat_position_at(now);
    engine::metro_beat_num = p.beat_num;
    engine::set_beat_counter(p.beat_start);
    engine::turn_metro_on(1);
    engine::set_metro_counter(p.metro_start);
  }
};

TEST_F(Metronome, AccentFallsOnTheFirstBeatWhereverPlayStarts) {
  store::sd.numerator = 3;
  store::sd.denominator = 4;
  store::set_time_base();
  start_metronome(120);  // on the second beat line: a click on the next tick
  ticks(6 * 120);
  EXPECT_EQ(clicks(), (Msgs{"1:n", "121:n", "241:a", "361:n", "481:n", "601:a"}));
  EXPECT_EQ(messages()[0], "1: 99 4C 5A");
  EXPECT_EQ(messages()[1], "1: 99 4C 00");

  sent.clear();
  tick_no = 0;
  start_metronome(130);  // inside the second beat: the first click on the third
  engine::check_beat_efw();
  ticks(110);
  EXPECT_EQ(engine::check_beat_efw(), 1);
  ticks(240);
  EXPECT_EQ(clicks(), (Msgs{"110:n", "230:a", "350:n"}));
}

TEST_F(Metronome, WithoutAccentEveryClickIsNormalAndPlayStateDecides) {
  engine::metro_accent = 0;
  start_metronome(0);
  ticks(3 * 120);
  EXPECT_EQ(clicks(), (Msgs{"1:n", "121:n", "241:n"}));
  engine::metro_state = 1;  // recording only: silent for a play
  engine::turn_metro_on(1);
  EXPECT_EQ(engine::METRO.load(), 0);
  engine::turn_metro_on(2);
  EXPECT_EQ(engine::METRO.load(), 1);
  engine::METRO = 0;
}

TEST_F(Metronome, ExternalClockPullsTheTempoOneStepPerClock) {
  store::sd.tempo = 100;
  engine::sync_tempo = 100;
  engine::reset_f8_counter();
  const struct {
    int ticks_between;
    int tempo;
  } steps[] = {{4, 101}, {4, 102}, {5, 102}, {6, 101}, {3, 102}};
  for (const auto& s : steps) {
    ticks(s.ticks_between);
    engine::sync_it_up();
    EXPECT_EQ(engine::sync_tempo.load(), s.tempo);
    EXPECT_EQ(engine::get_clock_divisor(), engine::clock_divisor_for(120, s.tempo));
  }
  engine::setclockrate(0);
}

}  // namespace
