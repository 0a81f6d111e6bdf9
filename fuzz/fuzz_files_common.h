// Shared by the song-file fuzz targets: a small event array, silent
// message boxes, and the checks every loaded song must pass.
#pragma once
#include <cstdint>
#include <cstdlib>

#include "files/report.h"
#include "store/debug.h"
#include "store/report.h"
#include "store/song.h"

namespace fuzzfiles {

// Message boxes shown, for targets that must tell a clean load from a
// refused one; array_full counts "out of array" among them.
inline int messages = 0;
inline int array_full = 0;
inline void quiet() {
  ++messages;
}
inline void quiet_text(const char*) {
  ++messages;
}
inline void full() {
  ++messages;
  ++array_full;
}
inline void broken(const char*, const char*, int) {
  std::abort();
}
inline void broken_general(const char*, int) {
  std::abort();
}

// Small enough that the array-full paths are reached too.
inline void setup(uint32_t records = 4000) {
  static bool done = false;
  if (done) return;
  done = true;
  if (!store::alloc_event_array_records(records)) std::abort();
  files::report.msg_smf_open_err = quiet_text;
  files::report.msg_smf_format_err = quiet;
  files::report.msg_sempte_err = quiet;
  files::report.msg_trk_mem_alloc_err = quiet;
  files::report.msg_smf_open_track_err = quiet;
  files::report.msg_file_open_err = quiet_text;
  files::report.msg_file_write_err = quiet;
  files::report.msg_file_read_err = quiet;
  store::report.msg_out_of_array_err = full;
  // A changed song may always be replaced: no one is there to answer.
  store::report.save_changes = [] { return 1; };
  store::report.msg_debug_err = broken;
  store::report.msg_general_err = broken_general;
}

inline void fresh_song() {
  store::FILE_LOADED = 0;
  store::init_new_seq();
}

// The structure check (which aborts through msg_debug_err), and records a
// player can trust: channel statuses, one end record, last.
inline void check_song(bool sorted) {
  using namespace store;
  debug_check_song_struct("fuzz", "FUZZ", 1);
  for (int t = 0; t < kNumTracks; ++t) {
    const track_rec& tr = sd.tracks[t];
    if (!tr.start_td) continue;
    if (tr.start_td < data_top || tr.end_td >= data_end) std::abort();
    for (const event_rec* r = tr.start_td; r < tr.end_td; ++r) {
      if (r->status < 0x80 || r->status > 0xEF) std::abort();
      if (sorted && r > tr.start_td && r->time < r[-1].time) std::abort();
      if (sorted && (r->status & 0xF0) == 0x90 && r->data2 == 0) std::abort();
      if (r->time == kEmptySlotTime) std::abort();
    }
    if (tr.end_td->status != kEndOfTrack) std::abort();
  }
  if (tpb == 0 || tpm == 0 || sd.tempo < 8 || sd.tempo > 240) std::abort();
}

}  // namespace fuzzfiles
