// Printer output: screen areas rendered as bitmaps for the printer drivers.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace toolkit {

// BIOS printer status byte of LPT1 (0) or LPT2 (1): 0x80 not busy,
// 0x10 selected, 0x20 out of paper, 0x08 I/O error.
int get_printer_status(int port);
enum : int { kPrinterSelected = 0x10, kPrinterNotBusy = 0x80 };
// Whether the port writes into a file rather than to a printer (no status
// to ask then), and whether that file is a PDF or PNG document, which takes
// the bands as pictures and a form feed as the end of a page.
bool printer_is_file(int port);
bool printer_is_document(int port);

// Makes the drivers known to set_mem_printer_rec.
void link_all_printer_types();
// Driver letter "A" (HP PCL), "G" (Epson 9-pin), "3" (Epson 24-pin) and port
// "LPT1"/"LPT2"; 0 when the type is unknown (no driver is selected then).
int set_mem_printer_rec(const char* type, const char* port);
// The option word is kept as given; the drivers have one mode each, so the
// programs' (1, 0, -1, 0, 0) and a cleared word print alike.
void set_prx_options(int a, int b, int c, int d, int e);
// Which colours print: bit i set makes pixels of palette index i a solid
// black dot, others stay paper. 0 (the start value) means every colour but
// white (15).
void set_prx_solid_output(uint16_t pattern);
// Called after each swath with its number and the count; 1 goes on, 0 stops.
void set_prx_swath_hook(int (*hook)(int swath, int swaths));
// Prints the logical area; 1 on success, another value on failure with the
// reason in printer_error().
//
// width is the picture's width in printer dots (0: one dot per screen
// pixel); height its height in dots, 0 keeping the screen's proportions at
// the printer's resolution; the margins are blank dots left of and above
// the picture. Resolutions: HP 100 x 100 dpi, Epson 9-pin 120 x 72, Epson
// 24-pin 120 x 180. The print head ends at the left edge below the picture
// and the page is not ejected, so that further areas print below it; a
// swath hook that stops ends the graphics cleanly too.
//
// The bytes go to the port's open job (see platform/lpt.h), or to a job of
// their own when none is open.
int print_area(int x1, int y1, int x2, int y2, int width, int height, int left_margin,
               int top_margin);
int printer_error();

enum : int {
  kPrxNoPrinter = 1,  // no driver selected
  kPrxBadArea = 2,    // the area is off the screen, or the size is absurd
  kPrxPortError = 3,  // the port could not be opened or a write failed
  kPrxStopped = 4,    // the swath hook said stop
};

// ---- the drivers themselves, as pure functions ----

// A 1-bit picture in PBM's raw layout: rows top to bottom, each packed
// most significant bit first, rows padded to whole bytes; a set bit is ink.
struct PrxBitmap {
  int width = 0, height = 0, stride = 0;
  std::vector<uint8_t> bits;

  void resize(int w, int h);
  bool dot(int x, int y) const {
    return x >= 0 && y >= 0 && x < width && y < height &&
           (bits[static_cast<size_t>(y) * stride + x / 8] & (0x80 >> (x & 7)));
  }
  void set(int x, int y) { bits[static_cast<size_t>(y) * stride + x / 8] |= 0x80 >> (x & 7); }
};

enum class PrxDriver { none, pcl, epson9, epson24 };
struct PrxResolution {
  int hdpi, vdpi, swath_rows;
};
PrxResolution prx_resolution(PrxDriver d);

// The screen pixels (px1, py1)..(px2, py2), both corners included, of a
// 640 x 480 frame of palette indices, scaled to width x height dots (see
// print_area) with the margins added. Scaling down keeps any ink that falls
// into a dot, so one-pixel staff lines survive.
PrxBitmap prx_render(const uint8_t* frame, int px1, int py1, int px2, int py2, int width,
                     int height, int left_margin, int top_margin, uint16_t ink_colours,
                     PrxDriver d);

// The printer language: what goes before the swaths, each swath, and what
// goes after. HP: raster graphics at 100 dpi, uncompressed rows (mode 0 set before
// the first row with ink) with their trailing blank bytes left off, 24
// rows a swath. Epson 9-pin: line
// spacing 24/216", ESC L 120-dpi bit images (also what IBM's Proprinter
// takes), one 8-dot band a swath, trailing blank columns left off, a blank
// band just CR LF; the normal 1/6" spacing back at the end. Epson 24-pin:
// spacing 24/180", ESC * 33 bands of 24 dots (3 bytes a column).
int prx_swath_count(PrxDriver d, const PrxBitmap& b);
void prx_encode_start(PrxDriver d, std::vector<uint8_t>& out);
void prx_encode_swath(PrxDriver d, const PrxBitmap& b, int swath, std::vector<uint8_t>& out);
void prx_encode_end(PrxDriver d, std::vector<uint8_t>& out);
std::vector<uint8_t> prx_encode(PrxDriver d, const PrxBitmap& b);

}  // namespace toolkit
