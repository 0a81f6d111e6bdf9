/*
 * Holds the value lists of the flip fields and steps, checks and displays values against them.
 * flip_kind reads each list's type letter from its entry 0. Number lists give bounds in entries 1
 * and 2, which getflip wraps around and getplace checks against; "C" lists are matched by text.
 * flip_shown shows the blank value of a "D" or "E" list as "-", and getplace turns a typed "-"
 * back into that value. A static object fills the writable note-name table at start-up.
 */
#include "ui/getflip.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/routines.h"

namespace ui {

// A number list is its type letter, then its low and high bounds as text; stepping up from 48 in
// transpose_items wraps to -48.
const char* const transpose_items[3] = {"N", "-48", "48"};
const char* const velocity_items[3] = {"N", "-99", "99"};
const char* const channel_items[3] = {"D", "0", "16"};
const char* const channel2_items[3] = {"N", "1", "16"};
const char* const bank_items[3] = {"E", "0", "128"};
const char* const patch_items[3] = {"D", "0", "128"};
const char* const numerator_items[3] = {"N", "1", "99"};
const char* const track_items[3] = {"N", "1", "72"};
const char* const n_0to127_items[3] = {"N", "0", "127"};
const char* const n_1to128_items[3] = {"N", "1", "128"};
const char* const pbend_items[3] = {"N", "-8191", "8191"};
const char* const duration_items[3] = {"N", "1", "9999"};
const char* const tempo_items[3] = {"N", "8", "240"};
const char* const dflt_vel_items[3] = {"N", "1", "127"};
const char* const slide_items[3] = {"N", "-999", "999"};
const char* const note_vel_items[3] = {"N", "0", "127"};

namespace {

// Room for 129 names of up to five characters and a terminator; "C#-2" is the longest form.
char note_names2[NOTE_TABLE_SIZE][6];

struct note_names_init {
  note_names_init() {
    static const char* const kNames[12] = {"C",  "C#", "D",  "D#", "E",  "F",
                                           "F#", "G",  "G#", "A",  "A#", "B"};
    // Entry 0 is a plain "C"; note n goes to entry n + 1. Example: n = 61 gives kNames[1] and 61 /
    // 12 - 2 = 3, so "C#3"; n = 127 gives "G8".
    std::snprintf(note_names2[0], sizeof note_names2[0], "C");
    for (int n = 0; n < 128; ++n)
      std::snprintf(note_names2[n + 1], sizeof note_names2[0], "%s%d", kNames[n % 12], n / 12 - 2);
    for (int i = 0; i < NOTE_TABLE_SIZE; ++i) note_table2[i] = note_names2[i];
  }
};

// The blank value a "D" or "E" list shows as "-".
int dash_value(flip_list_t list) {
  // -1 for lists with no blank value.
  flip_kind_t kind = flip_kind(list);
  if (kind == flip_kind_t::number_blank_0) return 0;
  if (kind == flip_kind_t::number_blank_128) return 128;
  return -1;
}

bool is_number_list(flip_list_t list) {
  flip_kind_t kind = flip_kind(list);
  return kind == flip_kind_t::number || kind == flip_kind_t::number_blank_0 ||
         kind == flip_kind_t::number_blank_128;
}

}  // namespace

char* note_table2[NOTE_TABLE_SIZE];
// After note_table2 so that its pointers are in place before anyone reads them.
static note_names_init init_note_names;

flip_kind_t flip_kind(flip_list_t list) {
  // Only the first character of entry 0 counts.
  switch (list[0][0]) {
    case 'N':
      return flip_kind_t::number;
    case 'D':
      return flip_kind_t::number_blank_0;
    case 'E':
      return flip_kind_t::number_blank_128;
    case 'C':
      return flip_kind_t::choice;
    default:
      return flip_kind_t::unknown;
  }
}

const char* flip_shown(const char* text, flip_list_t list) {
  if (!list || !is_number_list(list)) return text;
  int dash = dash_value(list);
  const char* p = text;
  while (*p == ' ') ++p;
  if (dash >= 0 && *p && std::atoi(p) == dash) {
    // Only a plain number counts: "0" but not "0x".
    const char* q = p + (*p == '-' ? 1 : 0);
    while (std::isdigit(static_cast<unsigned char>(*q))) ++q;
    while (*q == ' ') ++q;
    if (*q == '\0') return "-";
  }
  return text;
}

int16_t getflip(int x, int y, char* text, flip_list_t list, int up, int font, int count, int width,
                int fg, int bg, int shift_step) {
  if (!list || width < 1) return -1;
  // Capped so that the right-justified text fits shown[64].
  if (width > 60) width = 60;
  // Holding Shift steps by shift_step; a step below 1 becomes 1.
  int step = core::shift_status() ? shift_step : 1;
  if (step < 1) step = 1;
  char shown[64];
  int16_t result = 0;
  if (flip_kind(list) == flip_kind_t::choice) {
    int index = -1;
    // Choices are searched from entry 1. A text that matches none returns -1 and nothing is drawn.
    for (int i = 1; i < count; ++i) {
      if (list[i] && std::strcmp(list[i], text) == 0) {
        index = i;
        break;
      }
    }
    if (index < 0) return -1;
    if (up) {
      index += step;
      // Wrapping goes to the other end rather than carrying the remainder: with count 4, stepping
      // up from entry 3 gives 1, and so does a step of 5 from entry 2.
      if (index >= count) index = 1;
    } else {
      index -= step;
      if (index < 1) index = count - 1;
    }
    // The choice is cut to `width`, so text needs width + 1 bytes.
    std::snprintf(text, static_cast<size_t>(width) + 1, "%s", list[index]);
    core::rightj(shown, text, width);
    result = static_cast<int16_t>(index);
  } else {
    long lo = std::strtol(list[1], nullptr, 10), hi = std::strtol(list[2], nullptr, 10);
    long v = std::strtol(text, nullptr, 10);
    if (up) {
      v += step;
      // Past a bound the value jumps to the other bound: tempo 240 stepped up gives 8, and so does
      // 235 with a Shift step of 10.
      if (v > hi) v = lo;
    } else {
      v -= step;
      if (v < lo) v = hi;
    }
    char number[24];
    std::snprintf(number, sizeof number, "%ld", v);
    core::rightj(text, number, width);
    // text keeps the number, while the screen shows "-" for a blank value.
    core::rightj(shown, flip_shown(text, list), width);
  }
  core::cg_prts(x, y, fg, bg, font, width, shown);
  return result;
}

int getplace(char* text, flip_list_t list, int count) {
  if (!list || !text) return -1;
  if (flip_kind(list) == flip_kind_t::choice) {
    const char* p = text;
    while (*p == ' ') ++p;
    // Exact match after leading blanks, case ignored; trailing blanks in the text prevent a match.
    for (int i = 1; i < count; ++i) {
      if (!list[i]) continue;
      const char* a = p;
      const char* b = list[i];
      while (*a && *b &&
             std::toupper(static_cast<unsigned char>(*a)) ==
                 std::toupper(static_cast<unsigned char>(*b))) {
        ++a;
        ++b;
      }
      if (*a == '\0' && *b == '\0') return i;
    }
    return -1;
  }
  // Numbers: the text up to its first blank, after any leading ones.
  char* start = text;
  while (*start == ' ') ++start;
  char number[64];
  size_t n = 0;
  // Copies at most 63 characters, up to the first blank.
  while (start[n] && start[n] != ' ' && n < sizeof number - 1) {
    number[n] = start[n];
    ++n;
  }
  number[n] = '\0';
  if (n == 0) return -1;
  // Only digits and '-' pass, so a lone "-" reaches the blank check. In an "N" list strtol reads
  // nothing from it and it returns -1.
  for (size_t i = 0; i < n; ++i)
    if (!std::isdigit(static_cast<unsigned char>(number[i])) && number[i] != '-') return -1;
  int dash = dash_value(list);
  if (dash >= 0 && std::strcmp(number, "-") == 0) {
    std::strcpy(text, dash == 0 ? "0" : "128");
    return 1;
  }
  char* end = nullptr;
  long v = std::strtol(number, &end, 10);
  // Rejects text such as "12-3", where strtol stops at the '-'.
  if (end == number || *end != '\0') return -1;
  long lo = std::strtol(list[1], nullptr, 10), hi = std::strtol(list[2], nullptr, 10);
  return v >= lo && v <= hi ? 1 : -1;
}

}  // namespace ui
