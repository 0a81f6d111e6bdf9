// Choice lists of the flip fields, and stepping a value through one.
#pragma once
#include <cstdint>

namespace ui {

// A choice list: entry 0 is its type, "N" (a number between entries 1 and
// 2), "D" (the same, 0 shown as "-"), "E" (the same, 128 shown as "-") or
// "C" (one of the texts of entries 1..count - 1).
using flip_list_t = const char* const*;

// The type of a choice list, from the letter of its entry 0.
enum class flip_kind_t : uint8_t {
  number,            // "N"
  number_blank_0,    // "D"
  number_blank_128,  // "E"
  choice,            // "C"
  unknown,           // any other letter
};
flip_kind_t flip_kind(flip_list_t list);  // list not null

extern const char* const transpose_items[3];
extern const char* const velocity_items[3];
extern const char* const channel_items[3];
extern const char* const channel2_items[3];
extern const char* const bank_items[3];
extern const char* const patch_items[3];
extern const char* const numerator_items[3];
extern const char* const track_items[3];
extern const char* const n_0to127_items[3];
extern const char* const n_1to128_items[3];
extern const char* const pbend_items[3];
extern const char* const duration_items[3];
extern const char* const tempo_items[3];
extern const char* const dflt_vel_items[3];
extern const char* const slide_items[3];     // slide amount
extern const char* const note_vel_items[3];  // velocity of the note-data boxes

inline constexpr int NOTE_TABLE_SIZE = 129;
// "C-2" .. "G8" for notes 0..127 at entry n + 1; the names are writable so
// that the key signature can switch sharps for flats.
extern char* note_table2[NOTE_TABLE_SIZE];

// Steps `text` up or down (by shift_step while Shift is held), wrapping
// at the ends, and shows it right-justified in `width` characters at (x, y).
// Returns the choice index for a "C" list, 0 for numbers, and -1, changing
// nothing, when the text is not one of the choices.
int16_t getflip(int x, int y, char* text, flip_list_t list, int up, int font, int count, int width,
                int fg, int bg, int shift_step);

// Whether a typed text is a value of the list: the index of a "C" entry
// (case and leading blanks ignored), 1 for a number in range, else -1.
// A "-" typed into a "D" or "E" list becomes "0" or "128" in place (the
// text then needs room for 4 bytes).
int getplace(char* text, flip_list_t list, int count);

// The text a value shows as: "-" for 0 of a "D" list and 128 of an "E"
// list, else the text itself.
const char* flip_shown(const char* text, flip_list_t list);

}  // namespace ui
