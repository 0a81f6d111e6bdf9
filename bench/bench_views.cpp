// The views over ten million notes in 16 tracks: each iteration redraws
// the next page of the current track (track 1, 625,000 notes), starting at
// the song's start, middle or end (the argument: 0, 1, 2) and paging on
// through eight pages before starting over. Every redraw should stay
// within a frame (16 ms) anywhere in the song.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "core/screen.h"
#include "edit/undo.h"
#include "editors/noteview.h"
#include "editors/piano.h"
#include "store/bufmove.h"
#include "store/report.h"
#include "store/song.h"
#include "toolkit/gfx.h"
#include "toolkit/menus.h"
#include "toolkit/text.h"

using namespace store;

namespace {

constexpr uint32_t kNotes = 10'000'000;
constexpr int kTracks = 16;
constexpr uint32_t kStep = 31;
constexpr int kPages = 8;

bool make_song() {
  static int state = 0;
  if (state) return state == 1;
  state = 2;
  if (toolkit::set_video_mode() == 0) return false;
  toolkit::logical_int_view(0, 959, 1279, 0);
  toolkit::init_auto_gfx_menu(1, 0, 3, toolkit::kDefaultFont, 640, 480);
  toolkit::reset_auto_cs_layout(0);
  core::dflt_fh = toolkit::kDefaultFont;
  core::keys_fh = toolkit::open_mem_font(&toolkit::font_rmn1_11);
  core::note_fh = toolkit::open_mem_font(&toolkit::font_note20);
  core::staff_note_fh = toolkit::open_mem_font(&toolkit::font_note603);
  core::clef_fh = toolkit::open_mem_font(&toolkit::font_clefs);
  report.undo_clear_all = edit::undo_clear_all;
  edit::init_undo_pointers();
  if (!alloc_event_array_records(kNotes + 100'000)) return false;
  init_new_seq();
  const uint32_t per_track = kNotes / kTracks;
  std::vector<event_rec> recs(per_track);
  for (int t = 1; t <= kTracks; ++t) {
    for (uint32_t i = 0; i < per_track; ++i)
      recs[i] = event_rec{i * kStep, 25, uint8_t(0x90 | (t - 1)), uint8_t(36 + i % 48),
                          uint8_t(40 + (i + uint32_t(t)) % 80)};
    create_new_track(t);
    insert_events(sd.tracks[t].end_td, recs.data(), per_track, t);
  }
  find_highest_time();
  current_track = 1;
  selected_tracks[1] = 1;
  state = 1;
  return true;
}

// The first beat (from 1) of the page at the start, middle or end of the
// song, whole measures, with room for kPages pages before the end.
int32_t first_beat_at(int where, int32_t beats_per_page) {
  const auto beats = int32_t(sd.highest_time / tpb) + 1;
  const int32_t span = beats_per_page * kPages;
  int32_t beat = where == 0 ? 1 : where == 1 ? beats / 2 : std::max(1, beats - span);
  const int32_t per_measure = int32_t(tpm / tpb);
  return (beat - 1) / per_measure * per_measure + 1;
}

void BM_PianoRollPage(benchmark::State& state) {
  if (!make_song()) return state.SkipWithError("no screen or no memory");
  editors::pv_zoom_fact = 1;
  editors::draw_piano_view();
  const int32_t page = editors::pv_beats_per_page();
  const int32_t first = first_beat_at(int(state.range(0)), page);
  int k = 0;
  for (auto _ : state) {
    editors::first_pv_beat = first + page * (k++ % kPages);
    editors::draw_piano_middle_part(editors::first_pv_beat);
    editors::disp_piano_data(editors::first_pv_beat, editors::pv_page_hint());
  }
  state.counters["first_beat"] = first;
}
BENCHMARK(BM_PianoRollPage)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

void BM_NotationPage(benchmark::State& state) {
  if (!make_song()) return state.SkipWithError("no screen or no memory");
  editors::draw_note_view();
  const auto page = int32_t(2 * tpm / tpb);  // two measures a page
  const int32_t first = first_beat_at(int(state.range(0)), page);
  int k = 0;
  for (auto _ : state) {
    editors::first_nv_beat = first + page * (k++ % kPages);
    editors::draw_note_view2();
  }
  state.counters["first_beat"] = first;
}
BENCHMARK(BM_NotationPage)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("ORVINDALE_VIDEO", "headless", 0);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
