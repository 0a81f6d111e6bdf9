/*
 * Reads the sequencer's command line and takes one of three paths. --convert or --play, only when
 * given first, runs that command with no window and returns its result as the exit status.
 * Otherwise each argument is checked for help, version, unknown options or a song path before the
 * interactive program starts. Usage errors exit with 2.
 */
#include <cstdio>
#include <cstring>

#include "app/orvindal.h"
#include "app/player.h"
#include "core/screen.h"
#include "files/file_io.h"

int main(int argc, char** argv) {
  // Stays null when no song path is given, and is passed to app::run as it is.
  const char* song = nullptr;
  // A conversion runs the song readers and writers alone, with no window.
  if (argc >= 2 && !std::strcmp(argv[1], "--convert")) {
    if (argc != 4) {
      std::fprintf(stderr, "Usage: orvindale --convert IN OUT  (IN and OUT: .mid or .kmf)\n");
      return 2;
    }
    return files::convert(argv[2], argv[3]);
  }
  if (argc >= 2 && !std::strcmp(argv[1], "--play")) {
    if (argc != 3) {
      std::fprintf(stderr, "Usage: orvindale --play SONG  (SONG: .mid or .kmf)\n");
      return 2;
    }
    return app::play_song(argv[2]);
  }
  // Arguments are handled in the order given, so "orvindale -x --help" reports -x as unknown and
  // exits with 2 before it reaches --help.
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
      std::printf(
          "Usage: orvindale [SONG]\n"
          "       orvindale --convert IN OUT\n"
          "       orvindale --play SONG\n"
          "The Orvindale MIDI sequencer. Reads orviset.dat from the current directory;\n"
          "SONG, a .mid or .kmf file, is opened after start-up.\n"
          "--convert loads IN and writes OUT (.mid or .kmf) with no window.\n"
          "--play plays SONG once through the interface orviset.dat names, with no\n"
          "window, showing its position; Ctrl-C stops it.\n");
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
    // Each non-option argument replaces the one before, so "orvindale a.mid b.mid" opens only
    // b.mid.
    song = argv[i];
  }
  app::run(song);
}
