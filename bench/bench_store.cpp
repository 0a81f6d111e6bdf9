// The buffer operations on a song of 1,000,000 records in 16 tracks.
#include <benchmark/benchmark.h>

#include <vector>

#include "store/bufmove.h"
#include "store/song.h"

using namespace store;

namespace {

constexpr uint32_t kSongRecords = 1'000'000;
constexpr uint32_t kBigTrack = 100'000;
constexpr int kBigTrackNumber = 31;

std::vector<event_rec> run(uint32_t count, uint32_t first_time, uint32_t step) {
  std::vector<event_rec> recs(count);
  for (uint32_t i = 0; i < count; ++i)
    recs[i] = event_rec{first_time + i * step, 60, 0x90, uint8_t(36 + i % 48), 90};
  return recs;
}

// Tracks 1, 3, ..., 31, so a track created low down moves nearly all of
// them; the top one holds 100,000 records, the others share the rest.
void make_song() {
  static bool allocated = false;
  if (!allocated) {
    alloc_event_array_records(kSongRecords + 3 * kBigTrack);
    allocated = true;
  }
  init_new_seq();
  uint32_t per_track = (kSongRecords - kBigTrack) / 15;
  for (int t = 1; t <= kBigTrackNumber; t += 2) {
    uint32_t n = t == kBigTrackNumber ? kBigTrack : per_track;
    std::vector<event_rec> recs = run(n, 0, 120);
    create_new_track(t);
    insert_events(sd.tracks[t].end_td, recs.data(), n, t);
  }
  find_highest_time();
}

void BM_InsertAtStartOfTrack1(benchmark::State& state) {
  make_song();
  event_rec r{0, 10, 0x90, 60, 100};
  for (auto _ : state) {
    insert_event(sd.tracks[1].start_td, &r, 1);
    state.PauseTiming();
    delete_event(sd.tracks[1].start_td, 1);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_InsertAtStartOfTrack1)->Unit(benchmark::kMillisecond);

void BM_DeleteAtStartOfTrack1(benchmark::State& state) {
  make_song();
  event_rec r{0, 10, 0x90, 60, 100};
  for (auto _ : state) {
    state.PauseTiming();
    insert_event(sd.tracks[1].start_td, &r, 1);
    state.ResumeTiming();
    delete_event(sd.tracks[1].start_td, 1);
  }
}
BENCHMARK(BM_DeleteAtStartOfTrack1)->Unit(benchmark::kMillisecond);

void BM_CopyTrack100k(benchmark::State& state) {
  make_song();
  for (auto _ : state) {
    copy_track(kBigTrackNumber, 2);  // below everything else: moves nearly all
    state.PauseTiming();
    delete_track(2);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_CopyTrack100k)->Unit(benchmark::kMillisecond);

void BM_Merge100kIntoTrack1(benchmark::State& state) {
  make_song();
  // Between the track's own notes, so every one lands inside the run.
  std::vector<event_rec> take = run(kBigTrack, 7, 37);
  std::vector<event_rec> original = run(sd.tracks[1].num_events - 1, 0, 120);
  for (auto _ : state) {
    merge_events(take.data(), kBigTrack, 1);
    state.PauseTiming();
    delete_events(sd.tracks[1].start_td, sd.tracks[1].num_events - 1, 1);
    insert_events(sd.tracks[1].start_td, original.data(), uint32_t(original.size()), 1);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Merge100kIntoTrack1)->Unit(benchmark::kMillisecond);

// Whether the song differs from the saved one: taken after every load and
// save, at New, Open and Quit, and by autosave once a minute.
void BM_SongChanged(benchmark::State& state) {
  make_song();
  for (auto _ : state) benchmark::DoNotOptimize(song_changed());
  state.SetBytesProcessed(int64_t(state.iterations()) * kSongRecords * int64_t(sizeof(event_rec)));
}
BENCHMARK(BM_SongChanged)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
