#include "pdf/render/interpreter/PatternPaint.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "pdf/core/objects/PDFObjects.h"
#include "pdf/render/interpreter/TDocumentDrawCaches.h"
#include "pdf/render/interpreter/TilingPatternCell.h"
#include "pdf/render/interpreter/VellixRenderer.h"
#include "pdf/render/shading/MeshShading.h"
#include "pdf/render/shading/ShadingPixelSources.h"
#include "pdf/render/shading/TPDFShading.h"

namespace {

constexpr uint32_t kNeutralGrey = 0xFF808080u;

TPDFDictionary* DictionaryOf(TPDFObject* pattern) {
  if (TPDFStream* stream = PDFCast<TPDFStream>(pattern)) return stream->GetDictionary();
  return PDFCast<TPDFDictionary>(pattern);
}

TPDFMatrix PatternMatrix(TPDFDictionary* dict) {
  TPDFArray* array = PDFCast<TPDFArray>(dict->GetValue("Matrix", true));
  if (!array || array->GetCount() != 6) return kIdentityMatrix;
  double m[6];
  for (int i = 0; i < 6; ++i) {
    TPDFNumeric* n = PDFCast<TPDFNumeric>(array->GetItemResolved(i));
    if (!n || !std::isfinite(n->GetValue())) return kIdentityMatrix;
    m[i] = n->GetValue();
  }
  return {m[0], m[1], m[2], m[3], m[4], m[5]};
}

}  // namespace

TPDFObject* FindPattern(TPDFDictionary* resources, const TPatternSelection& selection) {
  if (!resources || selection.name.size() < 2 || selection.name.front() != '/') return nullptr;
  TPDFDictionary* patterns = PDFCast<TPDFDictionary>(resources->GetValue("Pattern", true));
  if (!patterns) return nullptr;
  TPDFObject* pattern = patterns->GetValue(std::string_view(selection.name).substr(1), true);
  return DictionaryOf(pattern) ? pattern : nullptr;
}

uint32_t TintsColor(TVellixRenderer& renderer, const std::vector<double>& tints) {
  double v[4] = {0, 0, 0, 0};
  for (size_t i = 0; i < tints.size() && i < 4; ++i) v[i] = tints[i];
  TPDFColorManager& manager = renderer.colorManager;
  if (tints.size() == 1) {
    const double g[3] = {v[0], v[0], v[0]};
    return OpaqueArgb(manager.RGBToColor(g));
  }
  if (tints.size() == 3) return OpaqueArgb(manager.RGBToColor(v));
  if (tints.size() == 4) {
    double rgb[3];
    manager.CMYKToRGB(v, rgb);
    return OpaqueArgb(manager.RGBToColor(rgb));
  }
  return 0xFF000000u;
}

std::unique_ptr<TPDFPixelSource> MakeSourceOfShading(TVellixRenderer& renderer, TPDFShading& shading,
                                                     TPDFObject* object, const TPDFMatrix& toDevice,
                                                     bool withBackground, TPDFObject* entry) {
  if (shading.Type < 4) {
    TShadingTable* kept = entry ? renderer.DocumentCaches().ShadingTable(entry) : nullptr;
    return MakeShadingSource(shading, toDevice, withBackground, kept);
  }
  std::vector<TMeshTriangle> triangles;
  std::string problem;
  if (!ReadMeshTriangles(shading, object, triangles, problem) || triangles.empty()) return nullptr;
  double left = 1e300, top = 1e300, right = -1e300, bottom = -1e300;
  for (const TMeshTriangle& t : triangles)
    for (const TMeshVertex& v : t.v) {
      const TPDFPoint p = TransformPoint(toDevice, v.x, v.y);
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
      left = std::min(left, p.x);
      right = std::max(right, p.x);
      top = std::min(top, p.y);
      bottom = std::max(bottom, p.y);
    }
  const int x0 = int(std::clamp(std::floor(left), 0.0, double(renderer.outputWidth)));
  const int x1 = int(std::clamp(std::ceil(right), 0.0, double(renderer.outputWidth)));
  const int y0 = int(std::clamp(std::floor(top), 0.0, double(renderer.outputHeight)));
  const int y1 = int(std::clamp(std::ceil(bottom), 0.0, double(renderer.outputHeight)));
  return MakeMeshSource(shading, triangles, toDevice, x0, y0, x1, y1);
}

TPatternPaint::~TPatternPaint() = default;

std::unique_ptr<TPatternPaint> TPatternPaint::Make(TVellixRenderer& renderer, TPDFObject* pattern,
                                                   const TPatternSelection& selection, const TPDFMatrix& base) {
  TPDFDictionary* dict = DictionaryOf(pattern);
  if (!dict) return nullptr;
  TPDFMatrix toDevice;
  MatrixMultiply(toDevice, PatternMatrix(dict), base);
  std::unique_ptr<TPatternPaint> paint(new TPatternPaint);
  const int32_t type = dict->GetInteger("PatternType", 0);
  if (type == 2) {
    paint->shading_ = std::make_unique<TPDFShading>(renderer.colorManager);
    if (!paint->shading_->Load(dict->GetValue("Shading"))) return nullptr;
    paint->source_ = MakeSourceOfShading(renderer, *paint->shading_, dict->GetValue("Shading", true), toDevice, true,
                                         dict->GetValue("Shading"));
  } else if (type == 1) {
    // The tiling source applies the pattern's Matrix itself.
    paint->source_ =
        MakeTilingSource(renderer, PDFCast<TPDFStream>(pattern), base, TintsColor(renderer, selection.tints));
  }
  if (!paint->source_) return nullptr;
  return paint;
}

uint32_t PatternRepresentativeColor(TVellixRenderer& renderer, TPDFObject* pattern,
                                    const TPatternSelection& selection) {
  TPDFDictionary* dict = DictionaryOf(pattern);
  if (!dict) return kNeutralGrey;
  const int32_t type = dict->GetInteger("PatternType", 0);
  if (type == 2) {
    TPDFShading shading(renderer.colorManager);
    return shading.Load(dict->GetValue("Shading")) ? shading.RepresentativeColor() : kNeutralGrey;
  }
  if (type == 1 && dict->GetInteger("PaintType", 1) == 2) return TintsColor(renderer, selection.tints);
  return kNeutralGrey;
}
