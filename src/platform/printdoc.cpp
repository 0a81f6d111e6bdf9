/*
 * Turns 1-bit printer bands into pages and writes them as one PDF or as one PNG per page, drawing
 * through cairo. begin opens the target: for PDF, a hidden file beside the path that cairo streams
 * into. band gathers rows into the current page picture and breaks the page first when the
 * resolution changes or the rows would not fit. page_break renders the picture, and finish syncs
 * the hidden files and renames them to their final names. The first error sticks in Impl::error,
 * and every later call returns it until begin or abandon resets it.
 */
#include "platform/printdoc.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace platform {

namespace {

constexpr double kPt = 72.0;  // PDF units an inch

// Case-insensitive. The name must be longer than the tail, so a bare ".pdf" has no format.
bool ends_with(const std::string& s, const char* tail) {
  size_t n = std::strlen(tail);
  return s.size() > n && strcasecmp(s.c_str() + s.size() - n, tail) == 0;
}

// Keeps the trailing slash so that dir + name joins directly; a name with no slash gives an empty
// folder.
std::string folder_of(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A hidden name beside `path`, created empty and open for writing.
int create_hidden(const std::string& path, std::string* name) {
  // For "out/doc.pdf" in process 42 the first name tried is "out/.doc.pdf.orv42-1". O_EXCL never
  // reuses an existing file; only EEXIST moves on to the next serial, up to 100 tries.
  static unsigned serial = 0;
  const std::string dir = folder_of(path);
  const std::string base = path.substr(dir.size());
  for (int tries = 0; tries < 100; ++tries) {
    *name = dir + "." + base + ".orv" + std::to_string(getpid()) + "-" + std::to_string(++serial);
    int fd = open(name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// A file that outgrows what the system lets it have has run out of room
// as surely as a full disk.
int write_error() {
  return errno == EFBIG ? ENOSPC : errno;
}

// Loops over short writes and retries EINTR. Returns 0 or an errno value, and EIO when write
// reports zero bytes.
int write_all(int fd, const unsigned char* p, size_t n) {
  while (n > 0) {
    ssize_t w = write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return w < 0 ? write_error() : EIO;
    p += w;
    n -= size_t(w);
  }
  return 0;
}

// One band as a cairo A1 surface, whose pixels run from the low bit of each
// byte on this (little-endian) host.
cairo_surface_t* band_surface(const uint8_t* bits, int width, int height, int stride) {
  // A surface that failed to create is returned as is, so the caller checks its status.
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A1, width, height);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) return s;
  cairo_surface_flush(s);
  unsigned char* dst = cairo_image_surface_get_data(s);
  const int dst_stride = cairo_image_surface_get_stride(s);
  const int bytes = (width + 7) / 8;
  for (int y = 0; y < height; ++y) {
    const uint8_t* from = bits + size_t(y) * size_t(stride);
    unsigned char* to = dst + size_t(y) * size_t(dst_stride);
    // Zeroes the whole destination row, so cairo's padding bytes past `bytes` stay blank.
    std::memset(to, 0, size_t(dst_stride));
    for (int i = 0; i < bytes; ++i) {
      uint8_t b = from[i], r = 0;
      // Reverses the bit order: the source's leftmost dot is its high bit, so 0x80 becomes 0x01.
      for (int k = 0; k < 8; ++k)
        if (b & (0x80 >> k)) r |= uint8_t(1u << k);
      to[i] = r;
    }
  }
  cairo_surface_mark_dirty(s);
  return s;
}

// Prefers the errno that write_fn recorded over cairo's generic status, so a full disk reports
// ENOSPC rather than EIO.
int status_error(cairo_status_t st, int written_error) {
  if (st == CAIRO_STATUS_SUCCESS) return 0;
  if (written_error) return written_error;
  return st == CAIRO_STATUS_NO_MEMORY ? ENOMEM : EIO;
}

}  // namespace

DocFormat doc_format_of(const std::string& path) {
  if (ends_with(path, ".pdf")) return DocFormat::pdf;
  if (ends_with(path, ".png")) return DocFormat::png;
  return DocFormat::none;
}

// "scan.png" and "scan" both give "scan-2.png" for page 2.
std::string doc_png_page_name(const std::string& path, int page) {
  std::string stem = ends_with(path, ".png") ? path.substr(0, path.size() - 4) : path;
  return stem + "-" + std::to_string(page) + ".png";
}

struct PrintDoc::Impl {
  std::string path;
  DocFormat format = DocFormat::none;
  int error = 0;
  // PDF: the surface writes through `fd` into `hidden`.
  int fd = -1;
  std::string hidden;
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  // PNG: the finished pages under their hidden names.
  std::vector<std::string> png_pages;
  // The page's bands gathered into one picture, so that its rows stay
  // evenly spaced whatever the reader does with a picture's edges.
  std::vector<uint8_t> page;
  int page_width = 0, page_stride = 0, page_rows = 0, hdpi = 0, vdpi = 0;

  // After the first failure nothing more is written, and cairo keeps getting a write error. The
  // errno is kept in `error` for status_error.
  static cairo_status_t write_fn(void* closure, const unsigned char* data, unsigned int n) {
    Impl* d = static_cast<Impl*>(closure);
    if (d->error == 0) d->error = write_all(d->fd, data, n);
    return d->error ? CAIRO_STATUS_WRITE_ERROR : CAIRO_STATUS_SUCCESS;
  }

  int fail(int e) {
    if (error == 0) error = e;
    return error;
  }

  // Folds cairo's own sticky statuses into `error`, so one failure ends the document.
  int check() {
    if (error) return error;
    if (surface) {
      int e = status_error(cairo_surface_status(surface), error);
      if (e) return fail(e);
    }
    if (cr) {
      int e = status_error(cairo_status(cr), error);
      if (e) return fail(e);
    }
    return 0;
  }

  void drop_cairo() {
    if (cr) cairo_destroy(cr);
    cr = nullptr;
    if (surface) cairo_surface_destroy(surface);
    surface = nullptr;
  }

  // Draws the gathered bands at the top-left margins of the context, whose
  // unit is the inch.
  int draw_page(cairo_t* c) {
    cairo_surface_t* img = band_surface(page.data(), page_width, page_rows, page_stride);
    int e = status_error(cairo_surface_status(img), 0);
    if (!e) {
      cairo_save(c);
      cairo_translate(c, kDocLeftIn, kDocTopIn);
      // Makes one unit one dot, so a row is 1/vdpi inch tall. Masking with black prints the set
      // bits and leaves the clear ones as the page, and NEAREST keeps dots square.
      cairo_scale(c, 1.0 / hdpi, 1.0 / vdpi);
      cairo_set_source_rgb(c, 0, 0, 0);
      cairo_pattern_t* pat = cairo_pattern_create_for_surface(img);
      cairo_pattern_set_filter(pat, CAIRO_FILTER_NEAREST);
      cairo_mask(c, pat);
      cairo_pattern_destroy(pat);
      cairo_restore(c);
    }
    cairo_surface_destroy(img);
    return e ? fail(e) : 0;
  }

  int write_png_page() {
    // Both axes use hdpi, matching the uniform scale below that makes one unit an inch.
    surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, int(kDocPageWidthIn * hdpi),
                                         int(kDocPageHeightIn * hdpi));
    cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_scale(cr, hdpi, hdpi);
    if (int e = draw_page(cr)) return e;
    if (int e = check()) return e;
    std::string name;
    // The page number is the count of pages so far plus one. The hidden file sits beside that
    // page's final name, so the later rename stays within one folder.
    int pfd = create_hidden(doc_png_page_name(path, int(png_pages.size()) + 1), &name);
    if (pfd < 0) return fail(errno);
    png_pages.push_back(name);
    // write_fn writes to `fd`, so it must point at this page before the stream starts.
    fd = pfd;
    cairo_surface_flush(surface);
    int e = status_error(cairo_surface_write_to_png_stream(surface, write_fn, this), error);
    if (!e && fsync(fd) != 0) e = write_error();
    if (close(fd) != 0 && !e) e = write_error();
    fd = -1;
    drop_cairo();
    return e ? fail(e) : 0;
  }

  void remove_hidden() {
    if (fd >= 0) close(fd);
    fd = -1;
    if (!hidden.empty()) unlink(hidden.c_str());
    hidden.clear();
    // Pages still listed here were never renamed; unlinking them leaves no hidden files behind.
    for (const std::string& p : png_pages) unlink(p.c_str());
    png_pages.clear();
  }
};

PrintDoc::PrintDoc() : d_(std::make_unique<Impl>()) {}

PrintDoc::~PrintDoc() {
  abandon();
}

int PrintDoc::begin(const std::string& path, DocFormat format) {
  // Discards any unfinished document first.
  abandon();
  pages_ = 0;
  d_->path = path;
  d_->format = format;
  if (format == DocFormat::none) return d_->fail(EINVAL);
  if (format == DocFormat::png) {
    // Its pages are created one by one later; a folder that takes no file
    // is refused now, as opening a PDF would be.
    const std::string dir = folder_of(path);
    return access(dir.empty() ? "." : dir.c_str(), W_OK | X_OK) == 0 ? 0 : d_->fail(errno);
  }
  d_->fd = create_hidden(path, &d_->hidden);
  if (d_->fd < 0) return d_->fail(errno);
  // The page size is given in points; the scale that follows makes the drawing unit the inch.
  d_->surface = cairo_pdf_surface_create_for_stream(Impl::write_fn, d_.get(), kDocPageWidthIn * kPt,
                                                    kDocPageHeightIn * kPt);
  d_->cr = cairo_create(d_->surface);
  cairo_scale(d_->cr, kPt, kPt);
  return d_->check();
}

int PrintDoc::band(const uint8_t* bits, int width, int height, int stride, int dpi_x, int dpi_y) {
  Impl& d = *d_;
  if (int e = d.check()) return e;
  if (d.format == DocFormat::none) return d.fail(EBADF);
  // An empty band or a band with a zero resolution is ignored and still succeeds.
  if (width <= 0 || height <= 0 || dpi_x <= 0 || dpi_y <= 0) return 0;
  const double room_in = kDocPageHeightIn - 2 * kDocTopIn;
  // Breaks the page when the resolution changes or the rows would pass the height left inside the
  // top margin and an equal bottom margin.
  if (d.page_rows > 0 &&
      (dpi_x != d.hdpi || dpi_y != d.vdpi || double(d.page_rows + height) / dpi_y > room_in))
    if (int e = page_break()) return e;
  if (d.page_rows == 0) {
    d.hdpi = dpi_x;
    d.vdpi = dpi_y;
    // The page runs from the left margin to the paper's right edge; the stride rounds up to whole
    // bytes.
    d.page_width = int((kDocPageWidthIn - kDocLeftIn) * dpi_x);
    d.page_stride = (d.page_width + 7) / 8;
    d.page.clear();
  }
  // What reaches past the paper's right edge is lost, as on a printer.
  const int kept = std::min(width, d.page_width);
  const int bytes = (kept + 7) / 8;
  // For kept = 10: bytes = 2, and 0xFF00 >> 2 truncated to 8 bits is 0xC0, which keeps the last
  // byte's two leftmost dots.
  const uint8_t last_mask = (kept & 7) ? uint8_t(0xFF00 >> (kept & 7)) : uint8_t(0xFF);
  for (int y = 0; y < height; ++y) {
    const size_t at = d.page.size();
    d.page.resize(at + size_t(d.page_stride), 0);
    std::memcpy(d.page.data() + at, bits + size_t(y) * size_t(stride), size_t(bytes));
    d.page[at + size_t(bytes) - 1] &= last_mask;
  }
  d.page_rows += height;
  return 0;
}

int PrintDoc::page_break() {
  Impl& d = *d_;
  if (int e = d.check()) return e;
  // An empty page is a no-op, so repeated breaks add no blank pages.
  if (d.page_rows == 0) return 0;
  int e = d.format == DocFormat::png ? d.write_png_page() : d.draw_page(d.cr);
  if (!e && d.format == DocFormat::pdf) {
    cairo_show_page(d.cr);
    e = d.check();
  }
  // The gathered rows are dropped even on failure; pages_ counts only pages that were written.
  d.page_rows = 0;
  d.page.clear();
  if (!e) ++pages_;
  return e;
}

int PrintDoc::finish() {
  // Calling finish with no begin, or after abandon, gives EBADF.
  if (d_->format == DocFormat::none) return d_->fail(EBADF);
  int e = page_break();
  if (!e && d_->format == DocFormat::pdf) {
    // A document with no band still gets its one blank page.
    if (pages_ == 0) {
      cairo_show_page(d_->cr);
      pages_ = 1;
    }
    // Pushes cairo's remaining output through write_fn before the sync and close.
    cairo_surface_finish(d_->surface);
    e = d_->check();
    d_->drop_cairo();
    if (!e && fsync(d_->fd) != 0) e = d_->fail(write_error());
    if (close(d_->fd) != 0 && !e) e = d_->fail(write_error());
    d_->fd = -1;
    // The target path is replaced only after the whole PDF is written and synced.
    if (!e && rename(d_->hidden.c_str(), d_->path.c_str()) != 0) e = d_->fail(errno);
    if (!e) d_->hidden.clear();
  }
  if (!e && d_->format == DocFormat::png) {
    // Renames stop at the first failure. Pages renamed before it stay, and abandon deletes the
    // rest.
    for (size_t i = 0; i < d_->png_pages.size() && !e; ++i)
      if (rename(d_->png_pages[i].c_str(), doc_png_page_name(d_->path, int(i) + 1).c_str()) != 0)
        e = d_->fail(errno);
    if (!e) d_->png_pages.clear();
  }
  if (!e) {
    // Syncs the folder so the renames last; a failure here is ignored.
    std::string dir = folder_of(d_->path);
    int dfd = open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
      fsync(dfd);
      close(dfd);
    }
  }
  // abandon resets the state and deletes whatever hidden files a failure left.
  const int result = e;
  abandon();
  return result;
}

void PrintDoc::abandon() {
  d_->drop_cairo();
  d_->remove_hidden();
  d_->error = 0;
  // With no format, band and finish refuse with EBADF until the next begin.
  d_->format = DocFormat::none;
  d_->page.clear();
  d_->page_rows = 0;
}

}  // namespace platform
