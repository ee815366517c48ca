#pragma once
// What a Pattern colour paints: a shading pattern's shading or a tiling pattern's cell repeated, as a
// pixel source for the canvas; and one colour that stands for the pattern where no source can be used
// (EPS output, the plain canvas).
#include <cstdint>
#include <memory>

#include "pdf/render/graphics/TPDFMatrix.h"
#include "pdf/render/graphics/TPDFPixelSource.h"
#include "pdf/render/interpreter/TPatternSelection.h"

class TVellixRenderer;
class TPDFDictionary;
class TPDFObject;
class TPDFShading;

// The pattern object the selection names in the resources' Pattern dictionary; null when none.
TPDFObject* FindPattern(TPDFDictionary* resources, const TPatternSelection& selection);

class TPatternPaint {
 public:
  // The paint of the pattern, whose space maps onto the run's default space `base` (device pixels);
  // null when the pattern cannot be painted.
  static std::unique_ptr<TPatternPaint> Make(TVellixRenderer& renderer, TPDFObject* pattern,
                                             const TPatternSelection& selection, const TPDFMatrix& base);
  ~TPatternPaint();
  TPDFPixelSource& Source() { return *source_; }

 private:
  TPatternPaint() = default;
  std::unique_ptr<TPDFShading> shading_;
  std::unique_ptr<TPDFPixelSource> source_;
};

// 0xFFRRGGBB standing for the pattern: a shading's middle colour, an uncoloured pattern's colour, grey
// for a coloured tiling pattern and for what cannot be read.
uint32_t PatternRepresentativeColor(TVellixRenderer& renderer, TPDFObject* pattern, const TPatternSelection& selection);

// The source painting the shading (loaded from `object`), whose space maps to device pixels by
// `toDevice`: see MakeShadingSource; a mesh shading is drawn within the page. Null when it cannot be
// painted. `entry` is the resource entry that names the shading (a reference keeps its colour table
// for the document).
std::unique_ptr<TPDFPixelSource> MakeSourceOfShading(TVellixRenderer& renderer, TPDFShading& shading,
                                                     TPDFObject* object, const TPDFMatrix& toDevice,
                                                     bool withBackground, TPDFObject* entry = nullptr);

// The colour of an uncoloured pattern's tints: one grey, three RGB or four CMYK values.
uint32_t TintsColor(TVellixRenderer& renderer, const std::vector<double>& tints);
