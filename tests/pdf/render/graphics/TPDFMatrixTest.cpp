#include "pdf/render/graphics/TPDFMatrix.h"

#include <gtest/gtest.h>

namespace {

void ExpectNear(const TPDFMatrix& m, const TPDFMatrix& want) {
  EXPECT_NEAR(m.a, want.a, 1e-12);
  EXPECT_NEAR(m.b, want.b, 1e-12);
  EXPECT_NEAR(m.c, want.c, 1e-12);
  EXPECT_NEAR(m.d, want.d, 1e-12);
  EXPECT_NEAR(m.e, want.e, 1e-12);
  EXPECT_NEAR(m.f, want.f, 1e-12);
}

TEST(TPDFMatrix, DefaultIsIdentityAndMapsPointsInPdfOrder) {
  EXPECT_EQ(TPDFMatrix{}, (TPDFMatrix{1, 0, 0, 1, 0, 0}));
  const TPDFMatrix m{2, 3, 5, 7, 11, 13};
  // (a x + c y + e, b x + d y + f)
  EXPECT_EQ(TransformPoint(m, 1, 10), (TPDFPoint{2 + 50 + 11, 3 + 70 + 13}));
  EXPECT_EQ(TransformPoint(kIdentityMatrix, -4.5, 8), (TPDFPoint{-4.5, 8}));
}

TEST(TPDFMatrix, MultiplyAppliesTheFirstOperandFirst) {
  struct Case {
    const char* name;
    TPDFMatrix A, B;
  };
  const Case cases[] = {
      {"scale then move", ScalingMatrix(2, 3), TranslationMatrix(10, 20)},
      {"move then scale", TranslationMatrix(10, 20), ScalingMatrix(2, 3)},
      {"turn then shear", RotationMatrix(30), TPDFMatrix{1, 0, 0.5, 1, 0, 0}},
      {"general", TPDFMatrix{2, 3, 5, 7, 11, 13}, TPDFMatrix{-1, 0.5, 4, 2, -3, 6}},
  };
  const TPDFPoint points[] = {{0, 0}, {1, 0}, {0, 1}, {-3.5, 12.25}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TPDFMatrix product;
    MatrixMultiply(product, c.A, c.B);
    for (const TPDFPoint& p : points) {
      const TPDFPoint want = TransformPoint(c.B, TransformPoint(c.A, p));
      const TPDFPoint got = TransformPoint(product, p);
      EXPECT_NEAR(got.x, want.x, 1e-9);
      EXPECT_NEAR(got.y, want.y, 1e-9);
    }
  }
}

TEST(TPDFMatrix, MultiplyReadsBothOperandsBeforeWriting) {
  const TPDFMatrix m{2, 3, 5, 7, 11, 13};
  TPDFMatrix expected;
  MatrixMultiply(expected, m, m);
  ExpectNear(expected,
             {2 * 2 + 3 * 5, 2 * 3 + 3 * 7, 5 * 2 + 7 * 5, 5 * 3 + 7 * 7, 11 * 2 + 13 * 5 + 11, 11 * 3 + 13 * 7 + 13});

  TPDFMatrix square = m;
  MatrixMultiply(square, square, square);
  EXPECT_EQ(square, expected);

  // CTM := M x CTM in place, and the other way round.
  const TPDFMatrix M = ScalingMatrix(2, 2);
  TPDFMatrix ctm = TranslationMatrix(5, 6);
  TPDFMatrix want;
  MatrixMultiply(want, M, TranslationMatrix(5, 6));
  MatrixMultiply(ctm, M, ctm);
  EXPECT_EQ(ctm, want);
  TPDFMatrix left = M;
  MatrixMultiply(want, M, TranslationMatrix(5, 6));
  MatrixMultiply(left, left, TranslationMatrix(5, 6));
  EXPECT_EQ(left, want);
}

TEST(TPDFMatrix, InverseUndoesTheMatrixAndRefusesSingularOnes) {
  const TPDFMatrix m{2, 3, 5, 7, 11, 13};
  TPDFMatrix inverse;
  ASSERT_TRUE(InvertMatrix(m, inverse));
  TPDFMatrix product;
  MatrixMultiply(product, m, inverse);
  ExpectNear(product, kIdentityMatrix);

  const TPDFMatrix untouched{9, 9, 9, 9, 9, 9};
  for (const TPDFMatrix& bad : {TPDFMatrix{0, 0, 0, 0, 1, 1}, TPDFMatrix{1, 2, 2, 4, 0, 0},
                                TPDFMatrix{1e308, 0, 0, 1e308, 0, 0}, TPDFMatrix{1, 0, 0, 1, 1e308 * 10, 0}}) {
    TPDFMatrix out = untouched;
    EXPECT_FALSE(InvertMatrix(bad, out));
    EXPECT_EQ(out, untouched);
  }
}

}  // namespace
