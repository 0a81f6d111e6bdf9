// The views over ten million notes in 16 tracks: each iteration redraws
// the next page of the current track (track 1, 625,000 notes), starting at
// the song's start, middle or end (the argument: 0, 1, 2) and paging on
// through eight pages before starting over. Every redraw should stay
// within a frame (16 ms) anywhere in the song.
#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "editors/noteview.h"
#include "editors/piano.h"
#include "store/bufmove.h"
#include "store/song.h"

using namespace store;

namespace {

constexpr uint32_t kNotes = 10'000'000;
constexpr int kTracks = 16;

bool make_song() {
  static int state = 0;
  if (state) return state == 1;
  state = 2;
  if (!bench::open_screen() || !bench::open_view_fonts()) return false;
  bench::hook_undo();
  if (!alloc_event_array_records(kNotes + 100'000)) return false;
  init_new_seq();
  bench::add_note_tracks(kNotes, kTracks);
  current_track = 1;
  selected_tracks[1] = 1;
  state = 1;
  return true;
}

void BM_PianoRollPage(benchmark::State& state) {
  if (!make_song()) return state.SkipWithError("no screen or no memory");
  editors::pv_zoom_fact = 1;
  editors::draw_piano_view();
  const int32_t page = editors::pv_beats_per_page();
  const int32_t first = bench::first_page_at(int(state.range(0)), tpb, page);
  bench::page_through(state, [&](int k) {
    editors::first_pv_beat = first + page * k;
    editors::draw_piano_middle_part(editors::first_pv_beat);
    editors::disp_piano_data(editors::first_pv_beat, editors::pv_page_hint());
  });
  state.counters["first_beat"] = first;
}
BENCHMARK(BM_PianoRollPage)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

void BM_NotationPage(benchmark::State& state) {
  if (!make_song()) return state.SkipWithError("no screen or no memory");
  editors::draw_note_view();
  const auto page = int32_t(2 * tpm / tpb);  // two measures a page
  const int32_t first = bench::first_page_at(int(state.range(0)), tpb, page);
  bench::page_through(state, [&](int k) {
    editors::first_nv_beat = first + page * k;
    editors::draw_note_view2();
  });
  state.counters["first_beat"] = first;
}
BENCHMARK(BM_NotationPage)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return bench::run(argc, argv);
}
