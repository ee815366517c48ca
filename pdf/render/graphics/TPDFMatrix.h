#pragma once
// The affine matrix of PDF geometry, six numbers in the order PDF writes them: [a b c d e f].
// A point (x, y) maps to (a x + c y + e, b x + d y + f).

struct TPDFPoint {
  double x = 0;
  double y = 0;
  bool operator==(const TPDFPoint&) const = default;
};

struct TPDFMatrix {
  double a = 1;
  double b = 0;
  double c = 0;
  double d = 1;
  double e = 0;
  double f = 0;
  bool operator==(const TPDFMatrix&) const = default;
};

inline constexpr TPDFMatrix kIdentityMatrix{};

// result := A x B, the matrix that applies A first and then B. The operands are read before the
// result is written, so result may be the same object as A or B (CTM := M x CTM in place).
void MatrixMultiply(TPDFMatrix& result, const TPDFMatrix& A, const TPDFMatrix& B);

// The image of point p under m.
TPDFPoint TransformPoint(const TPDFMatrix& m, const TPDFPoint& p);
inline TPDFPoint TransformPoint(const TPDFMatrix& m, double x, double y) { return TransformPoint(m, TPDFPoint{x, y}); }

// A matrix that moves by (tx, ty), one that scales by (sx, sy), one that turns by `degrees`
// counter-clockwise (in a y-up space).
TPDFMatrix TranslationMatrix(double tx, double ty);
TPDFMatrix ScalingMatrix(double sx, double sy);
TPDFMatrix RotationMatrix(double degrees);

// The inverse of m; false (and `inverse` untouched) when m cannot be inverted or is not finite.
bool InvertMatrix(const TPDFMatrix& m, TPDFMatrix& inverse);
