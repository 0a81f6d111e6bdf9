// The programs' key codes against what the keyboard sends: a key the
// programs name must be the one the platform produces for it.
#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/keymap.h"
#include "toolkit/keys.h"

namespace {

// As the programs form a key from the keyboard's code: the character, or
// for a key without one the scan code x 256.
int key_of(uint16_t bios) {
  // A nonzero low byte gives the character; otherwise the high byte is kept in place, which is the
  // scan code times 256. Examples: 0x0F09 gives 0x09 and 0x4B00 gives 0x4B00.
  return (bios & 0xFF) ? (bios & 0xFF) : (bios & 0xFF00);
}

// Each row feeds an SDL key and its modifiers through pc_key_code and expects the toolkit constant
// the programs use; the name labels a failure.
TEST(Keys, AreWhatTheKeyboardSends) {
  // Only the left-hand modifiers are used, one per case, or none.
  constexpr uint16_t S = KMOD_LSHIFT, C = KMOD_LCTRL, A = KMOD_LALT;
  const struct {
    SDL_Keycode sym;
    uint16_t mod;
    int key;
    const char* name;
  } cases[] = {
      {SDLK_BACKSPACE, 0, toolkit::kBackspace, "Backspace"},
      {SDLK_TAB, 0, toolkit::kTab, "Tab"},
      {SDLK_RETURN, 0, toolkit::kEnter, "Enter"},
      {SDLK_ESCAPE, 0, toolkit::kEsc, "Esc"},
      {SDLK_TAB, S, toolkit::kShiftTab, "Shift-Tab"},
      {SDLK_q, A, toolkit::kAltQ, "Alt-Q"},
      {SDLK_w, A, toolkit::kAltW, "Alt-W"},
      {SDLK_e, A, toolkit::kAltE, "Alt-E"},
      {SDLK_t, A, toolkit::kAltT, "Alt-T"},
      {SDLK_y, A, toolkit::kAltY, "Alt-Y"},
      {SDLK_o, A, toolkit::kAltO, "Alt-O"},
      {SDLK_p, A, toolkit::kAltP, "Alt-P"},
      {SDLK_a, A, toolkit::kAltA, "Alt-A"},
      {SDLK_s, A, toolkit::kAltS, "Alt-S"},
      {SDLK_f, A, toolkit::kAltF, "Alt-F"},
      {SDLK_g, A, toolkit::kAltG, "Alt-G"},
      {SDLK_h, A, toolkit::kAltH, "Alt-H"},
      {SDLK_z, A, toolkit::kAltZ, "Alt-Z"},
      {SDLK_x, A, toolkit::kAltX, "Alt-X"},
      {SDLK_c, A, toolkit::kAltC, "Alt-C"},
      {SDLK_v, A, toolkit::kAltV, "Alt-V"},
      {SDLK_n, A, toolkit::kAltN, "Alt-N"},
      {SDLK_m, A, toolkit::kAltM, "Alt-M"},
      {SDLK_F1, 0, toolkit::kF1, "F1"},
      {SDLK_F2, 0, toolkit::kF2, "F2"},
      {SDLK_F3, 0, toolkit::kF3, "F3"},
      {SDLK_F4, 0, toolkit::kF4, "F4"},
      {SDLK_F5, 0, toolkit::kF5, "F5"},
      {SDLK_F6, 0, toolkit::kF6, "F6"},
      {SDLK_F7, 0, toolkit::kF7, "F7"},
      {SDLK_F8, 0, toolkit::kF8, "F8"},
      {SDLK_F9, 0, toolkit::kF9, "F9"},
      {SDLK_F10, 0, toolkit::kF10, "F10"},
      {SDLK_HOME, 0, toolkit::kHome, "Home"},
      {SDLK_UP, 0, toolkit::kUp, "Up"},
      {SDLK_PAGEUP, 0, toolkit::kPgUp, "PgUp"},
      {SDLK_LEFT, 0, toolkit::kLeft, "Left"},
      {SDLK_RIGHT, 0, toolkit::kRight, "Right"},
      {SDLK_END, 0, toolkit::kEnd, "End"},
      {SDLK_DOWN, 0, toolkit::kDown, "Down"},
      {SDLK_PAGEDOWN, 0, toolkit::kPgDn, "PgDn"},
      {SDLK_INSERT, 0, toolkit::kInsert, "Insert"},
      {SDLK_DELETE, 0, toolkit::kDelete, "Delete"},
      {SDLK_F1, A, toolkit::kAltF1, "Alt-F1"},
      {SDLK_LEFT, C, toolkit::kCtrlLeft, "Ctrl-Left"},
      {SDLK_RIGHT, C, toolkit::kCtrlRight, "Ctrl-Right"},
      {SDLK_PAGEDOWN, C, toolkit::kCtrlPgDn, "Ctrl-PgDn"},
      {SDLK_1, A, toolkit::kAlt1, "Alt-1"},
      {SDLK_PAGEUP, C, toolkit::kCtrlPgUp, "Ctrl-PgUp"},
  };
  // Every case is run through key_of first, so a constant must match the character for keys that
  // have one and the scan code times 256 for the rest.
  for (const auto& c : cases)
    EXPECT_EQ(key_of(platform::pc_key_code(c.sym, c.mod)), c.key) << c.name;
}

}  // namespace
