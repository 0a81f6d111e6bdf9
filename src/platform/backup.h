// Copies of unsaved work: where an untitled song's copy lives, how often a
// copy is taken, and writing it without holding up the screen.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// $XDG_STATE_HOME/orvindale (by default ~/.local/state/orvindale); with
// `make`, made when missing, and "" when it cannot be.
std::string state_directory(bool make = false);

// Whether file `a` exists and was last written after file `b` (or `b` is
// missing).
bool file_newer(const char* a, const char* b);

// Seconds between copies: ORVINDALE_AUTOSAVE when it is a whole number of
// at least 1, else 60.
int autosave_seconds();

// Writes `bytes` as the file `path` on a thread of its own, through a
// temporary file renamed over it, so that a half-written copy is never left
// under the name. A write not yet started is replaced by a newer one for
// the same path. Failures are dropped: the copy is a convenience.
void write_behind(std::string path, std::vector<uint8_t> bytes);
// Returns once every write handed over so far is done.
void finish_writes_behind();
// Removes `path` after the writes handed over so far.
void remove_behind(const std::string& path);

}  // namespace platform
