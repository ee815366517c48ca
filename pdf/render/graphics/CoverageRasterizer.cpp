#include "pdf/render/graphics/CoverageRasterizer.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "pdf/render/graphics/ShapeFigures.h"

namespace {

// How far a flattened curve may stray from the curve, in pixels: half of Cairo's default tolerance, as a
// glyph's curves are small.
constexpr double kFlatness = 0.05;
constexpr int kMaxCurvePieces = 128;

}  // namespace

TCoverageRasterizer::TCoverageRasterizer(int width, int height)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      deltas_(static_cast<size_t>(width_ + 2) * static_cast<size_t>(height_), 0.0f) {}

void TCoverageRasterizer::AddRowPiece(int row, double xa, double xb, double height) {
  float* deltas = deltas_.data() + static_cast<size_t>(row) * static_cast<size_t>(width_ + 2);
  xa = std::clamp(xa, 0.0, double(width_));
  xb = std::clamp(xb, 0.0, double(width_));
  if (xa > xb) std::swap(xa, xb);
  // Within column j the piece from u to v covers the share (j + 1 - its middle) of pixel j to its right
  // and every pixel after j fully: the rest of its height goes to the difference at j + 1.
  auto addColumn = [&](int j, double u, double v, double h) {
    const double toRight = (j + 1 - (u + v) / 2) * h;
    deltas[j] += static_cast<float>(toRight);
    deltas[j + 1] += static_cast<float>(h - toRight);
  };
  const int first = static_cast<int>(xa), last = static_cast<int>(xb);
  if (first == last || xb - xa < 1e-9) {
    addColumn(first, xa, xb, height);
    return;
  }
  const double perX = height / (xb - xa);
  addColumn(first, xa, first + 1, (first + 1 - xa) * perX);
  for (int j = first + 1; j < last; ++j) addColumn(j, j, j + 1, perX);
  if (xb > last) addColumn(last, last, xb, (xb - last) * perX);
}

void TCoverageRasterizer::AddLine(double x0, double y0, double x1, double y1) {
  if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1) || y0 == y1) return;
  double direction = 1;
  if (y0 > y1) {
    std::swap(x0, x1);
    std::swap(y0, y1);
    direction = -1;
  }
  const double top = std::max(y0, 0.0), bottom = std::min(y1, double(height_));
  if (!(top < bottom)) return;
  const double slope = (x1 - x0) / (y1 - y0);
  for (int row = static_cast<int>(top); row < bottom; ++row) {
    const double ya = std::max(top, double(row)), yb = std::min(bottom, double(row + 1));
    if (yb <= ya) continue;
    AddRowPiece(row, x0 + (ya - y0) * slope, x0 + (yb - y0) * slope, (yb - ya) * direction);
  }
}

void TCoverageRasterizer::AddCubic(double x0, double y0, double x1, double y1, double x2, double y2, double x3,
                                   double y3) {
  // A chord of a parameter step h strays at most max|B''| h^2 / 8 from the curve, and |B''| is at most
  // six times the larger second difference of the control points.
  const double d1 = std::hypot(x0 - 2 * x1 + x2, y0 - 2 * y1 + y2);
  const double d2 = std::hypot(x1 - 2 * x2 + x3, y1 - 2 * y2 + y3);
  const double pieces = std::ceil(std::sqrt(0.75 * std::max(d1, d2) / kFlatness));
  const int n = std::isfinite(pieces) ? std::clamp(static_cast<int>(pieces), 1, kMaxCurvePieces) : 1;
  double px = x0, py = y0;
  for (int i = 1; i <= n; ++i) {
    const double t = double(i) / n, s = 1 - t;
    const double a = s * s * s, b = 3 * s * s * t, c = 3 * s * t * t, d = t * t * t;
    const double qx = i == n ? x3 : a * x0 + b * x1 + c * x2 + d * x3;
    const double qy = i == n ? y3 : a * y0 + b * y1 + c * y2 + d * y3;
    AddLine(px, py, qx, qy);
    px = qx, py = qy;
  }
}

void TCoverageRasterizer::AddOutline(const TPDFGenericShape& outline, double dx, double dy) {
  struct Figures {
    TCoverageRasterizer& to;
    double startX = 0, startY = 0, curX = 0, curY = 0;
    bool open = false;
    void Begin(double x, double y) {
      Close();
      startX = curX = x, startY = curY = y;
      open = true;
    }
    void Line(double x, double y) {
      to.AddLine(curX, curY, x, y);
      curX = x, curY = y;
    }
    void Cubic(double x1, double y1, double x2, double y2, double x3, double y3) {
      to.AddCubic(curX, curY, x1, y1, x2, y2, x3, y3);
      curX = x3, curY = y3;
    }
    void Close() {
      if (open) to.AddLine(curX, curY, startX, startY);
      open = false;
    }
  } figures{*this};
  WalkFigures(outline, dx, dy, figures);
  figures.Close();
}

void TCoverageRasterizer::Render(uint8_t* out, int stride) const {
  for (int y = 0; y < height_; ++y) {
    const float* deltas = deltas_.data() + static_cast<size_t>(y) * static_cast<size_t>(width_ + 2);
    uint8_t* row = out + static_cast<size_t>(y) * static_cast<size_t>(stride);
    float sum = 0;
    for (int x = 0; x < width_; ++x) {
      sum += deltas[x];
      const float coverage = std::fabs(sum);
      row[x] = coverage >= 1 ? 255 : static_cast<uint8_t>(coverage * 255 + 0.5f);
    }
  }
}
