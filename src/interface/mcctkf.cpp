#include "interface/mcctkf.h"

#include <atomic>

#include "interface/ring.h"
#include "platform/irq.h"

namespace interface {

using namespace platform;

namespace {

uint16_t MCCDATA, MCCSTAT, MCCCMD;
int MIDI_LEVEL = 0x0A;
uint8_t IMASK = 0xFF;
int INSTALL = 0;
isr_t INTIP = nullptr;  // the previous vector
std::atomic<slih_t> SLIH_RTN{mcc_noslih};

// The receive ring; it keeps its read and write places and its count
// (BHEAD, BTAIL, RCA) itself.
ReceiveRing<64> BFBEG;

}  // namespace

void mcc_noslih(uint8_t) {}

// A full ring drops the newest byte, so the count never passes 64 and no
// unread byte is overwritten.
void mcc_receive(uint8_t byte) {
  BFBEG.put(byte);
}

int mcc_get() {
  return BFBEG.get();
}

int mcc_waiting() {
  return BFBEG.waiting();
}

void mcc_flush() {
  InterruptsOff off;
  BFBEG.clear();
}

void set_slih(slih_t routine) {
  SLIH_RTN.store(routine, std::memory_order_release);
}

void mcc_flih() {
  uint8_t status = inp(MCCSTAT);
  if (status & 0x80) {  // not the MPU's interrupt
    if (INTIP) INTIP();
    return;
  }
  uint8_t b = inp(MCCDATA);
  SLIH_RTN.load(std::memory_order_acquire)(b);
  outp(0x20, 0x20);
}

int mcc_command(int command) {
  int i = 0;
  while (inp(MCCSTAT) & 0x40)
    if (++i >= 65535) return 2;
  disable();
  outp(MCCCMD, uint8_t(command));
  int result = 0;
  for (i = 0; i < 65535; ++i) {
    if (inp(MCCSTAT) & 0x80) continue;
    uint8_t b = inp(MCCDATA);
    if (b == 0xFE) {
      result = 1;
      break;
    }
    // MIDI arriving while the command runs is not lost.
    SLIH_RTN.load(std::memory_order_acquire)(b);
  }
  enable();
  return result;
}

int mcc_reset() {
  int r = mcc_command(0xFF);
  inp(MCCDATA);
  return r;
}

int mcc_put(int byte) {
  for (int i = 0; i < 65535; ++i) {
    if (!(inp(MCCSTAT) & 0x40)) {
      outp(MCCDATA, uint8_t(byte));
      return 1;
    }
  }
  return 0;
}

int mcc_open(int address, int irq) {
  if (!INSTALL) {
    MCCDATA = uint16_t(address);
    MCCSTAT = MCCCMD = uint16_t(address + 1);
    MIDI_LEVEL = (irq & 7) + 8;
    IMASK = uint8_t(~(1u << (irq & 7)));
    mcc_flush();
    mcc_reset();
    disable();
    INTIP = getvect(MIDI_LEVEL);
    setvect(MIDI_LEVEL, mcc_flih);
    outp(0x21, inp(0x21) & IMASK);
    enable();
    INSTALL = 1;
  }
  set_slih(mcc_noslih);
  return INSTALL;
}

void mcc_close() {
  if (!INSTALL) return;
  disable();
  outp(0x21, uint8_t(inp(0x21) | ~IMASK));
  enable();
  mcc_command(0xFF);
  disable();
  setvect(MIDI_LEVEL, INTIP);
  enable();
  INSTALL = 0;
}

}  // namespace interface
