/*
 * Draws padded text and small controls in the graphics fonts, formats fixed-width fields, and
 * drives the BIOS clock and PC speaker. `cg_prts` and `cg_prtf` both go through `print_padded`,
 * which converts names to the font's characters only at draw time. `draw_plus_minus` and
 * `erase_plus_minus` share one rule for where the arrow button sits. `beep_it` times its tone with
 * `delay2`, which counts BIOS ticks.
 */
#include "core/routines.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/bios.h"
#include "platform/clock.h"
#include "platform/irq.h"
#include "store/song.h"
#include "toolkit/events.h"
#include "toolkit/gfx.h"
#include "toolkit/text.h"

namespace core {

namespace {

// Names from files keep their bytes in the song; they take the fonts'
// characters only here, on their way to the screen, so that saving writes
// back what was read. The program's own texts are ASCII and pass as they
// are.
void print_padded(int x, int y, int fg, int bg, int font, int width, const char* text) {
  char shown[256], line[256];
  toolkit::to_pc_chars(text, shown, sizeof shown);
  // `snprintf` returns the length it wanted to write, so a width or text over 255 would exceed the
  // buffer; clamping keeps `print_font` within the stored bytes (width 300 gives 300, cut to 255).
  int n = std::snprintf(line, sizeof line, "%-*s", width, shown);
  if (n > static_cast<int>(sizeof line) - 1) n = sizeof line - 1;
  toolkit::hidden_pointer h;
  toolkit::curr_font(font);
  toolkit::font_color(font, fg, bg);
  toolkit::print_font(x, y, line, n);
}

}  // namespace

void cg_prts(int x, int y, int fg, int bg, int font, int width, const char* text) {
  print_padded(x, y, fg, bg, font, width, text);
}

void cg_prtf(int x, int y, int fg, int bg, int font, int width, const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  print_padded(x, y, fg, bg, font, width, text);
}

void cg_prtc(int x, int y, int fg, int bg, int font, const char* text) {
  toolkit::hidden_pointer h;
  toolkit::curr_font(font);
  toolkit::font_color(font, fg, bg);
  toolkit::print_font(x, y, text, 1);
}

// Trailing spaces do not count. If the rest is longer than `width`, only its first `width`
// characters are kept and 1 is returned; otherwise it is padded on the left ("42 " at width 5
// gives "   42", 0). `dst` needs `width` + 1 bytes.
int rightj(char* dst, const char* src, int width) {
  int len = static_cast<int>(std::strlen(src));
  while (len > 0 && src[len - 1] == ' ') --len;
  if (len > width) {
    std::memcpy(dst, src, width);
    dst[width] = '\0';
    return 1;
  }
  std::memset(dst, ' ', width - len);
  std::memcpy(dst + width - len, src, len);
  dst[width] = '\0';
  return 0;
}

void leftj(char* s) {
  char* p = s;
  while (*p == ' ') ++p;
  if (p != s) std::memmove(s, p, std::strlen(p) + 1);
}

// Always five digits and a terminator, so `dst` needs 6 bytes; leading zeros become spaces except
// the last digit (0 gives "    0", 305 gives "  305").
void uitoa(uint16_t value, char* dst) {
  for (int i = 4; i >= 0; --i) {
    dst[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  for (int i = 0; i < 4 && dst[i] == '0'; ++i) dst[i] = ' ';
  dst[5] = '\0';
}

void draw_plus_minus(int x, int y, int font, const char* text, int width, int fg, int bg) {
  char value[64];
  if (width > 62) width = 62;
  rightj(value, text, width);
  cg_prts(x, y, fg, bg, font, width, value);
  // The button's offset is 180 for width 10, 70 for width 4, and 60 otherwise; `erase_plus_minus`
  // must use the same rule.
  int sx = x + (width == 10 ? 180 : width == 4 ? 70 : 60);
  {
    toolkit::hidden_pointer h;
    toolkit::box(sx, y - 10, sx + 20, y + 30, toolkit::kFill | 14);
    toolkit::box(sx, y - 10, sx + 20, y + 30, 0);
    toolkit::draw_line(sx, y + 10, sx + 20, y + 10, 0);
  }
  cg_prtc(sx + 2, y + 12, 0, 0x8000, toolkit::kDefaultFont, "\x1E");
  cg_prtc(sx + 2, y - 8, 0, 0x8000, toolkit::kDefaultFont, "\x1F");
}

void erase_plus_minus(int x, int y, int width) {
  int sx = x + (width == 10 ? 180 : width == 4 ? 70 : 60);
  toolkit::hidden_pointer h;
  toolkit::box(x, y - 10, sx + 20, y + 30, toolkit::kFill | 15);
}

void disp_sticky(int x) {
  constexpr int kStartingYpos = 836, kTrackSpace = 53, kTracksPerPage = 12;
  // Walks at most 12 rows from `first_track`, 53 units apart from y 836, and stops at a track
  // outside 1 to `kNumTracks` - 1. State 2 draws the mark, 0 blanks it, and any other state leaves
  // the cell as it is.
  for (int row = 0; row < kTracksPerPage; ++row) {
    int track = store::first_track + row;
    if (track < 1 || track >= store::kNumTracks) break;
    int y = kStartingYpos - kTrackSpace * row;
    switch (store::selected_tracks[track]) {
      case 2:
        cg_prtc(x, y, 4, 15, toolkit::kDefaultFont, "\x1D");
        break;
      case 0:
        cg_prtc(x, y, 15, 15, toolkit::kDefaultFont, " ");
        break;
      default:
        break;
    }
  }
}

uint32_t get_clock() {
  return platform::bios_ticks();
}

void delay2(uint32_t n) {
  uint32_t start = get_clock();
  // Unsigned difference: correct across the carry out of the low word and
  // across the wrap of the whole count.
  while (get_clock() - start < n) platform::sleep_ms(2);
}

void beep_it() {
  // 1193182 / 880 gives 1355 as the timer's divisor for an 880 Hz tone.
  constexpr uint16_t kDivisor = 1193182 / 880;
  platform::outp(0x43, 0xB6);  // channel 2, lo/hi, square wave
  platform::outp(0x42, kDivisor & 0xFF);
  platform::outp(0x42, kDivisor >> 8);
  // Bits 0 and 1 of port 0x61 gate timer 2 and connect the speaker; they stay set for two BIOS
  // ticks.
  platform::outp(0x61, platform::inp(0x61) | 0x03);
  delay2(2);
  platform::outp(0x61, platform::inp(0x61) & ~0x03);
}

int shift_status() {
  // Bits 0 and 1 are the right and left Shift keys, so either one gives 1.
  return (platform::bios_shift_state() & 0x03) ? 1 : 0;
}

}  // namespace core
