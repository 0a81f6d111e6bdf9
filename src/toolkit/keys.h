// The programs' key codes. A key is one code: its character, or for a key
// without one (arrows, function keys, the Alt forms) its scan code x 256.
#pragma once
#include <cstdint>

namespace toolkit {

// Keys with a character.
inline constexpr int kBackspace = 0x08;
inline constexpr int kTab = 0x09;
inline constexpr int kEnter = 0x0D;
inline constexpr int kEsc = 0x1B;

// Keys without one.
inline constexpr int kShiftTab = 0x0F00;
inline constexpr int kAltQ = 0x1000;
inline constexpr int kAltW = 0x1100;
inline constexpr int kAltE = 0x1200;
inline constexpr int kAltT = 0x1400;
inline constexpr int kAltY = 0x1500;
inline constexpr int kAltO = 0x1800;
inline constexpr int kAltP = 0x1900;
inline constexpr int kAltA = 0x1E00;
inline constexpr int kAltS = 0x1F00;
inline constexpr int kAltF = 0x2100;
inline constexpr int kAltG = 0x2200;
inline constexpr int kAltH = 0x2300;
inline constexpr int kAltZ = 0x2C00;
inline constexpr int kAltX = 0x2D00;
inline constexpr int kAltC = 0x2E00;
inline constexpr int kAltV = 0x2F00;
inline constexpr int kAltN = 0x3100;
inline constexpr int kAltM = 0x3200;
inline constexpr int kF1 = 0x3B00;
inline constexpr int kF2 = 0x3C00;
inline constexpr int kF3 = 0x3D00;
inline constexpr int kF4 = 0x3E00;
inline constexpr int kF5 = 0x3F00;
inline constexpr int kF6 = 0x4000;
inline constexpr int kF7 = 0x4100;
inline constexpr int kF8 = 0x4200;
inline constexpr int kF9 = 0x4300;
inline constexpr int kF10 = 0x4400;
inline constexpr int kHome = 0x4700;
inline constexpr int kUp = 0x4800;
inline constexpr int kPgUp = 0x4900;
inline constexpr int kLeft = 0x4B00;
inline constexpr int kRight = 0x4D00;
inline constexpr int kEnd = 0x4F00;
inline constexpr int kDown = 0x5000;
inline constexpr int kPgDn = 0x5100;
inline constexpr int kInsert = 0x5200;
inline constexpr int kDelete = 0x5300;
inline constexpr int kAltF1 = 0x6800;
inline constexpr int kCtrlLeft = 0x7300;
inline constexpr int kCtrlRight = 0x7400;
inline constexpr int kCtrlPgDn = 0x7600;
inline constexpr int kAlt1 = 0x7800;
inline constexpr int kCtrlPgUp = 0x8400;

// Some keyboards give the grey cursor keys this character instead of 0.
inline constexpr int kGreyKeyChar = 0xE0;

// The scan byte of a key without a character, for code that holds the
// character and the scan code apart.
constexpr uint8_t scan_of(int key) {
  return static_cast<uint8_t>(key >> 8);
}

}  // namespace toolkit
