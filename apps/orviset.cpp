/*
 * Reads the setup program's command line. --help and --version print and exit with 0, and any
 * other argument exits with 2. Only a run with no arguments reaches setup::run.
 */
#include "setup/orviset.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
      std::printf(
          "Usage: orviset\n"
          "OrviSet, the setup program of the Orvindale sequencer. Reads orviset.dat\n"
          "from the current directory, lets you choose the MIDI interface, the\n"
          "printer, the colour set and the metronome sounds, tests the interface\n"
          "with metronome clicks and writes the file back (File > Save, Alt-S).\n");
      return 0;
    }
    if (!std::strcmp(argv[i], "--version")) {
      std::printf("OrviSet %s\n", setup::version_num);
      return 0;
    }
    // The first argument that is neither help nor version ends the run, so "orviset --help x"
    // still prints the help.
    std::fprintf(stderr, "orviset: unknown argument %s (try --help)\n", argv[i]);
    return 2;
  }
  setup::run();
}
