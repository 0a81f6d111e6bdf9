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

// The writer's steps, for one track at a time.
void save_note_off(uint32_t time, uint8_t status, uint8_t note);
// Chooses the next message to write: the record or an earlier pending
// note-off. 1 when it is the pending note-off (the record is offered
// again), 0 when it is the record.
int get_next_kmf_event(const store::event_rec* record);
void flush_off_stack(smf_track* track);

}  // namespace files
