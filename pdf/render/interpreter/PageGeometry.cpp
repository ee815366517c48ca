#include "pdf/render/interpreter/PageGeometry.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "pdf/core/objects/PDFObjects.h"

namespace {

// Parent chains of hostile files may loop or run deep.
constexpr int kMaxParentDepth = 64;

}  // namespace

TPDFObject* InheritedValue(TPDFDictionary* page, const char* key) {
  TPDFDictionary* node = page;
  for (int depth = 0; node && depth < kMaxParentDepth; ++depth) {
    if (node->IndexOfKey(key) >= 0) return node->GetValue(key, true);
    node = PDFCast<TPDFDictionary>(node->GetValue("Parent", true));
  }
  return nullptr;
}

namespace {

struct TBox {
  double x1, y1, x2, y2;
};

// The box under the key, ordered; false when it is not an array of four finite numbers.
bool ReadBox(TPDFDictionary* page, const char* key, bool& present, TBox& box) {
  TPDFObject* value = InheritedValue(page, key);
  present = value != nullptr;
  TPDFArray* array = PDFCast<TPDFArray>(value);
  if (!array || array->GetCount() < 4) return false;
  double v[4];
  for (int i = 0; i < 4; ++i) {
    TPDFNumeric* n = PDFCast<TPDFNumeric>(array->GetItemResolved(i));
    if (!n || !std::isfinite(n->GetValue())) return false;
    v[i] = n->GetValue();
  }
  box = {std::min(v[0], v[2]), std::min(v[1], v[3]), std::max(v[0], v[2]), std::max(v[1], v[3])};
  return true;
}

}  // namespace

TPageGeometry PageGeometryOf(TPDFDictionary* page) {
  TPageGeometry g;
  bool cropPresent = false, mediaPresent = false;
  TBox crop{}, media{};
  const bool cropUsable = ReadBox(page, "CropBox", cropPresent, crop);
  const bool mediaUsable = ReadBox(page, "MediaBox", mediaPresent, media);
  const bool usable = cropPresent ? cropUsable : mediaUsable;
  TBox box = cropPresent ? crop : media;
  if (cropPresent && cropUsable && mediaUsable) {
    // Nothing shows outside the medium: a crop box reaching beyond it is cut to it (a box that misses
    // the medium altogether is kept as written).
    const TBox cut{std::max(crop.x1, media.x1), std::max(crop.y1, media.y1), std::min(crop.x2, media.x2),
                   std::min(crop.y2, media.y2)};
    if (cut.x1 < cut.x2 && cut.y1 < cut.y2) box = cut;
  }
  if (usable) {
    g.x1 = box.x1;
    g.y1 = box.y1;
    g.x2 = box.x2;
    g.y2 = box.y2;
  }
  double w = g.x2 - g.x1, h = g.y2 - g.y1;
  if (w == 0) w = 1;
  if (h == 0) h = 1;
  int32_t rotate = 0;
  if (TPDFNumeric* n = PDFCast<TPDFNumeric>(InheritedValue(page, "Rotate"))) rotate = n->GetInteger();
  g.rotation = ((rotate / 90) % 4) * 90;
  if (g.rotation < 0) g.rotation += 360;
  if (g.rotation == 90 || g.rotation == 270) std::swap(w, h);
  g.width = w;
  g.height = h;
  return g;
}

int32_t PixelsFor(double points, double resolution) {
  // A size written in decimals is seldom exact in binary: 598.32 points at 100 dpi come to
  // 831.0000000000001 pixels. What lies within a thousandth of a pixel of a whole number is that number,
  // as MuPDF rounds its page boxes, so that no column of paper is added for a rounding error.
  constexpr double kTolerance = 0.001;
  const double exact = points * resolution / 72;
  if (!(exact > 0) || !std::isfinite(exact)) return 0;
  return static_cast<int32_t>(std::clamp(std::ceil(exact - kTolerance), 1.0, 2.0e9));
}
