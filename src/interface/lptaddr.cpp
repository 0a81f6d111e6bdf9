/*
 * Reads the BIOS base addresses of printer ports 0 to 2 into the three outputs.
 */
#include "interface/lptaddr.h"

#include "platform/bios.h"

namespace interface {

void get_printer_addresses(int* lpt1, int* lpt2, int* lpt3) {
  *lpt1 = platform::bios_printer_port(0);
  *lpt2 = platform::bios_printer_port(1);
  *lpt3 = platform::bios_printer_port(2);
}

}  // namespace interface
