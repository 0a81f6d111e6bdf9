#include "interface/sbpro.h"

#include "interface/ring.h"
#include "platform/irq.h"

namespace interface {

using namespace platform;

namespace {

uint16_t SBPRO_BASE, SBPRO_RESET, SBPRO_R_DATA, SBPRO_W_COMMAND_DATA, SBPRO_W_BUFFER_STATUS,
    SBPRO_R_BUFFER_STATUS;
int INTERUPT_LEVEL = 0x0D;
uint8_t IMASK = 0xFF;
int INSTALL = 0;
isr_t old_vector = nullptr;

// The receive ring; it keeps its read and write places and its count
// (BHEAD, BTAIL, RCA) itself.
ReceiveRing<64> ring;

}  // namespace

void sbpro_receive(uint8_t byte) {
  ring.put(byte);
}

int ReadSBMIDI() {
  return ring.get();
}

void sbpro_flih() {
  if (!(inp(SBPRO_R_BUFFER_STATUS) & 0x80)) {
    if (old_vector) old_vector();
    return;
  }
  sbpro_receive(inp(SBPRO_R_DATA));
  outp(0x20, 0x20);
}

void WriteSBMIDI(int byte) {
  while (inp(SBPRO_W_BUFFER_STATUS) & 0x80) {
  }
  outp(SBPRO_W_COMMAND_DATA, uint8_t(byte));
}

int ResetSBMIDI() {
  outp(SBPRO_RESET, 1);
  for (int i = 0; i < 255; ++i) asm volatile("");
  outp(SBPRO_RESET, 0);
  for (int tries = 0; tries < 100; ++tries) {
    // The wait for data is bounded too: a card that is not there reads
    // 0xFF and would otherwise be waited on forever.
    for (int w = 0; w < 65535 && !(inp(SBPRO_R_BUFFER_STATUS) & 0x80); ++w) {
    }
    if (inp(SBPRO_R_DATA) == 0xAA) return 0;
  }
  return 1;
}

void ENTERUARTMODESBMIDI() {
  WriteSBMIDI(0x35);
}

int sbpro_open(int address, int irq) {
  if (INSTALL) return INSTALL;
  SBPRO_BASE = uint16_t(address);
  SBPRO_RESET = uint16_t(address + 6);
  SBPRO_R_DATA = uint16_t(address + 0x0A);
  SBPRO_W_COMMAND_DATA = SBPRO_W_BUFFER_STATUS = uint16_t(address + 0x0C);
  SBPRO_R_BUFFER_STATUS = uint16_t(address + 0x0E);
  if (ResetSBMIDI() != 0) return 0;
  INTERUPT_LEVEL = (irq & 7) + 8;
  IMASK = uint8_t(~(1u << (irq & 7)));
  {
    InterruptsOff off;
    ring.clear();
    old_vector = getvect(INTERUPT_LEVEL);
    setvect(INTERUPT_LEVEL, sbpro_flih);
    outp(0x21, inp(0x21) & IMASK);
  }
  ENTERUARTMODESBMIDI();
  INSTALL = 1;
  return INSTALL;
}

void sbpro_close() {
  if (!INSTALL) return;
  disable();
  outp(0x21, uint8_t(inp(0x21) | ~IMASK));
  enable();
  ResetSBMIDI();
  disable();
  setvect(INTERUPT_LEVEL, old_vector);
  enable();
  INSTALL = 0;
}

}  // namespace interface
