// The operations that open and close room in the event array. Each keeps
// the track table, sd.next_free and the play positions trkp in step, so a
// running playback keeps its place on the tracks above the one edited.
// They change the array with interrupts disabled, so the tick never sees a
// half-moved array.
#pragma once
#include <cstddef>
#include <cstdint>

#include "store/song.h"

namespace store {

// Puts `record` at `at` (inside `track`'s run, or its end record) and
// moves everything from there up one record. 0 when done (also for a null
// `at`, which only beeps), -1 when the array is full.
int insert_event(event_rec* at, const event_rec* record, int track);
// Inserts `record` before the first record of `track` whose time is not
// less, creating the track first when it holds no data.
int merge_event(const event_rec* record, int track);
void delete_event(event_rec* at, int track);
int create_new_track(int track);
void delete_track(int track);
void copy_track(int from, int to);
void slide_a_track(int32_t delta, uint32_t from, uint32_t thru, int track);
void delete_block_in_track(uint32_t from, uint32_t thru, int track);
void reset_eot(int track);
int big_memmove(void* dst, const void* src, size_t bytes);

// Bulk forms for loading, pasting, undo and take conversion. Each leaves
// exactly what the same number of single calls would leave (records,
// order, end time, messages, result), with one block move instead of one
// per record. `records` must not lie inside the event array.
//
// insert_events: insert_event(at + i, &records[i], track) for each i.
int insert_events(event_rec* at, const event_rec* records, uint32_t count, int track);
// insert_in_tracks: insert_events for each entry in turn, stopping at -1,
// with every `at` taken as the array lies before the first. The entries'
// tracks ascend and every `at` is set; anything else is an internal error
// and nothing goes in. One pass moves the array for all the tracks, where
// a call per track moves everything above each track again.
struct track_insert {
  event_rec* at;
  const event_rec* records;
  uint32_t count;
  int track;
};
int insert_in_tracks(const track_insert* inserts, size_t n);
// merge_events: merge_event(&records[i], track) for each i, stopping at -1.
int merge_events(const event_rec* records, uint32_t count, int track);
// delete_events: delete_event(at, track), count times.
void delete_events(event_rec* at, uint32_t count, int track);
// delete_in_tracks: delete_events for each entry in turn, every `at` taken
// as the array lies before the first, the array moved once for all; the
// same rules as insert_in_tracks.
struct track_delete {
  event_rec* at;
  uint32_t count;
  int track;
};
void delete_in_tracks(const track_delete* deletes, size_t n);
// delete_matching: walks `track`'s run before its end record and deletes
// each record `match` picks, staying in place after a deletion. Returns
// how many went.
uint32_t delete_matching(int track, bool (*match)(const event_rec&));

}  // namespace store
