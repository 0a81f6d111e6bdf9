// Loading and saving songs: the Open, Save and Save as commands, the
// Standard MIDI File loader and the native .kmf file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "files/stdmfile.h"

namespace files {

// Full path of the file the song was loaded from or last saved to; empty
// for a song that has none yet (the status area's current_file holds only
// the name).
extern char current_path[4096];

// current_path when it belongs to the song in memory, else "" (a song
// made by New has no file yet).
const char* song_file();

// ---- commands ----

// Open: the file selector (report.select_file), then load.
void load_it();
// Loads `path` (or, when it is empty, the file the selector gives) as a
// .kmf file when its extension says so, else as a Standard MIDI File.
// 1 loaded, 0 nothing done (cancelled), -1 failed after a message (the
// empty song remains).
int load(const char* path);
// Save: writes the song to current_path again, in the format its
// extension names; a song without a file goes through Save as. The first
// Save over a Standard MIDI File read from disk asks first
// (report.ask_smf_save). 1 saved, 0 not done, -1 failed after a message.
int save();
// Save as: the dialog (report.ask_save_as), then the path form below.
int do_save_as();
// Writes to `path` (.kmf native, anything else a Standard MIDI File),
// asking before replacing an existing file. 1 saved, 0 not confirmed, -1
// failed after a message (the old file, if any, is as it was).
int do_save_as(const char* path);

// ---- readers and writers ----

// 0 loaded (or refused after a message, leaving the empty song), -1
// failed after a message. The song must have been made empty first
// (init_new_seq).
int rd_smf(const char* path);
int rd_smf_mem(const uint8_t* bytes, size_t size, const char* name);
// One event of the cursor's track: 1 when td holds a record to store at
// eventp, 0 when the event gave none. file_time is the track's running time
// in the file's units.
int get_midi_event(uint32_t* file_time, smf_track* track);

int rd_kmf(const char* path);
int rd_kmf_mem(const uint8_t* bytes, size_t size);
int save_kmf(const char* path);  // 1, or -1 after a message
int filexist(const char* path);  // 1 when a file or directory matches (wildcards allowed)

// What a load does after its reader succeeded: the time base, the highest
// times, the check, the track rows and the screen.
void finish_load(bool native);

// ---- copies of unsaved work ----

// Where the copy of the song at `song_path` goes: .NAME.kmf~ beside it; for
// an untitled song ("") untitled.kmf~ in the state folder.
std::string autosave_path(const char* song_path);
// When the song has changed since it was saved and since the last copy,
// hands a .kmf copy to be written behind the screen. True when it did.
bool autosave();
// The song's copy is of no more use (saved, given up or left): removed.
void drop_autosave();
// At start: offers the untitled song's copy when there is one (report.
// ask_recover) and loads it as an unsaved untitled song. 1 recovered, 0
// not, -1 failed after a message.
int recover_untitled();
// The song as a .kmf file in memory.
void kmf_image(std::vector<uint8_t>& out);

// `orvindale --convert IN OUT`: loads IN and writes OUT (.mid or .kmf) with
// no window. Returns the exit code; messages go to standard error.
int convert(const char* in, const char* out);

// Whether `path` ends in `ext` (".kmf"), whatever the case.
bool has_extension(const char* path, const char* ext);

}  // namespace files
