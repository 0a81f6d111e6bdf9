// The nine views over ten million notes in 16 tracks. Each iteration
// redraws a view at its next page, starting at the song's start, middle or
// end (the argument: 0, 1, 2) and paging on through eight pages before
// starting over; the note views, the list and the graphs show the current
// track (track 1: 625,000 notes, and a pitch bend and a modulation wheel
// value at every fourth note). Every redraw should stay within a frame
// (16 ms) anywhere in the song; "worst_ms" and "worst_cpu_ms" are the
// slowest one's.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench_support.h"
#include "core/screen.h"
#include "editors/control.h"
#include "editors/control_impl.h"
#include "editors/noteview.h"
#include "editors/piano.h"
#include "engine/sequart.h"
#include "store/bufmove.h"
#include "store/goto.h"
#include "store/song.h"
#include "toolkit/keys.h"
#include "views/event.h"
#include "views/measure.h"
#include "views/slider.h"
#include "views/track.h"

using namespace store;

namespace {

constexpr uint32_t kNotes = 10'000'000;
constexpr int kTracks = 16;
// Tracks 1 to 4 hold what the graph views show: 1,250,000 pitch-bend and
// controller records besides the notes.
constexpr bench::note_layout kLayout{.control_tracks = 4};

bool make_song() {
  static int state = 0;
  if (state) return state == 1;
  state = 2;
  if (!bench::open_screen() || !bench::open_view_fonts()) return false;
  bench::hook_undo();
  const uint32_t records = kNotes + bench::control_records(kNotes, kTracks, kLayout);
  if (!alloc_event_array_records(records + 100'000)) return false;
  init_new_seq();
  bench::add_note_tracks(kNotes, kTracks, kLayout);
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

// A new now time, as the Go-to commands, the time keys and the scroll bar
// bring the view on screen to it: the view drawn again, then the status
// area's time.
void redraw_at(uint32_t time, void (*draw)()) {
  now_time = time;
  draw();
  engine::show_now_time();
}

// A view drawn at the now time, paged on by `per_page` measures.
void measure_pages(benchmark::State& state, void (*draw)(), int32_t per_page) {
  if (!make_song()) return state.SkipWithError("no screen or no memory");
  const int32_t first = bench::first_page_at(int(state.range(0)), tpm, per_page);
  bench::page_through(state,
                      [&](int k) { redraw_at(bench::unit_time(first + per_page * k, tpm), draw); });
  state.counters["first_measure"] = first;
}

// The track sheet and the mixer show where the song stands only in the
// scroll bar and the status area; their page is the bar's (Ctrl-Right).
constexpr int32_t kBarPage = 10;

void BM_TrackSheetPage(benchmark::State& state) {
  measure_pages(state, views::draw_track, kBarPage);
}
BENCHMARK(BM_TrackSheetPage)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

void BM_MixerPage(benchmark::State& state) {
  measure_pages(state, views::draw_slider_view, kBarPage);
}
BENCHMARK(BM_MixerPage)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

void BM_MeasureMapPage(benchmark::State& state) {
  measure_pages(state, views::draw_measure, views::measures_per_line);
}
BENCHMARK(BM_MeasureMapPage)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// The list is entered at the page's time, then paged on by its own twelve
// lines (PgDn), which moves the now time along.
void BM_EventListPage(benchmark::State& state) {
  if (!make_song()) return state.SkipWithError("no screen or no memory");
  const int32_t first = bench::first_page_at(int(state.range(0)), tpm, 1);
  bench::page_through(state, [&](int k) {
    if (k == 0) {
      redraw_at(bench::unit_time(first, tpm), views::draw_event);
    } else {
      views::do_event_view(0, 0, core::dflt_fh, toolkit::kPgDn);
    }
  });
  state.counters["first_measure"] = first;
}
BENCHMARK(BM_EventListPage)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// The graphs at their starting zoom, four measures a page; "page_records"
// counts the records the last page was drawn from.
void graph_pages(benchmark::State& state, void (*draw)()) {
  measure_pages(state, draw, editors::zt[editors::control_zoom_factor].measures);
  const store::event_rec *from = editors::first_vel_page_ptr, *to = editors::first_vnote_ptr;
  state.counters["page_records"] = from && to ? double(to - from) : 0;
}

void BM_VelocityPage(benchmark::State& state) {
  graph_pages(state, editors::draw_velocity_view);
}
BENCHMARK(BM_VelocityPage)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

void BM_PitchBendPage(benchmark::State& state) {
  graph_pages(state, editors::draw_pitch_bend_view);
}
BENCHMARK(BM_PitchBendPage)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

void BM_ControllerPage(benchmark::State& state) {
  editors::controller_type = 1;  // the modulation wheel
  graph_pages(state, editors::draw_control_view);
}
BENCHMARK(BM_ControllerPage)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// The "Del" strip over a page (four measures) of modulation values in the
// middle of track 1, which lies under the other fifteen tracks; the values
// are merged back untimed. "deleted" counts the records of one delete.
void BM_ControllerStripDelete(benchmark::State& state) {
  if (!make_song()) return state.SkipWithError("no screen or no memory");
  const uint32_t t1 = sd.highest_time / 2 / tpm * tpm, t2 = t1 + 4 * tpm - 1;
  std::vector<event_rec> taken;
  for (const event_rec* p = first_at_or_after(1, t1); p->time <= t2; ++p)
    if (editors::cv::is_kind(*p, 1)) taken.push_back(*p);
  for (auto _ : state) {
    editors::cv::delete_range(t1, t2, 1);
    state.PauseTiming();
    merge_events(taken.data(), uint32_t(taken.size()), 1);
    state.ResumeTiming();
  }
  state.counters["deleted"] = double(taken.size());
}
BENCHMARK(BM_ControllerStripDelete)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return bench::run(argc, argv);
}
