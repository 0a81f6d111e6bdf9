/*
 * Prints the current track as staff notation. prt_staf runs the "Print Staff" dialog through
 * do_print and checks that the port is ready. setup_printer then opens the port, sends the model's
 * reset and the track's title, and hands the toolkit a driver. print_bands steps now_time through
 * the chosen measures, redraws the notation view each time and prints one screen area per band.
 * hook_func shows progress and lets a key or button press set print_abort, and at the end now_time
 * and the screen are put back.
 */
#include "editors/prt_staf.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/routines.h"
#include "core/screen.h"
#include "engine/sequart.h"
#include "interface/intrface.h"
#include "platform/dos.h"
#include "store/report.h"
#include "store/song.h"
#include "toolkit/events.h"
#include "toolkit/gfx.h"
#include "toolkit/menus.h"
#include "toolkit/printer.h"
#include "toolkit/text.h"
#include "ui/dialogs.h"
#include "ui/messages.h"
#include "ui/popup.h"

namespace editors {

// Kept between runs, so the dialog reopens with the last range chosen.
int16_t first_print_measure = 1, last_print_measure = 999;
int16_t print_abort = 0;
int16_t printx1, printy1, printx2, printy2, printw, printh, left_margin, top_margin,
    bands_per_sheet;

namespace {

using store::sd;

// Null while the port is closed; put and the eject functions then send nothing.
FILE* prn = nullptr;
// Line feeds for the next eject_lines: 8 and 9 by turns.
int next_lines = 8;
// Whether the screen under the printing box is still saved.
bool box_saved = false;

const char* port_name() {
  return interface::PRINTER_PORT == 0 ? "LPT1" : "LPT2";
}

void put(const void* bytes, size_t n) {
  if (prn) platform::dos_fwrite(bytes, 1, n, prn);
}
void put(const char* text) {
  put(text, std::strlen(text));
}

void close_port() {
  if (prn) platform::dos_fclose(prn);
  prn = nullptr;
}

// Reached twice on an abort, from hook_func and again from prt_staf; box_saved lets the saved
// screen be popped only once.
void restore_box() {
  if (!box_saved) return;
  toolkit::hidden_pointer h;
  toolkit::pop_video_block();
  box_saved = false;
}

// The staff is black; the grid, the beat pointer and the selection colours
// stay off the paper.
constexpr uint16_t kStaffInk = 0x0001;

// width and height are in printer dots, and a height of 0 keeps the screen's proportions. reset is
// sent first and title_end follows the track name. driver is the name given to
// set_mem_printer_rec, and bands is how many bands fit on a sheet.
struct printer_model {
  int16_t width, height, margin, bands;
  const char* reset;
  const char* title_end;
  const char* driver;
};

// Types 0 and 3 share one model and types 1 and 2 another. Any other type gives null, which
// setup_printer reports as an invalid printer.
const printer_model* model_of(int type) {
  static const printer_model hp{680,
                                239,
                                50,
                                4,
                                "\x1b"
                                "E",
                                "\r",
                                "A"};
  static const printer_model epson9{750, 0, 25, 3, "\x1b@", "\r\n", "G"};
  static const printer_model epson24{750, 0, 25, 3, "\x1b@", "\r\n", "3"};
  switch (type) {
    case 0:
    case 3:
      return &hp;
    case 1:
    case 2:
      return &epson9;
    case 4:
      return &epson24;
    default:
      return nullptr;
  }
}

// atoi gives 0 for text that is not a number, so "abc" becomes 1, "-3" becomes 1 and "1500"
// becomes 999.
int parse_measure(const char* text) {
  int v = std::atoi(text);
  return v <= 0 ? 1 : std::min(v, 999);
}

// A sheet is full: the next band starts a new one. A PDF or PNG is cut into
// pages by form feeds whatever the printer type.
void new_sheet() {
  // Only type 4 printing to paper is fed with line feeds; every other case gets a form feed.
  if (interface::PRINTER_TYPE == 4 && !toolkit::printer_is_document(interface::PRINTER_PORT))
    eject_lines();
  else
    eject_page();
}

// The bands from now_time to `end`; stops at the first failure or when the
// user asks.
void print_bands(uint32_t end) {
  // Each band covers two measures. With numerator 4 and tpb 120 the step is 960 ticks, and a
  // numerator of 0 counts as 1.
  const uint32_t step = 2u * uint32_t(std::max<int16_t>(sd.numerator, 1)) * store::tpb;
  int band = 0;
  while (store::now_time <= end) {
    // With 4 bands a sheet, bands 1 to 4 fill the first sheet and the fifth starts a new sheet as
    // band 1.
    if (++band > bands_per_sheet) {
      new_sheet();
      band = 1;
    }
    store::report.draw_screen();
    int r = toolkit::print_area(printx1, printy1, printx2, printy2, printw, printh, left_margin,
                                top_margin);
    if (core::crit_err_flag || print_abort) break;
    if (r != 1) {
      ui::msg_print_area_err(toolkit::printer_error());
      break;
    }
    // Checked before adding, so now_time never passes end or wraps. For example, end 1919 and
    // now_time 960 leave 959, which is less than 960, so the loop stops.
    if (end - store::now_time < step) break;
    store::now_time += step;
  }
}

}  // namespace

int do_print() {
  // Clamped so that stored values outside 0..999 still print as a short number in the field.
  std::snprintf(ui::prt_first, sizeof ui::prt_first, "%d",
                std::clamp<int>(first_print_measure, 0, 999));
  std::snprintf(ui::prt_last, sizeof ui::prt_last, "%d",
                std::clamp<int>(last_print_measure, 0, 999));
  if (ui::get_from_popup(700, 400, "Print Staff", 2, ui::prt_struct, 4) != 1) return -1;
  if (ui::prt_all) {
    first_print_measure = 1;
    last_print_measure = 999;
  } else {
    first_print_measure = int16_t(parse_measure(ui::prt_first));
    last_print_measure = int16_t(parse_measure(ui::prt_last));
  }
  return 1;
}

void eject_page() {
  put("\f");
  if (prn) platform::dos_fflush(prn);
}

void eject_lines() {
  for (int i = 0; i < next_lines; ++i) put("\r\n");
  next_lines = next_lines == 8 ? 9 : 8;
  if (prn) platform::dos_fflush(prn);
}

int setup_printer() {
  close_port();
  // Binary mode passes the escape and control bytes through unchanged.
  prn = platform::dos_fopen(port_name(), "wb");
  if (!prn) return -1;
  toolkit::link_all_printer_types();
  const printer_model* m = model_of(interface::PRINTER_TYPE);
  if (!m) {
    ui::msg_invalid_printer();
    close_port();
    return -1;
  }
  printx1 = 0;
  printy1 = 260;
  printx2 = 1269;
  printy2 = 790;
  printw = m->width;
  printh = m->height;
  left_margin = m->margin;
  top_margin = 0;
  bands_per_sheet = m->bands;
  next_lines = 8;
  put(m->reset);
  put("\r\n");
  const store::track_rec& t = sd.tracks[store::current_track];
  // The name may fill its field with no terminator, so strnlen stops at the field's size.
  put(t.name, strnlen(t.name, sizeof t.name));
  put(m->title_end);
  // The title must reach the printer before the driver's graphics do.
  platform::dos_fflush(prn);
  if (toolkit::set_mem_printer_rec(m->driver, port_name()) == 0) {
    close_port();
    return -1;
  }
  toolkit::set_prx_options(1, 0, -1, 0, 0);
  toolkit::set_prx_solid_output(kStaffInk);
  toolkit::set_prx_swath_hook(hook_func);
  return 0;
}

int hook_func(int band, int bands) {
  // Writes the counts into the blank space left after "Printing band" in the box.
  core::cg_prtf(690, 90, 0, 6, core::dflt_fh, 8, "%d of %d", band, bands);
  toolkit::event* e = toolkit::get_event(0);
  // Returning 0 ends the toolkit's output, and print_bands then sees print_abort and stops.
  if (e && (e->flags & (toolkit::kEvKey | toolkit::kEvPress))) {
    print_abort = 1;
    restore_box();
    return 0;
  }
  return 1;
}

void display_printing_box() {
  using namespace toolkit;
  hidden_pointer h;
  box_saved = push_video_block(logical_to_px(390), logical_to_py(130), 251, 56) != 0;
  box(390, 20, 890, 130, kFill | 6);
  // Three outlines, each 2 units inside the last, draw the border.
  for (int i = 0; i < 3; ++i) box(390 + 2 * i, 20 + 2 * i, 890 - 2 * i, 130 - 2 * i, 0);
  auto centred = [](int y, const char* text) {
    int len = int(std::strlen(text));
    int w = get_line_len(core::dflt_fh, text, len) * 2;
    core::cg_prts(640 - w / 2, y, 0, 6, core::dflt_fh, len, text);
  };
  centred(90, "Printing band           ");
  centred(40, "Press any key to quit");
}

void prt_staf() {
  toolkit::set_prx_options(0, 0, 0, 0, 0);
  if (do_print() != 1) {
    store::report.draw_screen();
    return;
  }
  const int port = interface::PRINTER_PORT == 0 ? 0 : 1;
  const int ready = toolkit::kPrinterNotBusy | toolkit::kPrinterSelected;
  // Output to a file skips the status check.
  if (!toolkit::printer_is_file(port) && (toolkit::get_printer_status(port) & ready) != ready) {
    ui::msg_print_off();
    store::report.draw_screen();
    return;
  }
  if (setup_printer() == -1) {
    ui::msg_printer_setup_err();
    store::report.draw_screen();
    return;
  }
  toolkit::clear_menus();
  print_abort = 0;
  core::crit_err_flag = 0;
  if (core::screen_view != core::kNoteView) {
    close_port();
    return;
  }
  const uint32_t saved_now = store::now_time;
  const uint32_t tpm = store::tpm;
  // Measure 1 starts at tick 0; with tpm 480, measure 3 starts at 960.
  store::now_time = uint32_t(first_print_measure - 1) * tpm;
  const uint32_t highest = sd.tracks[store::current_track].highest_time;
  // The last measure is included: measure 4 with tpm 480 ends at tick 1919, and the track's
  // highest_time can cut it shorter.
  const int64_t last = int64_t(last_print_measure) * tpm - 1;
  const int64_t end = std::min<int64_t>(last, highest);
  display_printing_box();
  // When the range starts past the end nothing is printed, but the sheet is still ejected.
  if (end >= int64_t(store::now_time)) print_bands(uint32_t(end));
  eject_page();
  close_port();
  restore_box();
  store::now_time = saved_now;
  store::report.draw_screen();
}

}  // namespace editors
