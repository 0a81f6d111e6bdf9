/*
 * Checks the keyboard translation that turns an SDL key symbol and modifier mask into the 16-bit
 * word a PC keyboard BIOS reports, the BIOS shift-flag byte, and the Alt+Enter full-screen test.
 * Each expected code holds the scan code in its high byte and the character in its low byte:
 * 0x1E61 is scan 0x1E with 'a', and Alt-A gives 0x1E00, with no character. Every test walks a
 * table of cases through one call and prints the inputs on a mismatch.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/input.h"
#include "platform/keymap.h"

using namespace platform;

namespace {

// One row of the translation table; a code of 0 means the key delivers no keystroke at all, as for
// Ctrl-3 or a lone Shift.
struct KeyCase {
  SDL_Keycode sym;
  // Any mix of SDL modifier bits, lock states included; CAPS | S on 'a' gives 0x1E61 because Caps
  // Lock and Shift cancel each other for letters.
  uint16_t mod;
  uint16_t code;
};

// Short names for the left-hand modifiers keep each row on one line; rows with KMOD_RCTRL and
// KMOD_RALT check that the right-hand keys map the same way.
constexpr uint16_t S = KMOD_LSHIFT, C = KMOD_LCTRL, A = KMOD_LALT, NUM = KMOD_NUM, CAPS = KMOD_CAPS;

// Codes as the PC keyboard BIOS gives them on a US keyboard.
const KeyCase kKeys[] = {
    // Letters in their four forms, and Caps Lock against Shift.
    {SDLK_a, 0, 0x1E61},
    {SDLK_a, S, 0x1E41},
    {SDLK_a, C, 0x1E01},
    {SDLK_a, A, 0x1E00},
    {SDLK_a, CAPS, 0x1E41},
    {SDLK_a, CAPS | S, 0x1E61},
    {SDLK_q, 0, 0x1071},
    {SDLK_q, A, 0x1000},
    {SDLK_z, KMOD_RCTRL, 0x2C1A},
    {SDLK_m, KMOD_RALT, 0x3200},
    {SDLK_p, S, 0x1950},
    // Alt goes before Ctrl, Ctrl before Shift.
    {SDLK_a, C | A, 0x1E00},
    {SDLK_a, C | S, 0x1E01},
    {SDLK_F1, S | C, 0x5E00},
    // Digits and punctuation with their US shifted forms.
    {SDLK_1, 0, 0x0231},
    {SDLK_1, S, 0x0221},
    {SDLK_2, S, 0x0340},
    {SDLK_6, S, 0x075E},
    {SDLK_0, S, 0x0B29},
    {SDLK_MINUS, 0, 0x0C2D},
    {SDLK_MINUS, S, 0x0C5F},
    {SDLK_EQUALS, S, 0x0D2B},
    {SDLK_LEFTBRACKET, S, 0x1A7B},
    {SDLK_SEMICOLON, S, 0x273A},
    {SDLK_QUOTE, S, 0x2822},
    {SDLK_BACKQUOTE, S, 0x297E},
    {SDLK_BACKSLASH, 0, 0x2B5C},
    {SDLK_COMMA, S, 0x333C},
    {SDLK_PERIOD, 0, 0x342E},
    {SDLK_SLASH, S, 0x353F},
    {SDLK_EXCLAIM, 0, 0x0221},
    // Ctrl and Alt forms of digits and punctuation; Ctrl-3 has none.
    {SDLK_2, C, 0x0300},
    {SDLK_6, C, 0x071E},
    {SDLK_3, C, 0},
    {SDLK_MINUS, C, 0x0C1F},
    {SDLK_LEFTBRACKET, C, 0x1A1B},
    {SDLK_1, A, 0x7800},
    {SDLK_9, A, 0x8000},
    {SDLK_0, A, 0x8100},
    {SDLK_MINUS, A, 0x8200},
    {SDLK_EQUALS, A, 0x8300},
    {SDLK_SLASH, A, 0x3500},
    // Editing keys.
    {SDLK_SPACE, 0, 0x3920},
    {SDLK_SPACE, S, 0x3920},
    {SDLK_RETURN, 0, 0x1C0D},
    {SDLK_RETURN, C, 0x1C0A},
    {SDLK_ESCAPE, 0, 0x011B},
    {SDLK_TAB, 0, 0x0F09},
    {SDLK_TAB, S, 0x0F00},
    {SDLK_BACKSPACE, 0, 0x0E08},
    {SDLK_BACKSPACE, C, 0x0E7F},
    // Function keys.
    {SDLK_F1, 0, 0x3B00},
    {SDLK_F10, 0, 0x4400},
    {SDLK_F1, S, 0x5400},
    {SDLK_F5, S, 0x5800},
    {SDLK_F10, S, 0x5D00},
    {SDLK_F1, C, 0x5E00},
    {SDLK_F10, C, 0x6700},
    {SDLK_F1, A, 0x6800},
    {SDLK_F10, A, 0x7100},
    {SDLK_F11, 0, 0x8500},
    {SDLK_F12, 0, 0x8600},
    {SDLK_F12, A, 0x8C00},
    // The cursor block, with Shift making no difference.
    {SDLK_UP, 0, 0x4800},
    {SDLK_DOWN, 0, 0x5000},
    {SDLK_LEFT, 0, 0x4B00},
    {SDLK_RIGHT, 0, 0x4D00},
    {SDLK_HOME, 0, 0x4700},
    {SDLK_END, 0, 0x4F00},
    {SDLK_PAGEUP, 0, 0x4900},
    {SDLK_PAGEDOWN, 0, 0x5100},
    {SDLK_INSERT, 0, 0x5200},
    {SDLK_DELETE, 0, 0x5300},
    {SDLK_UP, S, 0x4800},
    {SDLK_LEFT, C, 0x7300},
    {SDLK_RIGHT, C, 0x7400},
    {SDLK_PAGEUP, C, 0x8400},
    {SDLK_PAGEDOWN, C, 0x7600},
    {SDLK_HOME, C, 0x7700},
    {SDLK_END, C, 0x7500},
    {SDLK_UP, A, 0x9800},
    // The keypad: digits with Num Lock, Shift turning it round.
    {SDLK_KP_7, NUM, 0x4737},
    {SDLK_KP_7, 0, 0x4700},
    {SDLK_KP_7, NUM | S, 0x4700},
    {SDLK_KP_0, NUM, 0x5230},
    {SDLK_KP_PERIOD, NUM, 0x532E},
    {SDLK_KP_PERIOD, 0, 0x5300},
    {SDLK_KP_4, C, 0x7300},
    {SDLK_KP_ENTER, 0, 0x1C0D},
    {SDLK_KP_MINUS, 0, 0x4A2D},
    {SDLK_KP_PLUS, NUM, 0x4E2B},
    {SDLK_KP_MULTIPLY, 0, 0x372A},
    {SDLK_KP_DIVIDE, 0, 0x352F},
    // Keys with no code of their own.
    {SDLK_LSHIFT, S, 0},
    {SDLK_CAPSLOCK, CAPS, 0},
    {SDLK_LALT, A, 0},
    {SDLK_PRINTSCREEN, 0, 0},
    {SDLK_UNKNOWN, 0, 0},
};

TEST(Keymap, PcCodes) {
  // With about a hundred rows, the message names the key and the mask in hex so the failing row
  // can be found.
  for (const KeyCase& k : kKeys)
    EXPECT_EQ(pc_key_code(k.sym, k.mod), k.code)
        << SDL_GetKeyName(k.sym) << " mod 0x" << std::hex << k.mod;
}

// The flag byte keeps the two Shift keys apart but reports Ctrl and Alt as one bit each, whichever
// side is held.
TEST(Keymap, ShiftFlags) {
  struct {
    uint16_t mod;
    uint8_t flags;
  } cases[] = {
      {0, 0},
      {KMOD_LSHIFT, kShiftLeft},
      {KMOD_RSHIFT, kShiftRight},
      {KMOD_LSHIFT | KMOD_RSHIFT, kShiftLeft | kShiftRight},
      {KMOD_RCTRL, kCtrl},
      {KMOD_LALT | KMOD_LCTRL, kAlt | kCtrl},
      {KMOD_NUM | KMOD_CAPS, 0},
  };
  // Num Lock and Caps Lock are states, not held keys, so they add no flags.
  for (auto& c : cases) EXPECT_EQ(pc_shift_flags(c.mod), c.flags) << std::hex << c.mod;
}

// Full screen toggles on Alt with either Enter key, with or without Shift; Ctrl added to Alt, Ctrl
// alone, or Alt with another key does not toggle it.
TEST(Keymap, FullScreenKey) {
  struct {
    SDL_Keycode sym;
    uint16_t mod;
    bool full;
  } cases[] = {
      {SDLK_RETURN, A, true},  {SDLK_KP_ENTER, KMOD_RALT, true}, {SDLK_RETURN, A | S, true},
      {SDLK_RETURN, 0, false}, {SDLK_RETURN, A | C, false},      {SDLK_RETURN, C, false},
      {SDLK_SPACE, A, false},  {SDLK_KP_ENTER, S, false},
  };
  // The key is printed as its raw keycode number, not its name.
  for (auto& c : cases)
    EXPECT_EQ(is_fullscreen_key(c.sym, c.mod), c.full) << c.sym << " mod " << c.mod;
}

}  // namespace
