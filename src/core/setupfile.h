// orviset.dat: the machine's settings, written by the setup program and
// read by both programs at start.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

namespace core {

inline constexpr const char* kSetupFileName = "orviset.dat";

struct rgb_level {
  uint8_t red, green, blue;  // VGA DAC levels 0..63
};
// The screen colours read from the file's last 16 lines.
extern rgb_level big_color_palette[16];

// A line, and the whole file, may be no longer than these: the file is
// a few hundred bytes, and one that never ends (a link to /dev/zero, a
// device) must not hang the start.
inline constexpr int kSetupLineMax = 16384;
inline constexpr long kSetupFileMax = 65536;

// Where the file is read and written: orviset.dat in the current folder
// when it is there, else in the user's settings folder
// (~/.config/orvindale/). When it is in neither place, the installed
// default is copied to the settings folder first. read_setup_file finds it;
// before that, the current folder's.
const char* setup_file_path();
// The line telling that the last read_setup_file copied the default
// there, "" when it did not.
std::string setup_file_note();

// Reads the 30 lines, then the MIDI output and input lines when they are
// there (lines after them are ignored).
// 0 on success, -1 when the file cannot be opened, -2 when a colour line has
// no first number (a file cut short gives that too) or a line or the file
// runs past its limit. On success the settings are translated into numbers.
int read_setup_file();
int read_setup_stream(std::FILE* file);  // the same, from an open stream

// Reads up to the next line feed or the end of the file, without the line
// feed or a carriage return before it; longer lines are cut to the buffer.
// At the end of the file the result is empty. Returns the bytes taken from
// the file, or -1 when no line feed came within kSetupLineMax bytes.
int fget_str(std::FILE* file, char* buffer, int size);

// The colour sets of the setup program, chosen by name.
struct color_set {
  const char* name;
  rgb_level colors[16];
};
extern const color_set kColorSets[6];  // Color 1..3, Mono, LCD, LCD Panel
// The palette a colour-set name selects when the file is written.
const color_set& palette_for_set(const char* name);

// Writes the file at setup_file_path from surec and the palette of its
// colour-set name, and the two MIDI port lines when a port was chosen.
// 1 on success, -1 when it cannot be written.
int save_setup_file();
int save_setup_stream(std::FILE* file);

}  // namespace core
