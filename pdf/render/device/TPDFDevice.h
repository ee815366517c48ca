#pragma once
// The one output the content interpreter drives. Every call carries what it needs: the path in output
// space, the paint (colour, alpha, blend mode or a per-pixel source), the stroke style with the
// matrix its user-space widths go through, the image with its matrix. The raster output (Cairo), the
// EPS writer and the collector of text and image placements implement it; the interpreter knows none
// of them.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/render/graphics/TColor.h"
#include "pdf/render/graphics/TPDFGenericShape.h"
#include "pdf/render/graphics/TPDFMatrix.h"
#include "pdf/render/graphics/TPDFPixelSource.h"

class TPDFImageDecoder;
class TPDFTextFunnel;

// The sixteen blend modes of PDF, in the order the PDF reference lists them.
enum class TPDFBlendMode : uint8_t {
  Normal,
  Multiply,
  Screen,
  Overlay,
  Darken,
  Lighten,
  ColorDodge,
  ColorBurn,
  HardLight,
  SoftLight,
  Difference,
  Exclusion,
  Hue,
  Saturation,
  Color,
  Luminosity,
};

// The mode a /BM name stands for; unknown names (and "Compatible") are Normal.
TPDFBlendMode BlendModeFromName(std::string_view name);

struct TDevicePaint {
  TColor color = 0;
  // The same colour as a PostScript command; empty keeps the one the writer set last.
  std::string psColor;
  double alpha = 1;
  TPDFBlendMode blend = TPDFBlendMode::Normal;
  // Colours computed per pixel (a pattern); nullptr paints `color`.
  TPDFPixelSource* source = nullptr;
};

struct TDeviceStroke {
  // User space to output: the width and the dashes below are in user space.
  TPDFMatrix ctm;
  double width = 1;
  int cap = 0, join = 0;
  double miterLimit = 10;
  std::vector<double> dash;
  double dashPhase = 0;
};

// An image use: the matrix maps the unit square onto the output.
struct TDeviceImage {
  TPDFMatrix ctm;
  // A stencil mask paints this.
  TDevicePaint fill;
  // The resource name ("/Im0") and an identifier that stays the same for every use of one image
  // object ("12.0.R", or "Inline" and the content position).
  std::string name;
  std::string identifier;
  bool inlineImage = false;
};

// One glyph of a text string, for devices that keep glyphs rasterized.
struct TDeviceGlyph {
  // Identifies the font for as long as the font collection lives.
  const void* font = nullptr;
  std::string_view name;
  // Glyph space to output: outlines under equal matrices differ only by where they stand.
  TPDFMatrix matrix;
  // Where the glyph's origin lies in output space.
  TPDFPoint origin;
  // Builds (once) and gives the glyph's outline in output space; a device that has the glyph
  // rasterized already need not ask.
  TShapeOnDemand outline;
};

// A transparency group: its content is drawn apart and then composited with the alpha and blend mode.
struct TDeviceGroup {
  bool isolated = false;
  bool knockout = false;
  double alpha = 1;
  TPDFBlendMode blend = TPDFBlendMode::Normal;
};

// A soft mask from a group: by the group's alpha, or by its luminosity over the backdrop colour.
struct TDeviceSoftMask {
  bool luminosity = true;
  // The backdrop (BC) as RGB 0..1, black unless given.
  double backdrop[3] = {0, 0, 0};
  // The transfer function (TR) sampled at 256 points; empty is the identity.
  std::vector<uint8_t> transfer;
};

class TPDFDevice {
 public:
  virtual ~TPDFDevice() = default;

  // q and Q: what the output keeps per graphics state (the clip, the soft mask) is saved and restored.
  virtual void SaveState() = 0;
  virtual void RestoreState() = 0;

  // Paths are in output space. rule: 1 nonzero winding, 2 even-odd.
  virtual void FillPath(const TPDFGenericShape& path, int rule, const TDevicePaint& paint) = 0;
  virtual void StrokePath(const TPDFGenericShape& path, const TDeviceStroke& stroke, const TDevicePaint& paint) = 0;
  // One paint operator that fills and strokes the same path.
  virtual void FillStrokePath(const TPDFGenericShape& path, int rule, const TDevicePaint& fill,
                              const TDeviceStroke& stroke, const TDevicePaint& strokePaint) = 0;
  // The path intersects the clip until the state is restored.
  virtual void ClipPath(const TPDFGenericShape& path, int rule) = 0;

  virtual void DrawImage(TPDFImageDecoder& image, const TDeviceImage& use) = 0;

  // Fills one glyph (nonzero rule) in the paint. A device that keeps rasterized glyphs draws it and
  // answers true; false leaves the outline to the path the caller fills.
  virtual bool FillGlyph(const TDeviceGlyph& /*glyph*/, const TDevicePaint& /*paint*/) { return false; }

  // Whether paints with a per-pixel source (shadings, patterns) can be drawn; when not, the plain
  // colour that stands for them paints.
  virtual bool PaintsSources() const { return false; }
  // Paints the source within the clip, limited to the polygon in output space (no limit when empty).
  virtual void PaintSource(TPDFPixelSource& /*source*/, const std::vector<TPDFPoint>& /*area*/,
                           const TDevicePaint& /*paint*/) {}

  // Transparency groups and soft masks nest with the graphics states: a group is begun and ended
  // within one state; a soft mask's own content is drawn between BeginSoftMask and EndSoftMask and
  // the mask then applies to what is drawn until the state that set it is restored.
  virtual void BeginGroup(const TDeviceGroup& /*group*/) {}
  virtual void EndGroup() {}
  // Whether soft masks can be made; when not, the interpreter leaves them out (content draws unmasked).
  virtual bool MakesSoftMasks() const { return false; }
  virtual void BeginSoftMask(const TDeviceSoftMask& /*mask*/) {}
  virtual void EndSoftMask() {}
  // The state's soft mask is none (/SMask /None).
  virtual void ClearSoftMask() {}

  // Text output: the funnel that takes the text of glyph runs; nullptr when glyphs are drawn.
  virtual TPDFTextFunnel* TextFunnel() { return nullptr; }
  // Whether glyphs, paths and images are drawn at all (the text and image collectors draw nothing).
  virtual bool Draws() const { return true; }
  // Whether image decoders should keep their data as the image list wants it.
  virtual bool KeepsImageData() const { return false; }
};
