// The CPU's interrupt discipline, the interrupt vector table, the 8259
// interrupt controller and port I/O.
//
// One process-wide lock stands for the interrupt flag. disable()/enable()
// nest by count on the calling thread (a handler already holds the lock when
// it runs; enable() at count 0 does nothing). Every interrupt handler runs
// holding the lock, on whichever thread raised the interrupt.
#pragma once
#include <cstdint>

namespace platform {

void disable();
void enable();
class InterruptsOff {
 public:
  InterruptsOff() { disable(); }
  ~InterruptsOff() { enable(); }
  InterruptsOff(const InterruptsOff&) = delete;
  InterruptsOff& operator=(const InterruptsOff&) = delete;
};
bool interrupts_disabled();  // by the calling thread

using isr_t = void (*)();
isr_t getvect(int vector);
void setvect(int vector, isr_t handler);

// Raises hardware interrupt line irq (0..15): unless masked at the 8259
// (port 0x21 / 0xA1), runs the handler at vector 8 + irq (0x70 + irq - 8
// for the second controller) holding the lock. Handlers acknowledge with
// outp(0x20, 0x20) as on the PC.
void raise_irq(int irq);

uint8_t inp(uint16_t port);
void outp(uint16_t port, uint8_t value);

// A device model answering a range of I/O ports. Calls come with the
// interrupt lock held or not, as the caller's code has it.
struct PortDevice {
  virtual ~PortDevice() = default;
  virtual uint8_t read(uint16_t port) = 0;
  virtual void write(uint16_t port, uint8_t value) = 0;
};
// Ports no device answers read 0xFF and ignore writes.
void register_ports(uint16_t first, uint16_t count, PortDevice* device);
void unregister_ports(PortDevice* device);

}  // namespace platform
