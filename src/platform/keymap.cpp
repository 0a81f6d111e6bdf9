#include "platform/keymap.h"

#include <SDL.h>

#include "platform/input.h"

namespace platform {

namespace {

constexpr int kNone = -1;

// A key of the main block that types a character: its unshifted and shifted
// characters, its set-1 scan code, the character Ctrl gives (kNone: no code)
// and the code Alt gives.
struct CharKey {
  char plain, shifted;
  uint8_t scan;
  int ctrl;
  uint16_t alt;
};

constexpr CharKey kPunct[] = {
    {'1', '!', 0x02, kNone, 0x7800}, {'2', '@', 0x03, 0x00, 0x7900},
    {'3', '#', 0x04, kNone, 0x7A00}, {'4', '$', 0x05, kNone, 0x7B00},
    {'5', '%', 0x06, kNone, 0x7C00}, {'6', '^', 0x07, 0x1E, 0x7D00},
    {'7', '&', 0x08, kNone, 0x7E00}, {'8', '*', 0x09, kNone, 0x7F00},
    {'9', '(', 0x0A, kNone, 0x8000}, {'0', ')', 0x0B, kNone, 0x8100},
    {'-', '_', 0x0C, 0x1F, 0x8200},  {'=', '+', 0x0D, kNone, 0x8300},
    {'[', '{', 0x1A, 0x1B, 0x1A00},  {']', '}', 0x1B, 0x1D, 0x1B00},
    {';', ':', 0x27, kNone, 0x2700}, {'\'', '"', 0x28, kNone, 0x2800},
    {'`', '~', 0x29, kNone, 0x2900}, {'\\', '|', 0x2B, 0x1C, 0x2B00},
    {',', '<', 0x33, kNone, 0x3300}, {'.', '>', 0x34, kNone, 0x3400},
    {'/', '?', 0x35, kNone, 0x3500},
};

// Scan codes of the letters a..z.
constexpr uint8_t kLetterScan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                     0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                     0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

// The cursor block and its keypad twins: plain, Ctrl and Alt codes.
struct NavKey {
  SDL_Keycode sym, kp;
  uint16_t plain, ctrl, alt;
  char digit;  // what the keypad key types with Num Lock on
};

constexpr NavKey kNav[] = {
    {SDLK_HOME, SDLK_KP_7, 0x4700, 0x7700, 0x9700, '7'},
    {SDLK_UP, SDLK_KP_8, 0x4800, 0x8D00, 0x9800, '8'},
    {SDLK_PAGEUP, SDLK_KP_9, 0x4900, 0x8400, 0x9900, '9'},
    {SDLK_LEFT, SDLK_KP_4, 0x4B00, 0x7300, 0x9B00, '4'},
    {SDLK_UNKNOWN, SDLK_KP_5, 0x4C00, 0x8F00, 0, '5'},
    {SDLK_RIGHT, SDLK_KP_6, 0x4D00, 0x7400, 0x9D00, '6'},
    {SDLK_END, SDLK_KP_1, 0x4F00, 0x7500, 0x9F00, '1'},
    {SDLK_DOWN, SDLK_KP_2, 0x5000, 0x9100, 0xA000, '2'},
    {SDLK_PAGEDOWN, SDLK_KP_3, 0x5100, 0x7600, 0xA100, '3'},
    {SDLK_INSERT, SDLK_KP_0, 0x5200, 0x9200, 0xA200, '0'},
    {SDLK_DELETE, SDLK_KP_PERIOD, 0x5300, 0x9300, 0xA300, '.'},
};

// Keys whose code does not depend on a character: plain, Shift, Ctrl, Alt.
struct FixedKey {
  SDL_Keycode sym;
  uint16_t plain, shift, ctrl, alt;
};

constexpr FixedKey kFixed[] = {
    {SDLK_ESCAPE, 0x011B, 0x011B, 0x011B, 0x0100},
    {SDLK_BACKSPACE, 0x0E08, 0x0E08, 0x0E7F, 0x0E00},
    {SDLK_TAB, 0x0F09, 0x0F00, 0x9400, 0xA500},
    {SDLK_RETURN, 0x1C0D, 0x1C0D, 0x1C0A, 0x1C00},
    {SDLK_SPACE, 0x3920, 0x3920, 0x3920, 0x3920},
    {SDLK_KP_ENTER, 0x1C0D, 0x1C0D, 0x1C0A, 0xA600},
    {SDLK_KP_MINUS, 0x4A2D, 0x4A2D, 0x8E00, 0x4A00},
    {SDLK_KP_PLUS, 0x4E2B, 0x4E2B, 0x9000, 0x4E00},
    {SDLK_KP_MULTIPLY, 0x372A, 0x372A, 0x9600, 0x3700},
    {SDLK_KP_DIVIDE, 0x352F, 0x352F, 0x9500, 0xA400},
    {SDLK_F11, 0x8500, 0x8700, 0x8900, 0x8B00},
    {SDLK_F12, 0x8600, 0x8800, 0x8A00, 0x8C00},
};

}  // namespace

uint8_t pc_shift_flags(uint16_t mod) {
  uint8_t f = 0;
  if (mod & KMOD_RSHIFT) f |= kShiftRight;
  if (mod & KMOD_LSHIFT) f |= kShiftLeft;
  if (mod & KMOD_CTRL) f |= kCtrl;
  if (mod & KMOD_ALT) f |= kAlt;
  return f;
}

bool is_fullscreen_key(int32_t sym, uint16_t mod) {
  return (sym == SDLK_RETURN || sym == SDLK_KP_ENTER) && (mod & KMOD_ALT) && !(mod & KMOD_CTRL);
}

uint16_t pc_key_code(int32_t sym, uint16_t mod) {
  // The BIOS looks at Alt first, then Ctrl, then Shift.
  const bool alt = mod & KMOD_ALT;
  const bool ctrl = !alt && (mod & KMOD_CTRL);
  const bool shift = mod & KMOD_SHIFT;

  if (sym >= SDLK_a && sym <= SDLK_z) {
    int i = sym - SDLK_a;
    uint16_t scan = uint16_t(kLetterScan[i] << 8);
    if (alt) return scan;
    if (ctrl) return scan | uint16_t(i + 1);
    bool upper = shift != bool(mod & KMOD_CAPS);
    return scan | uint16_t((upper ? 'A' : 'a') + i);
  }
  for (const CharKey& k : kPunct) {
    if (sym != k.plain) continue;
    uint16_t scan = uint16_t(k.scan << 8);
    if (alt) return k.alt;
    if (ctrl) return k.ctrl == kNone ? 0 : scan | uint16_t(k.ctrl);
    return scan | uint8_t(shift ? k.shifted : k.plain);
  }
  // Some layouts report the shifted character as the symbol; take it as
  // that key with Shift.
  for (const CharKey& k : kPunct)
    if (sym == k.shifted) return pc_key_code(k.plain, uint16_t(mod | KMOD_LSHIFT));
  if (sym >= SDLK_F1 && sym <= SDLK_F10) {
    uint16_t i = uint16_t(sym - SDLK_F1);
    if (alt) return uint16_t(0x6800 + (i << 8));
    if (ctrl) return uint16_t(0x5E00 + (i << 8));
    if (shift) return uint16_t(0x5400 + (i << 8));
    return uint16_t(0x3B00 + (i << 8));
  }
  for (const FixedKey& k : kFixed) {
    if (sym != k.sym) continue;
    return alt ? k.alt : ctrl ? k.ctrl : shift ? k.shift : k.plain;
  }
  for (const NavKey& k : kNav) {
    if (sym == k.kp) {
      // Shift turns Num Lock around, as on the PC.
      bool digits = bool(mod & KMOD_NUM) != shift;
      if (alt) return 0;  // Alt with keypad digits composes a code; not done here
      if (ctrl) return k.ctrl;
      if (digits) return uint16_t((k.plain & 0xFF00) | uint8_t(k.digit));
      return k.plain;
    }
    if (k.sym != SDLK_UNKNOWN && sym == k.sym) return alt ? k.alt : ctrl ? k.ctrl : k.plain;
  }
  return 0;
}

}  // namespace platform
