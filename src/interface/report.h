// What the interface layer asks of the program core: message boxes. The
// layer may not include the core's headers, so the core installs its
// functions here at start-up; until then messages go to standard error.
#pragma once

namespace interface {

struct reporter {
  // The general error box ("BAD INTERFACE TYPE", module "INTRFACE").
  void (*msg_debug_err)(const char* text, const char* source, int line);
  // A MIDI cable stopped working after the interface was set up; text
  // names the cable and the problem. Called by check_interface(), on the
  // foreground, once per failure.
  void (*msg_interface_lost)(const char* text);
};

extern reporter report;

// Puts every entry back to its default.
void reset_report();

}  // namespace interface
