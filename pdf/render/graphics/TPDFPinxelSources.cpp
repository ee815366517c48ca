// Paints whose colours are computed per device pixel: they are drawn in bands of rows, each band an
// image at the device grid painted through the clip (and the path), so edges are smoothed exactly as
// the canvas smooths a plain fill.
#include <algorithm>
#include <cmath>

#include "pdf/render/graphics/TPDFPinxel.h"

namespace {

constexpr int kBandRows = 64;
// Cairo's fixed-point coordinates reach about this far.
constexpr double kMaxCoord = 4.0e6;

struct PixelRect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool Empty() const { return x1 <= x0 || y1 <= y0; }
};

// Whole device pixels that the extents touch, within the surface and the clip.
PixelRect Covered(cairo_t* cr, cairo_surface_t* surface, double ex0, double ey0, double ex1, double ey1) {
  double cx0 = 0, cy0 = 0, cx1 = 0, cy1 = 0;
  cairo_clip_extents(cr, &cx0, &cy0, &cx1, &cy1);
  const double width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
  const double left = std::max({ex0, cx0, 0.0}), top = std::max({ey0, cy0, 0.0});
  const double right = std::min({ex1, cx1, width}), bottom = std::min({ey1, cy1, height});
  if (!(left < right) || !(top < bottom)) return {};
  return {int(std::floor(left)), int(std::floor(top)), int(std::ceil(right)), int(std::ceil(bottom))};
}

}  // namespace

void TPDFPinxel::PaintBands(TPDFPixelSource& source, const cairo_path_t* path, char how, double alpha, int x0, int y0,
                            int x1, int y1) {
  cairo_t* cr = cr_.get();
  if (!(alpha > 0)) return;
  alpha = std::min(alpha, 1.0);
  const int width = x1 - x0;
  for (int top = y0; top < y1; top += kBandRows) {
    const int rows = std::min(kBandRows, y1 - top);
    CairoSurface band(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, rows));
    if (cairo_surface_status(band.get()) != CAIRO_STATUS_SUCCESS) {
      lastError_ = "paint too large to draw";
      return;
    }
    cairo_surface_flush(band.get());
    unsigned char* data = cairo_image_surface_get_data(band.get());
    const int stride = cairo_image_surface_get_stride(band.get());
    for (int r = 0; r < rows; ++r) {
      auto* row = reinterpret_cast<uint32_t*>(data + size_t(r) * size_t(stride));
      source.Row(top + r, x0, width, row);
      if (alpha < 1)
        for (int x = 0; x < width; ++x) {
          const uint32_t p = row[x];
          uint32_t scaled = 0;
          for (int shift = 0; shift < 32; shift += 8)
            scaled |= uint32_t(std::lround(((p >> shift) & 255) * alpha)) << shift;
          row[x] = scaled;
        }
    }
    cairo_surface_mark_dirty(band.get());
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_rectangle(cr, x0, top, width, rows);
    cairo_clip(cr);
    if (path) cairo_append_path(cr, path);
    cairo_set_source_surface(cr, band.get(), x0, top);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    if (how == 'f') {
      cairo_fill(cr);
    } else if (how == 's') {
      ApplyStrokeSpace();
      cairo_stroke(cr);
    } else {
      cairo_paint(cr);
    }
    cairo_restore(cr);
  }
}

bool TPDFPinxel::PaintSource(TPDFPixelSource& source, const std::vector<TPDFPoint>& area, double alpha) {
  if (mode_ != pmFull || !cr_) return false;
  cairo_t* cr = cr_.get();
  // A soft mask in force limits a shading as it limits every other paint.
  const bool masked = BeginMasked();
  CairoPath path(cairo_copy_path(cr));
  cairo_save(cr);
  cairo_set_operator(cr, PaintOperator());
  double ex0 = -kMaxCoord, ey0 = -kMaxCoord, ex1 = kMaxCoord, ey1 = kMaxCoord;
  if (!area.empty()) {
    cairo_new_path(cr);
    for (const TPDFPoint& p : area) {
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
        cairo_restore(cr);
        EndMasked(masked);
        return false;
      }
      cairo_line_to(cr, std::clamp(p.x, -kMaxCoord, kMaxCoord), std::clamp(p.y, -kMaxCoord, kMaxCoord));
    }
    cairo_close_path(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_fill_extents(cr, &ex0, &ey0, &ex1, &ey1);
    cairo_clip(cr);
  }
  const PixelRect rect = Covered(cr, surface_.get(), ex0, ey0, ex1, ey1);
  if (!rect.Empty()) PaintBands(source, nullptr, 'p', alpha, rect.x0, rect.y0, rect.x1, rect.y1);
  cairo_restore(cr);
  EndMasked(masked);
  cairo_new_path(cr);
  if (path && path->status == CAIRO_STATUS_SUCCESS) cairo_append_path(cr, path.get());
  RecoverContext();
  return true;
}

bool TPDFPinxel::PaintPathWithSources(bool fill, TPDFPixelSource* fillSource, bool stroke,
                                      TPDFPixelSource* strokeSource) {
  if (mode_ != pmFull || !PathUsable()) return false;
  PadPath();
  cairo_t* cr = cr_.get();
  CairoPath path(cairo_copy_path(cr));
  if (!path || path->status != CAIRO_STATUS_SUCCESS) return false;
  // A soft mask in force limits a pattern as it limits a plain colour.
  const bool masked = BeginMasked();
  double ex0 = 0, ey0 = 0, ex1 = 0, ey1 = 0;
  if (fill) {
    PrepareFill();
    if (fillSource) {
      cairo_fill_extents(cr, &ex0, &ey0, &ex1, &ey1);
      const PixelRect rect = Covered(cr, surface_.get(), ex0, ey0, ex1, ey1);
      if (!rect.Empty()) PaintBands(*fillSource, path.get(), 'f', fillAlpha_, rect.x0, rect.y0, rect.x1, rect.y1);
      // The bands used up the path (Cairo's save and restore leave paths alone).
      cairo_new_path(cr);
      cairo_append_path(cr, path.get());
    } else {
      cairo_fill_preserve(cr);
    }
  }
  if (stroke) {
    PrepareStroke();
    if (strokeSource) {
      StrokeExtents(ex0, ey0, ex1, ey1);
      const PixelRect rect = Covered(cr, surface_.get(), ex0, ey0, ex1, ey1);
      if (!rect.Empty()) PaintBands(*strokeSource, path.get(), 's', strokeAlpha_, rect.x0, rect.y0, rect.x1, rect.y1);
    } else {
      StrokeInSpace();
    }
  }
  EndMasked(masked);
  cairo_new_path(cr);
  cairo_append_path(cr, path.get());
  FinishPaint();
  return true;
}
