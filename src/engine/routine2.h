// Song-wide helpers of the status area and the editors: key names, note
// names, and finding a track's channel or a time in a track.
#pragma once
#include <cstdint>

#include "store/song.h"

namespace engine {

inline constexpr int NOTE_TABLE_SIZE = 129;
// Entry n + 1 names MIDI note n: long form " C3 ( 60)", short form "C3".
extern const char* note_table[NOTE_TABLE_SIZE];
extern const char* note_table2[NOTE_TABLE_SIZE];

// Names for key signatures -7..7; anything else is an internal error.
void get_key_sig(int sf, char* text);
// Flat names in a flat key, sharp names otherwise.
void setup_note_table();

// Channel 0..15 of the first channel message of the track that is not a
// rest mark; 0 when there is none.
int find_first_chan_on_track(int track);
// The first event not before `time`, or the end marker: 0; -1 for a track
// without events.
int find_time_in_track(int track, uint32_t time, store::event_rec** event);

}  // namespace engine
