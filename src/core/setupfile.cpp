/*
 * Reads and writes the settings file as fixed lines: fourteen text fields into interface::surec,
 * sixteen colour lines into big_color_palette, then two optional MIDI port lines. read_setup_file
 * locates the file and records its path, which setup_file_path and save_setup_file then use. Each
 * line and the running total are bounded, so an endless stream fails rather than hangs. Saving
 * writes the palette the colour-set name selects.
 */
#include "core/setupfile.h"

#include <cstring>
#include <initializer_list>
#include <vector>

#include "interface/intrface.h"
#include "platform/dos.h"

namespace core {

rgb_level big_color_palette[16];

// taken counts every byte read, including the line feed and any bytes cut from the buffer, so
// "ab\r\n" into 80 bytes returns 4 and leaves "ab".
int fget_str(std::FILE* file, char* buffer, int size) {
  int n = 0, taken = 0;
  for (int c; (c = std::fgetc(file)) != EOF;) {
    // The limit counts bytes read, not characters kept, so a long line fails even into a short
    // buffer.
    if (++taken > kSetupLineMax) {
      buffer[0] = '\0';
      return -1;
    }
    if (c == '\n') break;
    if (n < size - 1) buffer[n++] = static_cast<char>(c);
  }
  // Only a carriage return that was kept is dropped; a cut line ends with whatever fit.
  if (n > 0 && buffer[n - 1] == '\r') --n;
  buffer[n] = '\0';
  return taken;
}

namespace {

// Splits a colour line at blanks. The first number must be there; a missing
// green or blue reads as 0.
bool parse_color_line(const char* line, rgb_level& out) {
  int values[3] = {0, 0, 0};
  const char* p = line;
  for (int i = 0; i < 3; ++i) {
    while (*p == ' ' || *p == '\t') ++p;
    // The digit test looks past one sign; the value is read from p, sign included.
    const char* digits = (*p == '+' || *p == '-') ? p + 1 : p;
    if (*digits < '0' || *digits > '9') {
      // Anything but a digit where green or blue should start ends the reading, so "20 x 5" gives
      // 20, 0, 0.
      if (i == 0) return false;
      break;
    }
    values[i] = interface::decimal_value(p);
    while (*p && *p != ' ' && *p != '\t') ++p;
  }
  // The DAC keeps six bits of each level.
  out = {static_cast<uint8_t>(values[0] & 63), static_cast<uint8_t>(values[1] & 63),
         static_cast<uint8_t>(values[2] & 63)};
  // With the masking, 70 becomes 6 and 64 becomes 0: levels wrap rather than clamp.
  return true;
}

}  // namespace

int read_setup_stream(std::FILE* file) {
  interface::setup_rec& r = interface::surec;
  // In the file's line order; each width is its field's buffer size.
  char* fields[] = {r.header,     r.interface,    r.interrupt,    r.address,      r.port,
                    r.comp,       r.printer_type, r.printer_port, r.color_set,    r.accent_note,
                    r.accent_vel, r.normal_note,  r.normal_vel,   r.metro_channel};
  const int widths[] = {sizeof r.header,       sizeof r.interface,    sizeof r.interrupt,
                        sizeof r.address,      sizeof r.port,         sizeof r.comp,
                        sizeof r.printer_type, sizeof r.printer_port, sizeof r.color_set,
                        sizeof r.accent_note,  sizeof r.accent_vel,   sizeof r.normal_note,
                        sizeof r.normal_vel,   sizeof r.metro_channel};
  long total = 0;
  auto next_line = [&](char* buffer, int size) {
    int n = fget_str(file, buffer, size);
    total += n;
    return n >= 0 && total <= kSetupFileMax;
  };
  // At end of file fget_str yields an empty line, so missing text lines read as empty fields; only
  // a colour line fails then.
  for (int i = 0; i < 14; ++i)
    if (!next_line(fields[i], widths[i])) return -2;

  char line[80];
  for (int i = 0; i < 16; ++i) {
    if (!next_line(line, sizeof line)) return -2;
    // A failing line returns with the fields and colours before it already overwritten.
    if (!parse_color_line(line, big_color_palette[i])) return -2;
  }
  // The MIDI ports follow when they were chosen; a file that ends here
  // leaves the program's default.
  r.midi_out[0] = r.midi_in[0] = '\0';
  for (char* port : {r.midi_out, r.midi_in}) {
    if (!next_line(port, static_cast<int>(sizeof r.midi_out))) return -2;
  }
  // Runs only after every line was read; a -2 return skips it.
  interface::translate_setup();
  return 0;
}

namespace {

// Until read_setup_file runs, this is the bare file name, so reads and writes go to the current
// folder.
std::string setup_path = kSetupFileName;
std::string copied_from;

// The default settings: share/orvindale of the folder the program is
// installed under, and the source's data folder for a program still in
// the build tree.
std::vector<std::string> default_setup_files() {
  std::string here = platform::program_folder();
  std::vector<std::string> files{here + "/../share/orvindale/" + kSetupFileName};
  std::string build = ORV_BUILD_DIR;
  // The folder must equal the build folder or lie under it: with a build folder "/x/build",
  // "/x/build/bin" matches but "/x/build2" does not.
  if (!here.empty() && here.compare(0, build.size(), build) == 0 &&
      (here.size() == build.size() || here[build.size()] == '/'))
    files.push_back(std::string(ORV_SOURCE_DATA_DIR) + "/" + kSetupFileName);
  return files;
}

}  // namespace

const char* setup_file_path() {
  return setup_path.c_str();
}

std::string setup_file_note() {
  if (copied_from.empty()) return "";
  return "Settings: copied the default " + std::string(kSetupFileName) + " from " + copied_from +
         " to " + setup_path;
}

int read_setup_file() {
  // The path found replaces setup_path even when the file then cannot be opened, so a later save
  // writes there.
  platform::SettingsFile found =
      platform::find_settings_file("orvindale", kSetupFileName, default_setup_files());
  setup_path = found.path;
  copied_from = found.copied_from;
  std::FILE* file = platform::dos_fopen(setup_path.c_str(), "r");
  if (!file) return -1;
  int result = read_setup_stream(file);
  std::fclose(file);
  return result;
}

// clang-format off
const color_set kColorSets[6] = {
    {"Color 1", {{0, 0, 0}, {0, 0, 48}, {63, 63, 15}, {45, 45, 45}, {63, 0, 0}, {63, 21, 42},
                 {63, 63, 46}, {42, 42, 42}, {21, 21, 21}, {0, 41, 63}, {21, 63, 23}, {0, 63, 35},
                 {63, 63, 0}, {0, 44, 0}, {0, 63, 0}, {63, 63, 63}}},
    {"Color 2", {{0, 0, 0}, {21, 21, 42}, {63, 63, 15}, {45, 45, 45}, {63, 21, 0}, {63, 21, 42},
                 {9, 49, 57}, {42, 42, 42}, {21, 21, 21}, {5, 45, 53}, {21, 63, 21}, {63, 60, 45},
                 {63, 63, 30}, {0, 0, 63}, {0, 63, 0}, {63, 63, 63}}},
    {"Color 3", {{0, 0, 0}, {21, 21, 42}, {63, 63, 15}, {45, 45, 45}, {63, 21, 0}, {63, 21, 42},
                 {63, 54, 11}, {42, 42, 42}, {21, 21, 21}, {5, 45, 53}, {21, 63, 21}, {21, 63, 40},
                 {63, 63, 30}, {0, 40, 0}, {0, 63, 0}, {63, 63, 63}}},
    {"Mono", {{0, 0, 0}, {0, 0, 0}, {43, 43, 43}, {45, 45, 45}, {34, 34, 34}, {42, 42, 42},
              {49, 49, 49}, {42, 42, 42}, {21, 21, 21}, {37, 37, 37}, {50, 50, 50}, {55, 55, 55},
              {56, 56, 56}, {20, 20, 20}, {47, 47, 47}, {63, 63, 63}}},
    {"LCD", {{0, 0, 0}, {0, 0, 0}, {43, 43, 43}, {45, 45, 45}, {25, 25, 25}, {42, 42, 42},
             {42, 42, 42}, {42, 42, 42}, {21, 21, 21}, {37, 37, 37}, {50, 50, 50}, {55, 55, 55},
             {52, 52, 52}, {20, 20, 20}, {47, 47, 47}, {63, 63, 63}}},
    {"LCD Panel", {{0, 0, 0}, {0, 0, 0}, {63, 63, 15}, {6, 62, 7}, {63, 21, 0}, {63, 21, 42},
                   {9, 49, 57}, {42, 42, 42}, {21, 21, 21}, {5, 45, 53}, {21, 63, 21},
                   {63, 60, 45}, {1, 62, 22}, {0, 0, 63}, {0, 63, 0}, {63, 63, 63}}},
};
// clang-format on

const color_set& palette_for_set(const char* name) {
  // "LCD Panel" before its prefix "LCD"; "Panel" also means the LCD Panel set.
  struct match {
    const char* text;
    int set;
  };
  static constexpr match kOrder[] = {{"Color 1", 0},   {"Color 2", 1}, {"Color 3", 2},
                                     {"LCD Panel", 5}, {"LCD", 4},     {"Mono", 3},
                                     {"Panel", 5}};
  for (const match& m : kOrder) {
    // Each entry is compared over its own length only, so the list's order decides between names
    // that share a start.
    if (interface::same_text(name, m.text, static_cast<int>(std::strlen(m.text)))) {
      return kColorSets[m.set];
    }
  }
  return kColorSets[0];
}

int save_setup_stream(std::FILE* file) {
  const interface::setup_rec& r = interface::surec;
  const char* fields[] = {r.header,     r.interface,    r.interrupt,    r.address,
                          r.port,       r.comp,         r.printer_type, r.printer_port,
                          r.color_set,  r.accent_note,  r.accent_vel,   r.normal_note,
                          r.normal_vel, r.metro_channel};
  // The file is a DOS text file: every line ends with CR LF.
  for (const char* f : fields) std::fprintf(file, "%s\r\n", f);
  // The palette written comes from the colour-set name, so levels edited in the file or read into
  // big_color_palette are not kept.
  for (const rgb_level& c : palette_for_set(r.color_set).colors) {
    std::fprintf(file, "%d %d %d\r\n", c.red, c.green, c.blue);
  }
  // No port chosen keeps the file at its 30 lines.
  if (r.midi_out[0] || r.midi_in[0]) std::fprintf(file, "%s\r\n%s\r\n", r.midi_out, r.midi_in);
  return std::ferror(file) ? -1 : 1;
}

int save_setup_file() {
  std::FILE* file = platform::dos_fopen(setup_path.c_str(), "w");
  if (!file) return -1;
  int result = save_setup_stream(file);
  // A failing close, which can lose buffered lines, also counts as a failed write.
  if (std::fclose(file) != 0) result = -1;
  return result;
}

}  // namespace core
