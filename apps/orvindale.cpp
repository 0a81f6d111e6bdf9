#include <cstdio>
#include <cstring>

#include "core/orvindal.h"

int main(int argc, char** argv) {
  const char* song = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
      std::printf(
          "Usage: orvindale [SONG]\n"
          "The Orvindale MIDI sequencer. Reads orviset.dat from the current directory;\n"
          "SONG, a .mid or .kmf file, is opened after start-up.\n");
      return 0;
    }
    if (!std::strcmp(argv[i], "--version")) {
      std::printf("Orvindale %s\n", core::version_num);
      return 0;
    }
    if (argv[i][0] == '-') {
      std::fprintf(stderr, "orvindale: unknown option %s (try --help)\n", argv[i]);
      return 2;
    }
    song = argv[i];
  }
  core::run(song);
}
