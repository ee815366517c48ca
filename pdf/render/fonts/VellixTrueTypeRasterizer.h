#pragma once
// The two TrueType glyph drawers. TPDFTrueTypeRasterizer2 draws from parsed TrueType data (an embedded
// font program, an installed font, or the stand-in dingbats font) and keeps each glyph's outline.
// TPDFSimpleTrueTypeRasterizer draws a character of an installed font by its character code.
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "pdf/render/fonts/FontResolver.h"
#include "pdf/render/fonts/StandardFontTables.h"
#include "pdf/render/fonts/VellixFontRasterizer.h"
#include "pdf/render/fonts/VellixTrueTypeParser.h"
#include "pdf/render/graphics/TPDFGenericShape.h"

// Reads the installed font the request names into the parser (a collection's face as FontResolver.h
// hands it out); a font that cannot be found or read, or is too large, is replaced by kFallbackFontFamily
// (the request's family changes with it). Returns the bytes read.
std::string LoadInstalledFont(TFontRequest& request, TPDFTrueTypeParser& parser);

class TPDFTrueTypeRasterizer2 : public TPDFFontRasterizer {
 public:
  // Recorded commands kept over all cached glyphs; past it, glyphs are drawn without being kept.
  static constexpr size_t kMaxCachedCommands = size_t{4} << 20;

  bool DrawGlyph(TPDFGenericCanvas* Canvas, const TPDFMatrix& Matrix, std::string_view GlyphName, double X,
                 double Y) override;
  double GetWidthScale() override { return 1.0; }

  // The installed font LoadSystemFont reads (the loader sets family and style).
  TFontRequest& Font() { return font_; }
  const TPDFTrueTypeParser& Parser() const { return *parser_; }
  // Draws from the font program in `data` (an embedded TrueType or OpenType program).
  void LoadProgram(std::string_view data);
  // Symbolic when the font descriptor's flags have the value 4 set.
  void SetSymbolic(int32_t flags) { symbolic_ = (flags & 4) != 0; }
  bool Symbolic() const { return symbolic_; }
  // Draws from the installed font Font() names, read once for every font drawn with it (see
  // SharedInstalledFont); of an OpenType font with CFF outlines the bytes are kept too (FontData).
  void LoadSystemFont();
  // The installed font that was read holds a 'CFF ' table; its bytes are then kept (FontData).
  bool IsCFF() const { return cff_; }
  const std::string& FontData() const { return fontData_; }
  // For each code whose glyph name the font knows, that glyph's advance; other widths stay.
  void GetWidths(const TGlyphNames& names, TGlyphWidths& widths) const;
  // The glyph the name selects (0 when nothing matches).
  int32_t FindGlyph(std::string_view name) const;
  // A symbolic font's glyph names by code, from the encoding the document gives it: "CID:n" names
  // that its character maps do not find take the font's glyph of that name.
  // A font that is not symbolic finds a glyph its maps and names miss by the name's code in these.
  void SetCodeNames(const TGlyphNames& names) { codeNames_ = std::make_unique<TGlyphNames>(names); }

 private:
  int32_t GlyphOfDocumentCode(std::string_view name) const;

  bool symbolic_ = false;
  std::unique_ptr<TGlyphNames> codeNames_;
  // The font's own program, or an installed font shared with every other font drawn with it: not
  // changed once loaded.
  std::shared_ptr<const TPDFTrueTypeParser> parser_ = std::make_shared<const TPDFTrueTypeParser>();
  // Glyph name to its outline in glyph space, as long as the kept outlines stay within their limit.
  std::map<std::string, std::unique_ptr<TPDFGenericShape>, std::less<>> shapes_;
  size_t cachedCommands_ = 0;
  TFontRequest font_;
  bool cff_ = false;
  std::string fontData_;
};

class TPDFSimpleTrueTypeRasterizer : public TPDFFontRasterizer {
 public:
  // The glyph names "CID:n" and "GID:n" name the character n; it is drawn from the installed font
  // when that font maps it. True when the character code is above 0.
  bool DrawGlyph(TPDFGenericCanvas* Canvas, const TPDFMatrix& Matrix, std::string_view GlyphName, double X,
                 double Y) override;
  double GetWidthScale() override { return 1.0; }
  TFontRequest& Font() { return font_; }
  // A second installed font for the characters the first one lacks (a Latin stand-in's CJK ones).
  void SetFallback(const TFontRequest& font) {
    fallback_ = font;
    haveFallback_ = true;
  }
  // The installed font, read on the first question (see SharedInstalledFont).
  const TPDFTrueTypeParser& Parser() {
    EnsureLoaded();
    return *parser_;
  }

  // The font size the system's outline service would be asked for: one em of about 1000 pixels.
  static int32_t OutlineFontSize(int32_t pixelsPerInch);
  // The glyph of a character code in the installed font; 0 when the font does not map it.
  int32_t GlyphOfCharacter(uint32_t code);

 private:
  void EnsureLoaded();

  TFontRequest font_;
  std::shared_ptr<const TPDFTrueTypeParser> parser_;
  bool loaded_ = false;
  TFontRequest fallback_;
  std::shared_ptr<const TPDFTrueTypeParser> fallbackParser_;
  bool haveFallback_ = false;
};

// Installed fonts are read once per process: a CJK collection is many megabytes to parse, and every
// document font without its program (each file's Helvetica, every page's CJK font) would read and hold
// its own copy. A font read is shared, by file (path, face, size and time), by every rasterizer that
// asks for it while one draws with it, and the last few read stay read; it is not changed afterwards.
// The request's family becomes the one read.
std::shared_ptr<const TPDFTrueTypeParser> SharedInstalledFont(TFontRequest& request);
// Fonts SharedInstalledFont keeps.
constexpr size_t kMaxSharedInstalledFonts = 4;

// The decimal number after a glyph name's first four characters ("GID:12" gives 12); false when there
// is none or it does not fit in 32 bits.
bool GlyphNameNumber(std::string_view name, uint32_t& number);
