// Small text, timing and sound helpers used by every part of the program.
#pragma once
#include <cstdint>

namespace core {

// Prints text padded with blanks to `width` characters at logical (x, y).
// The text is read as a name from a file is: UTF-8 or Latin-1 show as the
// fonts' PC characters (toolkit::to_pc_chars); a PC glyph above 0x9F is
// printed with cg_prtc.
void cg_prts(int x, int y, int fg, int bg, int font, int width, const char* text);
// Formats with printf conversions, then pads to `width`.
void cg_prtf(int x, int y, int fg, int bg, int font, int width, const char* format, ...)
    __attribute__((format(printf, 7, 8)));
// Prints the first character of text.
void cg_prtc(int x, int y, int fg, int bg, int font, const char* text);

// Right-justifies src, without its trailing blanks, into `width`
// characters of dst (which holds width + 1). Returns 1 when it did not fit
// (dst then holds its first `width` characters), else 0.
int rightj(char* dst, const char* src, int width);
// Removes leading blanks in place.
void leftj(char* s);
// Five characters, leading zeros as blanks, the last digit always kept.
void uitoa(uint16_t value, char* dst);

// A value with its up/down spinner to the right (status area, track view).
void draw_plus_minus(int x, int y, int font, const char* text, int width, int fg, int bg);
void erase_plus_minus(int x, int y, int width);

// The marks column of the twelve visible track rows at x: 0x1D in colour 4
// for a marked track that is not current, a blank for a plain one; the
// current track's row is left as it is.
void disp_sticky(int x);

// BIOS time-of-day ticks, about 18.2 a second.
uint32_t get_clock();
// Waits until n ticks have passed.
void delay2(uint32_t n);
// The PC speaker at 880 Hz for two ticks.
void beep_it();
// 1 while a Shift key is held.
int shift_status();

}  // namespace core
