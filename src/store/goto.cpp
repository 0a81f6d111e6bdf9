/*
 * Keeps the three song positions (now, from and thru) and converts between ticks and
 * measure:beat:tick text under the meter held in tpb, tpm and sd.numerator. Typed text is split
 * into up to three numbers and turned into ticks; a time field is then rewritten in its standard
 * form through time_to_char. Each menu command sets a position, then asks report to redraw and
 * show it, and moving now always ends in goto_now_time so the view follows.
 */
#include "store/goto.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "store/report.h"
#include "store/song.h"

namespace store {

uint32_t now_time = 0;
uint32_t from_time = 0;
uint32_t thru_time = 0;

namespace {

uint32_t beats_per_measure() {
  // A numerator of zero or less counts as four beats, so time_to_char never divides or takes a
  // remainder by zero.
  return sd.numerator > 0 ? uint32_t(sd.numerator) : 4u;
}

bool is_separator(char c) {
  return c == ':' || c == ' ';
}

// Up to three numbers of a time text. Anything but digits ends a number;
// a number too long for 32 bits saturates, so it can never wrap into range.
int split_time(const char* text, uint32_t out[3]) {
  int n = 0;
  const char* p = text;
  while (*p && n < 3) {
    while (*p && is_separator(*p)) ++p;
    if (!*p) break;
    // A character that is neither digit nor separator is skipped without ending the count: "2x3"
    // gives the numbers 2 and 3.
    if (*p < '0' || *p > '9') {
      ++p;
      continue;
    }
    uint64_t v = 0;
    while (*p >= '0' && *p <= '9') {
      v = v * 10 + uint64_t(*p - '0');
      if (v > UINT32_MAX) v = UINT32_MAX;
      ++p;
    }
    out[n++] = uint32_t(v);
  }
  return n;
}

uint32_t ticks_of(const uint32_t parts[3], int n) {
  uint32_t measure = parts[0];
  uint32_t beat = n > 1 ? parts[1] : 1;
  uint32_t tick = n > 2 ? parts[2] : 0;
  // A missing beat counts as 1 and a missing tick as 0. With tpb 120 and tpm 480, "3:2" gives
  // 2*480 + 1*120 + 0 = 1080.
  return (measure - 1) * tpm + (beat - 1) * tpb + tick;
}

void redraw_if_marked() {
  if (report.range_view_shown()) report.draw_screen();
}

}  // namespace

void time_to_char(uint32_t time, char* buffer) {
  uint32_t beat_ticks = tpb ? tpb : 1;
  // Worked back under four beats: 1080 ticks are 9 beats, so measure 9/4+1 = 3, beat 9%4+1 = 2,
  // tick 0, giving "   3:02:000".
  uint32_t beats = time / beat_ticks;
  // Measure and beat digits together never exceed ten under any meter the
  // song can hold, so the text fits kTimeTextSize; the cut is a backstop.
  char text[40];
  std::snprintf(text, sizeof text, "%4u:%02u:%03u", unsigned(beats / beats_per_measure() + 1),
                unsigned(beats % beats_per_measure() + 1), unsigned(time % beat_ticks));
  size_t n = std::min(std::strlen(text), kTimeTextSize - 1);
  std::memcpy(buffer, text, n);
  buffer[n] = 0;
}

uint32_t edit_time(const char* text) {
  uint32_t parts[3];
  int n = text ? split_time(text, parts) : 0;
  return n == 0 ? kNoTime : ticks_of(parts, n);
}

int edit_event_time(char* text, size_t size) {
  uint32_t parts[3];
  int n = text ? split_time(text, parts) : 0;
  // The range checks run before conversion, so a rejected text is left unchanged in the caller's
  // buffer.
  if (n == 0 || parts[0] < 1 || parts[0] > 9999 || (n > 1 && parts[1] == 0)) return -1;
  char canonical[kTimeTextSize];
  time_to_char(ticks_of(parts, n), canonical);
  if (std::strlen(canonical) >= size) return -1;
  std::memcpy(text, canonical, std::strlen(canonical) + 1);
  return 1;
}

int edit_time_loop_exit(const char* typed) {
  char c = typed ? typed[0] : 0;
  if ((c >= '0' && c <= '9') || is_separator(c)) return 1;
  report.beep_it();
  return -1;
}

void from_equal_now() {
  from_time = now_time;
  redraw_if_marked();
  report.show_from_time();
}

void thru_equal_now() {
  // Outside the event view thru stops one tick short of now; at 0 it stays 0 rather than wrapping.
  thru_time = (now_time == 0 || report.event_view_shown()) ? now_time : now_time - 1;
  redraw_if_marked();
  report.show_thru_time();
}

void start_to_end() {
  from_time = 0;
  thru_time = sd.highest_time;
  redraw_if_marked();
  report.show_from_time();
  report.show_thru_time();
}

void set_from_time(uint32_t time) {
  from_time = time;
  // Unlike the menu commands, which redraw only when a range view is shown, the dialog setters
  // always redraw the whole screen.
  report.draw_screen();
  report.show_from_time();
}

void set_thru_time(uint32_t time) {
  thru_time = time;
  report.draw_screen();
  report.show_thru_time();
}

void set_now_time(uint32_t time) {
  now_time = time;
  goto_now_time();
}

void goto_from_time() {
  set_now_time(from_time);
}
void goto_thru_time() {
  set_now_time(thru_time);
}
void goto_beginning() {
  set_now_time(0);
}
void goto_end() {
  set_now_time(sd.highest_time);
}

void goto_now_time() {
  report.goto_view();
  report.show_now_time();
}

}  // namespace store
