// Beams on the notation page: eighths and sixteenths of a staff that follow
// each other closely within a measure are joined by a beam instead of
// carrying flags. The beamer marks each note's place in its beam and gives
// the beam one stem direction; the drawing adds the stems, the primary
// beam and the sixteenths' secondary beams.
#pragma once
#include <cstdint>

namespace editors {

// One eighth or sixteenth of the staff being beamed.
struct beam_rec {
  int16_t index;  // the sel entry; 999 ends the table
  uint8_t mark;   // 0 not beamed, 1 first, 2 middle, 3 last note of a beam
  uint8_t type;   // eighth or sixteenth
  uint8_t dotted;
  int16_t column;  // 99 in the empty records
  uint8_t stem_dir;
  uint8_t note;
  uint8_t orig_type;  // may be a chord head
};
inline constexpr int kBeamRecs = 200;
extern beam_rec beams[kBeamRecs];

// One sixteenth of a beam, gathered while a staff's beams are drawn.
struct sn_rec {
  int16_t order;  // place of its note among the staff's beamed notes; 99 ends
  int16_t x;      // its stem
  uint8_t mark;
  int16_t beam_y;
  uint8_t stem_dir;
  uint8_t note;
};
inline constexpr int kSixteenthRecs = 150;
extern sn_rec sn[kSixteenthRecs];

// Beams the page's notes with low <= pitch <= high (60..127 the treble,
// 0..59 the bass): beam marks and stem directions go back into sel, which
// ends sorted by column.
void beam_it(int low, int high);
void sort_beams_struct_1();
// Marks the beams of the page's first (1) or second (2) measure.
void set_beams(int half);
// Mark the records first..last of a group that share the value of `last`.
void set_to_start(int last, int first);
void set_to_middle(int last, int first);
void set_to_end(int last, int first);
// One stem direction per beam; staff 0 treble, 1 bass.
void set_beam_stem_dir(int staff);
void sort_sel_struct();
// Stems and beams of the treble (0) or bass (1) staff.
void draw_beams(int staff);

}  // namespace editors
