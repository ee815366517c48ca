#pragma once
// The one drawing interface of the renderer: the page renderer, the font rasterizers and the recorded
// shapes emit paths and pictures through it, and every output (the raster canvas TPDFPinxel, the EPS
// writer) implements it. Coordinates are doubles in the implementation's own space (device pixels for
// the raster canvas, user space for EPS). Painting state (colours, widths, alpha) is not part of this
// interface: each implementation has its own setters.
#include "platform/graphics/bitmap.h"

class TPDFGenericCanvas {
 public:
  virtual ~TPDFGenericCanvas() = default;

  // Starts a new, empty path.
  virtual void BeginPath() = 0;
  // Starts a new figure at the point.
  virtual void MoveTo(double X, double Y) = 0;
  // Straight segment from the current point.
  virtual void LineTo(double X, double Y) = 0;
  // Cubic Bezier segment from the current point: two control points, then the end point.
  virtual void CurveTo(double X1, double Y1, double X2, double Y2, double X3, double Y3) = 0;
  // Quadratic segment from the current point: the control point, then the end point.
  virtual void QuadCurveTo(double X1, double Y1, double X2, double Y2) = 0;
  // Closes the current figure.
  virtual void ClosePath() = 0;
  // Paints the path and ends it.
  virtual void StrokePath() = 0;
  virtual void FillPath() = 0;
  // Fills, then strokes, and ends the path.
  virtual void FillStrokePath() = 0;
  // Draws the picture onto the parallelogram whose upper-left, upper-right and lower-left corners are
  // the three points. False when the picture could not be drawn.
  virtual bool DrawGraphic(const platform::Bitmap& Graphic, double X1, double Y1, double X2, double Y2, double X3,
                           double Y3) = 0;
};
