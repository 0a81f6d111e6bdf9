/*
 * Turns a text script of key presses, typed text, clicks, drags, waits, screen shots and quit into
 * host input events. parse_script reads each line into a ScriptCommand, converting key names
 * through script_key and 1280x960 script coordinates into frame pixels. script_start,
 * script_start_file and script_start_from_env install the commands in the one file-level Runner.
 * script_next_event first hands out the events already queued in the Runner's ring and honours a
 * running wait. Only when idle does it start the next command, queueing all of that command's
 * events at once with time stamps from step_time; shots and quit run inside that call.
 */
#include "platform/script.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "platform/keymap.h"
#include "platform/video.h"

namespace platform {

namespace {

// ASCII case-insensitive equality; the cast to unsigned char keeps tolower defined for bytes above
// 127.
bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

bool starts_with_i(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && iequals(s.substr(0, prefix.size()), prefix);
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// Splits on runs of whitespace and never yields an empty word, so "  a  b " gives {"a", "b"}; the
// views point into s, which must outlive them.
std::vector<std::string_view> words(std::string_view s) {
  std::vector<std::string_view> w;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    size_t j = i;
    while (j < s.size() && !std::isspace(static_cast<unsigned char>(s[j]))) ++j;
    if (j > i) w.push_back(s.substr(i, j - i));
    i = j;
  }
  return w;
}

// The whole string must be a decimal number within [lo, hi]: "12px", "+5", a blank or an
// overflowing value all fail, and *out is then left untouched.
bool to_int(std::string_view s, int lo, int hi, int* out) {
  int v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size() || v < lo || v > hi) return false;
  *out = v;
  return true;
}

struct NamedKey {
  const char* name;
  SDL_Keycode sym;
};
// Multi-character key names, matched case-insensitively; single characters go through char_key
// instead.
constexpr NamedKey kNames[] = {
    {"Space", SDLK_SPACE},
    {"Enter", SDLK_RETURN},
    {"Esc", SDLK_ESCAPE},
    {"Tab", SDLK_TAB},
    {"Backspace", SDLK_BACKSPACE},
    {"Up", SDLK_UP},
    {"Down", SDLK_DOWN},
    {"Left", SDLK_LEFT},
    {"Right", SDLK_RIGHT},
    {"PgUp", SDLK_PAGEUP},
    {"PgDn", SDLK_PAGEDOWN},
    {"Home", SDLK_HOME},
    {"End", SDLK_END},
    {"Insert", SDLK_INSERT},
    {"Delete", SDLK_DELETE},
    {"F1", SDLK_F1},
    {"F2", SDLK_F2},
    {"F3", SDLK_F3},
    {"F4", SDLK_F4},
    {"F5", SDLK_F5},
    {"F6", SDLK_F6},
    {"F7", SDLK_F7},
    {"F8", SDLK_F8},
    {"F9", SDLK_F9},
    {"F10", SDLK_F10},
    {"F11", SDLK_F11},
    {"F12", SDLK_F12},
};

// US shifted characters -> the key that types them.
constexpr std::string_view kShifted = "!@#$%^&*()_+{}:\"~|<>?";
// Both strings pair by position and must keep the same length and order: '{' at index 12 of
// kShifted types '[' at index 12 of kUnshifted.
constexpr std::string_view kUnshifted = "1234567890-=[];'`\\,./";

// A character -> SDL key and the Shift it needs on a US keyboard.
bool char_key(char c, bool prefixed, SDL_Keycode* sym, uint16_t* mod) {
  *mod = 0;
  // SDL's letter keycodes are the lowercase ASCII values, so 'C' gives SDLK_a + 2, which is 'c'.
  if (c >= 'A' && c <= 'Z') {
    *sym = SDLK_a + (c - 'A');
    // "Alt-F" means the F key, not Alt-Shift-F.
    if (!prefixed) *mod = KMOD_LSHIFT;
    return true;
  }
  // Unshifted printable characters are their own SDL keycode.
  if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || kUnshifted.find(c) != kUnshifted.npos) {
    *sym = static_cast<unsigned char>(c);
    return true;
  }
  // For example, '?' is found at index 20, so it becomes the '/' key with left Shift.
  if (size_t i = kShifted.find(c); i != kShifted.npos) {
    *sym = static_cast<unsigned char>(kUnshifted[i]);
    *mod = KMOD_LSHIFT;
    return true;
  }
  if (c == ' ') {
    *sym = SDLK_SPACE;
    return true;
  }
  if (c == '\t') {
    *sym = SDLK_TAB;
    return true;
  }
  // Any other character, including control characters other than tab, has no key.
  return false;
}

// The script being run.
struct Runner {
  std::vector<ScriptCommand> commands;
  std::string name;
  size_t next = 0;   // the command to start next
  size_t typed = 0;  // characters of a `type` already issued
  // A fixed ring of events. The largest burst, a drag, is 19 events (move, press, up to 16 moves,
  // release), and a command starts only once the ring is empty, so it fits.
  std::array<HostEvent, 24> pending{};
  // Index of the oldest queued event, and the number queued.
  int pending_head = 0, pending_count = 0;
  bool waiting = false;
  // Clock time in ms at which a wait ends; compared through a signed difference, so counter
  // wraparound does not matter.
  uint32_t wait_until = 0;
  // False until the first step, so that step takes the current time as it is.
  bool have_time = false;
  uint32_t time = 0;  // the time stamp of the last step
};
// The one script of the process; script_start replaces it whole.
Runner run;
// Makes the environment variable be read at most once; script_start sets it too.
bool env_checked = false;

// Appends after the newest event; when the ring is full the event is dropped.
void add(const HostEvent& e) {
  if (run.pending_count >= int(run.pending.size())) return;
  run.pending[(run.pending_head + run.pending_count) % run.pending.size()] = e;
  ++run.pending_count;
}

// Coordinates are narrowed to int16_t; parsed points are at most 639 by 479, so they fit.
HostEvent mouse_event(int x, int y, uint8_t buttons, uint8_t bits, uint32_t t) {
  HostEvent e{};
  e.kind = HostEventKind::Mouse;
  e.x = static_cast<int16_t>(x);
  e.y = static_cast<int16_t>(y);
  e.buttons = buttons;
  e.mouse_bits = bits;
  e.time_ms = t;
  return e;
}

HostEvent key_event(uint16_t key, uint8_t shift, uint32_t t) {
  HostEvent e{};
  e.kind = HostEventKind::Key;
  e.key = key;
  e.shift = shift;
  e.time_ms = t;
  return e;
}

// Steps lie a second apart, so clicks of separate commands never make a
// double click; a dclick's two presses lie 100 ms apart.
uint32_t step_time(uint32_t now) {
  uint32_t t = run.have_time ? run.time + 1000 : now;
  // The signed difference survives wraparound. For example, with the last step at 5000: now 5400
  // gives 6000, now 7200 gives 7200.
  if (int32_t(now - t) > 0) t = now;
  run.time = t;
  run.have_time = true;
  return t;
}

// A move to the point, then `times` press/release pairs; a press carries the button, a release
// carries 0. A dclick at t presses at t and t+100 and releases at t+50 and t+150.
void click(const ScriptCommand& c, uint8_t button, uint8_t pressed, uint8_t released, int times,
           uint32_t t) {
  add(mouse_event(c.x1, c.y1, 0, kMouseMoved, t));
  for (int i = 0; i < times; ++i) {
    uint32_t at = t + uint32_t(i) * 100;
    add(mouse_event(c.x1, c.y1, button, pressed, at));
    add(mouse_event(c.x1, c.y1, 0, released, at + 50));
  }
}

void drag(const ScriptCommand& c, uint32_t t) {
  add(mouse_event(c.x1, c.y1, 0, kMouseMoved, t));
  add(mouse_event(c.x1, c.y1, 1, kLeftPressed, t));
  int dist = std::max(std::abs(c.x2 - c.x1), std::abs(c.y2 - c.y1));
  // One move per 8 pixels along the longer axis, from 1 to 16. For example, (0,0) to (100,40)
  // gives 12 moves at t+20 .. t+240 and the release at t+260.
  int steps = std::clamp(dist / 8, 1, 16);
  for (int i = 1; i <= steps; ++i) {
    // Integer interpolation; at i == steps it lands exactly on x2, y2.
    int x = c.x1 + (c.x2 - c.x1) * i / steps;
    int y = c.y1 + (c.y2 - c.y1) * i / steps;
    add(mouse_event(x, y, 1, kMouseMoved, t + uint32_t(i) * 20));
  }
  add(mouse_event(c.x2, c.y2, 0, kLeftReleased, t + uint32_t(steps + 1) * 20));
}

// Reports the script name and line, then exits with code 2, like a parse error.
[[noreturn]] void shot_failed(const ScriptCommand& c) {
  std::fprintf(stderr, "%s:%d: shot %s (cannot write the file)\n", run.name.c_str(), c.line,
               c.path.c_str());
  std::exit(2);
}

// Pops the oldest queued event.
bool take_pending(HostEvent* out) {
  if (run.pending_count == 0) return false;
  *out = run.pending[run.pending_head];
  run.pending_head = (run.pending_head + 1) % int(run.pending.size());
  --run.pending_count;
  return true;
}

}  // namespace

bool script_key(std::string_view name, uint16_t* key, uint8_t* shift) {
  uint16_t mod = 0;
  // "Alt--" is Alt with the minus key: a prefix needs something after it.
  for (;;) {
    // Prefixes may repeat and come in any order, so "Ctrl-Alt-Delete" sets both modifiers. A bare
    // "Alt-" is not a prefix, fails the kNames lookup and is refused.
    if (name.size() > 4 && starts_with_i(name, "Alt-")) {
      mod |= KMOD_LALT;
      name.remove_prefix(4);
    } else if (name.size() > 5 && starts_with_i(name, "Ctrl-")) {
      mod |= KMOD_LCTRL;
      name.remove_prefix(5);
    } else if (name.size() > 6 && starts_with_i(name, "Shift-")) {
      mod |= KMOD_LSHIFT;
      name.remove_prefix(6);
    } else {
      break;
    }
  }
  SDL_Keycode sym = SDLK_UNKNOWN;
  if (name.size() == 1) {
    uint16_t implied = 0;
    // Passing mod != 0 drops an uppercase letter's implied Shift after a prefix; shifted
    // punctuation keeps its Shift, so "Ctrl-?" is Ctrl-Shift with '/'.
    if (!char_key(name[0], mod != 0, &sym, &implied)) return false;
    mod |= implied;
  } else {
    for (const NamedKey& k : kNames)
      if (iequals(name, k.name)) sym = k.sym;
    if (sym == SDLK_UNKNOWN) return false;
  }
  uint16_t code = pc_key_code(sym, mod);
  // A zero from pc_key_code is taken as no key for that combination.
  if (code == 0) return false;
  *key = code;
  *shift = pc_shift_flags(mod);
  return true;
}

bool parse_script(std::string_view text, std::string_view name, std::vector<ScriptCommand>* out,
                  std::string* error) {
  // On failure, *out keeps the commands parsed before the bad line.
  out->clear();
  int line_no = 0;
  while (!text.empty()) {
    size_t nl = text.find('\n');
    std::string_view raw = text.substr(0, nl);
    // With no newline left, the rest is taken, so a last line without one still counts.
    text.remove_prefix(nl == text.npos ? text.size() : nl + 1);
    ++line_no;
    // Accepts CRLF line ends.
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    std::string_view line = trim(raw);
    // Blank and '#' lines are skipped but still counted, so error line numbers match the file.
    if (line.empty() || line.front() == '#') continue;

    auto bad = [&](const char* why) {
      std::ostringstream m;
      m << name << ':' << line_no << ": " << line << " (" << why << ')';
      *error = m.str();
      return false;
    };
    if (line.find('\0') != line.npos) return bad("not text");

    ScriptCommand c{};
    c.line = line_no;
    std::vector<std::string_view> w = words(line);
    // Safe to index, since a non-empty trimmed line has at least one word.
    std::string_view cmd = w[0];
    // Script points are 1280x960 with y counting up from the bottom; they are halved into frame
    // pixels and flipped, so (1279, 0) becomes (639, 479) and (0, 959) becomes (0, 0).
    auto point = [&](size_t i, int* px, int* py) {
      int x, y;
      if (!to_int(w[i], 0, 1279, &x) || !to_int(w[i + 1], 0, 959, &y)) return false;
      *px = x / 2;
      *py = (959 - y) / 2;
      return true;
    };
    if (cmd == "key") {
      if (w.size() != 2) return bad("key takes one key name");
      uint16_t k;
      uint8_t s;
      if (!script_key(w[1], &k, &s)) return bad("no such key");
      c.op = ScriptCommand::Op::Key;
      c.keys.push_back(k);
      c.shifts.push_back(s);
    } else if (cmd == "type") {
      // The text is everything after the one blank that ends the command.
      std::string_view rest = trim(raw).substr(4);
      if (rest.size() < 2 || rest.front() != ' ') return bad("nothing to type");
      rest.remove_prefix(1);
      c.op = ScriptCommand::Op::Type;
      for (char ch : rest) {
        uint16_t k;
        uint8_t s;
        // Each character goes through script_key without a prefix, so an uppercase letter carries
        // Shift.
        if (!script_key(std::string_view(&ch, 1), &k, &s)) return bad("a character with no key");
        c.keys.push_back(k);
        c.shifts.push_back(s);
      }
    } else if (cmd == "click" || cmd == "rclick" || cmd == "dclick") {
      if (w.size() != 3 || !point(1, &c.x1, &c.y1)) return bad("wants X 0..1279 and Y 0..959");
      c.op = cmd == "click"    ? ScriptCommand::Op::Click
             : cmd == "rclick" ? ScriptCommand::Op::RClick
                               : ScriptCommand::Op::DClick;
    } else if (cmd == "drag") {
      if (w.size() != 5 || !point(1, &c.x1, &c.y1) || !point(3, &c.x2, &c.y2))
        return bad("wants X1 Y1 X2 Y2, X 0..1279 and Y 0..959");
      c.op = ScriptCommand::Op::Drag;
    } else if (cmd == "wait") {
      // A wait may last up to one hour.
      if (w.size() != 2 || !to_int(w[1], 0, 3600000, &c.ms)) return bad("wants milliseconds");
      c.op = ScriptCommand::Op::Wait;
    } else if (cmd == "shot") {
      // The path is the rest of the trimmed line, so it may contain spaces; line[4] must be
      // whitespace.
      std::string_view rest = trim(line.substr(4));
      if (line.size() < 6 || !std::isspace(static_cast<unsigned char>(line[4])) || rest.empty())
        return bad("wants a file name");
      c.op = ScriptCommand::Op::Shot;
      c.path = std::string(rest);
    } else if (cmd == "quit") {
      if (w.size() != 1) return bad("quit takes nothing");
      c.op = ScriptCommand::Op::Quit;
    } else {
      return bad("unknown command");
    }
    out->push_back(std::move(c));
  }
  return true;
}

// Resetting the Runner also drops queued events and any running wait.
void script_start(std::vector<ScriptCommand> commands, std::string name) {
  run = Runner{};
  run.commands = std::move(commands);
  run.name = std::move(name);
  env_checked = true;  // a script given here wins over the environment
}

bool script_running() {
  // True while commands remain, events are queued or a wait runs.
  return run.next < run.commands.size() || run.pending_count || run.waiting;
}

void script_start_file(const char* path) {
  // A script is a few hundred lines; anything past this is not one (a
  // device, a stray large file) and is refused rather than read forever.
  constexpr size_t kMaxScript = size_t{4} << 20;
  std::string text;
  FILE* f = std::fopen(path, "rb");
  bool ok = f != nullptr;
  if (ok) {
    char buf[65536];
    size_t n;
    // Reading stops once the text passes the limit, and such a file is refused; exactly 4 MiB is
    // still accepted.
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0 && text.size() <= kMaxScript)
      text.append(buf, n);
    ok = !std::ferror(f) && text.size() <= kMaxScript;
    std::fclose(f);
  }
  if (!ok) {
    std::fprintf(stderr, "%s: cannot read the input script\n", path);
    std::exit(2);
  }
  std::vector<ScriptCommand> commands;
  std::string error;
  if (!parse_script(text, path, &commands, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    std::exit(2);
  }
  script_start(std::move(commands), path);
}

void script_start_from_env() {
  if (env_checked) return;
  env_checked = true;
  const char* path = std::getenv("ORVINDALE_SCRIPT");
  // An unset or empty variable runs nothing.
  if (path && *path) script_start_file(path);
}

int script_wait_left(uint32_t now) {
  if (!run.waiting) return 0;
  // The signed difference keeps this right across wraparound; a wait already past gives 0.
  int32_t left = int32_t(run.wait_until - now);
  return left > 0 ? left : 0;
}

bool script_next_event(HostEvent* out, bool idle, uint32_t now) {
  // The remaining events of a started command go out at any poll, idle or not.
  if (take_pending(out)) return true;
  if (run.waiting) {
    if (script_wait_left(now) > 0) return false;
    run.waiting = false;
  }
  // Commands start only when idle. A zero wait and a shot go straight on to the next command in
  // the same call; the other commands return their first event.
  while (idle && run.next < run.commands.size()) {
    const ScriptCommand& c = run.commands[run.next];
    switch (c.op) {
      case ScriptCommand::Op::Key:
      case ScriptCommand::Op::Type: {
        // Each typed character is a step of its own.
        add(key_event(c.keys[run.typed], c.shifts[run.typed], step_time(now)));
        if (++run.typed >= c.keys.size()) {
          run.typed = 0;
          ++run.next;
        }
        break;
      }
      case ScriptCommand::Op::Click:
        click(c, 1, kLeftPressed, kLeftReleased, 1, step_time(now));
        ++run.next;
        break;
      case ScriptCommand::Op::RClick:
        click(c, 2, kRightPressed, kRightReleased, 1, step_time(now));
        ++run.next;
        break;
      case ScriptCommand::Op::DClick:
        click(c, 1, kLeftPressed, kLeftReleased, 2, step_time(now));
        ++run.next;
        break;
      case ScriptCommand::Op::Drag:
        drag(c, step_time(now));
        ++run.next;
        break;
      case ScriptCommand::Op::Wait:
        ++run.next;
        if (c.ms > 0) {
          run.waiting = true;
          // Measured from now, not from the step time.
          run.wait_until = now + uint32_t(c.ms);
          return false;
        }
        continue;
      case ScriptCommand::Op::Shot:
        // Saves the frame as it is at this idle moment; a failed write exits with code 2.
        if (!write_png(c.path.c_str())) shot_failed(c);
        ++run.next;
        continue;
      case ScriptCommand::Op::Quit:
        // Flushes stdout before exit(0), which still runs the atexit handlers.
        std::fflush(stdout);
        std::exit(0);
    }
    return take_pending(out);
  }
  // Reached when not idle or when every command has started.
  return false;
}

}  // namespace platform
