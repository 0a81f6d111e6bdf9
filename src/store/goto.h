// Time positions: the now, from and thru times, their text form
// measure:beat:tick, and the commands that set them.
#pragma once
#include <cstddef>
#include <cstdint>

namespace store {

extern uint32_t now_time;
extern uint32_t from_time;
extern uint32_t thru_time;

// Room for the text of any time: "%4d:%02d:%03d" with a measure of up to
// nine digits, and the NUL.
inline constexpr size_t kTimeTextSize = 17;
inline constexpr uint32_t kNoTime = 0xFFFFFFFF;

void time_to_char(uint32_t time, char* buffer);  // buffer of kTimeTextSize
// Ticks of "measure[:beat[:tick]]" (colons or blanks between), in 32-bit
// arithmetic under the current meter; kNoTime when there is no number.
uint32_t edit_time(const char* text);
// The check a time field makes when it is left: 1 and the text rewritten
// in its standard form (in a buffer of `size` bytes), or -1 when the
// measure is outside 1..9999, a given beat is 0, or the standard form does
// not fit.
int edit_event_time(char* text, size_t size);
// The character check of a time field: digits, ":" and blank are taken (1);
// anything else beeps (-1).
int edit_time_loop_exit(const char* typed);

// Menu commands.
void from_equal_now();
void thru_equal_now();
void start_to_end();
void goto_from_time();
void goto_thru_time();
void goto_beginning();
void goto_end();
void goto_now_time();
// What the set-time dialogs do on OK with the entered time.
void set_from_time(uint32_t time);
void set_thru_time(uint32_t time);
void set_now_time(uint32_t time);

}  // namespace store
