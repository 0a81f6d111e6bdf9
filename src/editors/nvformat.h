// The notation formatter and the rest guesser. The formatter runs after
// every page scan: it groups the page's notes by column and staff, lets a
// chord share one stem, beams the eighths and sixteenths and draws the
// page. The guesser fills the gaps between a track's notes with rest
// records, measure by measure and staff by staff.
#pragma once
#include <cstdint>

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

}  // namespace editors
