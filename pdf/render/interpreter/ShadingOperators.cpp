// The shading operator and painting with Pattern colours.
#include <algorithm>

#include "pdf/core/objects/PDFObjects.h"
#include "pdf/render/interpreter/ContentRun.h"
#include "pdf/render/interpreter/PatternPaint.h"
#include "pdf/render/interpreter/VellixRenderer.h"
#include "pdf/render/shading/ShadingPixelSources.h"
#include "pdf/render/shading/TPDFShading.h"

namespace {

// Tints given with a pattern, at most (four for an uncoloured pattern over CMYK).
constexpr size_t kMaxPatternTints = 4;

}  // namespace

// "sh" paints the shading over the current clip (within its BBox); a shading that cannot be read
// paints nothing and is no error of the page.
void TContentRun::PaintShading(const std::string& name) {
  if (!paintingEnabled_ || !resources_ || !device_.PaintsSources()) return;
  if (name.size() < 2 || name.front() != '/') return;
  TPDFDictionary* shadings = PDFCast<TPDFDictionary>(resources_->GetValue("Shading", true));
  if (!shadings) return;
  TPDFObject* object = shadings->GetValue(std::string_view(name).substr(1), true);
  TPDFShading shading(renderer_.colorManager);
  if (!object || !shading.Load(object)) return;
  std::unique_ptr<TPDFPixelSource> source = MakeSourceOfShading(renderer_, shading, object, renderer_.CTM, false,
                                                                shadings->GetValue(std::string_view(name).substr(1)));
  if (!source) return;
  std::vector<TPDFPoint> area;
  if (shading.HasBBox) {
    const double* b = shading.BBox;
    area = {ToOutput(b[0], b[1]), ToOutput(b[2], b[1]), ToOutput(b[2], b[3]), ToOutput(b[0], b[3])};
  }
  device_.PaintSource(*source, area, FillPaint());
}

// "scn" or "SCN" in a Pattern space: the operands are the tints (uncoloured patterns) and the name.
// The side's plain colour becomes one that stands for the pattern, for the outputs that cannot paint
// the pattern itself.
void TContentRun::SelectPattern(bool fill) {
  TPatternSelection selection;
  if (!operands_.empty() && operands_.back().kind == TContentTokenKind::Name) selection.name = PopString();
  for (int i = 0; i < 32 && !operands_.empty() && operands_.back().kind != TContentTokenKind::Name; ++i)
    selection.tints.insert(selection.tints.begin(), PopNumber());
  if (selection.tints.size() > kMaxPatternTints)
    selection.tints.erase(selection.tints.begin(), selection.tints.end() - kMaxPatternTints);
  TPDFObject* pattern = FindPattern(resources_, selection);
  (fill ? state_.FillPattern : state_.StrokePattern) = selection;
  // A pattern that is not there leaves the colour as it was.
  if (!pattern) return;
  const uint32_t argb = PatternRepresentativeColor(renderer_, pattern, selection);
  const uint8_t r = uint8_t(argb >> 16), g = uint8_t(argb >> 8), b = uint8_t(argb);
  (fill ? state_.FillColor : state_.StrokeColor) = RGBColor(r, g, b);
  (fill ? state_.FillPSColor : state_.StrokePSColor) =
      FormatColorNumber(r / 255.0) + FormatColorNumber(g / 255.0) + FormatColorNumber(b / 255.0) + "setrgbcolor";
}
