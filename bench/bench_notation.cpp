// One notation page redrawn as every edit redraws it: the staff, then the
// page scan, chord rules, beams and the drawing of 200 notes of two
// measures (chords, beamed eighths and sixteenths, notes tied over beats
// and the bar line, in both staves). Run it with ORVINDALE_VIDEO=headless
// for the window the tests draw in; the goal is at most 2 ms a page.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "bench_support.h"
#include "editors/noteview.h"
#include "editors/piano.h"
#include "store/bufmove.h"
#include "store/song.h"

namespace {

using store::event_rec;

constexpr int kNotes = 200;

bool make_page() {
  static bool ready = false;
  if (ready) return true;
  if (!bench::open_screen() || !bench::open_view_fonts()) return false;
  if (!store::alloc_event_array_records(kNotes + 1000)) return false;
  store::init_new_seq();
  store::sd.key_sig = 2;
  // Runs of sixteenths and eighths in chords on both staves, a few longer
  // notes off the beat (tied at the beat or the bar line).
  std::mt19937 random(7);
  const int lengths[] = {29, 29, 29, 59, 59, 59, 89, 119};
  std::vector<event_rec> recs;
  for (int i = 0; i < kNotes; ++i) {
    const int column = int(random() % 32);
    const int treble = i % 3 != 2;
    const int pitch = treble ? 62 + int(random() % 20) : 38 + int(random() % 20);
    recs.push_back(
        {uint32_t(column * 30), uint16_t(lengths[random() % 8]), 0x90, uint8_t(pitch), 90});
  }
  std::stable_sort(recs.begin(), recs.end(),
                   [](const event_rec& a, const event_rec& b) { return a.time < b.time; });
  if (store::create_new_track(1) != 0) return false;
  store::insert_events(store::sd.tracks[1].end_td, recs.data(), uint32_t(recs.size()), 1);
  store::find_highest_time();
  store::current_track = 1;
  editors::draw_note_view();
  ready = true;
  return true;
}

void BM_NotationPage(benchmark::State& state) {
  if (!make_page()) return state.SkipWithError("no screen or no memory");
  for (auto _ : state) editors::draw_note_view2();
  int entries = 0, beamed = 0, heads = 0, tied = 0;
  for (const editors::sel_rec& s : editors::sel) {
    if (s.x1 == 0) break;
    ++entries;
    beamed += s.beam_mark != 0;
    heads += s.nv_orig_type == editors::kFilledHead || s.nv_orig_type == editors::kOpenHead;
    tied += s.tie_next;
  }
  state.counters["entries"] = entries;
  state.counters["beamed"] = beamed;
  state.counters["chord_heads"] = heads;
  state.counters["ties"] = tied;
}
BENCHMARK(BM_NotationPage)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
