// Ten million notes: loading and saving them as a Standard MIDI File and
// as .kmf, and every bulk edit over them, with the song in 16 tracks and in
// 72 (the argument). The song is made once per track count, straight into
// the event array, and saved once in both formats; each benchmark runs a
// few iterations only, so the whole program stays within minutes.
//
// The start-up cost of the array (taking it and making the empty song) and
// New after a small song are timed at two memory budgets, 64M and 2G, which
// should cost the same.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_support.h"
#include "edit/cut_copy.h"
#include "edit/transfrm.h"
#include "edit/undo.h"
#include "files/file_io.h"
#include "files/kmftomid.h"
#include "store/bufmove.h"
#include "store/song.h"

using namespace store;

namespace {

constexpr uint32_t kNotes = 10'000'000;
constexpr uint32_t kStep = 31;  // just off a sixteenth, so quantizing moves every note
// ORV_BENCH_DIR moves the files off /tmp (where others' clean-ups may reach).
const std::string kDir =
    std::getenv("ORV_BENCH_DIR") ? std::getenv("ORV_BENCH_DIR") : "/tmp/orv-bench-big";

int song_tracks = 0;  // the track count of the song in the array, 0 for none

std::string file_of(int tracks, const char* ext) {
  return kDir + "/notes" + std::to_string(tracks) + ext;
}

bool set_up_once() {
  static int state = 0;
  if (state) return state == 1;
  state = 2;
  if (!bench::open_screen()) return false;
  bench::hook_undo();
  std::system(("mkdir -p " + kDir).c_str());
  state = 1;
  return true;
}

// kNotes notes over `tracks` tracks, each track on its own channel, notes of
// a 25-tick length on a walking key, every track marked.
void make_song(int tracks) {
  FILE_LOADED = 0;
  init_new_seq();
  bench::add_note_tracks(kNotes, tracks, {.step = kStep});
  for (int t = 1; t <= tracks; ++t) selected_tracks[t] = 2;
  song_tracks = tracks;
}

// The song of `tracks` tracks in the array, and its files on disk.
bool song(benchmark::State& state, int tracks) {
  if (!set_up_once()) {
    state.SkipWithError("no screen or no memory");
    return false;
  }
  if (song_tracks == tracks) return true;
  // Room for the song twice over: only what a song reaches costs memory.
  if (!data_top && !alloc_event_array_records(2 * kNotes + 100'000)) {
    state.SkipWithError("no memory");
    return false;
  }
  make_song(tracks);
  std::string mid = file_of(tracks, ".mid"), kmf = file_of(tracks, ".kmf");
  if (std::FILE* f = std::fopen(mid.c_str(), "rb")) {
    std::fclose(f);
  } else if (files::save_mid(mid.c_str()) != 1 || files::save_kmf(kmf.c_str()) != 1) {
    state.SkipWithError("the song's files could not be written");
    return false;
  }
  return true;
}

void set_counters(benchmark::State& state) {
  state.counters["records"] = double(sd.next_free - data_top);
}

void load(benchmark::State& state, const char* ext) {
  int tracks = int(state.range(0));
  if (!song(state, tracks)) return;
  std::string path = file_of(tracks, ext);
  for (auto _ : state) {
    FILE_LOADED = 0;
    if (files::load(path.c_str()) != 1) state.SkipWithError("load failed");
  }
  set_counters(state);
  uint64_t notes = 0;
  for (int t = 1; t <= tracks; ++t) notes += sd.tracks[t].num_events - 1;
  if (notes != kNotes) state.SkipWithError("the song did not come back whole");
  song_tracks = 0;  // loaded songs lose the marks; make the next one afresh
}

void BM_LoadMid(benchmark::State& state) {
  load(state, ".mid");
}
BENCHMARK(BM_LoadMid)
    ->Arg(16)
    ->Arg(72)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

void BM_LoadKmf(benchmark::State& state) {
  load(state, ".kmf");
}
BENCHMARK(BM_LoadKmf)
    ->Arg(16)
    ->Arg(72)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

void save(benchmark::State& state, int (*saver)(const char*), const char* ext) {
  if (!song(state, int(state.range(0)))) return;
  std::string out = kDir + "/saved" + ext;
  for (auto _ : state)
    if (saver(out.c_str()) != 1) state.SkipWithError("save failed");
  set_counters(state);
}

void BM_SaveMid(benchmark::State& state) {
  save(state, files::save_mid, ".mid");
}
BENCHMARK(BM_SaveMid)
    ->Arg(16)
    ->Arg(72)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

void BM_SaveKmf(benchmark::State& state) {
  save(state, files::save_kmf, ".kmf");
}
BENCHMARK(BM_SaveKmf)
    ->Arg(16)
    ->Arg(72)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

void BM_CopyEverything(benchmark::State& state) {
  if (!song(state, int(state.range(0)))) return;
  for (auto _ : state) edit::copy_data(0, sd.highest_time, 0, 127, 0, 15);
  state.counters["events"] = double(edit::num_copy_buf_events);
  edit::clear_copy_buffer();
}
BENCHMARK(BM_CopyEverything)->Arg(16)->Arg(72)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same into an empty buffer each time, as the first copy after the
// start or after one that took nothing: none of the buffer's memory is had.
void BM_CopyEverythingIntoEmpty(benchmark::State& state) {
  if (!song(state, int(state.range(0)))) return;
  for (auto _ : state) {
    state.PauseTiming();
    edit::clear_copy_buffer();
    state.ResumeTiming();
    edit::copy_data(0, sd.highest_time, 0, 127, 0, 15);
  }
  state.counters["events"] = double(edit::num_copy_buf_events);
  edit::clear_copy_buffer();
}
BENCHMARK(BM_CopyEverythingIntoEmpty)
    ->Arg(16)
    ->Arg(72)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_CutHalfDeleteHole(benchmark::State& state) {
  if (!song(state, int(state.range(0)))) return;
  uint32_t half = sd.highest_time / 2;
  for (auto _ : state) {
    edit::cut_data(half / 2, half / 2 + half - 1, 0, 127, 0, 15, 1);
    state.PauseTiming();
    edit::undo();
    state.ResumeTiming();
  }
  state.counters["events"] = double(edit::num_copy_buf_events);
  edit::clear_copy_buffer();
}
BENCHMARK(BM_CutHalfDeleteHole)->Arg(16)->Arg(72)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PasteOneMeasureInsert(benchmark::State& state) {
  if (!song(state, int(state.range(0)))) return;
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
BENCHMARK(BM_PasteOneMeasureInsert)->Arg(16)->Arg(72)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_QuantizeStartsAndDurations(benchmark::State& state) {
  int tracks = int(state.range(0));
  if (!song(state, tracks)) return;
  for (auto _ : state) {
    edit::quantize_data(30, true, true, 0, sd.highest_time);
    state.PauseTiming();
    make_song(tracks);  // every note off the grid again
    state.ResumeTiming();
  }
  set_counters(state);
}
BENCHMARK(BM_QuantizeStartsAndDurations)
    ->Arg(16)
    ->Arg(72)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_TransposeEverything(benchmark::State& state) {
  if (!song(state, int(state.range(0)))) return;
  int amount = 1;
  for (auto _ : state) {
    edit::transpose_data(amount, 0, sd.highest_time);
    amount = -amount;
  }
  set_counters(state);
}
BENCHMARK(BM_TransposeEverything)->Arg(16)->Arg(72)->Unit(benchmark::kMillisecond)->Iterations(4);

// The first half of every track slid past the second: the worst case for
// putting the tracks back in time order.
void BM_SlideFirstHalfPastTheRest(benchmark::State& state) {
  if (!song(state, int(state.range(0)))) return;
  const uint32_t half = sd.highest_time / 2;
  for (auto _ : state) {
    state.PauseTiming();
    edit::undo_copy_all(0);
    state.ResumeTiming();
    edit::slide_data(int32_t(2 * half), 0, half);
    state.PauseTiming();
    edit::undo();
    state.ResumeTiming();
  }
  set_counters(state);
}
BENCHMARK(BM_SlideFirstHalfPastTheRest)
    ->Arg(16)
    ->Arg(72)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// Taking the array for a budget and making the empty song, then New after a
// small song: the budget in MiB is the argument. Giving the array back (at
// exit) is not timed.
void BM_StartUpAndNew(benchmark::State& state) {
  uint64_t budget = uint64_t(state.range(0)) << 20;
  song_tracks = 0;
  free_event_array();
  for (auto _ : state) {
    if (!alloc_event_array_records(array_records_for(budget))) {
      state.SkipWithError("no memory");
      break;
    }
    init_new_seq();
    std::vector<event_rec> recs(1000);
    for (uint32_t i = 0; i < recs.size(); ++i) recs[i] = event_rec{i * 30, 20, 0x90, 60, 90};
    create_new_track(1);
    insert_events(sd.tracks[1].end_td, recs.data(), uint32_t(recs.size()), 1);
    init_new_seq();
    state.PauseTiming();  // the program's exit, not its start
    free_event_array();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StartUpAndNew)->Arg(64)->Arg(2048)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return bench::run(argc, argv);
}
