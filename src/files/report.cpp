#include "files/report.h"

#include <cstdio>

namespace files {

namespace {

void say(const char* text) { std::fprintf(stderr, "orvindale: %s\n", text); }
void smf_open_err(const char* path) { std::fprintf(stderr, "orvindale: SMF Open Error - %s\n", path); }
void smf_format_err() { say("Standard MIDI Type 3 not supported"); }
void sempte_err() { say("Cannot read file with SMPTE divisions"); }
void trk_mem_alloc_err() { say("Memory Allocation Error while creating track"); }
void smf_open_track_err() { say("SMF Track Open Error"); }
void file_open_err(const char* path) {
  std::fprintf(stderr, "orvindale: Error opening file - %s\n", path);
}
void file_write_err() { say("Error writing file"); }
void file_read_err() { say("Error reading file"); }
int cancel_name(const char*) { return 0; }
void nothing() {}
int no_dialog(char*, size_t) { return 0; }

constexpr reporter kDefaults{
    .msg_smf_open_err = smf_open_err,
    .msg_smf_format_err = smf_format_err,
    .msg_sempte_err = sempte_err,
    .msg_trk_mem_alloc_err = trk_mem_alloc_err,
    .msg_smf_open_track_err = smf_open_track_err,
    .msg_file_open_err = file_open_err,
    .msg_file_write_err = file_write_err,
    .msg_file_read_err = file_read_err,
    .msg_file_exists = cancel_name,
    .msg_loading_file = nothing,
    .msg_saving_file = nothing,
    .select_file = no_dialog,
    .ask_save_as = no_dialog,
};

}  // namespace

reporter report = kDefaults;

void reset_report() { report = kDefaults; }

}  // namespace files
