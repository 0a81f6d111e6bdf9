// Printer output: screen areas rendered as bitmaps for the printer drivers.
#pragma once
#include <cstdint>

namespace toolkit {

// BIOS printer status byte of LPT1 (0) or LPT2 (1): 0x80 not busy,
// 0x10 selected, 0x20 out of paper, 0x08 I/O error.
int get_printer_status(int port);

void link_all_printer_types();
// Driver letter "A" (HP PCL), "G" (Epson 9-pin), "3" (Epson 24-pin) and port
// "LPT1"/"LPT2"; 0 when the type is unknown.
int set_mem_printer_rec(const char* type, const char* port);
void set_prx_options(int a, int b, int c, int d, int e);
void set_prx_solid_output(uint16_t pattern);
// Called after each swath with its number and the count; 1 goes on, 0 stops.
void set_prx_swath_hook(int (*hook)(int swath, int swaths));
// Prints the logical area; 1 on success, another value on failure with the
// reason in printer_error().
int print_area(int x1, int y1, int x2, int y2, int width, int height, int left_margin,
               int top_margin);
int printer_error();

}  // namespace toolkit
