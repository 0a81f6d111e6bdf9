/*
 * Checks the BIOS values the platform reports: the time-of-day tick count against the real clock,
 * the serial-port count and empty floppy bits in the equipment word as the ORVINDALE_COM1 and
 * ORVINDALE_COM2 variables are set or unset, and the printer port table.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/bios.h"

using namespace platform;

namespace {

TEST(Bios, TimeOfDayCountRunsAt18Point2Hz) {
  auto t0 = std::chrono::steady_clock::now();
  uint32_t k0 = bios_ticks();
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  uint32_t k1 = bios_ticks();
  double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  // Over the 1.1 s sleep about 20 ticks pass (1.1 × 18.2065 ≈ 20.03); the tick difference is
  // measured against the elapsed clock time, and one tick either way is allowed because a tick can
  // land just before or after either read.
  EXPECT_NEAR(double(k1 - k0), elapsed * kBiosTicksPerSecond, 1.0);
  EXPECT_NEAR(kBiosTicksPerSecond, 18.2065, 0.0001);
}

TEST(Bios, EquipmentWordCountsSerialPortsAndNoFloppies) {
  struct Case {
    const char* com1;
    const char* com2;
    int at_least;
  };
  const char* old1 = std::getenv("ORVINDALE_COM1");
  const char* old2 = std::getenv("ORVINDALE_COM2");
  // The values are copied because a later setenv may overwrite the string getenv returned.
  std::string keep1 = old1 ? old1 : "", keep2 = old2 ? old2 : "";
  for (Case c : {Case{"/dev/pts/9", "/dev/pts/8", 2}, Case{"/dev/pts/9", nullptr, 1},
                 Case{nullptr, "/dev/pts/8", 1}, Case{nullptr, nullptr, 0}}) {
    c.com1 ? setenv("ORVINDALE_COM1", c.com1, 1) : unsetenv("ORVINDALE_COM1");
    c.com2 ? setenv("ORVINDALE_COM2", c.com2, 1) : unsetenv("ORVINDALE_COM2");
    uint16_t eq = bios_equipment();
    // Bits 9 to 11 hold the serial-port count; for example, two ports make 0x0400, and (0x0400 >>
    // 9) & 7 is 2.
    int serial = (eq >> 9) & 7;
    EXPECT_GE(serial, c.at_least);
    EXPECT_LE(serial, 2);
    if (c.com1 && c.com2) {
      EXPECT_EQ(serial, 2);
    }
    EXPECT_EQ(eq & 0x0001, 0);  // no floppy drives
    EXPECT_EQ(eq & 0x00C0, 0);
  }
  old1 ? setenv("ORVINDALE_COM1", keep1.c_str(), 1) : unsetenv("ORVINDALE_COM1");
  old2 ? setenv("ORVINDALE_COM2", keep2.c_str(), 1) : unsetenv("ORVINDALE_COM2");
}

TEST(Bios, PrinterPortTable) {
  EXPECT_EQ(bios_printer_port(0), 0x378);
  EXPECT_EQ(bios_printer_port(1), 0x278);
  EXPECT_EQ(bios_printer_port(2), 0);
  // An index outside 0 and 1, negative included, gives port 0.
  EXPECT_EQ(bios_printer_port(-1), 0);
  EXPECT_EQ(bios_printer_port(3), 0);
}

}  // namespace
