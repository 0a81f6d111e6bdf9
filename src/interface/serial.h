// The serial-port driver (8250 UART on COM1 or COM2, 38400 8N1, received
// bytes through IRQ 4 or 3 into a 64-byte ring holding 63 at most).
#pragma once
#include <cstdint>

namespace interface {

extern int16_t base_port;
extern int16_t receive_transmit_port;
extern int16_t interrupt_enable_port;
extern int16_t interupt_identification_port;
extern int16_t line_control_port;
extern int16_t modem_control_port;
extern int16_t line_status_port;
extern int16_t modem_status_port;

int install_serial_irq(int port);
void remove_serial_irq();
int get_serial_byte(int* byte);
int send_serial_byte(int byte);
void init_serial_buffers();
int data_avail_serial();
void interrupt_handler_serial();

}  // namespace interface
