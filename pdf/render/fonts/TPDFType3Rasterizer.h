#pragma once
// A Type 3 font: each glyph is a small content stream (its procedure) in the font's CharProcs. The
// renderer draws a glyph by running its procedure through its own content-stream interpreter, which
// it offers here as a TPDFType3GlyphRunner; DrawGlyph itself draws a reduced form (paths only).
#include <cstdint>
#include <string>
#include <string_view>

#include "pdf/core/objects/TVellixStringList.h"
#include "pdf/render/fonts/VellixFontRasterizer.h"

class TPDFDictionary;
class TVellixFontCollection;

// What the content-stream interpreter offers for running one glyph procedure: the procedure's text,
// the font dictionary as its resource holder, and the matrix from glyph space to the device (glyph
// widths then count in glyph units, not thousandths).
class TPDFType3GlyphRunner {
 public:
  virtual ~TPDFType3GlyphRunner() = default;
  virtual void RunGlyphProcedure(std::string_view Procedure, TPDFDictionary* Resources,
                                 const TPDFMatrix& GlyphMatrix) = 0;
};

class TPDFType3Rasterizer : public TPDFFontRasterizer {
 public:
  // How deeply glyph procedures may show Type 3 text inside each other; deeper glyphs are not drawn.
  static constexpr int32_t kMaxNesting = 4;
  // Tokens the reduced drawing reads of one procedure.
  static constexpr size_t kMaxTokens = size_t{1} << 20;
  // Glyphs one font may define.
  static constexpr int32_t kMaxGlyphs = 65536;

  TPDFType3Rasterizer();

  void Load(TPDFDictionary* FontDict);
  void GetCharProc(std::string_view GlyphName, std::string& Content) const;
  double GetWidthScale() override { return 1.0; }
  bool DrawGlyph(TPDFGenericCanvas* Canvas, const TPDFMatrix& Matrix, std::string_view GlyphName, double X,
                 double Y) override;

  // Runs the glyph's procedure through the runner with FontMatrix applied before TextMatrix (text
  // space to device), then makes the font with FontNumber current again, as the procedure may have
  // selected others. False when the glyph is unknown or the nesting cap is reached.
  bool RunGlyph(TPDFType3GlyphRunner& Runner, TVellixFontCollection& Fonts, int32_t FontNumber,
                std::string_view GlyphName, const TPDFMatrix& TextMatrix);

  TPDFDictionary* FontDict() const { return fontDict_; }
  const TPDFMatrix& FontMatrix() const { return fontMatrix_; }
  const TVellixStringList& GlyphNames() const { return glyphNames_; }
  // Image masks inside glyphs are painted in this colour (set by the renderer).
  int32_t FillColor = 0;

 private:
  TPDFDictionary* fontDict_ = nullptr;
  TVellixCaseSensitiveStringList glyphNames_;
  TVellixCaseSensitiveStringList procedures_;
  TPDFMatrix fontMatrix_{1, 0, 0, 1, 0, 0};
};
