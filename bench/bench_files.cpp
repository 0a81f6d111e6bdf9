// Loading and saving a large song: a format-1 file of 16 tracks and
// 1,000,000 notes at 480 divisions, written here with the program's own SMF
// library, timed through load and save_mid, next to midicsv (alone, and
// piped into csvmidi) and libsmf's smfsh reading the same file, and
// `orvindale --convert` to .kmf and to .mid as a whole process; and what
// the autosave costs the main loop for that song.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "files/file_io.h"
#include "files/kmftomid.h"
#include "files/stdmfile.h"
#include "store/song.h"

namespace {

constexpr int kTracks = 16;
constexpr int kNotes = 1000000;
// ORV_BENCH_DIR moves the files off /tmp (where others' clean-ups may reach).
const std::string kDir =
    std::getenv("ORV_BENCH_DIR") ? std::getenv("ORV_BENCH_DIR") : "/tmp/orv-bench-files";
const std::string kMid = kDir + "/big.mid";

struct note_event {
  uint32_t time;
  uint8_t status, key, velocity;
};

size_t file_events = 0;

// Chords and lines of overlapping notes, so that note-offs wait in numbers.
void make_file() {
  std::system(("mkdir -p " + kDir).c_str());
  std::mt19937 rng(1);
  files::smf_file* f = files::create_std_mfile(kMid.c_str(), 1, kTracks + 1, 480);
  if (!f) std::abort();
  files::smf_track* t = files::create_track(f);
  uint8_t tempo[3] = {0x07, 0xA1, 0x20};
  files::write_meta_event(t, 0x51, 0, tempo, 3);
  files::write_meta_event(t, 0x2F, 0, nullptr, 0);
  files::close_track(t);
  file_events = 2;
  for (int tr = 0; tr < kTracks; ++tr) {
    std::vector<note_event> ev;
    ev.reserve(2 * kNotes / kTracks);
    uint32_t now = 0;
    for (int i = 0; i < kNotes / kTracks; ++i) {
      now += (rng() % 3) * 60;
      uint8_t key = uint8_t(36 + rng() % 60);
      uint32_t len = 60 + rng() % 900;
      uint8_t ch = uint8_t(tr);
      ev.push_back({now, uint8_t(0x90 | ch), key, uint8_t(1 + rng() % 127)});
      ev.push_back({now + len, uint8_t(0x90 | ch), key, 0});
    }
    std::stable_sort(ev.begin(), ev.end(),
                     [](const note_event& a, const note_event& b) { return a.time < b.time; });
    t = files::create_track(f);
    uint32_t last = 0;
    for (const note_event& e : ev) {
      uint8_t m[3] = {e.status, e.key, e.velocity};
      files::write_midi_event(t, e.time - last, m, 3);
      last = e.time;
    }
    files::write_meta_event(t, 0x2F, 0, nullptr, 0);
    files::close_track(t);
    file_events += ev.size() + 1;
  }
  if (files::close_std_mfile(f) != 1) std::abort();
}

void setup() {
  static bool done = false;
  if (done) return;
  done = true;
  make_file();
  if (!store::alloc_event_array_records(kNotes + 1000)) std::abort();
  store::init_new_seq();
}

void BM_LoadMid(benchmark::State& state) {
  setup();
  for (auto _ : state) {
    store::FILE_LOADED = 0;
    if (files::load(kMid.c_str()) != 1) state.SkipWithError("load failed");
  }
  state.SetItemsProcessed(int64_t(state.iterations() * file_events));
  state.counters["notes"] = double(kNotes);
}
BENCHMARK(BM_LoadMid)->Unit(benchmark::kMillisecond)->UseRealTime();

// CPU time of this process split into user and system (the kernel's part
// is mostly writing the file out), per iteration.
struct cpu_split {
  rusage start{};
  cpu_split() { getrusage(RUSAGE_SELF, &start); }
  static double ms(const timeval& a, const timeval& b) {
    return double(b.tv_sec - a.tv_sec) * 1e3 + double(b.tv_usec - a.tv_usec) / 1e3;
  }
  void report(benchmark::State& state) const {
    rusage end{};
    getrusage(RUSAGE_SELF, &end);
    double n = double(state.iterations());
    state.counters["user_ms"] = ms(start.ru_utime, end.ru_utime) / n;
    state.counters["sys_ms"] = ms(start.ru_stime, end.ru_stime) / n;
  }
};

void BM_SaveMid(benchmark::State& state) {
  setup();
  store::FILE_LOADED = 0;
  files::load(kMid.c_str());
  std::string out = kDir + "/saved.mid";
  cpu_split cpu;
  for (auto _ : state)
    if (files::save_mid(out.c_str()) != 1) state.SkipWithError("save failed");
  cpu.report(state);
  state.SetItemsProcessed(int64_t(state.iterations() * file_events));
}
BENCHMARK(BM_SaveMid)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SaveKmf(benchmark::State& state) {
  setup();
  store::FILE_LOADED = 0;
  files::load(kMid.c_str());
  std::string out = kDir + "/saved.kmf";
  for (auto _ : state)
    if (files::save_kmf(out.c_str()) != 1) state.SkipWithError("save failed");
}
BENCHMARK(BM_SaveKmf)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the main loop does once a minute for a changed song: the check
// against the saved song, the digest against the last copy, and the copy
// in memory (the writing happens on another thread). It must stay within a
// frame. The check alone is also what every load now adds.
void BM_SongChanged(benchmark::State& state) {
  setup();
  store::FILE_LOADED = 0;
  files::load(kMid.c_str());
  for (auto _ : state) benchmark::DoNotOptimize(store::song_changed());
  state.counters["records"] = double(store::sd.next_free - store::data_top);
}
BENCHMARK(BM_SongChanged)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AutosaveCopy(benchmark::State& state) {
  setup();
  store::FILE_LOADED = 0;
  files::load(kMid.c_str());
  std::vector<uint8_t> image;
  uint64_t fingerprint = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(store::song_changed(&fingerprint));
    files::kmf_image(image);
  }
  state.counters["bytes"] = double(image.size());
}
BENCHMARK(BM_AutosaveCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadKmf(benchmark::State& state) {
  setup();
  store::FILE_LOADED = 0;
  files::load(kMid.c_str());
  std::string kmf = kDir + "/saved.kmf";
  files::save_kmf(kmf.c_str());
  for (auto _ : state) {
    store::FILE_LOADED = 0;
    if (files::load(kmf.c_str()) != 1) state.SkipWithError("load failed");
  }
}
BENCHMARK(BM_LoadKmf)->Unit(benchmark::kMillisecond)->UseRealTime();

// Runs a whole process per iteration; with GNU time at hand its peak
// memory is reported too. cpu_ms is the user and system time of the
// process (and of all in a pipeline) per iteration: on a busy machine it
// moves less than the wall time.
void run(benchmark::State& state, const std::string& command) {
  setup();
  bool timed = std::system("test -x /usr/bin/time") == 0;
  std::string rss = kDir + "/rss";
  std::string line = timed ? "/usr/bin/time -f %M -o " + rss + " sh -c '" + command + "'" : command;
  rusage before{}, after{};
  getrusage(RUSAGE_CHILDREN, &before);
  for (auto _ : state)
    if (std::system(line.c_str()) != 0) state.SkipWithError(command.c_str());
  getrusage(RUSAGE_CHILDREN, &after);
  double n = double(state.iterations());
  state.counters["cpu_ms"] = (cpu_split::ms(before.ru_utime, after.ru_utime) +
                              cpu_split::ms(before.ru_stime, after.ru_stime)) /
                             n;
  state.SetItemsProcessed(int64_t(state.iterations() * file_events));
  if (std::FILE* f = timed ? std::fopen(rss.c_str(), "r") : nullptr) {
    long kb = 0;
    if (std::fscanf(f, "%ld", &kb) == 1) state.counters["peak_rss_MB"] = double(kb) / 1024;
    std::fclose(f);
  }
}

void BM_PeerMidicsv(benchmark::State& state) {
  run(state, "midicsv " + kMid + " > /dev/null");
}
BENCHMARK(BM_PeerMidicsv)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The same trip through text and back: a .mid written again.
void BM_PeerMidicsvCsvmidi(benchmark::State& state) {
  run(state, "midicsv " + kMid + " | csvmidi > " + kDir + "/csvmidi.mid");
}
BENCHMARK(BM_PeerMidicsvCsvmidi)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// smfsh loads the file named on its command line, then reads commands until
// the end of its input.
void BM_PeerSmfsh(benchmark::State& state) {
  run(state, "smfsh " + kMid + " < /dev/null > /dev/null 2>&1");
}
BENCHMARK(BM_PeerSmfsh)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

#ifdef ORV_ORVINDALE
// An array of 1.4 million records (ORVINDALE_MEMORY / 2): the song's
// million and room to spare.
void convert(benchmark::State& state, const char* ext, const std::string& budget = "24M") {
  if (std::FILE* f = std::fopen(ORV_ORVINDALE, "rb")) {
    std::fclose(f);
  } else {
    state.SkipWithError("orvindale is not built");
    return;
  }
  run(state, "env ORVINDALE_MEMORY=" + budget + " " + std::string(ORV_ORVINDALE) + " --convert " +
                 kMid + " " + kDir + "/converted" + ext);
}
void BM_ConvertProcess(benchmark::State& state) {
  convert(state, ".kmf");
}
BENCHMARK(BM_ConvertProcess)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
void BM_ConvertMidProcess(benchmark::State& state) {
  convert(state, ".mid");
}
BENCHMARK(BM_ConvertMidProcess)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
// The same at the default budget and at 2G (capped at what the machine has
// free): the array's untouched tail must cost nothing.
void BM_ConvertAtBudget(benchmark::State& state) {
  convert(state, ".kmf", std::to_string(state.range(0)) + "M");
}
BENCHMARK(BM_ConvertAtBudget)
    ->Arg(64)
    ->Arg(2048)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
#endif

}  // namespace

BENCHMARK_MAIN();
