#pragma once
// The font cache of one page operation. The renderer and the text extractor make a font current when
// the content selects one; each font is loaded once (by reference) into a record, and the current
// record answers which codes a string holds and which Unicode text a code stands for.
//
// The page output knows this class by its seam TPDFFontCollection, whose buildRasterizers switch is the
// LoadFontPrograms switch here: off, loading reads metrics and encodings only (an embedded CFF program
// and the HeiseiKakuGo-W5 substitute are still loaded).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "pdf/core/facade/TPDFRenderServices.h"
#include "pdf/render/fonts/FontResolver.h"
#include "pdf/render/fonts/TPDFFontCollectionData.h"
#include "pdf/render/fonts/VellixCMap.h"
#include "pdf/render/graphics/TGlyphMaskCache.h"

class TPDFObject;
class TPDFIndRef;
class TPDFStream;
class TPDFDictionary;
class TPDFArray;

class TVellixFontCollection : public TPDFFontCollection {
 public:
  // Fonts one collection loads. Direct dictionaries are reloaded on every selection; once the
  // collection is full, such a dictionary gets the record it was loaded into before.
  static constexpr size_t kMaxFonts = 4096;
  // Entries one ToUnicode CMap may give, and units one destination may hold.
  static constexpr size_t kMaxCMapEntries = 262144;
  static constexpr size_t kMaxDestUnits = 256;
  // Items of one CID width list.
  static constexpr size_t kMaxCIDWidthItems = 65536 * 2;

  TVellixFontCollection();
  ~TVellixFontCollection() override;
  TVellixFontCollection(const TVellixFontCollection&) = delete;
  TVellixFontCollection& operator=(const TVellixFontCollection&) = delete;

  bool LoadFontPrograms() const { return buildRasterizers; }
  void SetLoadFontPrograms(bool on) { buildRasterizers = on; }

  std::function<TPDFObject*(TPDFIndRef*)> OnFindObject;
  std::function<void(TPDFStream*, TPDFIndRef*)> OnDecrypt;
  std::function<void(TPDFStream*, TPDFIndRef*)> OnEncrypt;
  // Receives a line for each font that cannot be loaded as the document gives it.
  std::function<void(const std::string&)> OnLog;

  TPDFFontCollectionData* CurrentFont = nullptr;

  void SelectFontRef(TPDFIndRef* Reference);
  void SelectFontDict(TPDFDictionary* FontDict);
  void SelectFontByNumber(int32_t ObjectNumber);

  void DecodeCodes(std::string_view Bytes, TVellixCodeList& Codes) const;
  void GetCodeUnicode(uint32_t Code, std::u16string& Text) const;
  // The character an installed stand-in face draws for a code: for a composite font of a known character
  // collection the one its CID stands for there, else the code's text (GetCodeUnicode).
  void GetCodeCharacter(uint32_t Code, std::u16string& Text) const;

  TPDFObject* FindObject(TPDFIndRef* Reference) const;
  int32_t IndexOfNumber(int32_t ObjectNumber) const;
  void RebuildIndex();

  static void ParseToUnicode(std::string_view CMapText, bool& OneByte, TPDFCMap& Ranges);
  static void ApplyToUnicodeChars(const TPDFCMap& Ranges, TGlyphTexts& Texts);
  static void ApplyToUnicodeText(const TPDFCMap& Ranges, TGlyphUnicodeTexts& Texts);

  // Loading (one record per font; a Type0 font completes its descendant's).
  void LoadFont(TPDFObject* FontObject);
  // Sets family and style of the installed font that stands in for the font name and flags.
  static void MatchInstalledFont(std::string_view FontName, int32_t Flags, TFontRequest& Font);
  static std::unique_ptr<TVellixStringList> ReadCIDWidths(const TPDFArray* W, int32_t DefaultWidth);
  static std::unique_ptr<TVellixStringList> BuiltinCIDWidths();

  int32_t RecordCount() const { return static_cast<int32_t>(records_.size()); }
  TPDFFontCollectionData& Record(int32_t index) { return *records_[static_cast<size_t>(index)]; }

  // How deeply Type 3 glyph procedures are running inside each other (see TPDFType3Rasterizer).
  int32_t Type3Depth = 0;

  // Glyphs rasterized by the raster output, kept as long as the fonts they come from.
  TGlyphMaskCache GlyphMasks;
  // A collection kept for a whole document is made anew past this many fonts.
  static constexpr int32_t kKeptFonts = 256;
  bool Outgrown() const override { return records_.size() > size_t(kKeptFonts); }
  // What the renderer keeps for the document beside the fonts (decoded pictures and the like); the
  // renderer makes it on first use, so this class need not know its parts.
  std::shared_ptr<struct TDocumentDrawCaches> DrawCaches;

 private:
  int32_t type0Depth_ = 0;

 private:
  struct Loading;
  // The object a value stands for: a reference resolved once.
  TPDFObject* Resolve(TPDFObject* value) const;
  // The decoded bytes of a font stream, with the decrypt events around it.
  std::string ReadStream(TPDFObject* value) const;
  void LoadSimpleOrCID(Loading& load, TPDFDictionary* font);
  void LoadType1Family(Loading& load);
  void LoadTrueTypeFamily(Loading& load, const char* programKey = "FontFile2");
  // Symbol or ZapfDingbats without a program: false when the stand-in font is not installed.
  bool LoadSymbolFont(Loading& load);
  // The advance of every code from the embedded program, for a simple font without /Widths.
  void WidthsFromProgram(Loading& load);
  void LoadSubstitute(Loading& load);
  void LoadStandard14(Loading& load);
  void ReadDescriptorMetrics(Loading& load);
  void FinishTexts(Loading& load, TPDFFontCollectionData& record);
  static void KeepReadableTexts(TPDFFontCollectionData& record, TProgramGlyphTexts& program);
  // The encoding CMap of a Type0 font given as a stream, with the CMaps it uses; nullptr when the
  // stream holds none.
  std::unique_ptr<TEmbeddedCMap> ReadEncodingCMap(TPDFObject* encoding, const std::string& fontName);
  // A CIDFont's W2 array into the record's vertical metrics.
  static void ReadVerticalMetrics(const TPDFArray* W2, TPDFFontCollectionData& record);
  void Log(const std::string& line) const;

  std::unordered_map<const TPDFDictionary*, TPDFFontCollectionData*> directFonts_;
  std::vector<int32_t> indexNumbers_;
  std::vector<int32_t> indexPositions_;
  std::vector<std::unique_ptr<TPDFFontCollectionData>> records_;
};
