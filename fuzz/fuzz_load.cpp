// Any bytes as a song file, through the Open command: written to a file
// and opened as a Standard MIDI File and again as a .kmf file, as the
// program would open them. A refusal is fine; whatever was loaded must pass
// the structure and heap checks, save as .kmf and as .mid, and each saved
// file must open again without a message: the .kmf as the same song, the
// .mid with every event the writer turns into a message of its own.
//
// The files go to a new folder under $TMPDIR, or /tmp when that is unset or
// lies under /dev, where the program takes every name for a device.
#include <stdlib.h>  // mkdtemp
#include <unistd.h>  // rmdir

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "files/file_io.h"
#include "files/report.h"
#include "fuzz_files_common.h"
#include "store/debug.h"
#include "store/song.h"

namespace {

using store::event_rec;
using store::sd;
using store::track_rec;

std::string dir, in_mid, in_kmf, out_mid, out_kmf;

// Each input starts in an empty folder: ext4 flushes a file replaced by a
// rename or truncated to nothing, which would make every run wait on the
// disk.
void remove_files() {
  for (const std::string* p : {&in_mid, &in_kmf, &out_mid, &out_kmf}) std::remove(p->c_str());
}
void remove_dir() {
  remove_files();
  rmdir(dir.c_str());
}

// "already exists. Overwrite?": an input that opens both ways saves twice.
int overwrite(const char*) {
  return 1;
}

void setup() {
  // A .kmf file of libFuzzer's usual 4096 bytes holds some 420 records, a
  // Standard MIDI File about 2000: the array must be well below both for
  // the loaders, and a reopened .mid that grew, to find it full.
  fuzzfiles::setup(128);
  if (!dir.empty()) return;
  const char* tmp = std::getenv("TMPDIR");
  if (!tmp || !*tmp || std::strncmp(tmp, "/dev/", 5) == 0) tmp = "/tmp";
  std::string name = std::string(tmp) + "/orv-fuzz-load-XXXXXX";
  if (!mkdtemp(name.data())) std::abort();
  dir = name;
  in_mid = dir + "/in.mid";
  in_kmf = dir + "/in.kmf";
  out_mid = dir + "/out.mid";
  out_kmf = dir + "/out.kmf";
  files::report.msg_file_exists = overwrite;
  std::atexit(remove_dir);
}

void write_input(const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f || (size && std::fwrite(data, 1, size, f) != size) || std::fclose(f) != 0) std::abort();
}

// The Open command on a given path (as load_it runs it, with the check
// after it). Returns load's result; fuzzfiles::messages counts what it said.
int open_song(const std::string& path) {
  fuzzfiles::messages = fuzzfiles::array_full = 0;
  store::FILE_LOADED = 0;  // no "discard changes?" question
  int r = files::load(path.c_str());
  if (store::testall("fuzz", "FUZZ", 1) != 0) std::abort();
  return r;
}

bool has_data(const track_rec& t) {
  return t.start_td != nullptr;
}
bool kept_in_kmf(const track_rec& t) {
  return (t.num_events && t.start_td) || t.name[0];
}

std::vector<event_rec> events_of(const track_rec& t) {
  if (!t.start_td) return {};
  return std::vector<event_rec>(t.start_td, t.start_td + t.num_events);
}

// What a song must keep through a .kmf file (its version string is the
// writer's own).
struct song_copy {
  song_copy() : tracks(store::kNumTracks), events(store::kNumTracks) {}
  store::song_desc head{};
  store::channel_strip strips[16]{};
  std::vector<track_rec> tracks;
  std::vector<std::vector<event_rec>> events;
};

song_copy take_copy() {
  song_copy c;
  c.head = sd;
  std::memcpy(c.strips, store::ssc, sizeof c.strips);
  for (int n = 0; n < store::kNumTracks; ++n) {
    c.tracks[n] = sd.tracks[n];
    c.events[n] = events_of(sd.tracks[n]);
  }
  return c;
}

bool same_settings(const track_rec& a, const track_rec& b) {
  return std::strncmp(a.name, b.name, sizeof a.name) == 0 && a.current_mark == b.current_mark &&
         a.active == b.active && a.solo == b.solo && a.play == b.play &&
         a.transpose == b.transpose && a.velocity == b.velocity && a.reserved1 == b.reserved1 &&
         a.reserved2 == b.reserved2 && a.channel == b.channel && a.bank == b.bank &&
         a.patch == b.patch && a.highest_time == b.highest_time && a.num_events == b.num_events &&
         has_data(a) == has_data(b);
}

bool same_events(const std::vector<event_rec>& a, const std::vector<event_rec>& b) {
  return a.size() == b.size() &&
         (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(event_rec)) == 0);
}

void expect_same_song(const song_copy& was) {
  const store::song_desc& h = was.head;
  if (std::strncmp(h.title, sd.title, sizeof h.title) != 0 ||
      h.clocks_per_click != sd.clocks_per_click || h.tempo != sd.tempo || h.key_sig != sd.key_sig ||
      h.reserved != sd.reserved || h.numerator != sd.numerator || h.denominator != sd.denominator ||
      h.num_tracks != sd.num_tracks || h.highest_time != sd.highest_time)
    std::abort();
  for (int c = 0; c < 16; ++c) {
    const store::channel_strip &a = was.strips[c], &b = store::ssc[c];
    if (a.volume != b.volume || a.play != b.play || a.solo != b.solo || a.pan != b.pan ||
        a.reverb != b.reverb || a.chorus != b.chorus)
      std::abort();
  }
  for (int n = 0; n < store::kNumTracks; ++n) {
    // A track with neither data nor a name has no block in the file.
    const track_rec& t = sd.tracks[n];
    if (!kept_in_kmf(was.tracks[n])) {
      if (kept_in_kmf(t)) std::abort();
      continue;
    }
    if (!same_settings(was.tracks[n], t) || !same_events(was.events[n], events_of(t))) std::abort();
  }
}

// Records a track of `t` comes back with from a .mid file: its bank and
// program messages, every record written as a message other than a
// note-off, and the end record.
uint32_t records_through_mid(const track_rec& t) {
  uint32_t n = 1;
  if (t.bank != 128)
    n += 3;
  else if (t.patch != 0)
    n += 1;
  for (const event_rec* r = t.start_td; r < t.end_td; ++r) {
    uint8_t hi = r->status & 0xF0;
    if (hi == 0x80 || (hi == 0x90 && (r->data2 & 0x7F) == 0)) continue;
    if (hi == 0xB0 && r->data1 == 115) continue;  // rest marks stay behind
    ++n;
  }
  return n;
}

struct mid_expectation {
  char title[33];
  int16_t tempo, key_sig, numerator, denominator;
  std::vector<std::string> names;  // of the tracks with data, in order
  std::vector<uint32_t> records;
  uint64_t total = 1;  // with the conductor's end record
};

mid_expectation expect_mid() {
  mid_expectation e;
  std::memcpy(e.title, sd.title, sizeof e.title);
  e.tempo = sd.tempo;
  e.key_sig = sd.key_sig;
  e.numerator = sd.numerator;
  e.denominator = sd.denominator;
  for (int n = 1; n < store::kNumTracks; ++n) {
    const track_rec& t = sd.tracks[n];
    if (!has_data(t)) continue;
    e.names.emplace_back(t.name, strnlen(t.name, sizeof t.name));
    e.records.push_back(records_through_mid(t));
    e.total += e.records.back();
  }
  return e;
}

void check_mid_reload(const mid_expectation& e, int r) {
  // The loader keeps ten records spare; a song near the array's end may not
  // come back from the longer form, and must then say so.
  if (e.total + 10 >= store::data_array_size) {
    if (r != -1 || fuzzfiles::array_full != 1) std::abort();
    return;
  }
  if (r != 1 || fuzzfiles::messages != 0) std::abort();
  fuzzfiles::check_song(true);
  if (std::strncmp(e.title, sd.title, sizeof e.title) != 0 || e.tempo != sd.tempo ||
      e.key_sig != sd.key_sig || e.numerator != sd.numerator || e.denominator != sd.denominator ||
      sd.num_tracks != int16_t(1 + e.records.size()))
    std::abort();
  for (size_t i = 0; i < e.records.size(); ++i) {
    const track_rec& t = sd.tracks[1 + i];
    if (!has_data(t) || t.num_events != e.records[i] ||
        e.names[i] != std::string(t.name, strnlen(t.name, sizeof t.name)))
      std::abort();
  }
}

void round_trip(const std::string& path, bool native) {
  if (open_song(path) != 1) return;
  fuzzfiles::check_song(!native);
  song_copy loaded = take_copy();
  mid_expectation through_mid = expect_mid();

  fuzzfiles::messages = 0;
  if (files::do_save_as(out_kmf.c_str()) != 1 || fuzzfiles::messages != 0) std::abort();
  if (open_song(out_kmf) != 1 || fuzzfiles::messages != 0) std::abort();
  fuzzfiles::check_song(false);
  expect_same_song(loaded);

  // The same song again from the .kmf, now to a Standard MIDI File.
  fuzzfiles::messages = 0;
  if (files::do_save_as(out_mid.c_str()) != 1 || fuzzfiles::messages != 0) std::abort();
  check_mid_reload(through_mid, open_song(out_mid));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  setup();
  remove_files();
  write_input(in_mid, data, size);
  write_input(in_kmf, data, size);
  round_trip(in_mid, false);
  round_trip(in_kmf, true);
  return 0;
}
