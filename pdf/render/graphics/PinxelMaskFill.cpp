// The canvas's own way of painting a glyph mask: straight into the page's pixels when Cairo would
// write the same values, which for small text is most of the time of a page.
#include <cmath>

#include "pdf/render/graphics/TPDFPinxel.h"

void TPDFPinxel::KeepClipRects(const cairo_rectangle_list_t* list) {
  clipRects_.clear();
  clipRectsKept_ = false;
  if (!list || list->status != CAIRO_STATUS_SUCCESS || list->num_rectangles < 0) return;
  for (int i = 0; i < list->num_rectangles; ++i) {
    const cairo_rectangle_t& r = list->rectangles[i];
    const double x1 = r.x + r.width, y1 = r.y + r.height;
    for (double v : {r.x, r.y, x1, y1})
      if (!(std::fabs(v) < 1.0e9) || v != std::floor(v)) {
        clipRects_.clear();
        return;
      }
    if (r.width > 0 && r.height > 0)
      clipRects_.push_back({static_cast<int>(r.x), static_cast<int>(r.y), static_cast<int>(x1), static_cast<int>(y1)});
  }
  clipRectsKept_ = true;
}

bool TPDFPinxel::FillMaskInsideClip(const TCoverageMask& mask, int x, int y) {
  if (mode_ != pmFull || !cr_ || pathOpen_ || !mask.pixels) return false;
  if (ClipIsRegion()) return FillMask(mask, x, y);
  if (clip_.Id() != innerPixelsOf_) {
    innerPixelsOf_ = clip_.Id();
    innerPixels_.clear();
    TCoverageRect inner{0, 0, 0, 0};
    if (clip_.InnerPixels(inner.x0, inner.y0, inner.x1, inner.y1)) innerPixels_.push_back(inner);
  }
  if (innerPixels_.empty()) return false;
  const TCoverageRect& inner = innerPixels_.front();
  const long long right = static_cast<long long>(x) + mask.width;
  const long long bottom = static_cast<long long>(y) + mask.height;
  if (x < inner.x0 || y < inner.y0 || right > inner.x1 || bottom > inner.y1) return false;
  return FillMaskDirectly(mask, x, y, innerPixels_);
}

bool TPDFPinxel::FillMaskDirectly(const TCoverageMask& mask, int x, int y, const std::vector<TCoverageRect>& clip) {
  if (softMask_ || blendMode_ != 0 || !(fillAlpha_ >= 1)) return false;
  cairo_t* cr = cr_.get();
  cairo_surface_t* page = surface_.get();
  // Only onto the page itself (no group pushed), in its own pixels. The colour channels come out the same
  // in either 32-bit layout; an RGB24 page's fourth byte means nothing.
  if (cairo_get_group_target(cr) != page || cairo_surface_get_type(page) != CAIRO_SURFACE_TYPE_IMAGE ||
      (cairo_image_surface_get_format(page) != CAIRO_FORMAT_ARGB32 &&
       cairo_image_surface_get_format(page) != CAIRO_FORMAT_RGB24))
    return false;
  double offsetX = 0, offsetY = 0;
  cairo_surface_get_device_offset(page, &offsetX, &offsetY);
  cairo_matrix_t ctm;
  cairo_get_matrix(cr, &ctm);
  if (offsetX != 0 || offsetY != 0 || ctm.xx != 1 || ctm.yx != 0 || ctm.xy != 0 || ctm.yy != 1 || ctm.x0 != 0 ||
      ctm.y0 != 0)
    return false;
  cairo_surface_flush(page);
  TCoverageTarget target;
  target.pixels = cairo_image_surface_get_data(page);
  target.stride = cairo_image_surface_get_stride(page);
  target.width = cairo_image_surface_get_width(page);
  target.height = cairo_image_surface_get_height(page);
  if (!target.pixels) return false;
  const TCoverageRect changed =
      FillCoverage(target, mask.pixels, mask.stride, mask.width, mask.height, x, y, ColorToArgb(fillColor_, 1.0), clip);
  if (changed.x1 > changed.x0)
    cairo_surface_mark_dirty_rectangle(page, changed.x0, changed.y0, changed.x1 - changed.x0, changed.y1 - changed.y0);
  return true;
}
