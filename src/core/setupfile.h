// orviset.dat: the machine's settings, written by the setup program and
// read by both programs at start.
#pragma once
#include <cstdint>
#include <cstdio>

namespace core {

inline constexpr const char* kSetupFileName = "orviset.dat";

struct rgb_level {
  uint8_t red, green, blue;  // VGA DAC levels 0..63
};
// The screen colours read from the file's last 16 lines.
extern rgb_level big_color_palette[16];

// 0 on success, -1 when the file cannot be opened, -2 when a colour line has
// no first number (a file cut short gives that too). On success the
// settings are translated into numbers.
int read_setup_file();
int read_setup_stream(std::FILE* file);  // the same, from an open stream

// Reads up to the next line feed or the end of the file, without the line
// feed or a carriage return before it; longer lines are cut to the buffer.
// At the end of the file the result is empty.
void fget_str(std::FILE* file, char* buffer, int size);

// The colour sets of the setup program, chosen by name.
struct color_set {
  const char* name;
  rgb_level colors[16];
};
extern const color_set kColorSets[6];  // Color 1..3, Mono, LCD, LCD Panel
// The palette a colour-set name selects when the file is written.
const color_set& palette_for_set(const char* name);

// Writes the file from surec and the palette of its colour-set name.
// 1 on success, -1 when it cannot be written.
int save_setup_file();
int save_setup_stream(std::FILE* file);

}  // namespace core
