/*
 * Tests of the tick scheduler, run by hand through the EngineTest fixture. Each test fills tracks
 * with records, calls start(), steps the timer handler with ticks() or run_until_stopped(), and
 * compares messages() with an expected list. Each message is stamped with the number of the tick
 * that sent it. In these plays an event at song time t goes out on tick t − now_time + 1.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ctimer.h"
#include "engine/getdelay.h"
#include "engine/midiplay.h"
#include "engine_fixture.h"
#include "platform/irq.h"
#include "store/goto.h"

namespace {

using namespace enginetest;
using Msgs = std::vector<std::string>;

class Scheduler : public EngineTest {};

// Both notes are held for their durations: the note at 0 ends at 10, where the note-off of key 60
// goes out before either note-on, and track 1's note-on goes before track 2's.
TEST_F(Scheduler, NoteOffsGoFirstThenLowerTrackAtTheSameTime) {
  fill(1, {note(0, 10, 60), note(10, 5, 62)});
  fill(2, {note(10, 5, 64)});
  start();
  run_until_stopped();
  EXPECT_EQ(messages(), (Msgs{"1: 90 3C 64", "11: 90 3C 00", "11: 90 3E 64", "11: 90 40 64",
                              "16: 90 3E 00", "16: 90 40 00"}));
  EXPECT_EQ(engine::PLAY_RECORD.load(), 0);
  EXPECT_EQ(engine::eot_reached.load(), 1);
}

// From now_time 15 the note at 0 is skipped. The note at 20 goes out on tick 20 − 15 + 1 = 6, the
// controller at 25 on tick 11, and its note-off on tick 16. Controller 7 also sets vol_change for
// channel 0.
TEST_F(Scheduler, StartsAtTheNowTime) {
  fill(1, {note(0, 10, 60), note(20, 10, 62), ctl(25, 7, 90)});
  store::now_time = 15;
  start();
  run_until_stopped();
  EXPECT_EQ(messages(), (Msgs{"6: 90 3E 64", "11: B0 07 5A", "16: 90 3E 00"}));
  EXPECT_EQ(engine::vol_change[0].load(), 90);
}

// Where each track's play starts: its first record not before the now time,
// for tracks in time order (with runs of equal times) and out of it.
TEST_F(Scheduler, EveryTrackStartsAtItsFirstRecordNotBeforeTheNowTime) {
  // Times i/3*7 give runs of three equal times (0,0,0,7,7,7,…) up to 499*7 = 3493, so the now
  // times hit run starts, run middles and the end.
  std::vector<store::event_rec> many;
  for (uint32_t i = 0; i < 1500; ++i) many.push_back(note(i / 3 * 7, 5, uint8_t(40 + i % 40)));
  fill(1, many);
  fill(2, {note(0, 5), note(0, 5), note(10, 5), note(10, 5), note(30, 5)});
  fill(3, many);
  // Writing a time in place bypasses insert_event, so records_changed() is called before the
  // search.
  store::sd.tracks[3].start_td[900].time = 2;  // written in place: out of order
  store::records_changed();
  for (uint32_t now : {0u, 1u, 2u, 3u, 10u, 11u, 700u, 3493u, 3500u, 5000u, 100000u}) {
    store::now_time = now;
    engine::find_now_time_in_all_tracks();
    for (int t = 1; t <= 3; ++t) {
      const store::track_rec& tr = store::sd.tracks[t];
      const store::event_rec* walk = tr.start_td;
      while (walk != tr.end_td && walk->time < now) ++walk;
      EXPECT_EQ(store::trkp[t].load() - tr.start_td, walk - tr.start_td)
          << "track " << t << " at " << now;
    }
  }
}

struct ClampCase {
  uint8_t key, vel;
  int16_t transpose, vel_offset;
  const char* on;
  const char* off;
};

TEST_F(Scheduler, TranspositionAndVelocityAreClamped) {
  // Each case shows the clamps: 120+12 = 132 plays as 126 (7E), 3−5 plays as 0, 100+40 plays as
  // 127, and 10−20 plays as 1. For 60+7 with 64−3 the output is 0x43 and 0x3D.
  const ClampCase cases[] = {
      {127, 100, 0, 0, "1: 90 7E 64", "2: 90 7E 00"},   // 127 is never played
      {120, 100, 12, 0, "1: 90 7E 64", "2: 90 7E 00"},  //
      {3, 100, -5, 0, "1: 90 00 64", "2: 90 00 00"},    // its note-off is sent too
      {60, 100, 0, 40, "1: 90 3C 7F", "2: 90 3C 00"},   //
      {60, 10, 0, -20, "1: 90 3C 01", "2: 90 3C 00"},   //
      {60, 64, 7, -3, "1: 90 43 3D", "2: 90 43 00"},    //
  };
  for (const ClampCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.key) + " " + std::to_string(c.transpose));
    // Every case is a separate play within one test, so the song, the mute rows and the capture
    // are reset each time round.
    store::init_new_seq();
    for (auto& row : store::tc) row.play = 1;
    sent.clear();
    tick_no = 0;
    fill(1, {note(0, 1, c.key, c.vel)});
    store::sd.tracks[1].transpose = c.transpose;
    store::sd.tracks[1].velocity = c.vel_offset;
    start();
    run_until_stopped();
    EXPECT_EQ(messages(), (Msgs{c.on, c.off}));
  }
}

// Track 1 is muted through tc and channel 3 (status 0x93) through ssc. Only their note-offs go
// out, and the muted controller is neither sent nor recorded.
TEST_F(Scheduler, MutedTracksAndChannelsStillEndTheirNotes) {
  fill(1, {note(0, 10, 60), ctl(5, 7, 20), ctl(20, 7, 30)});
  fill(2, {note(2, 10, 62, 100, 0x93)});
  store::tc[1].play = 0;
  store::ssc[3].play = 0;
  start();
  run_until_stopped();
  EXPECT_EQ(messages(), (Msgs{"11: 90 3C 00", "13: 93 3E 00"}));
  EXPECT_EQ(engine::vol_change[0].load(), 0);  // a muted controller is not shown either
}

// Track channel 3 replaces the stored channel with 0x_2 in every status. The controller-115 record
// sends nothing. Controller 10 sets pan_change for the new channel, and its LED entry is cleared
// by the note-off at tick 5.
TEST_F(Scheduler, TrackChannelIsForcedAndRestMarksAreNotSent) {
  fill(1, {note(0, 4, 60, 100, 0x95), ctl(1, 115, 1, 5), ctl(2, 10, 30, 5),
           store::event_rec{3, 0, 0xC5, 7, 0}});
  store::sd.tracks[1].channel = 3;
  start();
  run_until_stopped();
  EXPECT_EQ(messages(), (Msgs{"1: 92 3C 64", "3: B2 0A 1E", "4: C2 07", "5: 92 3C 00"}));
  EXPECT_EQ(engine::pan_change[2].load(), 30);
  EXPECT_EQ(engine::ledf[2].note.load(), -1);  // cleared by its note-off
  EXPECT_EQ(engine::ledf[2].off_time.load(), 4u);
}

// Keys 0..60 transposed by 1 give 61 note-ons but only 60 note-offs, 121 messages in all. Only the
// first 60 notes are transposed.
TEST_F(Scheduler, SixtyOneNotesLeaveTheLastOneWithoutNoteOff) {
  std::vector<store::event_rec> chord;
  for (int k = 0; k <= 60; ++k) chord.push_back(note(0, 10, uint8_t(k)));
  fill(1, chord);
  store::sd.tracks[1].transpose = 1;
  start();
  run_until_stopped();
  Msgs m = messages();
  ASSERT_EQ(m.size(), 121u);
  EXPECT_EQ(m[0], "1: 90 01 64");
  EXPECT_EQ(m[59], "1: 90 3C 64");
  EXPECT_EQ(m[60], "1: 90 3C 64");  // the 61st note plays as stored
  EXPECT_EQ(m[61], "11: 90 01 00");
  EXPECT_EQ(m[120], "11: 90 3C 00");
  EXPECT_EQ(engine::off_stack_count, 0);
}

// The gaps of 40000 and 100000 ticks need a tick limit above the default.
TEST_F(Scheduler, LongSilenceIsWaitedOutInFull) {
  fill(1, {note(0, 1, 60), note(40000, 1, 62), note(140000, 1, 64)});
  start();
  run_until_stopped(200000);
  EXPECT_EQ(messages(), (Msgs{"1: 90 3C 64", "2: 90 3C 00", "40001: 90 3E 64", "40002: 90 3E 00",
                              "140001: 90 40 64", "140002: 90 40 00"}));
}

TEST_F(Scheduler, PendingMessagesGoOutAtTheNextStep) {
  fill(1, {note(0, 1, 60), note(10, 1, 62)});
  start();
  ticks(3);
  // kEmptyMessage as the second data byte makes this a two-byte program change. The control change
  // sends 99 as 0x63.
  ASSERT_EQ(engine::put_program_change(0xC1, 5, engine::kEmptyMessage), 1);
  ASSERT_EQ(engine::put_program_change(0xB1, 7, 99), 1);
  run_until_stopped();
  // They follow the event that was already chosen when they were queued.
  EXPECT_EQ(messages(), (Msgs{"1: 90 3C 64", "2: 90 3C 00", "11: 90 3E 64", "11: C1 05",
                              "11: B1 07 63", "12: 90 3E 00"}));
  for (auto& m : engine::pc) EXPECT_EQ(m[0].load(), engine::kEmptyMessage);
}

// With recording alone, the play flag stays kRecording and get_sound_delay() reports 1.
TEST_F(Scheduler, RecordingAloneSendsNothing) {
  fill(1, {note(0, 1, 60)});
  start(engine::kRecording);
  ticks(20);
  EXPECT_EQ(messages(), Msgs{});
  EXPECT_EQ(engine::PLAY_RECORD.load(), engine::kRecording);
  EXPECT_EQ(engine::get_sound_delay(), 1);
}

// After the last note-off on tick 3, the play bit is dropped and only recording goes on.
TEST_F(Scheduler, RecordWithPlaybackGoesOnAfterTheSongEnd) {
  fill(1, {note(0, 2, 60)});
  start(engine::kPlaying | engine::kRecording);
  ticks(10);
  EXPECT_EQ(messages(), (Msgs{"1: 90 3C 64", "3: 90 3C 00"}));
  EXPECT_EQ(engine::PLAY_RECORD.load(), engine::kRecording);
}

TEST_F(Scheduler, ALongNoteKeepsThePlayGoingPastAnotherTracksEnd) {
  fill(1, {note(0, 1000, 60)});
  fill(2, {note(10, 10, 62), note(500, 10, 64)});
  start();
  long n = run_until_stopped();
  EXPECT_EQ(messages(), (Msgs{"1: 90 3C 64", "11: 90 3E 64", "21: 90 3E 00", "501: 90 40 64",
                              "511: 90 40 00", "1001: 90 3C 00"}));
  // The count ends on the long note's off: 1000 + 1 ticks.
  EXPECT_EQ(n, 1001);
}

TEST_F(Scheduler, NoteOffsPastTheEndAreSentAtStop) {
  // The end marker of track 1 comes before track 2's long note ends.
  fill(1, {note(0, 3, 60)});
  fill(2, {note(1, 1, 62)});
  // Both end markers at 2 leave track 1's note-off at 3 past every end. The play stops after track
  // 2's off on tick 3, and the held note is left on the off stack.
  store::sd.tracks[2].end_td->time = 2;
  store::sd.tracks[1].end_td->time = 2;
  start();
  run_until_stopped();
  EXPECT_EQ(messages(), (Msgs{"1: 90 3C 64", "2: 90 3E 64", "3: 90 3E 00"}));
  sent.clear();
  // Stopping and then flushing the stack sends the held note-off, stamped with tick 3 because no
  // tick has run since.
  engine::stop_tick_play();
  engine::send_off_stack();
  EXPECT_EQ(messages(), (Msgs{"3: 90 3C 00"}));
  EXPECT_EQ(engine::off_stack_count, 0);
}

}  // namespace
