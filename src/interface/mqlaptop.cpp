/*
 * Receives MIDI from the Music Quest parallel interfaces: install_mqlaptop_irq picks IRQ 5 or 7,
 * empties the ring and hooks one model's handler, which reads the byte through the vendor driver
 * and stores it; get_mqlaptop_byte takes bytes out and remove_mqlaptop_irq unhooks.
 */
#include "interface/mqlaptop.h"

#include "interface/ring.h"
#include "interface/vendor.h"
#include "platform/irq.h"

namespace interface {

using namespace platform;

namespace {

ReceiveRing<100, 99> ring;
int vector = 0x0D;
uint8_t mask_bit = 0x20;
platform::isr_t old_interrupt = nullptr;

void store(int value) {
  ring.put(uint8_t(value & 0xFF));
}

}  // namespace

void interrupt_handler_2portse() {
  store(MQMEIRQREAD());
}
void interrupt_handler_note1() {
  store(MQN1IRQREAD());
}
void interrupt_handler_1plus() {
  store(MQ1PIRQREAD());
}

void init_mqlaptop_buffers() {
  ring.fill(0xFF);
  ring.clear();
}

int data_avail_mqlaptop() {
  return ring.waiting() != 0;
}

void install_mqlaptop_irq(int kind, int irq) {
  if (irq == 7) {
    vector = 0x0F;
    mask_bit = 0x80;
  } else {
    vector = 0x0D;
    mask_bit = 0x20;
  }
  init_mqlaptop_buffers();
  old_interrupt = getvect(vector);
  // Kind 5 is the 2Port/SE, 8 the Note/1, any other the Note/1+.
  isr_t handler = kind == 5   ? interrupt_handler_2portse
                  : kind == 8 ? interrupt_handler_note1
                              : interrupt_handler_1plus;
  disable();
  setvect(vector, handler);
  outp(0x21, uint8_t(inp(0x21) & ~mask_bit));
  enable();
}

void remove_mqlaptop_irq() {
  disable();
  outp(0x21, uint8_t(inp(0x21) | mask_bit));
  setvect(vector, old_interrupt);
  enable();
}

// Status is always -1; returns 1 with the oldest byte, or 0 with byte -1 when the ring is empty.
int get_mqlaptop_byte(int* byte, int* status) {
  *status = -1;
  *byte = ring.get();
  return *byte >= 0;
}

}  // namespace interface
