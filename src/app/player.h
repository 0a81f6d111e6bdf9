// `orvindale --play SONG`: the song played to its end through the configured
// interface, with no window, its position shown on the terminal.
#pragma once

namespace app {

// Loads SONG (.mid or .kmf), sets up the interface from orviset.dat in the
// current directory and plays the song once through the transport. Ctrl-C
// and SIGTERM stop it as the Stop command does. Returns the exit status: 0
// after a play (finished or stopped), 1 with the message on standard error
// when the setup file, the song or the interface fails, including a cable
// that failed or dropped data during the play.
int play_song(const char* song);

}  // namespace app
