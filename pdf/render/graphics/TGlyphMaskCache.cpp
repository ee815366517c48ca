#include "pdf/render/graphics/TGlyphMaskCache.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "pdf/render/graphics/CairoImage.h"
#include "pdf/render/graphics/CoverageRasterizer.h"
#include "pdf/render/graphics/ShapeFigures.h"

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

// The outline's figures as a Cairo path, moved by (dx, dy).
void AddOutline(cairo_t* cr, const TPDFGenericShape& outline, double dx, double dy) {
  struct Figures {
    cairo_t* cr;
    void Begin(double x, double y) {
      cairo_new_sub_path(cr);
      cairo_move_to(cr, x, y);
    }
    void Line(double x, double y) { cairo_line_to(cr, x, y); }
    void Cubic(double x1, double y1, double x2, double y2, double x3, double y3) {
      cairo_curve_to(cr, x1, y1, x2, y2, x3, y3);
    }
    void Close() { cairo_close_path(cr); }
  } figures{cr};
  WalkFigures(outline, dx, dy, figures);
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

// The first point of the outline and its extent (control points included, which bound the curves).
struct Extent {
  bool any = false, finite = true;
  double ax = 0, ay = 0, minX = 0, minY = 0, maxX = 0, maxY = 0;
};

Extent ExtentOf(const TPDFGenericShape& outline) {
  Extent e;
  for (int i = 0; i < outline.Count(); ++i) {
    const TPDFShapeCommand& c = outline.Command(i);
    for (int k = 0; k < PointsOf(c.kind); ++k) {
      const double px = c.coords[size_t(2 * k)], py = c.coords[size_t(2 * k + 1)];
      if (!std::isfinite(px) || !std::isfinite(py)) {
        e.finite = false;
        return e;
      }
      if (!e.any) {
        e.ax = e.minX = e.maxX = px;
        e.ay = e.minY = e.maxY = py;
        e.any = true;
      }
      e.minX = std::min(e.minX, px), e.maxX = std::max(e.maxX, px);
      e.minY = std::min(e.minY, py), e.maxY = std::max(e.maxY, py);
    }
  }
  return e;
}

uint64_t Bits(double v) {
  uint64_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}

size_t Mix(size_t h, uint64_t v) {
  h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
  return h;
}

size_t SpreadKey(uint64_t key) { return size_t((key * 0x9e3779b97f4a7c15ull) >> 17); }

}  // namespace

double TGlyphMaskCache::EmPixels(const TPDFMatrix& m) { return 1000 * std::sqrt(std::fabs(m.a * m.d - m.b * m.c)); }

void TGlyphMaskCache::Clear() {
  glyphs_.clear();
  glyphSlots_.clear();
  masks_.clear();
  maskSlots_.clear();
  bytes_ = 0;
}

// Doubles a table (to at least 64 slots) when one more entry would fill it more than half, and puts
// the entries back by their hashes.
template <typename HashOf>
void TGlyphMaskCache::Grow(std::vector<uint32_t>& slots, size_t used, HashOf&& hashOf) {
  if ((used + 1) * 2 <= slots.size()) return;
  slots.assign(std::max<size_t>(64, slots.size() * 2), 0);
  const size_t wrap = slots.size() - 1;
  for (size_t i = 0; i < used; ++i) {
    size_t slot = hashOf(i) & wrap;
    while (slots[slot]) slot = (slot + 1) & wrap;
    slots[slot] = uint32_t(i + 1);
  }
}

bool TGlyphMaskCache::MakeMask(const TPDFGenericShape& outline, double phaseX, double phaseY, bool antiAlias,
                               TGlyphMask& mask) {
  const Extent e = ExtentOf(outline);
  if (!e.any || !e.finite || e.maxX - e.minX > kMaxGlyphSide || e.maxY - e.minY > kMaxGlyphSide) return false;
  // The outline moved so that its anchor sits at the phase within pixel (0, 0).
  const double dx = phaseX - e.ax, dy = phaseY - e.ay;
  const int left = static_cast<int>(std::floor(e.minX + dx)) - 1, top = static_cast<int>(std::floor(e.minY + dy)) - 1;
  const int right = static_cast<int>(std::ceil(e.maxX + dx)) + 1, bottom = static_cast<int>(std::ceil(e.maxY + dy)) + 1;
  mask.left = left;
  mask.top = top;
  mask.width = right - left;
  mask.height = bottom - top;
  mask.stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, mask.width);
  if (mask.stride <= 0) return false;
  const size_t bytes = static_cast<size_t>(mask.stride) * static_cast<size_t>(mask.height);
  mask.pixels = std::make_unique<uint8_t[]>(bytes);
  if (antiAlias) {
    TCoverageRasterizer coverage(mask.width, mask.height);
    coverage.AddOutline(outline, dx - left, dy - top);
    coverage.Render(mask.pixels.get(), mask.stride);
    return true;
  }
  // Without anti-aliasing a pixel is in or out by its centre, as Cairo decides it for a fill.
  CairoSurface surface(
      cairo_image_surface_create_for_data(mask.pixels.get(), CAIRO_FORMAT_A8, mask.width, mask.height, mask.stride));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return false;
  {
    CairoContext cr(cairo_create(surface.get()));
    cairo_set_antialias(cr.get(), CAIRO_ANTIALIAS_NONE);
    cairo_set_fill_rule(cr.get(), CAIRO_FILL_RULE_WINDING);
    AddOutline(cr.get(), outline, dx - left, dy - top);
    cairo_fill(cr.get());
    if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) return false;
  }
  cairo_surface_flush(surface.get());
  return true;
}

const TGlyphMask* TGlyphMaskCache::Find(const void* font, std::string_view name, const TPDFMatrix& m, TPDFPoint origin,
                                        bool antiAlias, const TShapeOnDemand& outline, int& x, int& y) {
  static const TGlyphMask kEmpty;
  if (!std::isfinite(m.a) || !std::isfinite(m.b) || !std::isfinite(m.c) || !std::isfinite(m.d)) return nullptr;
  if (!std::isfinite(origin.x) || !std::isfinite(origin.y)) return nullptr;
  const double em = EmPixels(m);
  if (em > kMaxEmPixels) return nullptr;

  // The glyph under the matrix: learnt from its first outline.
  size_t hash = Mix(std::hash<const void*>()(font), std::hash<std::string_view>()(name));
  for (double v : {m.a, m.b, m.c, m.d}) hash = Mix(hash, Bits(v));
  hash = Mix(hash, antiAlias);
  const TPDFGenericShape* built = nullptr;
  uint32_t index = 0;
  if (!glyphSlots_.empty()) {
    const size_t wrap = glyphSlots_.size() - 1;
    for (size_t slot = hash & wrap; glyphSlots_[slot]; slot = (slot + 1) & wrap) {
      const Glyph& g = glyphs_[glyphSlots_[slot] - 1];
      if (g.hash == hash && g.font == font && g.a == m.a && g.b == m.b && g.c == m.c && g.d == m.d &&
          g.antiAlias == antiAlias && g.name == name) {
        index = glyphSlots_[slot];
        break;
      }
    }
  }
  if (!index) {
    if (glyphs_.size() >= kMaxGlyphs) Clear();
    built = outline();
    Glyph g{font, std::string(name), m.a, m.b, m.c, m.d, antiAlias, Glyph::kEmpty, 0, 0, hash};
    const Extent e = built ? ExtentOf(*built) : Extent();
    if (!e.finite || (e.any && (e.maxX - e.minX > kMaxGlyphSide || e.maxY - e.minY > kMaxGlyphSide)))
      g.kind = Glyph::kOutline;
    else if (e.any)
      g.kind = Glyph::kMasked, g.anchorX = e.ax - origin.x, g.anchorY = e.ay - origin.y;
    Grow(glyphSlots_, glyphs_.size(), [this](size_t i) { return glyphs_[i].hash; });
    glyphs_.push_back(std::move(g));
    index = uint32_t(glyphs_.size());
    const size_t wrap = glyphSlots_.size() - 1;
    size_t slot = hash & wrap;
    while (glyphSlots_[slot]) slot = (slot + 1) & wrap;
    glyphSlots_[slot] = index;
  }
  const Glyph& glyph = glyphs_[index - 1];
  if (glyph.kind == Glyph::kEmpty) {
    x = y = 0;
    return &kEmpty;
  }
  if (glyph.kind != Glyph::kMasked) return nullptr;

  // The whole pixel under the anchor and the step within it the anchor is rounded to.
  const double ax = origin.x + glyph.anchorX, ay = origin.y + glyph.anchorY;
  if (std::fabs(ax) > kMaxAnchor || std::fabs(ay) > kMaxAnchor) return nullptr;
  const int steps = em < kFinePlacementEm ? kCoarseSubpixels : kSubpixels;
  const double floorX = std::floor(ax), floorY = std::floor(ay);
  int phaseX = static_cast<int>(std::lround((ax - floorX) * steps));
  int phaseY = static_cast<int>(std::lround((ay - floorY) * steps));
  x = static_cast<int>(floorX) + phaseX / steps;
  y = static_cast<int>(floorY) + phaseY / steps;
  phaseX %= steps;
  phaseY %= steps;

  const uint64_t key = uint64_t(index) << 16 | uint64_t(phaseX) << 8 | uint64_t(phaseY);
  if (!maskSlots_.empty()) {
    const size_t wrap = maskSlots_.size() - 1;
    for (size_t slot = SpreadKey(key) & wrap; maskSlots_[slot]; slot = (slot + 1) & wrap)
      if (masks_[maskSlots_[slot] - 1].key == key) return &masks_[maskSlots_[slot] - 1].mask;
  }

  if (!built) built = outline();
  TGlyphMask mask;
  if (!built || !MakeMask(*built, double(phaseX) / steps, double(phaseY) / steps, antiAlias, mask)) return nullptr;
  const size_t bytes = size_t(mask.stride) * size_t(mask.height);
  if (bytes_ + bytes > kMaxBytes) {
    masks_.clear();
    std::fill(maskSlots_.begin(), maskSlots_.end(), 0u);
    bytes_ = 0;
  }
  bytes_ += bytes;
  Grow(maskSlots_, masks_.size(), [this](size_t i) { return SpreadKey(masks_[i].key); });
  masks_.push_back({key, std::move(mask)});
  const size_t wrap = maskSlots_.size() - 1;
  size_t slot = SpreadKey(key) & wrap;
  while (maskSlots_[slot]) slot = (slot + 1) & wrap;
  maskSlots_[slot] = uint32_t(masks_.size());
  return &masks_.back().mask;
}
