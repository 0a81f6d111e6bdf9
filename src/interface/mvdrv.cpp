// Media Vision MIDI: the card is found at its fixed port, tells its own
// interrupt line, and fills a 64-byte ring from that interrupt.
#include "interface/ring.h"
#include "interface/vendor.h"
#include "platform/irq.h"
#include "platform/midi_devices.h"

namespace interface {

using namespace platform;

namespace {

constexpr uint16_t kData = kMediaVisionMidiPort, kStatus = kMediaVisionMidiPort + 1,
                   kIrqLine = kMediaVisionMidiPort + 2;
ReceiveRing<64> ring;
int vector = 0;
uint8_t mask_bit = 0;
isr_t old_vector = nullptr;
bool enabled = false;

void mv_isr() {
  while (inp(kStatus) & 0x01) ring.put(inp(kData));
  outp(0x20, 0x20);
}

}  // namespace

int mvMIDIEnable(int enable) {
  if (!enable) {
    mvMIDIDisable();
    return 0;
  }
  if (enabled) return 0;
  if (inp(kStatus) == 0xFF) return -1;  // no card
  int irq = inp(kIrqLine);
  if (irq < 2 || irq > 7) return -1;
  vector = irq + 8;
  mask_bit = uint8_t(1u << irq);
  InterruptsOff off;
  ring.clear();
  old_vector = getvect(vector);
  setvect(vector, mv_isr);
  outp(0x21, uint8_t(inp(0x21) & ~mask_bit));
  outp(kStatus, 0x03);
  enabled = true;
  return 0;
}

void mvMIDIDisable() {
  if (!enabled) return;
  InterruptsOff off;
  outp(kStatus, 0);
  outp(0x21, uint8_t(inp(0x21) | mask_bit));
  setvect(vector, old_vector);
  enabled = false;
}

void mvMIDISendByte(int byte) {
  outp(kData, uint8_t(byte));
}

int mvMIDIGetByte() {
  return ring.get();
}

}  // namespace interface
