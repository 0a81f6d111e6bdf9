// The notation formatter and the rest guesser. The formatter runs after
// every page scan: it groups the page's notes by column and staff, lets a
// chord share one stem, beams the eighths and sixteenths and draws the
// page. The guesser fills the gaps between a track's notes with rest
// records, measure by measure and staff by staff.
#pragma once
#include <cstdint>

#include "store/song.h"

namespace editors {

// ---- the formatter ----

// One note of the grid column being formatted.
struct t_rec {
  int16_t index;  // the sel entry; 999 ends the table
  int16_t type;
  int16_t head_type;  // the entry's nv_orig_type; a chord head after the rules
  int16_t dotted;
  int16_t column;
  int16_t stem_dir;
  uint8_t note;
};
inline constexpr int kColumnNotes = 50;
extern t_rec t_struct[kColumnNotes];

// Formats and draws the notation page from sel.
void reformat();
void sort_t_struct(int count);
void apply_rules(int count);
// Counts per value category (whole .. sixteenth); each rule returns 1 when
// it settles the staff (0 treble, 1 bass).
int check_rule_1(const int16_t* counts, int n);
int check_rule_2(const int16_t* counts, int n);
int check_rule_3(const int16_t* counts, int n, int staff);
int check_rule_4(const int16_t* counts, int n, int staff);

// ---- the rest guesser ----

// Guess Rests dialog of the Misc menu.
void do_guess_rests();
// Replaces the current track's guessed rests by a fresh guess.
void guess_rests();
// Removes the current track's guessed rests; redraw 1 also refreshes the
// status area and the view.
void delete_rests(int redraw);

// One note of a measure list or a carry list: the sixteenth of the measure
// it starts on (from 1), its pitch and the length it stands for in ticks.
struct m_rec {
  int16_t start;
  int16_t note;
  int16_t length;
};
inline constexpr int16_t kListEnd = 0x7FFF;
inline constexpr int kMeasureList = 60, kCarryList = 15, kRestList = 20;
// The measure being guessed, treble (notes 60 and up) and bass, in the
// track's order (the highest first among notes that start together), each
// closed by the next measure's first sixteenth and kListEnd.
extern m_rec meas_t[kMeasureList], meas_b[kMeasureList];
// The parts of notes that run past the bar line into the next measure.
extern m_rec ex_t[kCarryList], ex_b[kCarryList];
// Rest codes, 0 whole .. 4 sixteenth, closed by kListEnd.
extern int16_t rest_list[kRestList];
// The ticks of a sixteenth while guessing.
extern int16_t tsix;

// Fills the measure lists for `measure` from the scan position on and
// leaves it on the first note of a later measure: 1 when it reached the
// end record, 0 when not, -1 after reporting a staff too full to guess.
int fill_measure_data(store::event_rec** scan, int measure);
void sort_measure_data(m_rec* list);
// Fills rest_list for a gap of `count` sixteenths starting on sixteenth
// `position` of its beat; returns the number of rests.
int get_rest_value(int position, int count);
void clear_measure_data();
void clear_extra_data();

}  // namespace editors
