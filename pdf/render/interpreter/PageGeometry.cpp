#include "pdf/render/interpreter/PageGeometry.h"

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

TPageGeometry PageGeometryOf(TPDFDictionary* page) {
  TPageGeometry g;
  TPDFObject* box = InheritedValue(page, "CropBox");
  if (!box) box = InheritedValue(page, "MediaBox");
  double v[4];
  bool usable = false;
  if (TPDFArray* array = PDFCast<TPDFArray>(box); array && array->GetCount() >= 4) {
    usable = true;
    for (int i = 0; i < 4 && usable; ++i) {
      TPDFNumeric* n = PDFCast<TPDFNumeric>(array->GetItemResolved(i));
      usable = n && std::isfinite(n->GetValue());
      if (usable) v[i] = n->GetValue();
    }
  }
  if (usable) {
    g.x1 = std::min(v[0], v[2]);
    g.x2 = std::max(v[0], v[2]);
    g.y1 = std::min(v[1], v[3]);
    g.y2 = std::max(v[1], v[3]);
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
  const double exact = points * resolution / 72;
  double pixels = std::nearbyint(exact);
  if (pixels < exact) pixels += 1;
  return static_cast<int32_t>(pixels);
}
