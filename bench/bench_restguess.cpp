// Guessing the rests of a track of 100,000 notes, the lowest of a song of
// 1,000,000 records, in the notation view: once on a track without
// guessed rests, and again over its earlier guess (the old rests taken out
// first). The notes lie a dotted sixteenth apart on both staves, so nearly
// every gap takes a rest or two, and every rest of the track moves the
// 900,000 records above it. BM_GuessRestsBig does the same for a track of
// a million notes under nine million records.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench_support.h"
#include "core/screen.h"
#include "editors/noteview.h"
#include "editors/nvformat.h"
#include "store/bufmove.h"
#include "store/song.h"

using namespace store;

namespace {

struct song_size {
  uint32_t records, notes;  // in the whole song, in the track guessed
};
constexpr song_size kMillion{1'000'000, 100'000};
constexpr song_size kTenMillion{10'000'000, 1'000'000};
constexpr int kOtherTracks = 9;

uint32_t guessed_rests() {
  uint32_t n = 0;
  for (const event_rec* p = sd.tracks[1].start_td; p != sd.tracks[1].end_td; ++p)
    n += (p->status & 0xF0) == 0xB0 && p->data1 == editors::kRestMark && p->duration == 0;
  return n;
}

bool make_song(song_size size = kMillion) {
  static uint32_t made = 0;  // the records of the song in the array
  if (made == size.records) {
    editors::delete_rests(0);
    return true;
  }
  if (!made) {
    if (!bench::open_screen()) return false;
    bench::hook_undo();
  }
  made = 0;
  free_event_array();
  if (!alloc_event_array_records(2 * size.records)) return false;
  init_new_seq();
  const uint32_t notes = size.notes, per_other = (size.records - notes) / kOtherTracks;
  std::vector<event_rec> recs(notes);
  for (uint32_t i = 0; i < notes; ++i)
    recs[i] = event_rec{i * 45, uint16_t(20 + i % 50), 0x90, uint8_t(36 + (i * 7) % 48), 90};
  create_new_track(1);
  insert_events(sd.tracks[1].end_td, recs.data(), notes, 1);
  bench::add_note_tracks(per_other * kOtherTracks, kOtherTracks, {.step = 50, .velocity = 90}, 2);
  current_track = 1;
  selected_tracks[1] = 1;
  editors::draw_note_view();
  if (core::screen_view == core::kNoteView) made = size.records;
  return made != 0;
}

void BM_GuessRests(benchmark::State& state) {
  if (!make_song()) return state.SkipWithError("no screen or no memory");
  for (auto _ : state) {
    state.PauseTiming();
    editors::delete_rests(0);
    state.ResumeTiming();
    editors::guess_rests();
  }
  state.counters["rests"] = double(guessed_rests());
  state.counters["records"] = double(sd.next_free - data_top);
}
BENCHMARK(BM_GuessRests)->Unit(benchmark::kMillisecond);

void BM_ReguessRests(benchmark::State& state) {
  if (!make_song()) return state.SkipWithError("no screen or no memory");
  editors::guess_rests();
  for (auto _ : state) editors::guess_rests();
  state.counters["rests"] = double(guessed_rests());
}
BENCHMARK(BM_ReguessRests)->Unit(benchmark::kMillisecond);

void BM_DeleteGuessedRests(benchmark::State& state) {
  if (!make_song()) return state.SkipWithError("no screen or no memory");
  for (auto _ : state) {
    state.PauseTiming();
    editors::guess_rests();
    state.ResumeTiming();
    editors::delete_rests(0);
  }
}
BENCHMARK(BM_DeleteGuessedRests)->Unit(benchmark::kMillisecond);

void BM_GuessRestsBig(benchmark::State& state) {
  if (!make_song(kTenMillion)) return state.SkipWithError("no screen or no memory");
  for (auto _ : state) {
    state.PauseTiming();
    editors::delete_rests(0);
    state.ResumeTiming();
    editors::guess_rests();
  }
  state.counters["rests"] = double(guessed_rests());
  state.counters["records"] = double(sd.next_free - data_top);
}
BENCHMARK(BM_GuessRestsBig)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  return bench::run(argc, argv);
}
