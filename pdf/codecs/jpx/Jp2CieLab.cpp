#include "pdf/codecs/jpx/Jp2CieLab.h"

#include <lcms2.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "pdf/codecs/jpx/Jp2Boxes.h"

namespace jpx {

std::optional<CieLabParameters> ReadJp2CieLab(std::string_view file) {
  // Method 1 is an enumerated colour space; 14 is CIE L*a*b*.
  const std::string_view colr = Jp2ColourBox(file);
  if (colr.size() < 7 || colr[0] != 1 || BigEndian(colr, 3, 4) != 14) return std::nullopt;
  CieLabParameters lab;
  if (colr.size() >= 7 + 28) {
    lab.rangeL = double(BigEndian(colr, 7, 4));
    lab.offsetL = double(BigEndian(colr, 11, 4));
    lab.rangeA = double(BigEndian(colr, 15, 4));
    lab.offsetA = double(BigEndian(colr, 19, 4));
    lab.rangeB = double(BigEndian(colr, 23, 4));
    lab.offsetB = double(BigEndian(colr, 27, 4));
    lab.defaults = false;
  }
  return lab;
}

void CieLabToRgb(platform::Bitmap& bitmap, int step, const CieLabParameters& lab, const int precision[3]) {
  CieLabParameters p = lab;
  if (p.defaults) {
    p.offsetL = 0;
    p.offsetA = std::ldexp(1.0, precision[1] - 1);
    p.offsetB = std::ldexp(1.0, precision[2] - 2) + std::ldexp(1.0, precision[2] - 3);
  }
  // Each component runs from -range x offset / (2^precision - 1) over its range.
  auto low = [](double range, double offset, int bits) { return -range * offset / (std::ldexp(1.0, bits) - 1); };
  const double minL = low(p.rangeL, p.offsetL, precision[0]);
  const double minA = low(p.rangeA, p.offsetA, precision[1]);
  const double minB = low(p.rangeB, p.offsetB, precision[2]);

  cmsHPROFILE in = cmsCreateLab4Profile(nullptr);
  cmsHPROFILE out = cmsCreate_sRGBProfile();
  cmsHTRANSFORM transform =
      in && out ? cmsCreateTransform(in, TYPE_Lab_DBL, out, TYPE_RGB_8, INTENT_PERCEPTUAL, 0) : nullptr;
  if (in) cmsCloseProfile(in);
  if (out) cmsCloseProfile(out);
  if (!transform) return;
  const int width = bitmap.Width();
  std::vector<cmsCIELab> row(static_cast<size_t>(width));
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * 3);
  for (int y = 0; y < bitmap.Height(); ++y) {
    uint8_t* pixel = bitmap.Scanline(y);
    for (int x = 0; x < width; ++x) {
      const uint8_t* px = pixel + size_t(x) * size_t(step);
      row[size_t(x)] = {minL + px[2] / 255.0 * p.rangeL, minA + px[1] / 255.0 * p.rangeA,
                        minB + px[0] / 255.0 * p.rangeB};
    }
    cmsDoTransform(transform, row.data(), rgb.data(), cmsUInt32Number(width));
    for (int x = 0; x < width; ++x) {
      uint8_t* px = pixel + size_t(x) * size_t(step);
      px[0] = rgb[size_t(x) * 3 + 2];
      px[1] = rgb[size_t(x) * 3 + 1];
      px[2] = rgb[size_t(x) * 3];
    }
  }
  cmsDeleteTransform(transform);
}

}  // namespace jpx
