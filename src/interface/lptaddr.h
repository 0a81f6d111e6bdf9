// The printer-port base addresses from the BIOS data area (0 = none).
#pragma once

namespace interface {
void get_printer_addresses(int* lpt1, int* lpt2, int* lpt3);
}
