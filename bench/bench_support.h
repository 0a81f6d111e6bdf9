// What the benchmark programs share: the headless screen and the fonts the
// views draw with, songs of many notes made straight in the event array,
// and the pages a view is redrawn at on its way through the song.
#pragma once
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "core/screen.h"
#include "edit/undo.h"
#include "store/bufmove.h"
#include "store/report.h"
#include "store/song.h"
#include "toolkit/gfx.h"
#include "toolkit/menus.h"
#include "toolkit/text.h"

namespace bench {

// The program's screen: 1280 x 960 logical units over the window and the
// menu bar laid out in `menu_font`. False when there is no screen.
inline bool open_screen(int menu_font = toolkit::kDefaultFont) {
  if (toolkit::set_video_mode() == 0) return false;
  toolkit::logical_int_view(0, 959, 1279, 0);
  toolkit::init_auto_gfx_menu(1, 0, 3, menu_font, 640, 480);
  toolkit::reset_auto_cs_layout(0);
  return true;
}

// The fonts the views and the status area draw with, opened as the program
// opens them at start-up. False when one of them cannot be had.
inline bool open_view_fonts() {
  core::dflt_fh = toolkit::kDefaultFont;
  return core::open_fonts() == nullptr;
}

// New and Open clear the undo copies through the store's report, as in the
// program; nothing is held for undo yet.
inline void hook_undo() {
  store::report.undo_clear_all = edit::undo_clear_all;
  edit::init_undo_pointers();
}

// How the notes of a made song lie: `step` ticks apart and 25 ticks long,
// on a key walking up four octaves from C2, each track on its own channel.
// The velocity is `velocity`, or with 0 a walk through 40..119 that starts
// at a different place in each track. The first `control_tracks` tracks
// also hold a pitch bend (sweeping up the whole range) and a modulation
// wheel value (rising 0..127 and starting again) at every
// `control_every`th note.
struct note_layout {
  uint32_t step = 31;
  uint8_t velocity = 0;
  int control_tracks = 0;
  uint32_t control_every = 4;
};

// At most the pitch-bend and controller records put in with `notes` notes
// laid out as `how` says over `tracks` tracks (counted as if every track
// took the last one's share, the largest).
inline uint32_t control_records(uint32_t notes, int tracks, const note_layout& how) {
  const uint32_t most = notes - notes / uint32_t(tracks) * uint32_t(tracks - 1);
  return 2 * uint32_t(std::min(how.control_tracks, tracks)) *
         ((most + how.control_every - 1) / how.control_every);
}

// `notes` notes in `tracks` new tracks from track `first` on, as `how` lays
// them out; the last track takes what does not divide evenly. The array
// must have room for them.
inline void add_note_tracks(uint32_t notes, int tracks, const note_layout& how = {},
                            int first = 1) {
  const uint32_t per_track = notes / uint32_t(tracks);
  std::vector<store::event_rec> recs;
  for (int k = 0; k < tracks; ++k) {
    const int t = first + k;
    const uint32_t count = k == tracks - 1 ? notes - per_track * uint32_t(tracks - 1) : per_track;
    const bool controls = k < how.control_tracks;
    const auto channel = uint8_t((t - 1) % 16);
    recs.clear();
    recs.reserve(count + (controls ? 2 * (count / how.control_every + 1) : 0));
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t time = i * how.step;
      if (controls && i % how.control_every == 0) {
        const uint32_t n = i / how.control_every;
        const uint32_t bend = n * 64 % 16384;
        recs.push_back(
            {time, 0, uint8_t(0xE0 | channel), uint8_t(bend & 0x7F), uint8_t(bend >> 7)});
        recs.push_back({time, 0, uint8_t(0xB0 | channel), 1, uint8_t(n % 128)});
      }
      const auto velocity = how.velocity ? how.velocity : uint8_t(40 + (i + uint32_t(t)) % 80);
      recs.push_back({time, 25, uint8_t(0x90 | channel), uint8_t(36 + i % 48), velocity});
    }
    store::create_new_track(t);
    store::insert_events(store::sd.tracks[t].end_td, recs.data(), uint32_t(recs.size()), t);
  }
  store::find_highest_time();
}

// The pages a view is redrawn at: kPages of them from the song's start,
// middle or end (the benchmark's argument: 0, 1, 2), then again.
inline constexpr int kPages = 8;

// The first unit (from 1) of the first page for the argument `where`, in
// units of `unit` ticks (a beat, a measure): on a measure line, with room
// for kPages pages of `per_page` units before the song's end.
inline int32_t first_page_at(int where, uint32_t unit, int32_t per_page) {
  const auto units = int32_t(store::sd.highest_time / unit) + 1;
  const int32_t span = per_page * kPages;
  const int32_t first = where == 0 ? 1 : where == 1 ? units / 2 : std::max(1, units - span);
  const auto per_measure = std::max(int32_t(store::tpm / unit), int32_t(1));
  return (first - 1) / per_measure * per_measure + 1;
}

// The time of unit `n` (from 1) of `unit` ticks.
inline uint32_t unit_time(int32_t n, uint32_t unit) {
  return uint32_t(n - 1) * unit;
}

// The time of the running thread, ms: what a redraw cost when other
// programs share the processor.
inline double thread_cpu_ms() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) * 1e-6;
}

// The benchmark's loop, `draw(k)` redrawing page k, k going through
// 0..kPages - 1 and again. A frame's goal holds for every redraw, not for
// their mean, so the slowest one is kept: "worst_ms" by the clock on the
// wall, "worst_cpu_ms" in processor time.
template <class Draw>
void page_through(benchmark::State& state, Draw draw) {
  using clock = std::chrono::steady_clock;
  double worst = 0, worst_cpu = 0;
  int k = 0;
  for (auto _ : state) {
    const auto start = clock::now();
    const double cpu = thread_cpu_ms();
    draw(k);
    worst_cpu = std::max(worst_cpu, thread_cpu_ms() - cpu);
    worst =
        std::max(worst, std::chrono::duration<double, std::milli>(clock::now() - start).count());
    k = (k + 1) % kPages;
  }
  state.counters["worst_ms"] = worst;
  state.counters["worst_cpu_ms"] = worst_cpu;
}

// A benchmark program's main: the views draw in the headless window unless
// ORVINDALE_VIDEO asks for another.
inline int run(int argc, char** argv) {
  setenv("ORVINDALE_VIDEO", "headless", 0);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace bench
