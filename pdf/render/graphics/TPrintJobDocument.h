#pragma once
// The document a print job sends: one PDF page a sheet, each the drawn sheet as a picture at the
// printer's resolution, so what the printer shows is what the printer output drew.
#include <cstdint>
#include <string>

#include "pdf/render/graphics/CairoImage.h"
#include "platform/graphics/bitmap.h"

class TPrintJobDocument {
 public:
  TPrintJobDocument();
  ~TPrintJobDocument();
  TPrintJobDocument(const TPrintJobDocument&) = delete;
  TPrintJobDocument& operator=(const TPrintJobDocument&) = delete;

  // Adds the sheet (drawn at xdpi by ydpi). False when the document would grow past its bound or Cairo
  // failed; the pages before stay.
  bool AddSheet(const platform::Bitmap& sheet, int xdpi, int ydpi);
  int PageCount() const { return pages_; }
  // Ends the document and gives its bytes; empty when no page was added or Cairo failed.
  const std::string& Finish();

 private:
  static cairo_status_t Write(void* closure, const unsigned char* data, unsigned int length);

  std::string bytes_;
  CairoSurface pdf_;
  int pages_ = 0;
  bool failed_ = false;
  bool finished_ = false;
};
