/*
 * Builds, combines and inverts affine maps for row vectors, so a product reads left to right in
 * order of application.
 */
#include "pdf/render/graphics/TPDFMatrix.h"

#include <cmath>
#include <numbers>

void MatrixMultiply(TPDFMatrix& result, const TPDFMatrix& A, const TPDFMatrix& B) {
  const TPDFMatrix a = A;
  const TPDFMatrix b = B;
  result.a = a.a * b.a + a.b * b.c;
  result.b = a.a * b.b + a.b * b.d;
  result.c = a.c * b.a + a.d * b.c;
  result.d = a.c * b.b + a.d * b.d;
  // The offset of A also passes through B: moving by 10 and then scaling by 2 gives e = 10 * 2 + 0
  // = 20, the reverse order 10.
  result.e = a.e * b.a + a.f * b.c + b.e;
  result.f = a.e * b.b + a.f * b.d + b.f;
}

TPDFPoint TransformPoint(const TPDFMatrix& m, const TPDFPoint& p) {
  return {m.a * p.x + m.c * p.y + m.e, m.b * p.x + m.d * p.y + m.f};
}

TPDFMatrix TranslationMatrix(double tx, double ty) { return {1, 0, 0, 1, tx, ty}; }

TPDFMatrix ScalingMatrix(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }

TPDFMatrix RotationMatrix(double degrees) {
  const double r = degrees * std::numbers::pi / 180.0;
  const double c = std::cos(r);
  const double s = std::sin(r);
  return {c, s, -s, c, 0, 0};
}

bool InvertMatrix(const TPDFMatrix& m, TPDFMatrix& inverse) {
  const double det = m.a * m.d - m.b * m.c;
  if (!std::isfinite(det) || det == 0) return false;
  const TPDFMatrix r{
      m.d / det, -m.b / det, -m.c / det, m.a / det, (m.c * m.f - m.d * m.e) / det, (m.b * m.e - m.a * m.f) / det};
  // A tiny determinant can pass the test above and still overflow here: a = 1, b = c = 0, d =
  // 1e-310 makes a / det infinite.
  if (!std::isfinite(r.a) || !std::isfinite(r.b) || !std::isfinite(r.c) || !std::isfinite(r.d) || !std::isfinite(r.e) ||
      !std::isfinite(r.f))
    return false;
  inverse = r;
  return true;
}
