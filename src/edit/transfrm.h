// Slide, Transpose and Quantize over a time range of the marked tracks,
// and the starting values of the program's dialogs for a new song.
#pragma once
#include <cstdint>

namespace edit {

// Menu commands: each asks for its values, saves the marked tracks for
// undo and changes them in place.
void do_slide();
void do_transpose();
void do_quantize();

// Every dialog's values back to what a new or loaded song starts with.
void set_popup_defaults();

// The note names of the dialogs' note fields spelled for the song's key
// (flats in a flat key), the Copy and Cut fields still naming the same
// notes. After the key changes.
void follow_key_in_dialogs();

// The grid of each "Quantize" resolution in ticks, Whole .. Thirty-second
// Triplets, whatever the meter.
inline constexpr uint32_t quantize_grid[10] = {480, 240, 120, 80, 60, 40, 30, 20, 15, 10};

// The changes themselves, on every marked track 1..72, without dialog or
// undo. Slide moves records with from <= time < thru; Transpose and
// Quantize act on notes with from <= time <= thru.
void slide_data(int32_t amount, uint32_t from, uint32_t thru);
void transpose_data(int amount, uint32_t from, uint32_t thru);
void quantize_data(uint32_t grid, bool starts, bool durations, uint32_t from, uint32_t thru);

// One track's part of each.
void transpose_track(int amount, uint32_t from, uint32_t thru, int track);
void quantize_track(uint32_t grid, bool starts, bool durations, uint32_t from, uint32_t thru,
                    int track);

}  // namespace edit
