// BIOS data and services.
#pragma once
#include <cstdint>

namespace platform {

inline constexpr double kBiosTicksPerSecond = 1193182.0 / 65536.0;  // 18.2065

// The time-of-day tick count, from the monotonic clock.
uint32_t bios_ticks();

// The equipment word: bits 9-11 the number of serial ports, bits 6-7 the
// number of floppy drives less one with bit 0 set when there are any.
uint16_t bios_equipment();

// The printer-port base addresses at 0040:0008 (LPT1..LPT3, 0 = none).
uint16_t bios_printer_port(int n);

// The keyboard shift flags at 0040:0017.
uint8_t bios_shift_state();

}  // namespace platform
