#include "pdf/render/fonts/ProgramGlyphTexts.h"

#include "pdf/render/fonts/UnicodeAssignment.h"
#include "pdf/render/fonts/VellixFontConst.h"
#include "pdf/render/fonts/VellixTrueTypeRasterizer.h"
#include "pdf/render/fonts/VellixType1.h"

namespace {

constexpr uint16_t kPlatformUnicode = 0;
constexpr uint16_t kPlatformWindows = 3;

std::u16string CharacterText(uint32_t c) {
  if (c < 0x10000) return std::u16string(1, static_cast<char16_t>(c));
  return {static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)),
          static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF))};
}

std::u16string ReadableNameText(std::string_view name) {
  std::u16string text = GlyphNameText(name, false);
  return IsReadableText(text) ? text : std::u16string();
}

}  // namespace

void TProgramGlyphTexts::IndexCharacterMaps() {
  indexed_ = true;
  auto* trueType = dynamic_cast<TPDFTrueTypeRasterizer2*>(program_);
  if (!trueType) return;
  const TPDFTrueTypeParser& parser = trueType->Parser();
  for (int32_t i = 0; i < parser.EncodingCount(); ++i) {
    const TPDFTTEncodingRecord& map = parser.Encoding(i);
    const bool unicode = map.platformID == kPlatformUnicode ||
                         (map.platformID == kPlatformWindows && (map.encodingID == 1 || map.encodingID == 10));
    if (!unicode) continue;
    for (size_t k = 0; k < map.codes.size() && k < map.glyphs.size(); ++k) {
      if (map.glyphs[k] == 0 || !IsReadableCharacter(map.codes[k])) continue;
      auto [at, added] = characters_.emplace(map.glyphs[k], map.codes[k]);
      if (!added && map.codes[k] < at->second) at->second = map.codes[k];
    }
  }
}

std::u16string TProgramGlyphTexts::OfGlyph(uint32_t glyph) {
  if (!program_ || glyph == 0) return {};
  if (!indexed_) IndexCharacterMaps();
  if (const auto found = characters_.find(glyph); found != characters_.end()) return CharacterText(found->second);
  if (auto* trueType = dynamic_cast<TPDFTrueTypeRasterizer2*>(program_)) {
    const TPDFTrueTypeParser& parser = trueType->Parser();
    if (glyph < static_cast<uint32_t>(parser.GlyphNameCount()))
      return ReadableNameText(parser.GlyphName(static_cast<int32_t>(glyph)));
  } else if (auto* program = dynamic_cast<TPDFType1Decoder*>(program_); program && !program->CIDKeyed()) {
    if (glyph < program->GlyphNames().size()) return ReadableNameText(program->GlyphNames()[glyph]);
  }
  return {};
}

std::u16string TProgramGlyphTexts::OfGlyphName(std::string_view name) {
  auto* trueType = dynamic_cast<TPDFTrueTypeRasterizer2*>(program_);
  if (!trueType || name.empty() || name == ".notdef") return {};
  const int32_t glyph = trueType->FindGlyph(name);
  return glyph > 0 ? OfGlyph(static_cast<uint32_t>(glyph)) : std::u16string();
}
