/*
 * Checks the setup file reader and writer, and the translation of its text fields into numbers.
 * good_lines builds a valid file: 14 setting lines, then 16 colour lines of "red green blue". join
 * adds the line ends, and read_text passes the text through a memory stream to read_setup_stream.
 * That call returns 0 on success and -2 on a read error. It fills the global ifc::surec strings,
 * the ifc numbers that translate_setup derives from them, and big_color_palette. All of these are
 * globals that persist from test to test, so each test loads the state it checks.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/setupfile.h"
#include "interface/intrface.h"

using namespace core;
namespace ifc = interface;

namespace {

std::vector<std::string> good_lines() {
  std::vector<std::string> lines = {"OrviOrvi Setup File Version 1.50",
                                    "MPU-401",
                                    "2",
                                    "330",
                                    "COM1",
                                    "10",
                                    "HP LASERJET",
                                    "LPT1",
                                    "Color 1",
                                    "36",
                                    "100",
                                    "56",
                                    "90",
                                    "10"};
  // Colour line i holds red i, green 2i and blue 63 - i, so palette entry 15 gets blue 48.
  for (int i = 0; i < 16; ++i) {
    lines.push_back(std::to_string(i) + " " + std::to_string(i * 2) + " " + std::to_string(63 - i));
  }
  return lines;
}

// Lines end in CR LF unless another end is given.
std::string join(const std::vector<std::string>& lines, const char* end = "\r\n") {
  std::string s;
  for (const auto& l : lines) s += l + end;
  return s;
}

int read_text(const std::string& text) {
  // An empty text is read from an empty temporary file instead of this memory stream.
  std::FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
  if (text.empty()) f = std::tmpfile();
  int r = read_setup_stream(f);
  std::fclose(f);
  return r;
}

}  // namespace

TEST(SetupFile, ReadsAValidFile) {
  ASSERT_EQ(read_text(join(good_lines())), 0);
  EXPECT_STREQ(ifc::surec.header, "OrviOrvi Setup File Version 1.50");
  EXPECT_STREQ(ifc::surec.color_set, "Color 1");
  EXPECT_EQ(ifc::INTERFACE_TYPE, ifc::kMpu401);
  EXPECT_EQ(ifc::INTERFACE_INTERRUPT, 2);
  // The address text is read as hexadecimal, so "330" becomes 0x330.
  EXPECT_EQ(ifc::INTERFACE_ADDRESS, 0x330);
  // "COM1" gives port 1.
  EXPECT_EQ(ifc::INTERFACE_PORT, 1);
  EXPECT_EQ(ifc::INTERFACE_COMP, 10);
  EXPECT_EQ(ifc::ACCENT_BEAT_NOTE_NUM, 36);
  EXPECT_EQ(ifc::ACCENT_BEAT_VEL, 100);
  EXPECT_EQ(ifc::NORMAL_BEAT_NOTE_NUM, 56);
  EXPECT_EQ(ifc::NORMAL_BEAT_VEL, 90);
  EXPECT_EQ(ifc::METRO_CHANNEL, 10);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(big_color_palette[i].red, i);
    EXPECT_EQ(big_color_palette[i].green, i * 2);
    EXPECT_EQ(big_color_palette[i].blue, 63 - i);
  }
  // Unix line ends read the same.
  ASSERT_EQ(read_text(join(good_lines(), "\n")), 0);
  EXPECT_STREQ(ifc::surec.interface, "MPU-401");
}

// A file cut to 14 lines has no colours, and one cut to 29 lacks the last colour; both fail, as
// does an empty file.
TEST(SetupFile, ShortOrDamagedColourLinesFail) {
  auto lines = good_lines();
  lines.resize(14);
  EXPECT_EQ(read_text(join(lines)), -2);
  lines = good_lines();
  lines.resize(29);
  EXPECT_EQ(read_text(join(lines)), -2);
  EXPECT_EQ(read_text(""), -2);

  struct Case {
    const char* line;
    int result;
    rgb_level rgb;
  };
  // Empty, blank or non-numeric colour lines fail. Missing numbers read as 0, parsing stops at the
  // first word that is not a number ("5 x 9" gives 5, 0, 0), and values above 63 come back modulo
  // 64: 64, 65 and 127 become 0, 1 and 63.
  const Case cases[] = {
      {"", -2, {}},
      {"   ", -2, {}},
      {"red 1 2", -2, {}},
      {"12", 0, {12, 0, 0}},
      {"1 2", 0, {1, 2, 0}},
      {"  7   8 9", 0, {7, 8, 9}},
      {"5 x 9", 0, {5, 0, 0}},
      {"64 65 127", 0, {0, 1, 63}},
  };
  for (const Case& c : cases) {
    lines = good_lines();
    // Index 14 + 15 is the last colour line, which sets palette entry 15.
    lines[14 + 15] = c.line;
    SCOPED_TRACE(c.line);
    ASSERT_EQ(read_text(join(lines)), c.result);
    if (c.result == 0) {
      EXPECT_EQ(big_color_palette[15].red, c.rgb.red);
      EXPECT_EQ(big_color_palette[15].green, c.rgb.green);
      EXPECT_EQ(big_color_palette[15].blue, c.rgb.blue);
    }
  }
}

TEST(SetupFile, OverlongLinesAreCutAndTheNextLineIsRead) {
  auto lines = good_lines();
  // The name is cut to the field's size less one, yet it still translates to kSbPro.
  lines[1] = "Sound Blaster PRO with a much longer name than the field holds";
  // Only two sevens fit the interrupt field, and the line after this one is still read as the
  // address.
  lines[2] = std::string(5000, '7');
  ASSERT_EQ(read_text(join(lines)), 0);
  EXPECT_EQ(std::strlen(ifc::surec.interface), sizeof ifc::surec.interface - 1);
  EXPECT_EQ(ifc::INTERFACE_TYPE, ifc::kSbPro);
  EXPECT_STREQ(ifc::surec.interrupt, "77");
  EXPECT_EQ(ifc::INTERFACE_ADDRESS, 0x330);
}

// Two hundred rounds of pseudo-random bytes, 1, 8, 15 and up to 1394 long, from a fixed seed, so
// every run is the same; only 0 or -2 may come back.
TEST(SetupFile, BinaryGarbageNeverCrashes) {
  std::string junk;
  unsigned seed = 12345;
  for (int round = 0; round < 200; ++round) {
    junk.clear();
    for (int i = 0; i < 1 + round * 7; ++i) {
      seed = seed * 1103515245 + 12345;
      junk.push_back(static_cast<char>(seed >> 16));
    }
    int r = read_text(junk);
    EXPECT_TRUE(r == 0 || r == -2);
  }
}

// With no file here nor in the settings folder, the program in the build
// tree takes the source's default: copied, said, read, and then the file
// that OrviSet saves. (A program with no default at all gives -1: the
// start-up scripts run such a copy.)
TEST(SetupFile, MissingFileTakesTheDefaultCopy) {
  // A fresh folder serves as both the current folder and the config home, so neither holds a setup
  // file.
  char dir[] = "/tmp/orvsetupXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  ASSERT_EQ(chdir(dir), 0);
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  std::string saved = xdg ? xdg : "";
  std::string config = std::string(dir) + "/config";
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  // Where the default copy is expected under the config home.
  std::string copy = config + "/orvindale/orviset.dat";

  // The read succeeds by copying the default into the config home and reading that copy.
  EXPECT_EQ(read_setup_file(), 0);
  EXPECT_EQ(std::string(setup_file_path()), copy);
  std::string note = setup_file_note();
  // The note names both the source and the destination of the copy.
  EXPECT_NE(note.find("data/orviset.dat to " + copy), std::string::npos) << note;
  // Changes a field so that the later read shows the saved file was used.
  std::snprintf(ifc::surec.metro_channel, sizeof ifc::surec.metro_channel, "%s", "7");
  EXPECT_EQ(save_setup_file(), 1);
  // The save went to the copy, not to the current folder.
  EXPECT_EQ(access("orviset.dat", F_OK), -1);  // nothing written in the current folder
  EXPECT_EQ(read_setup_file(), 0);
  // The copy now exists, so the second read copies nothing and leaves no note.
  EXPECT_EQ(setup_file_note(), "");
  EXPECT_STREQ(ifc::surec.metro_channel, "7");

  // Restores the environment, so that later tests see the config home they started with.
  if (xdg)
    setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
  ASSERT_EQ(chdir(old), 0);
  std::filesystem::remove_all(dir);
}

// Lines and the file are bounded: a line of kSetupLineMax bytes (line feed
// included) is read, one byte more is not, and neither is a file of
// well-formed lines that is too long as a whole.
TEST(SetupFile, OverlongLineOrFileIsAReadError) {
  struct Case {
    const char* what;
    std::string text;
    int result;
  };
  auto with_line = [](int at, const std::string& text) {
    auto lines = good_lines();
    lines[at] = text;
    return join(lines, "\n");
  };
  auto padded = good_lines();
  // Each padded line stays well under kSetupLineMax, but the fourteen of them together exceed the
  // bound on the whole file.
  for (int i = 0; i < 14; ++i) padded[i] += std::string(kSetupLineMax / 2 - 40, ' ');
  // kSetupLineMax - 1 sevens plus the line feed make exactly kSetupLineMax bytes and are read; one
  // seven more is a read error.
  const Case cases[] = {
      {"longest line", with_line(2, std::string(kSetupLineMax - 1, '7')), 0},
      {"one byte longer", with_line(2, std::string(kSetupLineMax, '7')), -2},
      {"a colour line too long", with_line(20, "1 2 3" + std::string(kSetupLineMax, ' ')), -2},
      {"no line end at all", std::string(3 * kSetupLineMax, 'x'), -2},
      {"file too long", join(padded, "\n"), -2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(read_text(c.text), c.result);
  }
}

// A setup file that never ends: both programs read it through this, and it
// must come back with the read error instead of hanging.
TEST(SetupFile, ALinkToAnEndlessDeviceIsAReadError) {
  char dir[] = "/tmp/orvsetupXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string link = std::string(dir) + "/" + kSetupFileName;
  // The link has the setup file's name and points at a device that never ends, so the read must
  // stop at its bound.
  ASSERT_EQ(symlink("/dev/zero", link.c_str()), 0);
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  ASSERT_EQ(chdir(dir), 0);
  EXPECT_EQ(read_setup_file(), -2);
  ASSERT_EQ(chdir(old), 0);
  unlink(link.c_str());
  rmdir(dir);
}

TEST(TranslateSetup, InterfaceNames) {
  struct Case {
    const char* text;
    int16_t code;
  };
  // Case is ignored and trailing text is accepted ("mpu-401 uart"), yet "MQ NOTE/1" and "mq
  // note/1+" still get different codes; "MPU" alone and empty text give kNoInterface.
  const Case cases[] = {
      {"MPU-401", ifc::kMpu401},           {"mpu-401 uart", ifc::kMpu401},
      {"KEY MS-101", ifc::kKeyMs101},      {"key ms-103", ifc::kKeyMs103},
      {"KEY MS-124", ifc::kKeyMs124},      {"MQ 2Port/SE", ifc::kMq2PortSe},
      {"mq note/1+", ifc::kMqNote1Plus},   {"MQ NOTE/1", ifc::kMqNote1},
      {"Media Vision", ifc::kMediaVision}, {"Sound Blaster Pro", ifc::kSbPro},
      {"Serial Synth", ifc::kSerialSynth}, {"NONE", ifc::kNoInterface},
      {"MPU", ifc::kNoInterface},          {"", ifc::kNoInterface},
  };
  for (const Case& c : cases) {
    std::snprintf(ifc::surec.interface, sizeof ifc::surec.interface, "%s", c.text);
    ifc::translate_setup();
    EXPECT_EQ(ifc::INTERFACE_TYPE, c.code) << c.text;
  }
}

TEST(TranslateSetup, NumbersPortsAndPrinters) {
  struct Num {
    const char* text;
    int hex;
  };
  for (const Num& n :
       {Num{"330", 0x330}, Num{"2A0", 0x2A0}, Num{"2a0", 0x2A0}, Num{"", 0}, Num{"zz", 0}}) {
    std::snprintf(ifc::surec.address, sizeof ifc::surec.address, "%s", n.text);
    ifc::translate_setup();
    EXPECT_EQ(ifc::INTERFACE_ADDRESS, n.hex) << n.text;
  }

  struct Port {
    const char* text;
    int16_t port;
  };
  // Preset to 7 so that it shows an unknown port text ("XYZ") leaves the previous value.
  ifc::INTERFACE_PORT = 7;
  for (const Port& p : {Port{"XYZ", 7}, Port{"COM1", 1}, Port{"com2", 2}, Port{"LPT1", 0},
                        Port{"LPT2", 1}, Port{"COM3", 1}}) {
    std::snprintf(ifc::surec.port, sizeof ifc::surec.port, "%s", p.text);
    ifc::translate_setup();
    EXPECT_EQ(ifc::INTERFACE_PORT, p.port) << p.text;
  }

  struct Printer {
    const char* type;
    const char* port;
    int16_t t, p;
  };
  // An unknown type gives printer type 0. In these cases only LPT1, in any case, gives port 0;
  // LPT2, COM1 and empty text give 1.
  for (const Printer& p :
       {Printer{"HP LaserJet", "LPT1", 0, 0}, Printer{"Epson 9-pin", "LPT2", 1, 1},
        Printer{"IBM Pro Printer", "lpt1", 2, 0}, Printer{"HP DeskJet", "", 3, 1},
        Printer{"Epson 24-pin", "COM1", 4, 1}, Printer{"Canon", "LPT1", 0, 0}}) {
    std::snprintf(ifc::surec.printer_type, sizeof ifc::surec.printer_type, "%s", p.type);
    std::snprintf(ifc::surec.printer_port, sizeof ifc::surec.printer_port, "%s", p.port);
    ifc::translate_setup();
    EXPECT_EQ(ifc::PRINTER_TYPE, p.t) << p.type;
    EXPECT_EQ(ifc::PRINTER_PORT, p.p) << p.port;
  }
}

TEST(SetupFile, SaveWritesTheChosenSetAndReadsBack) {
  struct Case {
    const char* set;
    int index;
  };
  // Set names are matched ignoring case. "LCD" and "Panel" choose different sets, and an unknown
  // name uses set 0.
  for (const Case& c : {Case{"LCD Panel", 5}, Case{"LCD", 4}, Case{"lcd panel", 5},
                        Case{"Panel", 5}, Case{"Mono", 3}, Case{"Color 3", 2}, Case{"Purple", 0}}) {
    ASSERT_EQ(read_text(join(good_lines())), 0);
    std::snprintf(ifc::surec.color_set, sizeof ifc::surec.color_set, "%s", c.set);
    std::FILE* f = std::tmpfile();
    ASSERT_EQ(save_setup_stream(f), 1);
    // The same stream is read back after the save, so it must be rewound first, and rewound again
    // to check its first line.
    std::rewind(f);
    ASSERT_EQ(read_setup_stream(f), 0);
    std::rewind(f);
    char first[64];
    ASSERT_NE(std::fgets(first, sizeof first, f), nullptr);
    EXPECT_STREQ(first, "OrviOrvi Setup File Version 1.50\r\n");
    std::fclose(f);
    // The saved name is kept as written, but the palette comes from the chosen set, not from the
    // colour lines just read.
    EXPECT_STREQ(ifc::surec.color_set, c.set);
    for (int i = 0; i < 16; ++i) {
      const rgb_level& want = kColorSets[c.index].colors[i];
      EXPECT_EQ(big_color_palette[i].red, want.red) << c.set << " " << i;
      EXPECT_EQ(big_color_palette[i].green, want.green);
      EXPECT_EQ(big_color_palette[i].blue, want.blue);
    }
  }
}

// The MIDI ports ride on optional lines after the colours: a 30-line file
// reads as before and saves as 30 lines again; a longer one keeps its ports
// and anything after them is ignored.
TEST(SetupFile, MidiPortLinesAreOptional) {
  struct Case {
    std::vector<std::string> extra;
    const char* out;
    const char* in;
    int lines_saved;
  };
  const Case cases[] = {
      {{}, "", "", 30},
      {{"alsa:FLUID Synth"}, "alsa:FLUID Synth", "", 32},
      {{"synth", "alsa:Keystation 49", "a line a later version may add"},
       "synth",
       "alsa:Keystation 49",
       32},
  };
  for (const Case& c : cases) {
    // A stale value shows that a file without port lines clears the field to empty.
    std::snprintf(ifc::surec.midi_out, sizeof ifc::surec.midi_out, "stale");
    std::vector<std::string> lines = good_lines();
    lines.insert(lines.end(), c.extra.begin(), c.extra.end());
    ASSERT_EQ(read_text(join(lines)), 0) << lines.size();
    EXPECT_EQ(ifc::INTERFACE_ADDRESS, 0x330);
    // Palette entry 15 still holds 63 - 15 = 48, so the extra lines did not shift the colour
    // lines.
    EXPECT_EQ(big_color_palette[15].blue, 48);
    EXPECT_STREQ(ifc::surec.midi_out, c.out);
    EXPECT_STREQ(ifc::surec.midi_in, c.in);

    std::FILE* f = std::tmpfile();
    ASSERT_EQ(save_setup_stream(f), 1);
    std::rewind(f);
    // The save writes 30 lines when both ports are empty and 32 when either is set; the third
    // extra line is not kept.
    int count = 0;
    char line[256];
    while (std::fgets(line, sizeof line, f)) ++count;
    EXPECT_EQ(count, c.lines_saved) << c.out;
    std::rewind(f);
    ASSERT_EQ(read_setup_stream(f), 0);
    std::fclose(f);
    EXPECT_STREQ(ifc::surec.midi_out, c.out);
    EXPECT_STREQ(ifc::surec.midi_in, c.in);
  }
}
