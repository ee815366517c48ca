#pragma once
// One loaded font of a page operation: what text drawing and text extraction need of it (widths, glyph
// names, the text of each code, the glyph drawer, the CID data) and the ranges of its ToUnicode CMap.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "pdf/core/objects/TVellixStringList.h"
#include "pdf/render/fonts/EmbeddedCMap.h"
#include "pdf/render/fonts/ProgramGlyphTexts.h"
#include "pdf/render/fonts/VellixFontConst.h"
#include "pdf/render/fonts/VellixFontRasterizer.h"

// Codes Lo to Hi map to Dest (UTF-16 units), the last unit counting up with the code.
struct TPDFCMapEntry {
  int32_t Lo = 0;
  int32_t Hi = 0;
  std::vector<int32_t> Dest;
};
using TPDFCMap = std::vector<TPDFCMapEntry>;
// The text an entry gives a code from Lo to Hi.
std::u16string RangeText(const TPDFCMapEntry& entry, int64_t code);

class TPDFFontCollectionData {
 public:
  int32_t ObjectNumber = 0;
  // Advance of each single-byte code in glyph units (1/1000 of the font size; a Type 3 font's own units).
  std::array<double, 256> Widths{};
  TGlyphTexts Chars;
  std::string FontName = "Arial";
  std::unique_ptr<TPDFFontRasterizer> Rasterizer;
  TGlyphNames GlyphNames;
  bool IsComposite = false;
  // "Default" and "CID:<n>" items, the width in each item's object slot; nullptr for simple fonts.
  std::unique_ptr<TVellixStringList> CIDWidths;
  double Ascent = 0;
  double Descent = 0;
  // The loader's single-byte texts after ToUnicode.
  TGlyphTexts WorkingTexts;
  TGlyphUnicodeTexts UnicodeText;
  TPDFCMap ToUnicode;
  int32_t FirstChar = 0;
  int32_t LastChar = 0;
  // Two bytes per CID, big-endian.
  std::string CIDToGIDMap;
  bool OneByteCodes = false;
  std::string CMapName;
  std::string CIDSystemInfo;
  // Writing mode 1 (a "-V" CMap, or an embedded CMap's /WMode 1): glyphs stand below each other. Each
  // glyph's origin lies at half its width and VerticalOrigin above the pen, which then moves by
  // VerticalAdvance (the font's DW2), unless the font's W2 gives the CID metrics of its own.
  bool Vertical = false;
  double VerticalOrigin = 880;
  double VerticalAdvance = -1000;
  // A CID's vertical metrics from W2, in glyph units: the advance down the column and the position of
  // its glyph origin from the pen (across and up).
  struct TVerticalMetric {
    double advance = -1000;
    double originX = 0;
    double originY = 880;
  };
  std::unordered_map<uint32_t, TVerticalMetric> VerticalMetrics;
  // The encoding CMap the font brings as a stream; nullptr for a named CMap.
  std::unique_ptr<TEmbeddedCMap> EncodingCMap;

  // The width of a CID: its own item, else "Default", else 0.
  int32_t CIDWidth(uint32_t cid) const;
  // The CID a code of a composite font selects: through the embedded CMap, the built-in Shift-JIS
  // tables, or the code itself (Identity).
  uint32_t CodeToCID(uint32_t code) const;
  // The vertical metrics of a CID whose horizontal width is `width`: W2's, else DW2's with the origin
  // at half the width.
  TVerticalMetric VerticalMetric(uint32_t cid, double width) const;
  // The readable text the font's own program gives the glyph of a CID (ProgramGlyphTexts.h), for a
  // composite font's code that its character collection maps to no readable character; empty when
  // the program gives none.
  std::u16string ProgramTextOfCID(uint32_t cid) const;

 private:
  mutable std::unique_ptr<TProgramGlyphTexts> programTexts_;
  // CIDWidths by CID, made on the first question (the list holds up to 65536 items).
  mutable std::unordered_map<uint32_t, int32_t> cidWidthIndex_;
  mutable int32_t indexedItems_ = -1;
  mutable int32_t defaultWidth_ = 0;
};

// The width kept in a CID width list item.
inline int32_t CIDWidthOfItem(const TVellixStringList& list, int32_t index) {
  return static_cast<int32_t>(reinterpret_cast<intptr_t>(list.GetObject(index)));
}
inline void AddCIDWidth(TVellixStringList& list, const std::string& name, int32_t width) {
  list.AddObject(name, reinterpret_cast<void*>(static_cast<intptr_t>(width)));
}
