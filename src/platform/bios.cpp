// BIOS data and services, from the host.
#include "platform/bios.h"

#include <time.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/clock.h"
#include "platform/input.h"

namespace platform {

namespace {

bool serial_present(int n) {
  const char* var = n == 0 ? "ORVINDALE_COM1" : "ORVINDALE_COM2";
  const char* dev = n == 0 ? "/dev/ttyS0" : "/dev/ttyS1";
  const char* v = std::getenv(var);
  if (v && *v) return true;
  return access(dev, F_OK) == 0;
}

}  // namespace

uint32_t bios_ticks() {
  int64_t ns = ns_since_start();
  auto t = static_cast<unsigned __int128>(ns) * 1193182 / (uint64_t(65536) * 1000000000);
  return uint32_t(t);  // wraps after about 7.5 years, as a 32-bit count must
}

uint16_t bios_equipment() {
  uint16_t serial = uint16_t(serial_present(0) + serial_present(1));
  constexpr uint16_t kPrinters = 2;  // LPT1 and LPT2 below
  constexpr uint16_t kVideo80x25Colour = 0x0020;
  constexpr uint16_t kMouse = 0x0004;
  // No floppy drives: bit 0 clear, bits 6-7 zero.
  return uint16_t(kPrinters << 14 | serial << 9 | kVideo80x25Colour | kMouse);
}

uint16_t bios_printer_port(int n) {
  switch (n) {
    case 0:
      return 0x378;
    case 1:
      return 0x278;
    default:
      return 0;
  }
}

uint8_t bios_shift_state() {
  return shift_flags();
}

}  // namespace platform
