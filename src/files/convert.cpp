// `orvindale --convert IN OUT`: the loaders and writers with no window.
#include <algorithm>
#include <cstdio>
#include <string>

#include "files/file_io.h"
#include "files/kmftomid.h"
#include "files/report.h"
#include "platform/memory.h"
#include "store/report.h"
#include "store/song.h"

namespace files {

// Loads `in` into the song and writes it as a .kmf or .mid file, as the out name's extension says;
// the result is 0 when done, 1 when anything failed and 2 for a bad out name.
int convert(const char* in, const char* out) {
  bool to_kmf = has_extension(out, ".kmf");
  if (!to_kmf && !has_extension(out, ".mid")) {
    std::fprintf(stderr, "orvindale: %s: the converted file must end in .mid or .kmf\n", out);
    return 2;
  }
  // The reporters are swapped for ones that set `failed`; both are put back on every path past the
  // name check.
  reporter saved = report;
  store::reporter saved_store = store::report;
  bool failed = false;
  report_failures(&failed);

  // With no event array yet, one is made here and freed afterwards.
  bool own_array = store::data_top == nullptr;
  if (std::string note = platform::far_memory_note(); own_array && !note.empty()) {
    std::replace(note.begin(), note.end(), '\n', ' ');
    std::fprintf(stderr, "orvindale: %s\n", note.c_str());
  }
  if (own_array && !store::alloc_event_array()) {
    std::fprintf(stderr, "orvindale: not enough memory for the event array\n");
    failed = true;
  } else {
    store::FILE_LOADED = 0;  // load makes the empty song itself
    store::mark_song_saved();
    // `failed` is checked as well, since a load can report a failure yet still return 1.
    if (load(in) == 1 && !failed) {
      int r = to_kmf ? save_kmf(out) : save_mid(out);
      if (r != 1) failed = true;
    } else {
      failed = true;
    }
    if (own_array) store::free_event_array();
  }
  report = saved;
  store::report = saved_store;
  return failed ? 1 : 0;
}

}  // namespace files
