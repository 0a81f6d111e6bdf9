// The editing commands on a song of 1,000,000 records in 16 marked tracks:
// copying it all, cutting half of it with the hole closed, pasting one
// measure of every track back in insert mode; Slide, Transpose and
// Quantize. The notes lie just off a sixteenth apart, so quantizing moves
// every one; the slide moves the first half of every track past the
// second, the worst case for putting the tracks back in time order. The
// undo that puts the song back runs outside the timing.
#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "edit/cut_copy.h"
#include "edit/transfrm.h"
#include "edit/undo.h"
#include "store/bufmove.h"
#include "store/song.h"

using namespace store;

namespace {

constexpr uint32_t kSongRecords = 1'000'000;
constexpr int kTracks = 16;
constexpr uint32_t kPerTrack = kSongRecords / kTracks;
constexpr uint32_t kStep = 31;  // just off a sixteenth, so quantizing moves every note

bool make_song() {
  static bool ready = false;
  if (!ready) {
    if (!bench::open_screen()) return false;
    bench::hook_undo();
    if (!alloc_event_array_records(2 * kSongRecords)) return false;
    ready = true;
  }
  init_new_seq();
  bench::add_note_tracks(kSongRecords, kTracks, {.step = kStep, .velocity = 90});
  for (int t = 1; t <= kTracks; ++t) selected_tracks[t] = 2;
  return true;
}

void BM_CopyEverything(benchmark::State& state) {
  if (!make_song()) return state.SkipWithError("no screen or no memory");
  for (auto _ : state) edit::copy_data(0, sd.highest_time, 0, 127, 0, 15);
  state.counters["events"] = double(edit::num_copy_buf_events);
  edit::clear_copy_buffer();
}
BENCHMARK(BM_CopyEverything)->Unit(benchmark::kMillisecond);

void BM_CutHalfDeleteHole(benchmark::State& state) {
  if (!make_song()) return state.SkipWithError("no screen or no memory");
  uint32_t half = kPerTrack / 2 * kStep;
  for (auto _ : state) {
    edit::cut_data(half / 2, half / 2 + half - 1, 0, 127, 0, 15, 1);
    state.PauseTiming();
    edit::undo();
    state.ResumeTiming();
  }
  state.counters["events"] = double(edit::num_copy_buf_events);
  edit::clear_copy_buffer();
}
BENCHMARK(BM_CutHalfDeleteHole)->Unit(benchmark::kMillisecond);

void BM_PasteOneMeasureInsert(benchmark::State& state) {
  if (!make_song()) return state.SkipWithError("no screen or no memory");
  edit::copy_data(0, tpm - 1, 0, 127, 0, 15);
  for (auto _ : state) {
    edit::paste_data(sd.highest_time / 2, 1, 1, edit::kPasteOriginal, edit::kPasteInsert);
    state.PauseTiming();
    edit::undo();
    state.ResumeTiming();
  }
  state.counters["events"] = double(edit::num_copy_buf_events);
  edit::clear_copy_buffer();
}
BENCHMARK(BM_PasteOneMeasureInsert)->Unit(benchmark::kMillisecond);

void BM_QuantizeStartsAndDurations(benchmark::State& state) {
  if (!make_song()) return state.SkipWithError("no screen or no memory");
  for (auto _ : state) {
    state.PauseTiming();
    make_song();
    state.ResumeTiming();
    edit::quantize_data(30, true, true, 0, sd.highest_time);
  }
  state.counters["records"] = double(kSongRecords);
}
BENCHMARK(BM_QuantizeStartsAndDurations)->Unit(benchmark::kMillisecond);

void BM_TransposeEverything(benchmark::State& state) {
  if (!make_song()) return state.SkipWithError("no screen or no memory");
  int amount = 1;
  for (auto _ : state) {
    edit::transpose_data(amount, 0, sd.highest_time);
    amount = -amount;
  }
  state.counters["records"] = double(kSongRecords);
}
BENCHMARK(BM_TransposeEverything)->Unit(benchmark::kMillisecond);

void BM_SlideFirstHalfPastTheRest(benchmark::State& state) {
  if (!make_song()) return state.SkipWithError("no screen or no memory");
  const uint32_t half = kPerTrack / 2 * kStep;
  for (auto _ : state) {
    state.PauseTiming();
    edit::undo_copy_all(0);
    state.ResumeTiming();
    edit::slide_data(int32_t(2 * half), 0, half);
    state.PauseTiming();
    edit::undo();
    state.ResumeTiming();
  }
  state.counters["records"] = double(kSongRecords);
}
BENCHMARK(BM_SlideFirstHalfPastTheRest)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return bench::run(argc, argv);
}
