#pragma once
// The figures of a recorded outline as a fill sees them, moved by (dx, dy): each figure begins at its
// first segment, from the last point given (also right after a closed figure, as on the canvas), and a
// quadratic segment comes as the cubic it equals. The sink has
//   Begin(x, y), Line(x, y), Cubic(x1, y1, x2, y2, x3, y3), Close()
// and is told Close() only for an explicit close; a fill closes the others itself.
#include "pdf/render/graphics/TPDFGenericShape.h"

template <typename Sink>
void WalkFigures(const TPDFGenericShape& outline, double dx, double dy, Sink& sink) {
  double curX = 0, curY = 0;
  bool open = false;
  auto begin = [&] {
    if (!open) sink.Begin(curX + dx, curY + dy);
    open = true;
  };
  for (int i = 0; i < outline.Count(); ++i) {
    const TPDFShapeCommand& c = outline.Command(i);
    const auto& p = c.coords;
    switch (c.kind) {
      case sckMoveTo:
        curX = p[0], curY = p[1];
        open = false;
        break;
      case sckLineTo:
        begin();
        sink.Line(p[0] + dx, p[1] + dy);
        curX = p[0], curY = p[1];
        break;
      case sckCurveTo:
        begin();
        sink.Cubic(p[0] + dx, p[1] + dy, p[2] + dx, p[3] + dy, p[4] + dx, p[5] + dy);
        curX = p[4], curY = p[5];
        break;
      case sckQuadCurveTo: {
        begin();
        const double c1x = curX + (p[0] - curX) * 2 / 3, c1y = curY + (p[1] - curY) * 2 / 3;
        const double c2x = p[2] + (p[0] - p[2]) * 2 / 3, c2y = p[3] + (p[1] - p[3]) * 2 / 3;
        sink.Cubic(c1x + dx, c1y + dy, c2x + dx, c2y + dy, p[2] + dx, p[3] + dy);
        curX = p[2], curY = p[3];
        break;
      }
      case sckClosePath:
        if (open) sink.Close();
        open = false;
        break;
      default:
        break;
    }
  }
}
