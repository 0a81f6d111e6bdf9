// Host keys -> PC keyboard BIOS codes.
#pragma once
#include <cstdint>

namespace platform {

// The BIOS code (scan << 8 | character) an SDL key with SDL modifiers gives
// on a PC with a US keyboard, in the Alt, Ctrl and Shift forms the BIOS
// reports; 0 for keys (and combinations) the BIOS has no code for.
//
// The key symbol decides which key it is, so letters follow the host's
// layout; shifted forms of digits and punctuation are those of the US
// layout, whatever the host layout prints on the key caps. Text input events
// are not used: they carry no scan code and no Alt or Ctrl forms.
uint16_t pc_key_code(int32_t sdl_sym, uint16_t sdl_mod);

// SDL modifiers -> BIOS shift flags (bits of input.h).
uint8_t pc_shift_flags(uint16_t sdl_mod);

// Alt-Enter (either Enter key, no Ctrl): the window's full-screen switch,
// never handed to the program.
bool is_fullscreen_key(int32_t sdl_sym, uint16_t sdl_mod);

}  // namespace platform
