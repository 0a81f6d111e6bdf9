// What the file commands ask of the layers above them: their message
// boxes, the waiting banners and the dialogs that choose a file. The files
// layer may not include those layers' headers, so the program core
// installs its functions here at start-up. Until then every message goes to
// standard error (prefixed "orvindale: "), questions answer Cancel and the
// dialogs are cancelled. The store's own reporter (store/report.h) carries
// the messages and screen updates the two layers share.
#pragma once
#include <cstddef>

namespace files {

struct reporter {
  void (*msg_smf_open_err)(const char* path);   // "SMF Open Error - " + path
  void (*msg_smf_format_err)();                 // "Standard MIDI Type 3 not supported"
  void (*msg_sempte_err)();                     // "Cannot read file with SMPTE divisions"
  void (*msg_trk_mem_alloc_err)();              // "Memory Allocation Error while creating track"
  void (*msg_smf_open_track_err)();             // "SMF Track Open Error"
  void (*msg_file_open_err)(const char* path);  // "Error opening file - " + path
  void (*msg_file_write_err)();                 // "Error writing file"
  void (*msg_file_read_err)();                  // "Error reading file"
  // After a load that had to leave part of the file out: "Part of the file
  // was not loaded:" and the two lines, either of which may be empty: the
  // track chunks the song has no room for, the tracks cut short.
  void (*msg_part_loaded)(const char* tracks, const char* cut);
  // "File: name already exists." / "Overwrite?": 1 for OK.
  int (*msg_file_exists)(const char* name);
  void (*msg_loading_file)();  // banner, taken away by store::report.clear_message
  void (*msg_saving_file)();   // banner

  // The file selector for Open: 1 with the chosen path in `path`, 0 when
  // cancelled.
  int (*select_file)(char* path, size_t size);
  // The Save as dialog: 1 with the path it forms from its Path, Filename
  // and File Type fields (ending in .kmf or .mid), 0 when cancelled.
  int (*ask_save_as)(char* path, size_t size);
  // Save over a Standard MIDI File the song was read from: says that the
  // file will be written as this program makes it and offers what else to
  // do (smf_save_choice). Default: kSmfKeepMid.
  int (*ask_smf_save)(const char* name);
  // A copy of unsaved work newer than the song file `name` ("" for the
  // untitled song's): 1 to open the copy. Default: 0.
  int (*ask_recover)(const char* name);
};

// The answers of ask_smf_save.
enum smf_save_choice : int {
  kSmfCancel = 0,
  kSmfKeepMid = 1,  // write the .mid all the same
  kSmfAsKmf = 2,    // write NAME.kmf beside it and go on with that file
  kSmfSaveAs = 3,   // the Save as dialog
};

extern reporter report;

// Puts every entry back to its default.
void reset_report();

// For the windowless modes (--convert, --play): this reporter and the
// store's back to their defaults, except that every message box also sets
// *failed, and the overwrite question answers yes.
void report_failures(bool* failed);

}  // namespace files
