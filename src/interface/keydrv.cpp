// Key Electronics serial interfaces. The box hangs on COM1 or COM2 at
// 38400 baud; while started in detection mode (parameter mode 1) it sends a
// timing byte 0xF9 at the rate asked for, and the receive handler counts
// those instead of queueing them. The speed compensation is kept for the
// box's sake; the line to it loses no time here.
#include <atomic>

#include "interface/ring.h"
#include "interface/vendor.h"
#include "platform/bios.h"
#include "platform/clock.h"
#include "platform/irq.h"

namespace interface {

using namespace platform;

namespace {

int comp = 0, mode = 0, model = 101, port = 1, rate = 0;
bool powered = false, started = false;
uint16_t base = 0x3F8;
int vector = 0x0C;
uint8_t mask_bit = 0x10;
isr_t old_vector = nullptr;

ReceiveRing<64> ring;
std::atomic<int> timing_count{0};

void key_isr() {
  do {
    uint8_t b = inp(base);
    if (b == 0xF9) {
      timing_count.fetch_add(1, std::memory_order_relaxed);
    } else {
      ring.put(b);
    }
  } while (inp(uint16_t(base + 5)) & 0x01);
  outp(0x20, 0x20);
}

void put(uint8_t byte) {
  for (int i = 0; i < 1000; ++i) {
    if (inp(uint16_t(base + 5)) & 0x20) {
      outp(base, byte);
      return;
    }
  }
}

}  // namespace

void parmidi(int speed_compensation, int m) {
  comp = speed_compensation;
  mode = m;
}

void idmidi(int m) {
  if (!powered) model = m;
}

void prtmidi(int p) {
  if (!powered) port = p;
}

void onmidi() {
  if (powered) return;
  base = port == 1 ? 0x3F8 : 0x2F8;
  vector = port == 1 ? 0x0C : 0x0B;
  mask_bit = port == 1 ? 0x10 : 0x08;
  {
    InterruptsOff off;
    ring.clear();
    timing_count.store(0, std::memory_order_relaxed);
    old_vector = getvect(vector);
    setvect(vector, key_isr);
    outp(0x21, uint8_t(inp(0x21) & ~mask_bit));
  }
  outp(uint16_t(base + 3), 0x80);
  outp(base, 3);
  outp(uint16_t(base + 1), 0);
  outp(uint16_t(base + 3), 0x03);
  outp(uint16_t(base + 4), 0x0B);
  outp(uint16_t(base + 1), 0x01);
  powered = true;
}

void stmidi() {
  if (!powered) return;
  started = true;
  if (mode == 1 && rate > 0) {
    InterruptsOff off;  // the request's two bytes go together
    put(0xF9);
    put(uint8_t(rate));
  }
}

void clmidi() {
  if (!started) return;
  started = false;
  put(0xFD);
}

void offmidi() {
  if (!powered) return;
  InterruptsOff off;
  outp(0x21, uint8_t(inp(0x21) | mask_bit));
  outp(uint16_t(base + 1), 0);
  outp(uint16_t(base + 4), 0);
  setvect(vector, old_vector);
  powered = false;
  started = false;
}

void dlymidi(int ticks) {
  if (ticks <= 0) ticks = 1;
  if (ticks > 63) ticks = 63;
  uint32_t start = bios_ticks();
  while (bios_ticks() - start < uint32_t(ticks)) sleep_ms(1);
}

void tsmidi(int r) {
  rate = r & 0xFF;
}

int timidi() {
  return timing_count.exchange(0, std::memory_order_relaxed);
}

void sbmidi(int output, int byte) {
  if (output == 0 && powered) put(uint8_t(byte));
}

int inmidi() {
  return ring.get();
}

}  // namespace interface
