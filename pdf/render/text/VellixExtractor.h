#pragma once
// The text extractor: turns one page's content into text without rendering it. It reads the content
// as a flat run of tokens, follows only the text operators, the text state, the fill colour and font
// selection, keeps a rough text position, and puts spaces and line breaks where the position jumps.
// Codes become Unicode through the font collection.
//
// Option 0 gives plain text (lines end with CR LF); option 2 one line per text-showing operator:
// x, y, colour, size, "base font", "text". Any other option gives empty text.
//
// Form XObjects shown by "Do" are read in place with their own resources (nesting and count
// bounded, a form that shows itself is skipped). With a page area set, a glyph whose centre lies
// outside it (through the text matrix and the transformation matrix) is left out. A jump of the text
// position on the line the last glyph ended on parts words by its gap on the page, measured from that
// glyph's own advance. Ligatures are spelled out and control characters dropped (PageTextCharacters.h).
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/core/facade/TPDFRenderServices.h"
#include "pdf/core/objects/TVellixStringList.h"
#include "pdf/render/text/VerticalColumns.h"

class TVellixFontCollection;
class TPDFStructure;
class TPDFDictionary;

// A word gap the extractor put into the text where the text position jumped along a line: the place
// of its space, and the gap in sizes of the glyph before it.
struct TLetterGap {
  size_t at;
  double gap;
};

class TVellixExtractor : public TPDFExtractor {
 public:
  // resources may be nullptr (then no font can be selected); neither it nor the collection is owned.
  TVellixExtractor(TPDFDictionary* resources, TPDFStructure& store, TVellixFontCollection& fonts);

  void ExtractText(std::string_view content, int32_t option, std::u16string& text) override;
  void SetPageArea(double left, double bottom, double right, double top) override;
  void SetGlyphSink(std::vector<TPDFTextGlyph>* glyphs) override { glyphs_ = glyphs; }
  std::u16string GeneratedAppearanceText(TPDFDictionary* annotation, TPDFDictionary* acroForm) override;

  // The BaseFont name of the resource font (cached, also when empty).
  std::string LookupBaseFont(const std::string& resourceName);

 private:
  struct State;
  class Run;

  TPDFDictionary* resources_;
  TPDFStructure& store_;
  TVellixFontCollection& fonts_;
  bool haveArea_ = false;
  double area_[4] = {0, 0, 0, 0};  // left, bottom, right, top
  int32_t formRunsLeft_ = 0;
  std::vector<TPDFTextGlyph>* glyphs_ = nullptr;
  std::vector<const void*> formsOpen_;
  // The columns of vertical writing met so far (plain text), in the order their marks stand.
  std::vector<TTextColumn> columns_;
  // Whether the last character shown (in any form) was in a column.
  bool inColumns_ = false;
  std::string colour_ = "#000000";
  TVellixStringList baseFontKeys_;
  TVellixStringList baseFontValues_;
  // Resources naming each standard font a generated appearance shows its text in as /F.
  std::map<std::string, TPDFDictionary*> generatedFonts_;
  std::vector<TLetterGap> letterGaps_;
};
