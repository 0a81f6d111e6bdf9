// The tick's cost: an idle tick, one scheduler step in a busy song, and
// the tick on which a large chord falls due (the longest a tick holds the
// timer). The MIDI output is a no-op so only the engine is timed.
#include <benchmark/benchmark.h>

#include "engine/ctimer.h"
#include "engine/getdelay.h"
#include "engine/midiplay.h"
#include "platform/irq.h"
#include "store/bufmove.h"
#include "store/goto.h"
#include "store/song.h"

namespace {

void no_out(int) {}
int no_in() {
  return -1;
}

// Tracks 1..tracks each with `notes` notes, `step` ticks apart, each a
// chord of `chord` keys.
void make_song(int tracks, int notes, uint32_t step, int chord) {
  store::free_event_array();
  store::alloc_event_array_records(uint32_t(tracks * notes * chord + 1000));
  store::init_new_seq();
  for (int t = 1; t <= tracks; ++t) {
    store::create_new_track(t);
    store::tc[t].play = 1;
    for (int i = 0; i < notes; ++i)
      for (int k = 0; k < chord; ++k) {
        store::event_rec e{uint32_t(i) * step, uint16_t(step), 0x90, uint8_t(30 + k + t), 100};
        store::insert_event(store::sd.tracks[t].end_td, &e, t);
      }
    store::reset_eot(t);
  }
  store::find_highest_time();
}

void start() {
  engine::stop_tick_play();
  engine::clear_off_stack();
  engine::clear_program_change();
  engine::clear_event_to_play();
  store::now_time = 0;
  engine::last_time = 0;
  engine::find_now_time_in_all_tracks();
  engine::set_sound_delay(1);
  engine::PLAY_RECORD.store(1, std::memory_order_release);
}

void tick() {
  platform::InterruptsOff off;
  engine::timer_interrupt_handler();
}

void BM_TickIdle(benchmark::State& state) {
  engine::midi_out = no_out;
  engine::midi_in = no_in;
  engine::PLAY_RECORD = 0;
  for (auto _ : state) tick();
}
BENCHMARK(BM_TickIdle);

// One scheduler step (choose, send the previous event) in a 16-track song.
void BM_SchedulerStep(benchmark::State& state) {
  engine::midi_out = no_out;
  make_song(16, 400, 30, 1);
  start();
  for (auto _ : state) {
    if (!(engine::PLAY_RECORD.load() & engine::kPlaying)) {
      state.PauseTiming();
      start();
      state.ResumeTiming();
    }
    benchmark::DoNotOptimize(engine::timeout());
  }
}
BENCHMARK(BM_SchedulerStep);

// The tick on which chords on every track fall due together: 16 tracks
// of `range` keys, all sent on one tick along with the previous chord's
// note-offs.
void BM_TickWithChordDue(benchmark::State& state) {
  engine::midi_out = no_out;
  const int chord = int(state.range(0));
  make_song(16, 40, 240, chord);
  start();
  for (auto _ : state) {
    state.PauseTiming();
    if (!(engine::PLAY_RECORD.load() & engine::kPlaying)) start();
    // Run up to the tick before the next chord.
    while (engine::get_sound_delay() > 1 && (engine::PLAY_RECORD.load() & engine::kPlaying)) tick();
    state.ResumeTiming();
    tick();
  }
  state.counters["events"] = double(16 * chord);
}
BENCHMARK(BM_TickWithChordDue)->Arg(1)->Arg(3);

}  // namespace

BENCHMARK_MAIN();
