#include "pdf/render/graphics/TGlyphMaskCache.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

namespace {

// Positions within a pixel a glyph can take, per axis. Coarser steps (quarters, eighths) moved text
// edges visibly against a plain fill of the outlines; text mostly repeats its vertical position, so
// the masks made stay few.
constexpr int kSubpixels = 32;
// Glyphs of an em under this many pixels (thumbnails) take quarter-pixel positions: a 32nd of a pixel
// cannot be seen on them, and 1,024 masks of each glyph would crowd out the ones that repeat.
constexpr double kFinePlacementEm = 6;
constexpr int kCoarseSubpixels = 4;

// Anchors farther out than this are off any page we draw; their masks are not made.
constexpr double kMaxAnchor = 1.0e7;

// The outline's commands as a Cairo path, moved by (dx, dy). A segment starts at the last point given,
// also after a closed figure, as on the canvas.
void AddOutline(cairo_t* cr, const TPDFGenericShape& outline, double dx, double dy) {
  double curX = 0, curY = 0;
  bool started = false;
  auto begin = [&] {
    if (!started) cairo_move_to(cr, curX + dx, curY + dy);
    started = true;
  };
  for (int i = 0; i < outline.Count(); ++i) {
    const TPDFShapeCommand& c = outline.Command(i);
    const auto& p = c.coords;
    switch (c.kind) {
      case sckMoveTo:
        cairo_new_sub_path(cr);
        cairo_move_to(cr, p[0] + dx, p[1] + dy);
        curX = p[0], curY = p[1];
        started = false;
        break;
      case sckLineTo:
        begin();
        cairo_line_to(cr, p[0] + dx, p[1] + dy);
        curX = p[0], curY = p[1];
        break;
      case sckCurveTo:
        begin();
        cairo_curve_to(cr, p[0] + dx, p[1] + dy, p[2] + dx, p[3] + dy, p[4] + dx, p[5] + dy);
        curX = p[4], curY = p[5];
        break;
      case sckQuadCurveTo: {
        begin();
        const double c1x = curX + (p[0] - curX) * 2 / 3, c1y = curY + (p[1] - curY) * 2 / 3;
        const double c2x = p[0] + (p[2] - p[0]) / 3, c2y = p[1] + (p[3] - p[1]) / 3;
        cairo_curve_to(cr, c1x + dx, c1y + dy, c2x + dx, c2y + dy, p[2] + dx, p[3] + dy);
        curX = p[2], curY = p[3];
        break;
      }
      case sckClosePath:
        if (started) cairo_close_path(cr);
        started = false;
        break;
      default:
        break;
    }
  }
}

int PointsOf(uint8_t kind) {
  switch (kind) {
    case sckMoveTo:
    case sckLineTo:
      return 1;
    case sckQuadCurveTo:
      return 2;
    case sckCurveTo:
      return 3;
    default:
      return 0;
  }
}

}  // namespace

double TGlyphMaskCache::EmPixels(const TPDFMatrix& m) { return 1000 * std::sqrt(std::fabs(m.a * m.d - m.b * m.c)); }

bool TGlyphMaskCache::Key::operator==(const Key& other) const {
  return font == other.font && a == other.a && b == other.b && c == other.c && d == other.d && phaseX == other.phaseX &&
         phaseY == other.phaseY && antiAlias == other.antiAlias && glyph == other.glyph;
}

size_t TGlyphMaskCache::KeyHash::operator()(const Key& key) const {
  size_t h = std::hash<const void*>()(key.font);
  auto mix = [&h](size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
  mix(std::hash<std::string>()(key.glyph));
  for (double v : {key.a, key.b, key.c, key.d}) mix(std::hash<double>()(v));
  mix(size_t(key.phaseX) << 16 | size_t(key.phaseY) << 8 | size_t(key.antiAlias));
  return h;
}

void TGlyphMaskCache::Clear() {
  entries_.clear();
  ages_.clear();
  bytes_ = 0;
}

void TGlyphMaskCache::Keep(size_t bytes) {
  while (!ages_.empty() && bytes_ + bytes > kMaxBytes) {
    auto found = entries_.find(ages_.front());
    if (found != entries_.end()) {
      if (found->second.surface) {
        cairo_surface_t* s = found->second.surface.get();
        bytes_ -=
            std::min(bytes_, size_t(cairo_image_surface_get_stride(s)) * size_t(cairo_image_surface_get_height(s)));
      }
      entries_.erase(found);
    }
    ages_.pop_front();
  }
  bytes_ += bytes;
}

const TGlyphMask* TGlyphMaskCache::Find(const void* font, std::string_view glyph, const TPDFMatrix& m,
                                        const TPDFGenericShape& outline, bool antiAlias, int& x, int& y) {
  static const TGlyphMask kEmpty;
  for (double v : {m.a, m.b, m.c, m.d})
    if (!std::isfinite(v)) return nullptr;
  if (EmPixels(m) > kMaxEmPixels) return nullptr;
  // The anchor and the extent of the outline (control points included, which bound the curves).
  bool any = false;
  double ax = 0, ay = 0, minX = 0, minY = 0, maxX = 0, maxY = 0;
  for (int i = 0; i < outline.Count(); ++i) {
    const TPDFShapeCommand& c = outline.Command(i);
    for (int k = 0; k < PointsOf(c.kind); ++k) {
      const double px = c.coords[size_t(2 * k)], py = c.coords[size_t(2 * k + 1)];
      if (!std::isfinite(px) || !std::isfinite(py)) return nullptr;
      if (!any) {
        ax = minX = maxX = px;
        ay = minY = maxY = py;
        any = true;
      }
      minX = std::min(minX, px), maxX = std::max(maxX, px);
      minY = std::min(minY, py), maxY = std::max(maxY, py);
    }
  }
  if (!any) {
    x = y = 0;
    return &kEmpty;
  }
  if (std::fabs(ax) > kMaxAnchor || std::fabs(ay) > kMaxAnchor) return nullptr;
  if (maxX - minX > kMaxGlyphSide || maxY - minY > kMaxGlyphSide) return nullptr;

  // The whole pixel under the anchor and the step within it the anchor is rounded to.
  const int steps = EmPixels(m) < kFinePlacementEm ? kCoarseSubpixels : kSubpixels;
  const double floorX = std::floor(ax), floorY = std::floor(ay);
  int phaseX = static_cast<int>(std::lround((ax - floorX) * steps));
  int phaseY = static_cast<int>(std::lround((ay - floorY) * steps));
  x = static_cast<int>(floorX) + phaseX / steps;
  y = static_cast<int>(floorY) + phaseY / steps;
  phaseX %= steps;
  phaseY %= steps;

  Key key{font, std::string(glyph), m.a, m.b, m.c, m.d, uint8_t(phaseX), uint8_t(phaseY), antiAlias};
  if (auto found = entries_.find(key); found != entries_.end()) return &found->second;

  // The outline moved so that its anchor sits at the rounded position within pixel (0, 0).
  const double dx = double(phaseX) / steps - ax, dy = double(phaseY) / steps - ay;
  const int left = static_cast<int>(std::floor(minX + dx)) - 1, top = static_cast<int>(std::floor(minY + dy)) - 1;
  const int right = static_cast<int>(std::ceil(maxX + dx)) + 1, bottom = static_cast<int>(std::ceil(maxY + dy)) + 1;
  TGlyphMask mask;
  mask.left = left;
  mask.top = top;
  CairoSurface surface(cairo_image_surface_create(CAIRO_FORMAT_A8, right - left, bottom - top));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  {
    CairoContext cr(cairo_create(surface.get()));
    cairo_set_antialias(cr.get(), antiAlias ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
    cairo_set_fill_rule(cr.get(), CAIRO_FILL_RULE_WINDING);
    AddOutline(cr.get(), outline, dx - left, dy - top);
    cairo_fill(cr.get());
    if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  }
  cairo_surface_flush(surface.get());
  const size_t bytes = size_t(cairo_image_surface_get_stride(surface.get())) * size_t(bottom - top);
  mask.surface = std::move(surface);
  Keep(bytes);
  ages_.push_back(key);
  TGlyphMask& kept = entries_[std::move(key)];
  kept = std::move(mask);
  return &kept;
}
