#include "pdf/render/fonts/TrueTypeOutline.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

namespace {

TPDFPoint Midpoint(const TPDFPoint& p, const TPDFPoint& q) { return {(p.x + q.x) / 2, (p.y + q.y) / 2}; }

// Emits the segments from the current point to `target` through the held-back off-curve points: a line
// when there are none, else quadratic curves through each with the implied midpoints between them.
void FlushTo(std::vector<TPDFPoint>& held, const TPDFPoint& target, TPDFGenericShape& shape) {
  if (held.empty()) {
    shape.LineTo(target.x, target.y);
    return;
  }
  for (size_t i = 0; i + 1 < held.size(); ++i) {
    const TPDFPoint end = Midpoint(held[i], held[i + 1]);
    shape.QuadCurveTo(held[i].x, held[i].y, end.x, end.y);
  }
  shape.QuadCurveTo(held.back().x, held.back().y, target.x, target.y);
  held.clear();
}

void RecordContour(const TPDFTTglyfTable& glyph, size_t first, size_t last, const TPDFMatrix& matrix,
                   TPDFGenericShape& shape) {
  const auto point = [&](size_t i) { return TransformPoint(matrix, glyph.points[i].x, glyph.points[i].y); };
  const auto onCurve = [&](size_t i) { return (glyph.flags[i] & 1) != 0; };
  // A contour may begin with an off-curve point: it then starts at its last point when that one is on
  // the curve, else at the midpoint between its last and first points, and the first point is held back.
  TPDFPoint start;
  size_t next = first + 1;
  size_t stop = last;
  if (onCurve(first)) {
    start = point(first);
  } else if (onCurve(last)) {
    start = point(last);
    next = first;
    stop = last - 1;
  } else {
    start = Midpoint(point(last), point(first));
    next = first;
  }
  shape.MoveTo(start.x, start.y);
  std::vector<TPDFPoint> held;
  for (size_t i = next; i <= stop; ++i) {
    if (onCurve(i))
      FlushTo(held, point(i), shape);
    else
      held.push_back(point(i));
  }
  FlushTo(held, start, shape);
  shape.ClosePath();
}

bool MatchesPoints(const TPDFTTComponent& component) { return (component.flags & kTTArgsAreXYValues) == 0; }

// A component placed in its composite: its matrix, whose offset comes from its arguments, or, when they
// are point numbers, moves its point argument2 (of `own`, its points in its own units) onto the
// composite's point argument1 (of `composed`, the points of the components before it).
TPDFMatrix PlacedComponent(const TPDFTTComponent& component, const std::vector<TPDFPoint>& composed,
                           const std::vector<TPDFPoint>& own) {
  TPDFMatrix m = ComponentMatrix(component);
  if (!MatchesPoints(component)) return m;
  // Point numbers are unsigned, a byte or a word each.
  const uint32_t mask = (component.flags & kTTArgsAreWords) ? 0xFFFF : 0xFF;
  const size_t target = static_cast<uint32_t>(component.argument1) & mask;
  const size_t moved = static_cast<uint32_t>(component.argument2) & mask;
  if (target >= composed.size() || moved >= own.size()) return m;
  const TPDFPoint p = TransformPoint(m, own[moved].x, own[moved].y);
  m.e = composed[target].x - p.x;
  m.f = composed[target].y - p.y;
  return m;
}

// What drawing a glyph costs, its components drawn in full: points, component uses and how deep
// composites nest under it.
struct GlyphCost {
  size_t points = 0;
  size_t components = 0;
  int height = 0;
  bool withinBounds = true;
};

// The components of one glyph being drawn: each glyph's cost and placed points are worked out once,
// however often it is used, so a font whose composites use each other many times over costs no more
// than the glyphs it names.
class ComponentResolver {
 public:
  explicit ComponentResolver(const TPDFTrueTypeParser& parser) : parser_(parser) {}

  GlyphCost Cost(int32_t glyphIndex, int depth) {
    if (depth > kMaxCompositeDepth) return {0, 0, 0, false};
    if (const auto found = costs_.find(glyphIndex); found != costs_.end()) return found->second;
    const TPDFTTglyfTable& glyph = parser_.Glyph(glyphIndex);
    GlyphCost cost;
    if (glyph.numberOfContours > 0) {
      cost.points = glyph.points.size();
      cost.withinBounds = cost.points <= kMaxPointsPerGlyph;
      return costs_[glyphIndex] = cost;
    }
    // A glyph that uses itself, at any depth, is out of bounds: it is marked so while its parts are read.
    costs_[glyphIndex] = {0, 0, 0, false};
    for (const TPDFTTComponent& component : glyph.components) {
      const GlyphCost part = Cost(component.glyphIndex, depth + 1);
      cost.points += part.points;
      cost.components += 1 + part.components;
      cost.height = std::max(cost.height, part.height + 1);
      cost.withinBounds = part.withinBounds && cost.points <= kMaxPointsPerGlyph &&
                          cost.components <= static_cast<size_t>(kMaxComponentsPerGlyph) &&
                          cost.height <= kMaxCompositeDepth;
      if (!cost.withinBounds) break;
    }
    return costs_[glyphIndex] = cost;
  }

  // The points of a glyph in its own units, its components placed as they are drawn (only called for
  // glyphs within bounds).
  const std::vector<TPDFPoint>& Points(int32_t glyphIndex) {
    if (const auto found = points_.find(glyphIndex); found != points_.end()) return found->second;
    const TPDFTTglyfTable& glyph = parser_.Glyph(glyphIndex);
    std::vector<TPDFPoint> points;
    if (glyph.numberOfContours > 0) {
      for (const auto& point : glyph.points) points.push_back({double(point.x), double(point.y)});
    } else {
      for (const TPDFTTComponent& component : glyph.components) {
        const std::vector<TPDFPoint>& own = Points(component.glyphIndex);
        const TPDFMatrix m = PlacedComponent(component, points, own);
        for (const TPDFPoint& p : own) points.push_back(TransformPoint(m, p.x, p.y));
      }
    }
    return points_[glyphIndex] = std::move(points);
  }

  void Record(int32_t glyphIndex, const TPDFMatrix& matrix, TPDFGenericShape& shape) {
    const TPDFTTglyfTable& glyph = parser_.Glyph(glyphIndex);
    if (glyph.numberOfContours > 0) {
      RecordSimpleGlyph(glyph, matrix, shape);
      return;
    }
    // The points of the components drawn so far are needed only for a component placed by them.
    const bool matching = std::any_of(glyph.components.begin(), glyph.components.end(), MatchesPoints);
    std::vector<TPDFPoint> composed;
    static const std::vector<TPDFPoint> kNone;
    for (const TPDFTTComponent& component : glyph.components) {
      const std::vector<TPDFPoint>& own = matching ? Points(component.glyphIndex) : kNone;
      const TPDFMatrix placed = PlacedComponent(component, composed, own);
      TPDFMatrix combined;
      MatrixMultiply(combined, placed, matrix);
      Record(component.glyphIndex, combined, shape);
      for (const TPDFPoint& p : own) composed.push_back(TransformPoint(placed, p.x, p.y));
    }
  }

 private:
  const TPDFTrueTypeParser& parser_;
  std::unordered_map<int32_t, GlyphCost> costs_;
  std::unordered_map<int32_t, std::vector<TPDFPoint>> points_;
};

}  // namespace

void RecordSimpleGlyph(const TPDFTTglyfTable& glyph, const TPDFMatrix& matrix, TPDFGenericShape& shape) {
  const size_t count = std::min(glyph.points.size(), glyph.flags.size());
  size_t first = 0;
  for (uint16_t endPoint : glyph.endPoints) {
    // End points out of order or past the points leave the contour out.
    const size_t last = endPoint;
    if (last >= count) break;
    if (last >= first) RecordContour(glyph, first, last, matrix, shape);
    first = std::max(first, last + 1);
  }
}

TPDFMatrix ComponentMatrix(const TPDFTTComponent& component) {
  TPDFMatrix m;
  // Arguments that are point numbers (matching points) give no offset here.
  if (component.flags & kTTArgsAreXYValues) {
    m.e = component.argument1;
    m.f = component.argument2;
  }
  if (component.flags & kTTWeHaveAScale) {
    m.a = m.d = component.xScale;
  } else if (component.flags & kTTWeHaveAnXAndYScale) {
    m.a = component.xScale;
    m.d = component.yScale;
  } else if (component.flags & kTTWeHaveATwoByTwo) {
    m.a = component.xScale;
    m.b = component.scale01;
    m.c = component.scale10;
    m.d = component.yScale;
  }
  // An offset the font asks to be scaled grows with the component, by the lengths of its columns.
  if ((component.flags & kTTArgsAreXYValues) && (component.flags & kTTScaledComponentOffset) &&
      !(component.flags & kTTUnscaledComponentOffset)) {
    m.e *= std::hypot(m.a, m.c);
    m.f *= std::hypot(m.d, m.b);
  }
  return m;
}

void RecordGlyph(const TPDFTrueTypeParser& parser, int32_t glyphIndex, const TPDFMatrix& matrix,
                 TPDFGenericShape& shape) {
  ComponentResolver resolver(parser);
  // Like FreeType, which mutool and pdftoppm draw with, a glyph past a bound draws nothing at all.
  if (!resolver.Cost(glyphIndex, 0).withinBounds) return;
  resolver.Record(glyphIndex, matrix, shape);
}
