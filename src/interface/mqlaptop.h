// The receive handlers of the Music Quest parallel interfaces: the vendor
// driver's interrupt read, then a 100-byte ring holding 99 at most.
#pragma once

namespace interface {

void install_mqlaptop_irq(int kind, int irq);
void remove_mqlaptop_irq();
void interrupt_handler_2portse();
void interrupt_handler_note1();
void interrupt_handler_1plus();
int get_mqlaptop_byte(int* byte, int* status);
void init_mqlaptop_buffers();
int data_avail_mqlaptop();

}  // namespace interface
