#include "pdf/render/color/VellixColorManagement.h"

#include <algorithm>
#include <cmath>

#include "pdf/core/objects/PDFObjects.h"
#include "pdf/core/objects/VellixRoutines.h"

namespace {

// RGB of the 16 corners of the CMYK unit cube, indexed by C × 8 + M × 4 + Y × 2 + K.
constexpr double kCorners[16][3] = {
    {1.0000, 1.0000, 1.0000}, {0.1373, 0.1216, 0.1255}, {1.0000, 0.9490, 0.0000}, {0.1098, 0.1020, 0.0000},
    {0.9255, 0.0000, 0.5490}, {0.1412, 0.0000, 0.0000}, {0.9294, 0.1098, 0.0000}, {0.1333, 0.0000, 0.0000},
    {0.0000, 0.6784, 0.9373}, {0.0000, 0.0588, 0.1412}, {0.0000, 0.6510, 0.4549}, {0.0000, 0.0745, 0.0000},
    {0.1804, 0.1922, 0.5725}, {0.0000, 0.0000, 0.0078}, {0.2118, 0.2119, 0.2235}, {0.0000, 0.0000, 0.0000},
};

double Clip01(double v) { return v <= 0 ? 0 : v >= 1 ? 1 : v; }

double LabInverse(double t) {
  constexpr double kLimit = 6.0 / 29.0;
  return t >= kLimit ? t * t * t : (t - 4.0 / 29.0) * 108.0 / 841.0;
}

double GammaEncode(double v) { return v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055; }

bool ArrayOfNumbers(TPDFArray* array, int32_t count, double* out) {
  if (!array || array->GetCount() != count) return false;
  for (int32_t i = 0; i < count; ++i) {
    TPDFNumeric* n = PDFCast<TPDFNumeric>(array->GetItemResolved(i));
    if (!n) return false;
    out[i] = n->GetValue();
  }
  return true;
}

TPDFObject* DefaultFind(TPDFObject* object) {
  for (int i = 0; i < 8; ++i) {
    TPDFIndRef* ref = PDFCast<TPDFIndRef>(object);
    if (!ref) return object;
    object = ref->GetTarget();
  }
  return nullptr;
}

}  // namespace

// ---- the simple colour manager ----

void TPDFSimpleColorManager::CMYKToRGB(const double cmyk[4], double rgb[3]) {
  rgb[0] = rgb[1] = rgb[2] = 0;
  for (int corner = 0; corner < 16; ++corner) {
    double weight = 1;
    for (int component = 0; component < 4; ++component) {
      const bool full = (corner >> (3 - component)) & 1;
      weight *= full ? cmyk[component] : 1 - cmyk[component];
    }
    for (int k = 0; k < 3; ++k) rgb[k] += weight * kCorners[corner][k];
  }
}

TColor TPDFSimpleColorManager::RGBToColor(const double rgb[3]) {
  TColor parts[3];
  for (int k = 0; k < 3; ++k) parts[k] = static_cast<TColor>(std::nearbyint(Clip01(rgb[k]) * 255));
  return parts[2] * 65536 + parts[1] * 256 + parts[0];
}

void TPDFSimpleColorManager::LabToRGB(const double lab[3], double rgb[3]) {
  const double l = PDFClip(lab[0], 0, 100);
  const double a = PDFClip(lab[1], AMin, AMax);
  const double b = PDFClip(lab[2], BMin, BMax);
  const double fy = (l + 16) / 116;
  const double fx = fy + a / 500;
  const double fz = fy - b / 200;
  const double x = LabInverse(fx) * WhiteX, y = LabInverse(fy) * WhiteY, z = LabInverse(fz) * WhiteZ;
  rgb[0] = 2.0416 * x - 0.565 * y - 0.3447 * z;
  rgb[1] = -0.9692 * x + 1.876 * y + 0.0416 * z;
  rgb[2] = 0.0134 * x - 0.1184 * y + 1.0152 * z;
  for (int k = 0; k < 3; ++k) rgb[k] = Clip01(GammaEncode(rgb[k]));
}

bool TPDFSimpleColorManager::SetWhitePoint(double x, double y, double z) {
  if (x > 0 && y == 1 && z > 0) {
    WhiteX = x, WhiteY = 1, WhiteZ = z;
    return true;
  }
  WhiteX = 0.9505, WhiteY = 1.0, WhiteZ = 1.089;
  return false;
}

void TPDFSimpleColorManager::SetLabRanges(double aMin, double aMax, double bMin, double bMax) {
  AMin = aMin, AMax = aMax, BMin = bMin, BMax = bMax;
}

std::string FormatColorNumber(double x) { return FloatToPDFStr(x, 3) + " "; }

// ---- Lab ----

bool TPDFLabColorSpace::LoadFromArray(TPDFArray* colorSpace) {
  if (!colorSpace || colorSpace->GetCount() < 2) return false;
  TPDFObject* item = colorSpace->GetItem(1);
  TPDFDictionary* dictionary = PDFCast<TPDFDictionary>(OnFindObject ? OnFindObject(item) : DefaultFind(item));
  if (!dictionary) return false;
  double white[3];
  if (ArrayOfNumbers(PDFCast<TPDFArray>(dictionary->GetValue("WhitePoint", true)), 3, white))
    WhiteX = white[0], WhiteY = white[1], WhiteZ = white[2];
  AMin = -100, AMax = 100, BMin = -100, BMax = 100;
  double range[4];
  if (ArrayOfNumbers(PDFCast<TPDFArray>(dictionary->GetValue("Range", true)), 4, range))
    AMin = range[0], AMax = range[1], BMin = range[2], BMax = range[3];
  return true;
}

TColor TPDFLabColorSpace::ToColor(double l, double a, double b, TPDFColorManager& manager) {
  if (auto* simple = dynamic_cast<TPDFSimpleColorManager*>(&manager)) {
    simple->SetWhitePoint(WhiteX, WhiteY, WhiteZ);
    simple->SetLabRanges(AMin, AMax, BMin, BMax);
  }
  const double lab[3] = {l, a, b};
  double rgb[3];
  manager.LabToRGB(lab, rgb);
  return manager.RGBToColor(rgb);
}

double TPDFLabColorSpace::ScaleA(double sample, double maxSample) const {
  return maxSample > 0 ? AMin + (AMax - AMin) * sample / maxSample : AMin;
}

double TPDFLabColorSpace::ScaleB(double sample, double maxSample) const {
  return maxSample > 0 ? BMin + (BMax - BMin) * sample / maxSample : BMin;
}
