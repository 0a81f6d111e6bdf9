// Where an installed copy of the programs keeps its shared data (the
// default setup file, the title picture): found from the running program's
// own place, so an installation can be moved to any prefix.
#pragma once

namespace platform {

// PREFIX/share/orvindale when the running program is PREFIX/bin/NAME and
// that folder exists; otherwise an empty string (a program run from its
// build folder).
const char* installed_data_directory();

}  // namespace platform
