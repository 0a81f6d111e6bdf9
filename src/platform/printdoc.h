// Print jobs written as documents instead of printer bytes: the 1-bit
// bands the printer drivers would print, laid out top to bottom on Letter
// pages (8.5 x 11 in) of a PDF file, or of PNG pictures, one a page.
//
// Nothing appears under the final name until the whole document is
// written: the pages go to hidden names beside it and are renamed at the
// end, and a failure removes them.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

enum class DocFormat { none, pdf, png };
// By the name's ending, ".pdf" or ".png" in any case.
DocFormat doc_format_of(const std::string& path);

// The name of page `page` (from 1) of a PNG document "NAME.png":
// "NAME-1.png", "NAME-2.png", ...
std::string doc_png_page_name(const std::string& path, int page);

inline constexpr double kDocPageWidthIn = 8.5, kDocPageHeightIn = 11.0;
inline constexpr double kDocTopIn = 0.5, kDocLeftIn = 0.25;

class PrintDoc {
 public:
  PrintDoc();
  ~PrintDoc();  // abandons a document not finished
  PrintDoc(const PrintDoc&) = delete;
  PrintDoc& operator=(const PrintDoc&) = delete;

  // Every call returns 0 or an errno value; after a failure the document
  // takes nothing more and finish() gives the same error.
  int begin(const std::string& path, DocFormat format);
  // A band below the previous one: `bits` holds `height` rows of `stride`
  // bytes, most significant bit first, a set bit black. Its dots are
  // 1/hdpi in wide and 1/vdpi in high. A band that does not fit under the
  // others starts a new page.
  int band(const uint8_t* bits, int width, int height, int stride, int hdpi, int vdpi);
  // Ends the page; an empty page is not kept.
  int page_break();
  // Writes the last page and puts the document under its name.
  int finish();
  // Drops whatever was written.
  void abandon();

  int pages() const { return pages_; }

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
  int pages_ = 0;
};

}  // namespace platform
