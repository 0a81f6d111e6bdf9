// Printing the staff: the notation view drawn page by page, each page's
// staff handed to the toolkit's printer output as one band, three or four
// bands a sheet. The port (LPT1 or LPT2) and the printer type come from the
// setup file.
#pragma once
#include <cstdint>

namespace editors {

// The range the dialog chose, in measures.
extern int16_t first_print_measure, last_print_measure;
// Set by the swath hook when the user asks to stop.
extern int16_t print_abort;

// The band: the logical screen area printed, its size in printer dots
// (0 height: the screen's proportions), the margins in dots and the bands a
// sheet holds. setup_printer sets them by printer type.
extern int16_t printx1, printy1, printx2, printy2, printw, printh, left_margin, top_margin,
    bands_per_sheet;

// File > Print staff (Alt-P).
void prt_staf();
// The "Print Staff" dialog: -1 on Cancel, 1 on OK with the range set.
int do_print();
// Opens the port, sends the reset and the title line and selects the
// driver: 0, or -1 with nothing printed.
int setup_printer();
// A form feed, flushed.
void eject_page();
// 8 and 9 line feeds by turns (8 first after setup_printer), for a
// printer on continuous paper.
void eject_lines();
// The toolkit's swath hook: shows the count, 0 (stop) when the user pressed
// a key or a button.
int hook_func(int band, int bands);
// The box "Printing band ... Press any key to quit", the screen under it
// kept.
void display_printing_box();

}  // namespace editors
