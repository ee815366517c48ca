#pragma once
// The base of every glyph drawer: a loaded font owns one, and the renderer asks it to add a glyph's
// outline to the current path of a canvas.
#include <functional>
#include <string_view>

#include "pdf/render/graphics/TPDFGenericCanvas.h"
#include "pdf/render/graphics/TPDFMatrix.h"

class TPDFObject;
class TPDFIndRef;
class TPDFStream;

class TPDFFontRasterizer {
 public:
  virtual ~TPDFFontRasterizer() = default;

  // Adds the outline of the named glyph to the canvas's current path: the outline in glyph space
  // (1/1000 em, y up) moved by (X, Y) and then transformed by Matrix. Beginning and painting the path
  // are the caller's.
  virtual bool DrawGlyph(TPDFGenericCanvas* Canvas, const TPDFMatrix& Matrix, std::string_view GlyphName, double X,
                         double Y) = 0;
  // The divisor the renderer applies to a simple font's widths.
  virtual double GetWidthScale() = 0;

  // Copied by the loader into the kinds that read PDF objects (Type 3); the TrueType kinds ignore them.
  // OnFindObject resolves a reference; unset, the reference's own store does.
  std::function<TPDFObject*(TPDFIndRef*)> OnFindObject;
  // Called around decoding a stream reached through a reference.
  std::function<void(TPDFStream*, TPDFIndRef*)> OnDecrypt;
  std::function<void(TPDFStream*, TPDFIndRef*)> OnEncrypt;
};
