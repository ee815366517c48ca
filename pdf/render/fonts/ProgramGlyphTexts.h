#pragma once
// What a font's own program says a glyph stands for: the character its Unicode character map reaches
// the glyph from, else the glyph's name read by the glyph list's rules ("uni0E48.low" is U+0E48).
// Asked when the PDF's own mapping of a code (its encoding's glyph names, its character collection)
// gives no readable character.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

class TPDFFontRasterizer;

class TProgramGlyphTexts {
 public:
  // The program is not owned; nullptr, or a program without characters or names, gives no texts.
  explicit TProgramGlyphTexts(TPDFFontRasterizer* program) : program_(program) {}

  // The readable text of the glyph at an index of the program; empty when the program gives none.
  std::u16string OfGlyph(uint32_t glyph);
  // The same for the glyph a simple font's glyph name selects in a TrueType program.
  std::u16string OfGlyphName(std::string_view name);

 private:
  void IndexCharacterMaps();

  TPDFFontRasterizer* program_;
  bool indexed_ = false;
  // Glyph to the lowest readable character that reaches it.
  std::unordered_map<uint32_t, uint32_t> characters_;
};
