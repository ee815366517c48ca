#include "pdf/render/fonts/TrueTypeOutline.h"

#include <algorithm>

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

struct Budget {
  int components = 0;
  size_t points = 0;
};

void RecordGlyphAt(const TPDFTrueTypeParser& parser, int32_t glyphIndex, const TPDFMatrix& matrix, int depth,
                   Budget& budget, TPDFGenericShape& shape) {
  const TPDFTTglyfTable& glyph = parser.Glyph(glyphIndex);
  if (glyph.numberOfContours > 0) {
    budget.points += glyph.points.size();
    if (budget.points <= kMaxPointsPerGlyph) RecordSimpleGlyph(glyph, matrix, shape);
    return;
  }
  if (depth >= kMaxCompositeDepth) return;
  for (const TPDFTTComponent& component : glyph.components) {
    if (++budget.components > kMaxComponentsPerGlyph || budget.points > kMaxPointsPerGlyph) return;
    TPDFMatrix combined;
    MatrixMultiply(combined, ComponentMatrix(component), matrix);
    RecordGlyphAt(parser, component.glyphIndex, combined, depth + 1, budget, shape);
  }
}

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
  // Arguments that are point numbers (matching points) give no offset.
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
  return m;
}

void RecordGlyph(const TPDFTrueTypeParser& parser, int32_t glyphIndex, const TPDFMatrix& matrix,
                 TPDFGenericShape& shape) {
  Budget budget;
  RecordGlyphAt(parser, glyphIndex, matrix, 0, budget, shape);
}
