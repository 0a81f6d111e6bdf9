/*
 * Holds the message-box functions the interface layer calls, defaulting to standard-error
 * printers.
 */
#include "interface/report.h"

#include <cstdio>

namespace interface {

namespace {
void default_debug_err(const char* text, const char* source, int line) {
  std::fprintf(stderr, "ORVINDALE GENERAL ERROR: %s (%s %d)\n", text, source, line);
}
void default_interface_lost(const char* text) {
  std::fprintf(stderr, "MIDI interface: %s\n", text);
}
}  // namespace

// Set to the defaults from the start, so reports work before the core installs its own.
reporter report = {default_debug_err, default_interface_lost};

void reset_report() {
  report = reporter{default_debug_err, default_interface_lost};
}

}  // namespace interface
