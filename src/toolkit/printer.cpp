/*
 * Prints a screen area by rendering it into a 1-bit bitmap and encoding that bitmap, swath by
 * swath, as HP PCL or Epson bit-image bytes for an LPT port. One shared state, prx, is filled by
 * set_mem_printer_rec, set_prx_solid_output and set_prx_swath_hook and read by print_area.
 * print_area renders, then either hands the whole bitmap to a document job or writes the start
 * bytes, each swath with the hook called between swaths, and the end bytes. The encoders are pure
 * functions of a PrxBitmap, so prx_encode yields the bytes print_area writes when nothing fails or
 * stops.
 */
#include "toolkit/printer.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "platform/lpt.h"
#include "platform/video.h"
#include "toolkit/gfx.h"

namespace toolkit {
namespace {

constexpr int W = platform::kScreenW;
constexpr int H = platform::kScreenH;
// Far beyond any page at any of the drivers' resolutions; keeps a bad
// argument from asking for gigabytes.
constexpr int kMaxDots = 8192;
// Bits 0 to 14 set and bit 15 clear: every palette index inks except 15, white.
constexpr uint16_t kAllButWhite = 0x7FFF;

// linked must be set by link_all_printer_types before set_mem_printer_rec accepts a driver; error
// is cleared at the start of each print_area.
struct {
  bool linked = false;
  PrxDriver driver = PrxDriver::none;
  int port = 0;
  int options[5] = {};
  uint16_t ink = 0;
  int (*hook)(int, int) = nullptr;
  int error = 0;
} prx;

// Copies up to the first NUL, so only strings without embedded zero bytes fit this overload.
void put(std::vector<uint8_t>& out, const char* s) {
  out.insert(out.end(), s, s + std::strlen(s));
}
void put(std::vector<uint8_t>& out, std::initializer_list<uint8_t> bytes) {
  // One at a time: GCC 12 at -O3 mistakes the range insert into an empty
  // vector for an overflow.
  for (uint8_t b : bytes) out.push_back(b);
}

constexpr uint8_t ESC = 0x1B;

// Source pixels [a, b) that make up dot `t` of `n` over `span` pixels: an
// exact partition when shrinking, a single pixel when enlarging.
void dot_span(int t, int n, int span, int* a, int* b) {
  *a = static_cast<int>(static_cast<int64_t>(t) * span / n);
  *b = std::max(*a + 1, static_cast<int>(static_cast<int64_t>(t + 1) * span / n));
}

// Rows y0..y1-1. The compression mode goes out just before the picture's
// first row with ink, where a reader of the stream needs it.
void encode_pcl_rows(const PrxBitmap& b, int y0, int y1, std::vector<uint8_t>& out) {
  auto row = [&](int y) { return b.bits.data() + static_cast<size_t>(y) * b.stride; };
  // Bytes up to the row's last non-zero byte, so trailing blank bytes are left off; 0 for a blank
  // row, which then goes out as ESC*b0W with no data.
  auto used = [&](int y) {
    int n = b.stride;
    while (n > 0 && row(y)[n - 1] == 0) --n;
    return n;
  };
  // Searched over the whole bitmap, not only y0..y1, so the mode goes out once across all swaths;
  // with no ink anywhere first_ink equals height and no mode is sent.
  int first_ink = 0;
  while (first_ink < b.height && used(first_ink) == 0) ++first_ink;
  char head[24];
  for (int y = y0; y < y1; ++y) {
    int n = used(y);
    if (y == first_ink) put(out, "\x1b*b0M");
    // The widest bitmap is 16384 dots, a stride of 2048, so the command stays well inside 24
    // bytes.
    std::snprintf(head, sizeof head, "\x1b*b%dW", n);
    put(out, head);
    out.insert(out.end(), row(y), row(y) + n);
  }
}

// One band of `pins` rows as column bytes, top pin in the high bit.
void encode_epson_band(const PrxBitmap& b, int band, int pins, std::vector<uint8_t>& out) {
  // 1 byte a column for 8 pins, 3 for 24; dot() is false below the bitmap, so a short last band is
  // padded with blank pins.
  const int per_col = pins / 8;
  const int top = band * pins;
  std::vector<uint8_t> cols(static_cast<size_t>(b.width) * per_col, 0);
  int used = 0;
  for (int x = 0; x < b.width; ++x)
    for (int k = 0; k < per_col; ++k) {
      uint8_t v = 0;
      for (int i = 0; i < 8; ++i)
        if (b.dot(x, top + k * 8 + i)) v |= 0x80 >> i;
      cols[static_cast<size_t>(x) * per_col + k] = v;
      // One past the last column with ink: ink only in columns 0 and 299 gives 300 columns sent.
      if (v) used = x + 1;
    }
  if (used > 0) {
    if (pins == 8)
      put(out, {ESC, 'L'});
    else
      put(out, {ESC, '*', 33});
    // Column count low byte first: 300 goes out as 0x2C, 0x01.
    put(out, {static_cast<uint8_t>(used & 0xFF), static_cast<uint8_t>(used >> 8)});
    out.insert(out.end(), cols.begin(), cols.begin() + static_cast<ptrdiff_t>(used) * per_col);
  }
  // CR as well as LF: not every printer taking these bands returns the
  // carriage on a line feed alone.
  put(out, {'\r', '\n'});
}

bool write_port(const std::vector<uint8_t>& out) {
  // An empty buffer counts as written without touching the port.
  return out.empty() || platform::lpt_write(prx.port, out.data(), out.size());
}

int fail(int error) {
  prx.error = error;
  return 0;
}

// A PDF or PNG takes the band whole, as one swath.
int print_to_document(const PrxBitmap& b) {
  // The hook sees one swath of one; the port is closed even after a failure, and a close error is
  // kept only when nothing failed before.
  PrxResolution r = prx_resolution(prx.driver);
  if (!platform::lpt_band(prx.port, b.bits.data(), b.width, b.height, b.stride, r.hdpi, r.vdpi))
    prx.error = kPrxPortError;
  else if (prx.hook && prx.hook(1, 1) == 0)
    prx.error = kPrxStopped;
  if (!platform::lpt_close(prx.port) && prx.error == 0) prx.error = kPrxPortError;
  return prx.error == 0 ? 1 : 0;
}

}  // namespace

void PrxBitmap::resize(int w, int h) {
  width = std::max(w, 0);
  height = std::max(h, 0);
  // Whole bytes per row: width 10 gives stride 2.
  stride = (width + 7) / 8;
  bits.assign(static_cast<size_t>(stride) * height, 0);
}

PrxResolution prx_resolution(PrxDriver d) {
  switch (d) {
    case PrxDriver::pcl:
      return {100, 100, 24};
    case PrxDriver::epson9:
      return {120, 72, 8};
    case PrxDriver::epson24:
      return {120, 180, 24};
    case PrxDriver::none:
      break;
  }
  // The none driver falls back to the PCL figures.
  return {100, 100, 24};
}

PrxBitmap prx_render(const uint8_t* frame, int px1, int py1, int px2, int py2, int width,
                     int height, int left_margin, int top_margin, uint16_t ink_colours,
                     PrxDriver d) {
  PrxBitmap b;
  // Corners are put in order, then clipped to the screen; an area wholly off it returns an empty
  // bitmap, which print_area reports as kPrxBadArea.
  if (px1 > px2) std::swap(px1, px2);
  if (py1 > py2) std::swap(py1, py2);
  px1 = std::max(px1, 0);
  py1 = std::max(py1, 0);
  px2 = std::min(px2, W - 1);
  py2 = std::min(py2, H - 1);
  if (!frame || px1 > px2 || py1 > py2) return b;
  const int cols = px2 - px1 + 1;
  const int rows = py2 - py1 + 1;
  PrxResolution r = prx_resolution(d);
  int w = width > 0 ? width : cols;
  // Rounded w * rows * vdpi / (cols * hdpi): a 640 x 480 area at Epson 9-pin with w 640 gives 288
  // rows, 5.33 by 4 inches, the screen's 4:3.
  int h = height > 0 ? height
                     : static_cast<int>((static_cast<int64_t>(w) * rows * r.vdpi * 2 +
                                         static_cast<int64_t>(cols) * r.hdpi) /
                                        (2 * static_cast<int64_t>(cols) * r.hdpi));
  h = std::max(h, 1);
  left_margin = std::max(left_margin, 0);
  top_margin = std::max(top_margin, 0);
  // Checked after the defaults are filled in, so an absurd size gives an empty bitmap rather than
  // a huge allocation.
  if (w > kMaxDots || h > kMaxDots || left_margin > kMaxDots || top_margin > kMaxDots) return b;
  b.resize(left_margin + w, top_margin + h);
  if (ink_colours == 0) ink_colours = kAllButWhite;

  // Which source columns each dot column covers, worked out once.
  std::vector<int> xa(w), xb(w);
  // Shrinking 640 pixels to 320 dots, dot 5 covers pixels 10 and 11; enlarging to 1280 dots, dot 5
  // covers pixel 2 alone.
  for (int tx = 0; tx < w; ++tx) dot_span(tx, w, cols, &xa[tx], &xb[tx]);
  for (int ty = 0; ty < h; ++ty) {
    int ya, yb;
    dot_span(ty, h, rows, &ya, &yb);
    for (int tx = 0; tx < w; ++tx) {
      bool ink = false;
      for (int sy = ya; sy < yb && !ink; ++sy) {
        const uint8_t* p = frame + static_cast<size_t>(py1 + sy) * W + px1;
        for (int sx = xa[tx]; sx < xb[tx]; ++sx)
          if (ink_colours & (1u << (p[sx] & 15))) {
            ink = true;
            break;
          }
      }
      if (ink) b.set(left_margin + tx, top_margin + ty);
    }
  }
  return b;
}

int prx_swath_count(PrxDriver d, const PrxBitmap& b) {
  if (d == PrxDriver::none) return 0;
  int rows = prx_resolution(d).swath_rows;
  // Rounded up: a height of 290 at 8 rows a swath gives 37 swaths.
  return (b.height + rows - 1) / rows;
}

void prx_encode_start(PrxDriver d, std::vector<uint8_t>& out) {
  switch (d) {
    case PrxDriver::pcl:
      // Resolution, then raster graphics from the cursor's column.
      put(out, "\x1b*t100R\x1b*r1A");
      break;
    case PrxDriver::epson9:
      put(out, {ESC, '3', 24});  // 24/216": one band of 8 dots at 1/72"
      break;
    case PrxDriver::epson24:
      put(out, {ESC, '3', 24});  // 24/180" on a 24-pin printer
      break;
    case PrxDriver::none:
      break;
  }
}

void prx_encode_swath(PrxDriver d, const PrxBitmap& b, int swath, std::vector<uint8_t>& out) {
  // An out-of-range swath adds nothing to out.
  if (swath < 0 || swath >= prx_swath_count(d, b)) return;
  switch (d) {
    case PrxDriver::pcl: {
      int rows = prx_resolution(d).swath_rows;
      // The last PCL swath may be short: a height of 50 ends with rows 48 and 49.
      encode_pcl_rows(b, swath * rows, std::min(b.height, (swath + 1) * rows), out);
      break;
    }
    case PrxDriver::epson9:
      encode_epson_band(b, swath, 8, out);
      break;
    case PrxDriver::epson24:
      encode_epson_band(b, swath, 24, out);
      break;
    case PrxDriver::none:
      break;
  }
}

void prx_encode_end(PrxDriver d, std::vector<uint8_t>& out) {
  switch (d) {
    case PrxDriver::pcl:
      put(out, "\x1b*rB");
      break;
    case PrxDriver::epson9:
    case PrxDriver::epson24:
      put(out, {ESC, '2'});  // back to 1/6" for the text that follows
      break;
    case PrxDriver::none:
      break;
  }
}

std::vector<uint8_t> prx_encode(PrxDriver d, const PrxBitmap& b) {
  std::vector<uint8_t> out;
  prx_encode_start(d, out);
  for (int s = 0, n = prx_swath_count(d, b); s < n; ++s) prx_encode_swath(d, b, s, out);
  prx_encode_end(d, out);
  return out;
}

int get_printer_status(int port) {
  return platform::lpt_status(port);
}

bool printer_is_file(int port) {
  platform::LptKind k = platform::lpt_target(port).kind;
  return k == platform::LptKind::file || k == platform::LptKind::document;
}

bool printer_is_document(int port) {
  return platform::lpt_target(port).kind == platform::LptKind::document;
}

void link_all_printer_types() {
  prx.linked = true;
}

int set_mem_printer_rec(const char* type, const char* port) {
  // Cleared first, so any rejected call leaves no printer selected and print_area fails with
  // kPrxNoPrinter.
  prx.driver = PrxDriver::none;
  int p = platform::lpt_port_of(port);
  if (!prx.linked || !type || p < 0 || std::strlen(type) != 1) return 0;
  // Type letters are taken in either case.
  switch (std::toupper(static_cast<unsigned char>(type[0]))) {
    case 'A':
      prx.driver = PrxDriver::pcl;
      break;
    case 'G':
      prx.driver = PrxDriver::epson9;
      break;
    case '3':
      prx.driver = PrxDriver::epson24;
      break;
    default:
      return 0;
  }
  prx.port = p;
  return 1;
}

void set_prx_options(int a, int b, int c, int d, int e) {
  int v[5] = {a, b, c, d, e};
  std::copy(v, v + 5, prx.options);
}

void set_prx_solid_output(uint16_t pattern) {
  prx.ink = pattern;
}

void set_prx_swath_hook(int (*hook)(int, int)) {
  prx.hook = hook;
}

int print_area(int x1, int y1, int x2, int y2, int width, int height, int left_margin,
               int top_margin) {
  // Each call starts clean, so printer_error reports only this call's outcome.
  prx.error = 0;
  if (prx.driver == PrxDriver::none) return fail(kPrxNoPrinter);
  PrxBitmap b =
      prx_render(platform::frame(), logical_to_px(x1), logical_to_py(y1), logical_to_px(x2),
                 logical_to_py(y2), width, height, left_margin, top_margin, prx.ink, prx.driver);
  if (b.height == 0) return fail(kPrxBadArea);
  if (!platform::lpt_open(prx.port)) return fail(kPrxPortError);
  // The document path closes the port itself.
  if (platform::lpt_job_is_document(prx.port)) return print_to_document(b);

  std::vector<uint8_t> out;
  prx_encode_start(prx.driver, out);
  const int n = prx_swath_count(prx.driver, b);
  // Each swath is written as soon as it is encoded and the buffer cleared, so only one swath's
  // bytes are held at a time.
  for (int s = 0; s < n; ++s) {
    prx_encode_swath(prx.driver, b, s, out);
    if (!write_port(out)) {
      prx.error = kPrxPortError;
      break;
    }
    out.clear();
    // The hook runs only after its swath was written; returning 0 stops before the next swath.
    if (prx.hook && prx.hook(s + 1, n) == 0) {
      prx.error = kPrxStopped;
      break;
    }
  }
  // Stopped or not, the printer is taken out of graphics; after a failed
  // write the port refuses anything more anyway.
  if (prx.error != kPrxPortError) {
    out.clear();
    prx_encode_end(prx.driver, out);
    if (!write_port(out)) prx.error = kPrxPortError;
  }
  // The port is closed on every path after a successful open; a close failure replaces only a zero
  // error.
  if (!platform::lpt_close(prx.port) && prx.error == 0) prx.error = kPrxPortError;
  return prx.error == 0 ? 1 : 0;
}

int printer_error() {
  return prx.error;
}

}  // namespace toolkit
