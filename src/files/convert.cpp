// `orvindale --convert IN OUT`: the loaders and writers with no window.
#include <cstdio>

#include "files/file_io.h"
#include "files/kmftomid.h"
#include "files/report.h"
#include "store/report.h"
#include "store/song.h"

namespace files {

namespace {

// Every message box of a conversion is a failure: it is printed on standard
// error by the default reporters and remembered here.
bool failed;
reporter files_defaults;
store::reporter store_defaults;

void fail_smf_open(const char* p) { failed = true; files_defaults.msg_smf_open_err(p); }
void fail_smf_format() { failed = true; files_defaults.msg_smf_format_err(); }
void fail_sempte() { failed = true; files_defaults.msg_sempte_err(); }
void fail_trk_mem() { failed = true; files_defaults.msg_trk_mem_alloc_err(); }
void fail_track_open() { failed = true; files_defaults.msg_smf_open_track_err(); }
void fail_open(const char* p) { failed = true; files_defaults.msg_file_open_err(p); }
void fail_write() { failed = true; files_defaults.msg_file_write_err(); }
void fail_read() { failed = true; files_defaults.msg_file_read_err(); }
int overwrite(const char*) { return 1; }
void fail_array() { failed = true; store_defaults.msg_out_of_array_err(); }
void fail_general(const char* s, int l) { failed = true; store_defaults.msg_general_err(s, l); }
void fail_debug(const char* t, const char* s, int l) { failed = true; store_defaults.msg_debug_err(t, s, l); }

}  // namespace

int convert(const char* in, const char* out) {
  bool to_kmf = has_extension(out, ".kmf");
  if (!to_kmf && !has_extension(out, ".mid")) {
    std::fprintf(stderr, "orvindale: %s: the converted file must end in .mid or .kmf\n", out);
    return 2;
  }
  reporter saved = report;
  store::reporter saved_store = store::report;
  reset_report();
  store::reset_report();
  files_defaults = report;
  store_defaults = store::report;
  report.msg_smf_open_err = fail_smf_open;
  report.msg_smf_format_err = fail_smf_format;
  report.msg_sempte_err = fail_sempte;
  report.msg_trk_mem_alloc_err = fail_trk_mem;
  report.msg_smf_open_track_err = fail_track_open;
  report.msg_file_open_err = fail_open;
  report.msg_file_write_err = fail_write;
  report.msg_file_read_err = fail_read;
  report.msg_file_exists = overwrite;
  store::report.msg_out_of_array_err = fail_array;
  store::report.msg_general_err = fail_general;
  store::report.msg_debug_err = fail_debug;
  failed = false;

  bool own_array = store::data_top == nullptr;
  if (own_array && !store::alloc_event_array()) {
    std::fprintf(stderr, "orvindale: not enough memory for the event array\n");
    failed = true;
  } else {
    store::FILE_LOADED = 0;  // load makes the empty song itself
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
