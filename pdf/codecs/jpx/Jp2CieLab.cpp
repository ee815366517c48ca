#include "pdf/codecs/jpx/Jp2CieLab.h"

#include <lcms2.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace jpx {
namespace {

uint64_t BigEndian(std::string_view bytes, size_t at, int count) {
  uint64_t v = 0;
  for (int i = 0; i < count; ++i) v = (v << 8) | uint8_t(bytes[at + size_t(i)]);
  return v;
}

// Calls visit(type, payload) for each box of `bytes`; stops when visit returns true or a box is
// damaged. At most 4096 boxes a level.
template <typename Visit>
bool ForEachBox(std::string_view bytes, Visit visit) {
  size_t at = 0;
  for (int boxes = 0; boxes < 4096 && at + 8 <= bytes.size(); ++boxes) {
    uint64_t length = BigEndian(bytes, at, 4);
    size_t header = 8;
    if (length == 1) {
      if (at + 16 > bytes.size()) return false;
      length = BigEndian(bytes, at + 8, 8);
      header = 16;
    } else if (length == 0) {
      length = bytes.size() - at;
    }
    if (length < header || length > bytes.size() - at) return false;
    if (visit(bytes.substr(at + 4, 4), bytes.substr(at + header, size_t(length) - header))) return true;
    at += size_t(length);
  }
  return false;
}

}  // namespace

std::optional<CieLabParameters> ReadJp2CieLab(std::string_view file) {
  std::optional<CieLabParameters> result;
  ForEachBox(file, [&](std::string_view type, std::string_view header) {
    if (type != "jp2h") return false;
    ForEachBox(header, [&](std::string_view inner, std::string_view colr) {
      if (inner != "colr") return false;
      // Only the first colour box counts; method 1 is an enumerated colour space.
      if (colr.size() >= 7 && colr[0] == 1 && BigEndian(colr, 3, 4) == 14) {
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
        result = lab;
      }
      return true;
    });
    return true;
  });
  return result;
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
