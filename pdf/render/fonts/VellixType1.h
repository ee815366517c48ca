#pragma once
// The glyph drawer of embedded PostScript outline fonts: Type 1 font programs (a FontFile stream) and
// Compact Font Format data (FontFile3, or the 'CFF ' table of an OpenType font). Loading splits and
// decrypts a Type 1 program or walks the CFF structures, and keeps every glyph's charstring by glyph
// name; glyphs are decoded and drawn on demand.
//
// Font programs are untrusted: every length, count and offset read from one is bounded by the data,
// and a damaged program gives fewer glyphs, never a read outside the buffer.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "pdf/render/fonts/VellixFontRasterizer.h"
#include "pdf/render/graphics/TPDFGenericShape.h"

class TPDFStructure;
class TPDFDictionary;
class TPDFArray;
class TVellixByteReader;

// The glyph name of every code 0 to 255.
using TPDFCharsetNames = std::array<std::string, 256>;
// The Font DICT index of every glyph of a CID-keyed CFF font, in CharStrings order.
using TFDSelect = std::vector<int32_t>;

class TPDFType1Decoder : public TPDFFontRasterizer {
 public:
  // Most Subrs one Type 1 program may number; a higher number is placed by its order instead.
  static constexpr int32_t kMaxType1Subrs = 65536;
  // Most glyphs of one Type 1 program.
  static constexpr int32_t kMaxType1Glyphs = 65536;
  // The object store writes the numbers of CFF DICTs with this many decimals.
  static constexpr int32_t kCFFDecimals = 8;
  // How deeply subroutine calls (and the components of an accented glyph) may nest; a call beyond it
  // is skipped, so a subroutine that calls itself ends.
  static constexpr int32_t kMaxCallDepth = 10;
  // Operands a charstring may leave waiting: the Type 2 format's limit, and a generous one for Type 1,
  // whose interpreter keeps operands and command lines in one list. More ends the glyph without outline.
  static constexpr size_t kMaxType2Operands = 48;
  static constexpr size_t kMaxType1Operands = 256;
  // Charstring bytes interpreted for one glyph, subroutines included; a glyph past it has no outline.
  static constexpr size_t kMaxGlyphSteps = size_t{1} << 20;
  // Command lines kept over all cached glyphs; past it, glyphs are decoded on every request.
  static constexpr size_t kMaxCachedLines = size_t{4} << 20;

  TPDFType1Decoder();
  ~TPDFType1Decoder() override;
  TPDFType1Decoder(const TPDFType1Decoder&) = delete;
  TPDFType1Decoder& operator=(const TPDFType1Decoder&) = delete;

  bool DrawGlyph(TPDFGenericCanvas* Canvas, const TPDFMatrix& Matrix, std::string_view GlyphName, double X,
                 double Y) override;
  // The factor from the font's units to 1,000 units per em.
  double GetWidthScale() override { return glyphScale_; }

  // Type 1 programs. The split: true when Length1 and Length2 are positive and all three parts have
  // their declared lengths.
  bool LoadType1Stream(TPDFStream* Stream);
  // Reads the cleartext part into the font dictionary, FontBBox and the encoding; true when a
  // dictionary resulted.
  bool ParseCleartext();
  // Decrypts the encrypted part and collects lenIV, the procedure names, the Subrs and the CharStrings.
  void ParsePrivate();

  // CFF data: the stream's decoded bytes through LoadCFF.
  int32_t LoadCFFStream(TPDFStream* Stream);
  // CFF data from the reader's position (plain CFF or an OpenType file with a 'CFF ' table). 1 when
  // loaded, 0 when an OpenType file's CFF table cannot be reached.
  int32_t LoadCFF(TVellixByteReader& Stream);

  void GetEncoding(TPDFCharsetNames& Names) const { Names = encoding_; }

  // The charstring of a glyph; sets the current Font DICT. A name "GID:n" that the font lacks selects
  // glyph n of a CID-keyed font and "CID:n" of any other, or, failing that, glyph n of a CFF one. Type 1
  // charstrings are returned as stored, still encrypted.
  std::string GetCharString(std::string_view GlyphName);
  // A Type 1 subroutine by its number, decrypted; empty when there is none.
  std::string GetSubr(int32_t Number) const;
  // A Type 1 charstring or subroutine without its encryption and its lenIV leading bytes; a lenIV of
  // -1 marks data that is not encrypted.
  std::string DecryptCharString(std::string_view Data) const;

  // The encryption of Type 1 programs: decrypts Data with Key and drops the first Skip plain bytes.
  // When the data holds "eexec", decryption starts after the keyword and one separator.
  static std::string Type1Decrypt(uint16_t Key, size_t Skip, std::string_view Data);

  // The decoder's resolver of indirect references, set by the font collection.
  std::function<TPDFObject*(TPDFIndRef*)> FindObjectHandler;

  // What loading found, for the interpreters, the font loading and the tests.
  int32_t FontKind() const { return fontKind_; }
  bool CIDKeyed() const { return cidKeyed_; }
  int32_t LenIV() const { return lenIV_; }
  int32_t CurrentFD() const { return currentFD_; }
  TPDFDictionary* FontDictionary() const { return fontDictionary_; }
  TPDFArray* FontBBox() const { return fontBBox_; }
  const TPDFCharsetNames& Encoding() const { return encoding_; }
  const std::vector<std::string>& GlyphNames() const { return glyphNames_; }
  const std::vector<std::string>& CharStrings() const { return charStrings_; }
  const std::vector<std::string>& LocalSubrs() const { return localSubrs_; }
  const std::vector<std::string>& GlobalSubrs() const { return globalSubrs_; }
  const std::vector<std::vector<std::string>>& FontDictSubrs() const { return fontDictSubrs_; }
  const TFDSelect& FDSelect() const { return fdSelect_; }
  const std::string& CleartextPart() const { return cleartext_; }
  const std::string& EncryptedPart() const { return encrypted_; }
  const std::string& TrailingPart() const { return trailing_; }
  const std::string& RDName() const { return rdName_; }
  const std::string& NDName() const { return ndName_; }
  const std::string& NPName() const { return npName_; }
  TPDFStructure& Store() { return *store_; }

  // The tokens of a Type 1 program part; Subrs met on the way go to the local subroutines.
  std::vector<std::string> TokenizeProgram(std::string_view Data);

  // The command list of a glyph (from the cache when it was decoded before); 1 when decoded.
  int32_t GetGlyphCommands(std::string_view GlyphName);
  // The glyph (its index in the program) a name finds; -1 when none.
  int32_t GlyphIndex(std::string_view GlyphName) const {
    size_t index = 0;
    return FindGlyph(GlyphName, index) ? static_cast<int32_t>(index) : -1;
  }
  // The advance a glyph's charstring sets, in 1/1000 em after the glyph scale: a Type 1 glyph's hsbw
  // or sbw; a CFF glyph's width operand over nominalWidthX, or defaultWidthX when it gives none (of
  // its Font DICT's Private DICT in a CID-keyed font). False for a glyph that cannot be decoded.
  bool GlyphAdvance(std::string_view GlyphName, double& advance);
  bool Type2GlyphAdvance(std::string_view GlyphName, double& advance);
  int32_t DecodeType1Glyph(std::string_view GlyphName);
  int32_t DecodeType2Glyph(std::string_view GlyphName);
  const std::vector<std::string>& Commands() const { return commands_; }
  // Records the command lines as a path in glyph space; true when an "endchar" was among them.
  static bool BuildShape(const std::vector<std::string>& Commands, TPDFGenericShape& Shape);
  // Subroutines of a CFF font by their biased number; empty when there is none.
  std::string GetLocalSubr(int32_t Number) const;
  std::string GetGlobalSubr(int32_t Number) const;

 private:
  TPDFObject* Resolve(TPDFObject* object) const;
  bool IsRDToken(std::string_view token) const;
  bool IsNDToken(std::string_view token) const;
  void AddType1Subr(int32_t number, std::string data);
  void AddGlyph(std::string name, std::string charString);
  void ClearGlyphs();

  // The charstring interpreters (VellixType1Charstrings.cpp, VellixType2Charstrings.cpp).
  struct Type1Run;
  struct Type2Run;
  void RunType1CharString(Type1Run& run, std::string_view data, int32_t depth);
  void RunType2CharString(Type2Run& run, std::string_view data, int32_t depth);
  void Type2Operator(Type2Run& run, int32_t op, std::string_view data, size_t& pos, int32_t depth);
  void Type2Arithmetic(Type2Run& run, int32_t op);

  // CFF loading (VellixCFF.cpp).
  struct CFFLoad;
  void ReadCFFTopDict(CFFLoad& load, std::string_view topDict);
  TPDFDictionary* ReadPrivateDict(CFFLoad& load, TPDFDictionary* dictionary, uint32_t& privateOffset);
  void SetPredefinedCharset(CFFLoad& load, int32_t number);
  void ReadCFFCharset(CFFLoad& load, uint32_t offset);
  void SetStandardCFFEncoding(int32_t number);
  void ReadCFFEncoding(CFFLoad& load, uint32_t offset);
  void ReadFDSelect(CFFLoad& load, uint32_t offset);
  // FontMatrix entries of a Type 1 program, of the Top DICT and the Font DICTs (VellixFontMatrices.cpp).
  static std::optional<TPDFMatrix> ReadFontMatrix(TPDFDictionary* dictionary);
  void ReadProgramFontMatrix();
  void ReadTopFontMatrix(TPDFDictionary* top);
  void ReadFontDictMatrix(size_t fd, TPDFDictionary* fontDict);
  // The matrix a glyph's outline is drawn through to 1,000 units per em, when it is not the glyph scale.
  const TPDFMatrix* OutlineMatrix(std::string_view GlyphName) const;
  bool FindGlyph(std::string_view GlyphName, size_t& index) const;

  std::vector<std::string> localSubrs_;
  std::vector<std::string> globalSubrs_;
  std::vector<std::vector<std::string>> fontDictSubrs_;
  TFDSelect fdSelect_;
  std::unique_ptr<TPDFStructure> store_;
  TPDFDictionary* fontDictionary_ = nullptr;
  std::string cleartext_;
  std::string encrypted_;
  std::string trailing_;
  std::vector<std::string> glyphNames_;
  std::vector<std::string> charStrings_;
  // The first glyph of each name, as the name look-up finds it.
  std::unordered_map<std::string, int32_t> glyphIndex_;
  // The first glyph of each character its name stands for, made on the first name the font lacks.
  mutable std::unordered_map<uint32_t, int32_t> characterIndex_;
  mutable bool characterIndexMade_ = false;
  int32_t currentFD_ = 0;
  std::string rdName_;
  std::string ndName_;
  std::string npName_;
  int32_t fontKind_ = 1;
  TPDFCharsetNames encoding_;
  TPDFArray* fontBBox_ = nullptr;
  double glyphScale_ = 1.0;
  std::optional<TPDFMatrix> topFontMatrix_;
  // The outline matrix to 1,000 units per em of a Type 1 program whose FontMatrix is not the usual one,
  // or of a CFF font whose Top DICT FontMatrix is more than a uniform scale.
  std::optional<TPDFMatrix> programMatrix_;
  // Per Font DICT: its glyphs' outline matrix to 1,000 units per em, when the Font DICT has a FontMatrix.
  std::vector<std::optional<TPDFMatrix>> fontDictMatrices_;
  // defaultWidthX and nominalWidthX of the Top DICT's Private DICT and of each Font DICT's.
  struct WidthDefaults {
    double defaultWidth = 0;
    double nominalWidth = 0;
  };
  static WidthDefaults ReadWidthDefaults(TPDFDictionary* privateDict);
  WidthDefaults topWidths_;
  std::vector<WidthDefaults> fontDictWidths_;
  bool cidKeyed_ = false;
  int32_t lenIV_ = 0;
  std::vector<std::string> commands_;
  std::map<std::string, std::vector<std::string>, std::less<>> commandCache_;
  size_t cachedLines_ = 0;
  std::map<std::string, std::unique_ptr<TPDFGenericShape>, std::less<>> shapeCache_;
};

// The text of a CFF DICT as a PDF dictionary: Kind 0 for a Top DICT or Font DICT, 1 for a Private
// DICT. SIDs of string operands are looked up in the standard strings and then in Strings.
std::string CFFDictToText(std::string_view Data, int32_t Kind, const std::vector<std::string>& Strings);
// The string of a SID: a standard string, an entry of the String INDEX, or empty.
std::string CFFString(int32_t SID, const std::vector<std::string>& Strings);
