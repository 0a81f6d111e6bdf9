/*
 * Drives an 8250 UART on COM1 or COM2: install_serial_irq sets the register addresses, hooks the
 * receive interrupt and programs the line; the handler fills the ring, which get_serial_byte
 * drains.
 */
#include "interface/serial.h"

#include "interface/ring.h"
#include "platform/irq.h"

namespace interface {

using namespace platform;

int16_t base_port;
int16_t receive_transmit_port;
int16_t interrupt_enable_port;
int16_t interupt_identification_port;
int16_t line_control_port;
int16_t modem_control_port;
int16_t line_status_port;
int16_t modem_status_port;

namespace {

// Holds 63 bytes; bytes arriving while 63 wait are dropped.
ReceiveRing<64, 63> ring;
int vector = 0x0C;
uint8_t mask_bit = 0x10;
isr_t old_vector = nullptr;

}  // namespace

void init_serial_buffers() {
  ring.clear();
}

int data_avail_serial() {
  return ring.waiting() != 0;
}

// Reads at least one byte, then more while line status reports data ready; then acknowledges the
// master interrupt controller.
void interrupt_handler_serial() {
  do {
    ring.put(inp(uint16_t(receive_transmit_port)));
  } while (inp(uint16_t(line_status_port)) & 0x01);
  outp(0x20, 0x20);
}

int install_serial_irq(int port) {
  if (port == 1) {
    base_port = 0x3F8;
    vector = 0x0C;
    mask_bit = 0x10;
  } else {
    base_port = 0x2F8;
    vector = 0x0B;
    mask_bit = 0x08;
  }
  receive_transmit_port = base_port;
  interrupt_enable_port = int16_t(base_port + 1);
  interupt_identification_port = int16_t(base_port + 2);
  line_control_port = int16_t(base_port + 3);
  modem_control_port = int16_t(base_port + 4);
  line_status_port = int16_t(base_port + 5);
  modem_status_port = int16_t(base_port + 6);
  init_serial_buffers();

  old_vector = getvect(vector);
  disable();
  setvect(vector, interrupt_handler_serial);
  outp(0x21, uint8_t(inp(0x21) & ~mask_bit));
  enable();

  // 0x80 opens the divisor latch for the divisor; 0x03 closes it and sets 8 bits, no parity, one
  // stop bit.
  outp(uint16_t(line_control_port), 0x80);
  outp(uint16_t(receive_transmit_port), 3);  // 115200 / 3 = 38400 baud
  outp(uint16_t(interrupt_enable_port), 0);
  outp(uint16_t(line_control_port), 0x03);
  // 0x0B raises DTR, RTS and OUT2, which lets the UART's interrupt reach the controller.
  outp(uint16_t(modem_control_port), 0x0B);
  outp(uint16_t(interrupt_enable_port), 0x01);
  return 1;
}

void remove_serial_irq() {
  disable();
  outp(0x21, uint8_t(inp(0x21) | mask_bit));
  outp(uint16_t(interrupt_enable_port), 0);
  outp(uint16_t(modem_control_port), 0);
  setvect(vector, old_vector);
  enable();
}

int get_serial_byte(int* byte) {
  *byte = ring.get();
  return *byte >= 0;
}

// Polls the transmit-empty bit up to 1000 times; 0 when sent, -1 when the transmitter stayed busy.
int send_serial_byte(int byte) {
  for (int i = 0; i < 1000; ++i) {
    if (inp(uint16_t(line_status_port)) & 0x20) {
      outp(uint16_t(receive_transmit_port), uint8_t(byte));
      return 0;
    }
  }
  return -1;
}

}  // namespace interface
