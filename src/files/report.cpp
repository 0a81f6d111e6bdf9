/*
 * Fills the files layer's reporter with windowless defaults and lets the windowless modes swap it
 * for one that records failures. The defaults print each message to standard error with an
 * "orvindale: " prefix, answer questions with Cancel or no, and cancel every dialog.
 * report_failures rebuilds both this reporter and the store's from their defaults, then wraps each
 * message box so it sets a caller's flag before printing.
 */
#include "files/report.h"

#include <cstdio>

#include "store/report.h"

namespace files {

namespace {

void say(const char* text) {
  std::fprintf(stderr, "orvindale: %s\n", text);
}
void smf_open_err(const char* path) {
  std::fprintf(stderr, "orvindale: SMF Open Error - %s\n", path);
}
void smf_format_err() {
  say("Standard MIDI Type 3 not supported");
}
void sempte_err() {
  say("Cannot read file with SMPTE divisions");
}
void trk_mem_alloc_err() {
  say("Memory Allocation Error while creating track");
}
void smf_open_track_err() {
  say("SMF Track Open Error");
}
void file_open_err(const char* path) {
  std::fprintf(stderr, "orvindale: Error opening file - %s\n", path);
}
void file_write_err() {
  say("Error writing file");
}
void file_read_err() {
  say("Error reading file");
}
// The "; " separator goes in only when both lines are non-empty, so a single line prints with
// nothing around it.
void part_loaded(const char* tracks, const char* cut) {
  std::fprintf(stderr, "orvindale: Part of the file was not loaded: %s%s%s\n", tracks,
               tracks[0] && cut[0] ? "; " : "", cut);
}
// Answering 0 to the overwrite question means an existing file is never replaced by default.
int cancel_name(const char*) {
  return 0;
}
void nothing() {}
int no_dialog(char*, size_t) {
  return 0;
}

constexpr reporter kDefaults{
    .msg_smf_open_err = smf_open_err,
    .msg_smf_format_err = smf_format_err,
    .msg_sempte_err = sempte_err,
    .msg_trk_mem_alloc_err = trk_mem_alloc_err,
    .msg_smf_open_track_err = smf_open_track_err,
    .msg_file_open_err = file_open_err,
    .msg_file_write_err = file_write_err,
    .msg_file_read_err = file_read_err,
    .msg_part_loaded = part_loaded,
    .msg_file_exists = cancel_name,
    .msg_loading_file = nothing,
    .msg_saving_file = nothing,
    .select_file = no_dialog,
    .ask_save_as = no_dialog,
    .ask_smf_save = [](const char*) { return int(kSmfKeepMid); },
    .ask_recover = [](const char*) { return 0; },
};

}  // namespace

reporter report = kDefaults;

void reset_report() {
  report = kDefaults;
}

namespace {

// Null until report_failures sets it; the failing wrappers dereference it, so they must only be
// installed by that call.
bool* failure_flag;
store::reporter store_defaults;

template <auto Show, typename... A>
void failing(A... a) {
  *failure_flag = true;
  Show(a...);
}
template <auto Member, typename... A>
void store_failing(A... a) {
  *failure_flag = true;
  (store_defaults.*Member)(a...);
}
int overwrite(const char*) {
  return 1;
}

}  // namespace

void report_failures(bool* failed) {
  failure_flag = failed;
  reset_report();
  store::reset_report();
  // The copy is taken after the store's reset, so store_failing reaches the store's real defaults
  // rather than the wrappers installed next, which would call themselves.
  store_defaults = store::report;
  report.msg_smf_open_err = failing<smf_open_err, const char*>;
  report.msg_smf_format_err = failing<smf_format_err>;
  report.msg_sempte_err = failing<sempte_err>;
  report.msg_trk_mem_alloc_err = failing<trk_mem_alloc_err>;
  report.msg_smf_open_track_err = failing<smf_open_track_err>;
  report.msg_file_open_err = failing<file_open_err, const char*>;
  report.msg_file_write_err = failing<file_write_err>;
  report.msg_file_read_err = failing<file_read_err>;
  // Answers yes without setting the flag, since overwriting is not a failure.
  report.msg_file_exists = overwrite;
  using sr = store::reporter;
  store::report.msg_out_of_array_err = store_failing<&sr::msg_out_of_array_err>;
  store::report.msg_general_err = store_failing<&sr::msg_general_err, const char*, int>;
  store::report.msg_debug_err = store_failing<&sr::msg_debug_err, const char*, const char*, int>;
}

}  // namespace files
