// One level of undo over the event data: a copy of every track an edit may
// change, taken before the edit, and the tracks it created.
#pragma once
#include <cstddef>
#include <cstdint>

#include "store/song.h"

namespace edit {

// Per track (entry 0 unused): null, or a heap block holding the track's
// whole run as it was, end record included.
extern store::event_rec* undo_pointers[store::kNumTracks];
// Per track: -1, or 1 when the edit being undone created the track.
extern int16_t undo_delete_track_num[store::kNumTracks];

void init_undo_pointers();
void undo_clear_all();
// 1, or -1 when the heap cannot hold the copy. A track without data is not
// copied (1).
int undo_copy_track(int track);
// Copies every marked track 1..72 after clearing the old undo. 1: copies
// made, or the user chose to go on without undo; 0: the user cancelled;
// -2: no memory and ask was 0 (the edit goes on without undo).
int undo_copy_all(int ask);
// The Undo item's label: "Undo " and the name in nine characters; " " is
// nothing to undo and greys the item.
void set_undo_menu(const char* name);
// The label as it stands, and whether there is anything to undo.
const char* undo_menu_text();
bool undo_available();
// The Undo command.
void undo();
void undo_delete_track(int track);
void undo_insert_track(int track);

// Where the copies' memory comes from; tests put an allocator that runs
// out in its place. Null restores the usual one.
using undo_alloc_fn = void* (*)(size_t bytes);
void set_undo_allocator(undo_alloc_fn fn);

}  // namespace edit
