// Writing the song as a Standard MIDI File: format 1 at 120 divisions, a
// tempo chunk, then one chunk per user track with data, its note-offs made
// again from the note durations.
#pragma once
#include <cstdint>

#include "files/stdmfile.h"
#include "store/song.h"

namespace files {

// 1 when written; -1 after "SMF Open Error - " + path (cannot create) or
// "Error writing file" (the old file, if any, is then as it was).
int save_mid(const char* path);

}  // namespace files
