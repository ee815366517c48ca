#include "pdf/render/graphics/TPrintJobDocument.h"

#include <cairo-pdf.h>

namespace {

// A job of many pages at a high resolution is large; past this it is refused rather than exhaust memory.
constexpr size_t kMaxJobBytes = size_t(1) << 30;
constexpr int kMaxJobPages = 10000;

}  // namespace

TPrintJobDocument::TPrintJobDocument() = default;
TPrintJobDocument::~TPrintJobDocument() = default;

cairo_status_t TPrintJobDocument::Write(void* closure, const unsigned char* data, unsigned int length) {
  auto* self = static_cast<TPrintJobDocument*>(closure);
  if (self->bytes_.size() + length > kMaxJobBytes) return CAIRO_STATUS_WRITE_ERROR;
  self->bytes_.append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

bool TPrintJobDocument::AddSheet(const platform::Bitmap& sheet, int xdpi, int ydpi) {
  if (failed_ || finished_ || sheet.Empty() || xdpi < 1 || ydpi < 1 || pages_ >= kMaxJobPages) return false;
  const double width = sheet.Width() * 72.0 / xdpi, height = sheet.Height() * 72.0 / ydpi;
  if (!pdf_) {
    pdf_.reset(cairo_pdf_surface_create_for_stream(&TPrintJobDocument::Write, this, width, height));
    if (cairo_surface_status(pdf_.get()) != CAIRO_STATUS_SUCCESS) {
      failed_ = true;
      return false;
    }
  }
  cairo_pdf_surface_set_size(pdf_.get(), width, height);
  CairoSurface picture = PageSurfaceFromBitmap(sheet);
  if (!picture) return false;
  CairoContext cr(cairo_create(pdf_.get()));
  cairo_scale(cr.get(), 72.0 / xdpi, 72.0 / ydpi);
  cairo_set_source_surface(cr.get(), picture.get(), 0, 0);
  // The printer's own pixels: no smoothing between them.
  cairo_pattern_set_filter(cairo_get_source(cr.get()), CAIRO_FILTER_NEAREST);
  cairo_paint(cr.get());
  cairo_show_page(cr.get());
  if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS || cairo_surface_status(pdf_.get()) != CAIRO_STATUS_SUCCESS) {
    failed_ = true;
    return false;
  }
  ++pages_;
  return true;
}

const std::string& TPrintJobDocument::Finish() {
  if (!finished_) {
    finished_ = true;
    if (pdf_) {
      cairo_surface_finish(pdf_.get());
      if (cairo_surface_status(pdf_.get()) != CAIRO_STATUS_SUCCESS) failed_ = true;
      pdf_.reset();
    }
    if (failed_ || pages_ == 0) bytes_.clear();
  }
  return bytes_;
}
