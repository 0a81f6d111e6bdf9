// Input scripts (ORVINDALE_SCRIPT): keys, clicks, waits and screen shots
// fed to the program through the same queue as the window's input.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input.h"

namespace platform {

struct ScriptCommand {
  enum class Op : uint8_t { Key, Type, Click, RClick, DClick, Drag, Wait, Shot, Quit };
  Op op;
  int line;  // in the file, from 1
  // Key: keys[0]; Type: one per character.
  std::vector<uint16_t> keys;
  std::vector<uint8_t> shifts;         // shift flags going with each key
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // frame pixels
  int ms = 0;
  std::string path;  // Shot
};

// Parses a whole script. On a malformed line returns false with
// "NAME:LINE: TEXT (why)" in *error.
bool parse_script(std::string_view text, std::string_view name, std::vector<ScriptCommand>* out,
                  std::string* error);

// A key as a script names it ("q", "Alt-F", "Shift-F5", "PgDn") -> BIOS
// code and shift flags; false for a name that is no key.
bool script_key(std::string_view name, uint16_t* key, uint8_t* shift);

// Runs the script named by ORVINDALE_SCRIPT, once per process; a script
// that cannot be read or parsed ends the program with exit code 2.
void script_start_from_env();
// Runs the script in this file; one that cannot be read or parsed ends the
// program with exit code 2 and a message naming the line.
void script_start_file(const char* path);
// Runs these commands from now on, replacing any script (tests).
void script_start(std::vector<ScriptCommand> commands, std::string name);
bool script_running();

// The script's next input event. A command starts only when idle is true
// (the program waits for input and everything injected before has been
// taken), so a flush of the queue does not swallow it; the rest of a
// command's events follow at any poll. Shots and quit run here too.
bool script_next_event(HostEvent* out, bool idle, uint32_t now_ms);
// How long a running `wait` still has to go (0 when none).
int script_wait_left(uint32_t now_ms);

}  // namespace platform
