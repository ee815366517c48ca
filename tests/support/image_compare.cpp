#include "image_compare.h"

#include <gtest/gtest.h>

#include <cmath>

namespace testenv {

double Psnr(const platform::Bitmap& a, const platform::Bitmap& b) {
  EXPECT_EQ(a.Width(), b.Width());
  EXPECT_EQ(a.Height(), b.Height());
  if (a.Width() != b.Width() || a.Height() != b.Height()) return 0;
  using platform::PixelFormat;
  const platform::Bitmap x = a.Format() == PixelFormat::Bgr24 ? a : a.ConvertTo(PixelFormat::Bgr24);
  const platform::Bitmap y = b.Format() == PixelFormat::Bgr24 ? b : b.ConvertTo(PixelFormat::Bgr24);
  double sum = 0;
  for (int row = 0; row < x.Height(); ++row)
    for (int i = 0; i < x.Width() * 3; ++i) {
      const double d = double(x.Scanline(row)[i]) - double(y.Scanline(row)[i]);
      sum += d * d;
    }
  const double samples = double(x.Width()) * x.Height() * 3;
  if (sum == 0 || samples == 0) return 99;
  return 10 * std::log10(255.0 * 255.0 / (sum / samples));
}

}  // namespace testenv
