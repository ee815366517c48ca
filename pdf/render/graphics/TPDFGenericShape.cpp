/*
 * Records path commands in a growing array and later plays them back onto a canvas. The drawing
 * calls all go through Append, which stores them in call order. Transform rewrites the stored
 * points for good, while ReplayShape maps them on the fly and leaves the shape unchanged, so one
 * recording can serve many placements.
 */
#include "pdf/render/graphics/TPDFGenericShape.h"

TPDFGenericShape::TPDFGenericShape() : commands_(kCapacityStep) {}

void TPDFGenericShape::Append(const TPDFShapeCommand& command) {
  // The slot at count_ is free on entry because room is added as soon as the last one is used: the
  // 20th command goes into slot 19, count_ becomes 20 and the array grows to 40.
  commands_[static_cast<size_t>(count_)] = command;
  ++count_;
  if (count_ >= Capacity()) commands_.resize(commands_.size() + kCapacityStep);
}

void TPDFGenericShape::MoveTo(double X, double Y) { Append({sckMoveTo, {X, Y, 0, 0, 0, 0}}); }

void TPDFGenericShape::LineTo(double X, double Y) { Append({sckLineTo, {X, Y, 0, 0, 0, 0}}); }

void TPDFGenericShape::CurveTo(double X1, double Y1, double X2, double Y2, double X3, double Y3) {
  Append({sckCurveTo, {X1, Y1, X2, Y2, X3, Y3}});
}

void TPDFGenericShape::QuadCurveTo(double X1, double Y1, double X2, double Y2) {
  Append({sckQuadCurveTo, {X1, Y1, X2, Y2, 0, 0}});
}

void TPDFGenericShape::ClosePath() { Append({sckClosePath, {}}); }

void TPDFGenericShape::Transform(const TPDFMatrix& Matrix) {
  for (int i = 0; i < count_; ++i) {
    TPDFShapeCommand& command = commands_[static_cast<size_t>(i)];
    // Kinds without points, such as a close, give 0 and pass through untouched.
    const int points = command.kind == sckCurveTo                               ? 3
                       : command.kind == sckQuadCurveTo                         ? 2
                       : command.kind == sckMoveTo || command.kind == sckLineTo ? 1
                                                                                : 0;
    for (int k = 0; k < points; ++k) {
      const TPDFPoint p = TransformPoint(Matrix, command.coords[size_t(2 * k)], command.coords[size_t(2 * k + 1)]);
      command.coords[size_t(2 * k)] = p.x;
      command.coords[size_t(2 * k + 1)] = p.y;
    }
  }
}

void ReplayShape(TPDFGenericCanvas& Canvas, const TPDFGenericShape& Shape, const TPDFMatrix& Matrix) {
  for (int i = 0; i < Shape.Count(); ++i) {
    const TPDFShapeCommand& command = Shape.Command(i);
    const auto& v = command.coords;
    // All three points are mapped whatever the kind; for unused zeros this yields just the
    // matrix's offset, which the cases below ignore.
    const TPDFPoint p1 = TransformPoint(Matrix, v[0], v[1]);
    const TPDFPoint p2 = TransformPoint(Matrix, v[2], v[3]);
    const TPDFPoint p3 = TransformPoint(Matrix, v[4], v[5]);
    switch (command.kind) {
      case sckBeginPath:
        Canvas.BeginPath();
        break;
      case sckMoveTo:
        Canvas.MoveTo(p1.x, p1.y);
        break;
      case sckLineTo:
        Canvas.LineTo(p1.x, p1.y);
        break;
      case sckCurveTo:
        Canvas.CurveTo(p1.x, p1.y, p2.x, p2.y, p3.x, p3.y);
        break;
      case sckQuadCurveTo:
        Canvas.QuadCurveTo(p1.x, p1.y, p2.x, p2.y);
        break;
      case sckClosePath:
        Canvas.ClosePath();
        break;
      case sckStroke:
        Canvas.StrokePath();
        break;
      case sckFill:
        Canvas.FillPath();
        break;
      case sckFillStroke:
        Canvas.FillStrokePath();
        break;
      default:
        break;
    }
  }
}
