// The font collection: selection by reference, the index, code decoding, ToUnicode CMaps and the
// loading of every kind of font from small dictionaries made here.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "../render_test_objects.h"
#include "FontTestSupport.h"
#include "pdf/render/fonts/FontSubstitution.h"
#include "pdf/render/fonts/StandardFontTables.h"
#include "pdf/render/fonts/TVellixFontCollection.h"
#include "pdf/render/fonts/VellixByteReader.h"
#include "pdf/render/fonts/VellixTrueTypeRasterizer.h"
#include "pdf/render/fonts/VellixType1.h"

namespace {

// Binary mode keeps font bytes unchanged. A file that cannot be opened gives an empty string and
// no error, so callers that depend on the content check it themselves.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Makes UTF-16 text readable in failure messages. ASCII stays as it is; other units are written as
// U+ and their decimal value, so 0x3042 reads U+12354, not U+3042.
std::string U8(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) out += c < 0x80 ? std::string(1, static_cast<char>(c)) : "U+" + std::to_string(int(c));
  return out;
}

// Each test gets an empty collection with font programs off; tests that need a rasterizer switch
// them on before selecting, because loading happens at selection. The collection is declared after
// the objects and is therefore destroyed before them.
class FontCollectionTest : public ::testing::Test {
 protected:
  void SetUp() override { fonttest::UseTestFontConfig(); }
  TPDFIndRef* Ref(int32_t n) { return objects.store.NewIndRef(n, 0); }
  rendertest::Objects objects;
  TVellixFontCollection fonts;
};

TEST_F(FontCollectionTest, SelectingByReferenceLoadsOnceAndFindsEveryFont) {
  objects.Add(9, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  objects.Add(4, "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>");
  fonts.SelectFontRef(Ref(9));
  // A repeated reference is recognised by its object number, so no second record is made.
  fonts.SelectFontRef(Ref(9));
  EXPECT_EQ(fonts.RecordCount(), 1);
  fonts.SelectFontRef(Ref(4));
  EXPECT_EQ(fonts.RecordCount(), 2);
  EXPECT_EQ(fonts.CurrentFont->FontName, "Courier");
  fonts.SelectFontByNumber(9);
  EXPECT_EQ(fonts.CurrentFont->FontName, "Helvetica");
  fonts.SelectFontByNumber(77);  // unknown: unchanged
  EXPECT_EQ(fonts.CurrentFont->FontName, "Helvetica");
  fonts.SelectFontRef(Ref(4));
  EXPECT_EQ(fonts.RecordCount(), 2);
  // The index leads from an object number to the position of its record. Positions follow loading
  // order, not number order: 9 was loaded first and sits at 0, while 4 sits at 1.
  EXPECT_EQ(fonts.IndexOfNumber(4), 1);
  EXPECT_EQ(fonts.IndexOfNumber(9), 0);
}

TEST_F(FontCollectionTest, AType0FontIsFoundByItsOwnNumber) {
  objects.Add(20, "<< /Type /Font /Subtype /Type0 /BaseFont /X /Encoding /Identity-H /DescendantFonts [21 0 R] >>");
  // W mixes both of its forms. "3 [600 700]" gives CIDs 3 and 4 a width each, and "10 12 250"
  // gives one width to 10, 11 and 12. CID 13 is past the range and falls back to DW.
  objects.Add(21,
              "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /X /CIDSystemInfo << /Registry (Adobe) "
              "/Ordering (Identity) /Supplement 0 >> /DW 500 /W [3 [600 700] 10 12 250] >>");
  fonts.SelectFontRef(Ref(20));
  // The Type0 font and its descendant share one record, filed under 20. The descendant's number
  // must stay unknown to the index.
  ASSERT_EQ(fonts.RecordCount(), 1);
  EXPECT_EQ(fonts.IndexOfNumber(20), 0);
  EXPECT_EQ(fonts.IndexOfNumber(21), -1);
  const TPDFFontCollectionData& font = *fonts.CurrentFont;
  EXPECT_TRUE(font.IsComposite);
  EXPECT_EQ(font.CMapName, "Identity-H");
  EXPECT_EQ(font.CIDSystemInfo, "Adobe-Identity-0");
  EXPECT_EQ(font.CIDWidth(3), 600);
  EXPECT_EQ(font.CIDWidth(4), 700);
  EXPECT_EQ(font.CIDWidth(11), 250);
  EXPECT_EQ(font.CIDWidth(13), 500);
  TVellixCodeList codes;
  // The explicit length is needed because the first byte is NUL. Two bytes make one code, 0x0041,
  // and the odd byte at the end is dropped.
  fonts.DecodeCodes(std::string("\x00\x41\x01", 3), codes);
  EXPECT_EQ(codes, TVellixCodeList({0x41}));
}

TEST_F(FontCollectionTest, AType0FontWithoutDescendantDoesNotTakeAnotherFontsRecord) {
  objects.Add(4, "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>");
  // With no descendant to load, the font must still get a record of its own. Otherwise its
  // composite settings would land in the record that was current, which is Courier.
  objects.Add(5, "<< /Type /Font /Subtype /Type0 /BaseFont /Broken /Encoding /Identity-H >>");
  fonts.SelectFontRef(Ref(4));
  fonts.SelectFontRef(Ref(5));
  EXPECT_EQ(fonts.RecordCount(), 2);
  fonts.SelectFontByNumber(4);
  EXPECT_EQ(fonts.CurrentFont->FontName, "Courier");
  EXPECT_FALSE(fonts.CurrentFont->IsComposite);
}

TEST_F(FontCollectionTest, CIDWidthsDefaultWhenWIsMissing) {
  struct Case {
    const char* dw;
    int32_t width;
  } cases[] = {{"/DW 400", 400}, {"", 1000}, {"/DW 333.5", 334}};
  // Without W every CID takes DW, which is 1000 when absent. A fractional DW is rounded and not
  // cut, so 333.5 gives 334.
  for (const Case& c : cases) {
    TVellixFontCollection collection;
    collection.SelectFontDict(
        PDFCast<TPDFDictionary>(objects.Parse(std::string("<< /Subtype /CIDFontType2 /BaseFont /Y ") + c.dw + " >>")));
    ASSERT_NE(collection.CurrentFont, nullptr);
    EXPECT_EQ(collection.CurrentFont->CIDWidth(17), c.width) << c.dw;
  }
}

TEST_F(FontCollectionTest, HugeCIDRangesAreBounded) {
  auto* w = PDFCast<TPDFArray>(objects.Parse("[0 2000000000 5 3 [1 2 3]]"));
  auto list = TVellixFontCollection::ReadCIDWidths(w, 9);
  // The range claims two thousand million CIDs, and expanding it in full would exhaust memory. The
  // limit allows 65536 entries for the range, one for the default width and three for the list
  // that follows.
  EXPECT_LE(list->GetCount(), 65536 + 1 + 3);
  // The first entry holds the default width, passed in here as 9, under a name instead of a CID.
  EXPECT_EQ(list->Get(0), "Default");
}

// The body is placed between a two-byte codespace and endcmap; code is then looked up and must
// give text, where an empty text means the map has nothing for it.
struct ToUnicodeCase {
  const char* name;
  const char* body;
  uint32_t code;
  const char* text;
};

TEST_F(FontCollectionTest, ToUnicodeRangesAndChars) {
  // In a range the destination grows with the code: 3 is 0041, so 4 is 0042, B. With an array each
  // code takes its own element, so 0x11 (17) takes the second. A destination may hold several
  // UTF-16 units, as for fi, and a half unit left at the end is ignored: 004100 is just A. The
  // number before beginbfrange may exceed the entries that follow, as in the first row.
  const ToUnicodeCase cases[] = {
      {"bfrange counts up", "2 beginbfrange <0003> <0005> <0041> endbfrange", 4, "B"},
      {"bfrange array", "1 beginbfrange <0010> <0011> [<0061> <0062>] endbfrange", 17, "b"},
      {"bfchar ligature", "1 beginbfchar <0007> <00660069> endbfchar", 7, "fi"},
      {"bfchar six digits", "1 beginbfchar <0008> <004100> endbfchar", 8, "A"},
      {"unknown code", "1 beginbfchar <0008> <0041> endbfchar", 9, ""},
      {"bad destination gives nothing", "1 beginbfrange <0001> <0002> [<zz> <0043>] endbfrange", 1, ""},
      {"an empty destination is no text", "2 beginbfchar <0003> <> <0004> <0041> endbfchar", 3, ""},
      {"entries after an empty destination stay", "2 beginbfchar <0003> <> <0004> <0041> endbfchar", 4, "A"},
      {"an empty destination in a range array", "1 beginbfrange <0001> <0002> [<> <0043>] endbfrange", 2, "C"},
  };
  for (const ToUnicodeCase& c : cases) {
    std::string cmap =
        std::string("begincmap 1 begincodespacerange <0000> <FFFF> endcodespacerange ") + c.body + " endcmap";
    // Starts at the opposite of the expected value, so the check fails if the parser leaves the
    // flag alone.
    bool oneByte = true;
    TPDFCMap ranges;
    TVellixFontCollection::ParseToUnicode(cmap, oneByte, ranges);
    EXPECT_FALSE(oneByte) << c.name;
    TPDFFontCollectionData record;
    record.IsComposite = true;
    record.ToUnicode = ranges;
    // The collection points at a record on this loop's stack, which stands in for a loaded font.
    fonts.CurrentFont = &record;
    std::u16string text;
    fonts.GetCodeUnicode(c.code, text);
    EXPECT_EQ(U8(text), c.text) << c.name;
    // The record dies at the end of this turn, so the pointer is cleared before it can dangle.
    fonts.CurrentFont = nullptr;
  }
}

TEST_F(FontCollectionTest, TwoDigitCodespaceMeansOneByteCodes) {
  bool oneByte = false;
  TPDFCMap ranges;
  TVellixFontCollection::ParseToUnicode("begincodespacerange <00> <FF> endcodespacerange", oneByte, ranges);
  EXPECT_TRUE(oneByte);
  // The same flag and ranges are passed again, and the flag has to follow the newer codespace from
  // one byte back to two.
  TVellixFontCollection::ParseToUnicode("begincodespacerange <0000> <FFFF> endcodespacerange", oneByte, ranges);
  EXPECT_FALSE(oneByte);
  TVellixFontCollection::ParseToUnicode("no codespace at all", oneByte, ranges);
  EXPECT_TRUE(ranges.empty());
}

TEST_F(FontCollectionTest, DecodingCodesOfCompositeFonts) {
  TPDFFontCollectionData record;
  record.IsComposite = true;
  fonts.CurrentFont = &record;
  TVellixCodeList codes;
  // With no CMap name the ToUnicode codespace decides the length. Two bytes is the default, so
  // "ab" is 0x6162 and the lone c is dropped.
  fonts.DecodeCodes("abc", codes);
  EXPECT_EQ(codes, TVellixCodeList({0x6162}));
  record.OneByteCodes = true;
  fonts.DecodeCodes("abc", codes);
  EXPECT_EQ(codes.size(), 3u);
  record.CMapName = "Identity-H";
  // OneByteCodes is still set from the step before, yet Identity-H reads two bytes per code.
  fonts.DecodeCodes("abcd", codes);
  EXPECT_EQ(codes, TVellixCodeList({0x6162, 0x6364})) << "the CMap, not the ToUnicode codespace, sets the length";
  record.OneByteCodes = false;
  record.CIDSystemInfo = "Adobe-Japan1-4";
  record.CMapName = "UniJIS-UCS2-H";
  fonts.DecodeCodes("abcd", codes);
  // The list still held two codes from the call before, so an empty result also shows that
  // DecodeCodes clears it and does not append.
  EXPECT_TRUE(codes.empty());
  fonts.CurrentFont = nullptr;
}

TEST_F(FontCollectionTest, SimpleFontWidthsStopAtCode255) {
  std::string widths = "[";
  // The array has 300 entries, far more than fit between code 32 and 255. The width of code c is
  // 100 + c - 32, which makes a shift by one visible: code 255 must have 323.
  for (int i = 0; i < 300; ++i) widths += std::to_string(100 + i) + " ";
  widths += "]";
  objects.Add(3, "<< /Subtype /TrueType /BaseFont /Foo /FirstChar 32 /LastChar 300 /Widths " + widths +
                     " /FontDescriptor << /Flags 32 /MissingWidth 111 >> >>");
  fonts.SelectFontRef(Ref(3));
  const TPDFFontCollectionData& font = *fonts.CurrentFont;
  // LastChar says 300, but a simple font has one-byte codes, so both it and the widths are cut at
  // 255. Code 31 lies before FirstChar and takes MissingWidth.
  EXPECT_EQ(font.LastChar, 255);
  EXPECT_EQ(font.Widths[32], 100);
  EXPECT_EQ(font.Widths[255], 100 + 255 - 32);
  EXPECT_EQ(font.Widths[31], 111);
}

TEST_F(FontCollectionTest, StandardFontNamesMatchWholeAliases) {
  // Index 0 means no standard font. A name has to match an alias in full: ArialNarrow-Bold must
  // not pass as Arial, nor Roman and Dingbats as the ends of longer names. An empty name matches
  // nothing.
  struct Case {
    const char* name;
    int32_t index;
  } cases[] = {{"Helvetica-BoldOblique", 7},
               {"Helvetica", 5},
               {"Arial", 5},
               {"ArialNarrow-Bold", 0},
               {"Roman", 0},
               {"Times-Roman", 9},
               {"Dingbats", 0},
               {"ZapfDingbats", 14},
               {"Courier", 1},
               {"", 0},
               {"Arial,Bold", 6}};
  for (const Case& c : cases) EXPECT_EQ(StandardFontIndexOfName(c.name), c.index) << c.name;
}

TEST_F(FontCollectionTest, StandardFontWithoutDescriptorTakesTheStandardWidthsAndASubstitute) {
  fonts.SetLoadFontPrograms(true);
  objects.Add(6, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-BoldOblique /Encoding /WinAnsiEncoding >>");
  fonts.SelectFontRef(Ref(6));
  const TPDFFontCollectionData& font = *fonts.CurrentFont;
  // The record carries the substitute family's name and not the BaseFont, while the metrics below
  // still come from standard font 7, Helvetica-BoldOblique.
  EXPECT_EQ(font.FontName, "Arial,BoldItalic");
  EXPECT_EQ(font.Widths['A'], StandardGlyphWidth(7, "A"));
  EXPECT_EQ(font.Widths['i'], StandardGlyphWidth(7, "i"));
  EXPECT_EQ(font.Ascent, StandardFont(7).ascent);
  // Drawn with the URW face made for it, Nimbus Sans Bold Italic, a CFF font.
  auto* substitute = dynamic_cast<TPDFType1Decoder*>(font.Rasterizer.get());
  ASSERT_NE(substitute, nullptr);
  const std::string face = ReadFile("/usr/share/fonts/opentype/urw-base35/NimbusSans-BoldItalic.otf");
  TPDFType1Decoder expected;
  TVellixByteReader reader(face);
  // LoadCFF returns 1 on success here. The face is read a second time, independently of the
  // collection, to have something to compare with.
  ASSERT_EQ(expected.LoadCFF(reader), 1);
  // Two empty lists would be equal too, so the comparison that follows means something only when
  // there are glyphs.
  EXPECT_FALSE(substitute->CharStrings().empty());
  EXPECT_EQ(substitute->CharStrings(), expected.CharStrings());
  EXPECT_EQ(U8(font.UnicodeText['A']), "A");
}

TEST_F(FontCollectionTest, HeiseiKakuGoTakesTheBuiltInWidthsAndAGothicSubstitute) {
  // The style after the comma must reach the font request, since the same gothic family serves all
  // three names.
  const struct {
    const char* name;
    bool bold;
    bool italic;
  } cases[] = {{"HeiseiKakuGo-W5", false, false},
               {"HeiseiKakuGo-W5,Bold", true, false},
               {"HeiseiKakuGo-W5,BoldItalic", true, true}};
  for (const auto& c : cases) {
    TVellixFontCollection collection;  // font programs off: the substitute is made all the same
    collection.SelectFontDict(
        PDFCast<TPDFDictionary>(objects.Parse(std::string("<< /Subtype /CIDFontType0 /BaseFont /") + c.name +
                                              " /DW 900 /W [1 [5]] /FontDescriptor << /Flags 4 >> >>")));
    const TPDFFontCollectionData& font = *collection.CurrentFont;
    auto* gothic = dynamic_cast<TPDFSimpleTrueTypeRasterizer*>(font.Rasterizer.get());
    ASSERT_NE(gothic, nullptr) << c.name;
    EXPECT_EQ(gothic->Font().family, "MS UI Gothic");
    EXPECT_EQ(gothic->Font().bold, c.bold) << c.name;
    EXPECT_EQ(gothic->Font().italic, c.italic) << c.name;
    // W gives CID 1 the width 5, which must not appear. The built-in table decides, and where it
    // returns 0 the width is DW, 900.
    EXPECT_EQ(font.CIDWidth(1), HeiseiKakuGoW5Width(1) ? HeiseiKakuGoW5Width(1) : 900) << "W is not read";
    EXPECT_EQ(font.CIDWidth(0x3042), HeiseiKakuGoW5Width(0x3042) ? HeiseiKakuGoW5Width(0x3042) : 900);
  }
}

TEST_F(FontCollectionTest, ZapfDingbatsTakesTheProgramsAdvancesOutsideWidths) {
  fonts.SetLoadFontPrograms(true);
  // Widths covers codes 65 and 66 only. These keep the values of the dictionary, and the codes
  // outside are filled from the loaded program, which is why font programs are switched on.
  objects.Add(6, "<< /Subtype /Type1 /BaseFont /ZapfDingbats /FirstChar 65 /LastChar 66 /Widths [500 600] >>");
  fonts.SelectFontRef(Ref(6));
  const TPDFFontCollectionData& font = *fonts.CurrentFont;
  EXPECT_EQ(font.FontName, "ZemDingbats");
  EXPECT_EQ(font.Widths[65], 500);
  // Code 67 is the glyph a30 of the font's own encoding, 788 wide (its metrics file says the same);
  // code 10 has no glyph and keeps the missing width.
  EXPECT_EQ(font.GlyphNames[67], "a30");
  EXPECT_EQ(font.Widths[67], 788);
  EXPECT_EQ(font.Widths[10], 750);
}

TEST_F(FontCollectionTest, InstalledFontChoice) {
  // A subset prefix is removed only as six capitals and a plus sign. When the family is unknown
  // the descriptor flags choose one: 2 (serif) gives Times New Roman, 1 (fixed pitch) gives
  // Courier, and neither gives Arial. Serif is decided before fixed pitch, so 64 | 2 | 1 is Times
  // New Roman, with 64 adding italic. Bit 18 adds bold.
  struct Case {
    const char* name;
    int32_t flags;
    const char* family;
    bool bold;
    bool italic;
  } cases[] = {
      {"ABCDEF+DejaVuSans-Bold", 0, "DejaVu Sans", true, false},
      {"DejaVuSans-BoldOblique", 0, "DejaVu Sans", true, true},
      {"DejaVuSansMono", 0, "DejaVu Sans Mono", false, false},
      {"abcdef+DejaVuSans", 2, "Times New Roman", false, false},  // lower-case prefix: only it stays
      {"NoSuchFont", 1, "Courier", false, false},
      {"NoSuchFont", 64 | 2 | 1, "Times New Roman", false, true},
      // The name's style holds where its family is unknown; the flags add what it leaves open.
      {"NoSuchFont-Bold", 0, "Arial", true, false},
      {"NoSuchFont", 64 | (1 << 18), "Arial", true, true},
      {"TimesNewRoman-Italic", 0, "Nimbus Roman", false, true},
      {"ArialMT", 0, "Nimbus Sans", false, false},
      // The standard names and their aliases in their URW faces, as mutool and pdftoppm draw them.
      {"Courier", 0, "Nimbus Mono PS", false, false},
      {"Courier-Bold", 0, "Nimbus Mono PS", true, false},
      {"Times-Roman", 0, "Nimbus Roman", false, false},
      {"Times-BoldItalic", 0, "Nimbus Roman", true, true},
      {"Helvetica-Oblique", 0, "Nimbus Sans", false, true},
      {"CourierNew,Bold", 0, "Nimbus Mono PS", true, false},
      {"TimesNewRomanPS-ItalicMT", 0, "Nimbus Roman", false, true},
      {"TimesNewRomanPS-BoldItalicMT", 0, "Nimbus Roman", true, true},
      // Other names split into family, width, weight and slant.
      {"ABCDEF+ArialNarrow", 0, "Arial Narrow", false, false},
      {"ArialNarrow-Bold", 0, "Arial Narrow", true, false},
      {"Arial-BoldItalicMT", 0, "Nimbus Sans", true, true},
      {"TimesNewRomanPSMT-Italic", 0, "Times New Roman", false, true},
      {"ArialUnicodeMS-Bold", 0, "Arial", true, false},
      {"LiberationSans-Narrow", 0, "Liberation Sans Narrow", false, false},
      {"DejaVuSansMono-Oblique", 0, "DejaVu Sans Mono", false, true},
      {"DejaVuSansBold", 0, "DejaVu Sans", true, false},
  };
  for (const Case& c : cases) {
    // A new request for each name keeps the bold or italic of one row from carrying over to the
    // next.
    TFontRequest request;
    TVellixFontCollection::MatchInstalledFont(c.name, c.flags, request);
    EXPECT_EQ(request.family, c.family) << c.name;
    EXPECT_EQ(request.bold, c.bold) << c.name;
    EXPECT_EQ(request.italic, c.italic) << c.name;
  }
}

TEST_F(FontCollectionTest, SymbolicTrueTypeDrawsByCodeAndReadsTextFromDifferences) {
  fonts.SetLoadFontPrograms(true);
  objects.Stream("<< >>", ReadFile(fonttest::kDejaVuSans), 8);
  // Flags 4 marks the font as symbolic, and for such a TrueType font the Differences do not choose
  // glyphs.
  objects.Add(7,
              "<< /Subtype /TrueType /BaseFont /ABCDEF+DejaVuSans /FontDescriptor << /Flags 4 /FontFile2 8 0 R >> "
              "/Encoding << /Differences [65 /B /C] >> >>");
  fonts.SelectFontRef(Ref(7));
  const TPDFFontCollectionData& font = *fonts.CurrentFont;
  // Drawing and text part ways here: the glyph for code 65 is addressed by the code, as CID:65,
  // while its text is B from the Differences. Text A for that code would mean the Differences were
  // lost.
  EXPECT_EQ(font.GlyphNames[65], "CID:65");
  EXPECT_EQ(U8(font.UnicodeText[65]), "B");
  EXPECT_EQ(U8(font.UnicodeText[66]), "C");
  EXPECT_NE(dynamic_cast<TPDFTrueTypeRasterizer2*>(font.Rasterizer.get()), nullptr);
}

TEST_F(FontCollectionTest, AnUnreadableEmbeddedFontIsLoggedAndSubstituted) {
  fonts.SetLoadFontPrograms(true);
  std::vector<std::string> log;
  // The lambda holds a reference to the local log, so the handler must not be called after this
  // test's body ends.
  fonts.OnLog = [&log](const std::string& line) { log.push_back(line); };
  objects.Stream("<< >>", "this is not a font", 8);
  objects.Add(7, "<< /Subtype /TrueType /BaseFont /Broken /FontDescriptor << /Flags 32 /FontFile2 8 0 R >> >>");
  fonts.SelectFontRef(Ref(7));
  // One broken program gives exactly one line, and the font remains drawable through a substitute.
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("\"Broken\""), std::string::npos) << log[0];
  EXPECT_NE(fonts.CurrentFont->Rasterizer, nullptr);
}

TEST_F(FontCollectionTest, WithoutFontProgramsNoRasterizerIsMade) {
  objects.Stream("<< >>", ReadFile(fonttest::kDejaVuSans), 8);
  objects.Add(7, "<< /Subtype /TrueType /BaseFont /X /FontDescriptor << /Flags 32 /FontFile2 8 0 R >> >>");
  fonts.SelectFontRef(Ref(7));
  // The embedded file is a good font, so the missing rasterizer comes from the setting alone.
  EXPECT_EQ(fonts.CurrentFont->Rasterizer, nullptr);
}

TEST_F(FontCollectionTest, NonDictionaryFontGetsIdentityTexts) {
  // Object 7 is a number where a font dictionary is expected. Selection still yields a record, so
  // callers need no null check: each code reads as its own character, and the widths stay 0.
  objects.Add(7, "42");
  fonts.SelectFontRef(Ref(7));
  ASSERT_NE(fonts.CurrentFont, nullptr);
  EXPECT_EQ(U8(fonts.CurrentFont->UnicodeText['A']), "A");
  EXPECT_EQ(fonts.CurrentFont->Widths['A'], 0);
}

TEST_F(FontCollectionTest, ASelfReferencingType0FontEnds) {
  // The font names itself as its descendant, so loading that simply followed references would
  // never return. The record count is bounded loosely, since the point is that loading ends.
  objects.Add(5, "<< /Subtype /Type0 /BaseFont /Loop /Encoding /Identity-H /DescendantFonts [5 0 R] >>");
  fonts.SelectFontRef(Ref(5));
  EXPECT_LE(fonts.RecordCount(), 3);
  EXPECT_NE(fonts.CurrentFont, nullptr);
}

TEST_F(FontCollectionTest, Type1ProgramGivesItsEncodingThenTheDifferences) {
  fonts.SetLoadFontPrograms(true);
  // The file is split because a PDF stream holds the three portions one after another, with their
  // sizes in Length1, Length2 and Length3. The decoder needs those sizes to find where the
  // encrypted portion starts.
  const fonttest::Type1Parts parts =
      fonttest::SplitType1File(ReadFile(std::string(fonttest::kUrwAfmDir) + "StandardSymbolsPS.t1"));
  ASSERT_FALSE(parts.encrypted.empty());
  objects.Stream("<< /Length1 " + std::to_string(parts.cleartext.size()) + " /Length2 " +
                     std::to_string(parts.encrypted.size()) + " /Length3 " + std::to_string(parts.trailing.size()) +
                     " >>",
                 parts.cleartext + parts.encrypted + parts.trailing, 8);
  objects.Add(7,
              "<< /Subtype /Type1 /BaseFont /ABCDEF+Symbolic /FontDescriptor << /Flags 4 /FontFile 8 0 R >> "
              "/Encoding << /Differences [65 /B] >> >>");
  fonts.SelectFontRef(Ref(7));
  const TPDFFontCollectionData& font = *fonts.CurrentFont;
  EXPECT_NE(dynamic_cast<TPDFType1Decoder*>(font.Rasterizer.get()), nullptr);
  // There are two layers. The program's built-in encoding supplies alpha for 0x61, which the
  // dictionary does not mention; the Differences are applied afterwards and win at 65. In the
  // opposite order the program would overwrite the B.
  EXPECT_EQ(font.GlyphNames[0x61], "alpha");
  EXPECT_EQ(font.GlyphNames[65], "B");
  EXPECT_EQ(U8(font.UnicodeText[65]), "B");
}

TEST_F(FontCollectionTest, OpenTypeCFFProgramIsLoadedEvenWithoutFontPrograms) {
  objects.Stream("<< /Subtype /OpenType >>", ReadFile("/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf"),
                 8);
  objects.Add(7, "<< /Subtype /Type1 /BaseFont /NimbusSans /FontDescriptor << /Flags 32 /FontFile3 8 0 R >> >>");
  // Font programs were never switched on, yet a FontFile3 stream with subtype OpenType gets its
  // decoder, unlike the FontFile2 font in the test before last but two that stays without one.
  fonts.SelectFontRef(Ref(7));
  const TPDFFontCollectionData& font = *fonts.CurrentFont;
  EXPECT_NE(dynamic_cast<TPDFType1Decoder*>(font.Rasterizer.get()), nullptr);
  EXPECT_EQ(font.GlyphNames['A'], "A");
}

TEST_F(FontCollectionTest, BrokenPrograms) {
  // The key in the descriptor decides which loader runs, and the log line has to name that kind of
  // program. All three get the same six bytes, which none of the loaders can read.
  const struct {
    const char* fontFile;
    const char* expected;
  } cases[] = {
      {"/FontFile", "Type 1 program"},
      {"/FontFile3", "CFF program"},
      {"/FontFile2", "TrueType program"},
  };
  for (const auto& c : cases) {
    TVellixFontCollection collection;
    collection.SetLoadFontPrograms(true);
    std::vector<std::string> log;
    collection.OnLog = [&log](const std::string& line) { log.push_back(line); };
    objects.Stream("<< /Length1 3 /Length2 3 /Length3 0 >>", "abcdef", 8);
    // FontFile2 belongs to a TrueType font and the other two keys to Type 1, so the subtype is
    // chosen to fit the key.
    const std::string subtype = std::string(c.fontFile) == "/FontFile2" ? "/TrueType" : "/Type1";
    collection.SelectFontDict(PDFCast<TPDFDictionary>(objects.Parse(
        "<< /Subtype " + subtype + " /BaseFont /Hurt /FontDescriptor << /Flags 32 " + c.fontFile + " 8 0 R >> >>")));
    // The log is new for each turn, so a single line means that one failure is reported once, with
    // the font's name, before the substitute is made.
    ASSERT_EQ(log.size(), 1u) << c.fontFile;
    EXPECT_NE(log[0].find(c.expected), std::string::npos) << log[0];
    EXPECT_NE(log[0].find("\"Hurt\""), std::string::npos) << log[0];
    EXPECT_NE(collection.CurrentFont->Rasterizer, nullptr);
  }
}

TEST_F(FontCollectionTest, DirectFontsReloadUntilTheCollectionIsFull) {
  auto* courier = PDFCast<TPDFDictionary>(objects.Parse("<< /Subtype /Type1 /BaseFont /Courier >>"));
  auto* times = PDFCast<TPDFDictionary>(objects.Parse("<< /Subtype /Type1 /BaseFont /Times-Roman >>"));
  fonts.SelectFontDict(courier);
  // A dictionary selected directly has no object number to be found by, so the same one is loaded
  // again and takes a second record.
  fonts.SelectFontDict(courier);
  EXPECT_EQ(fonts.RecordCount(), 2);
  while (static_cast<size_t>(fonts.RecordCount()) < TVellixFontCollection::kMaxFonts - 1) fonts.SelectFontDict(times);
  // The loop stopped one record short of kMaxFonts, so this load takes the last place.
  fonts.SelectFontDict(courier);
  // The collection is full now. Selecting a dictionary that was loaded earlier must find its
  // record again and add none, and the same goes for Courier below.
  fonts.SelectFontDict(times);
  EXPECT_EQ(fonts.CurrentFont->FontName, "Times-Roman");
  fonts.SelectFontDict(courier);
  EXPECT_EQ(static_cast<size_t>(fonts.RecordCount()), TVellixFontCollection::kMaxFonts);
  EXPECT_EQ(fonts.CurrentFont->FontName, "Courier");
}

}  // namespace

namespace {

// Codes are one byte long, and the range starts at CID 100 for code 0x20. Code 0x41 is 0x21 (33)
// further on and becomes CID 133. WMode 1 makes the writing vertical.
const char* kVerticalCMap =
    "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /WMode 1 def\n"
    "1 begincodespacerange <00> <FF> endcodespacerange 1 begincidrange <20> <7E> 100 endcidrange\n"
    "endcmap CMapName currentdict /CMap defineresource pop end end\n";

}  // namespace

TEST_F(FontCollectionTest, AnEncodingCMapStreamSplitsCodesAndSetsTheWritingMode) {
  objects.Add(20, "<< /Type /Font /Subtype /Type0 /BaseFont /X /Encoding 22 0 R /DescendantFonts [21 0 R] >>");
  // DW2 is the default origin height and advance, here 900 and -1000. W2 lists advance, origin x
  // and origin y, either as an array from a first CID or once for a range: CID 133 has its own
  // three values, and 140 to 142 share theirs.
  objects.Add(21,
              "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /X /CIDSystemInfo << /Registry (Adobe) /Ordering "
              "(Identity) /Supplement 0 >> /DW 1000 /W [133 [600]] /DW2 [900 -1000] "
              "/W2 [133 [-700 300 800] 140 142 -500 250 600] >>");
  objects.Stream("<< /Type /CMap >>", kVerticalCMap, 22);
  fonts.SelectFontRef(Ref(20));
  ASSERT_NE(fonts.CurrentFont, nullptr);
  const TPDFFontCollectionData& font = *fonts.CurrentFont;
  EXPECT_TRUE(font.Vertical);
  TVellixCodeList codes;
  fonts.DecodeCodes("AB", codes);
  // Identity-H would have joined these two bytes into one code. The codespace of the stream, <00>
  // to <FF>, is what splits them.
  EXPECT_EQ(codes, (TVellixCodeList{0x41, 0x42}));
  EXPECT_EQ(font.CodeToCID(0x41), 133u);
  // Widths are filed by CID and not by code, so the code has to go through CodeToCID first; 133
  // finds the 600 in W.
  EXPECT_EQ(font.CIDWidth(font.CodeToCID(0x41)), 600);
  const auto own = font.VerticalMetric(133, 600);
  EXPECT_EQ(own.advance, -700);
  EXPECT_EQ(own.originX, 300);
  EXPECT_EQ(own.originY, 800);
  // CID 141 lies inside the W2 range and takes its advance. CID 134 is in no entry, so the width
  // passed in matters there: half of 1000 gives the origin x of 500.
  EXPECT_EQ(font.VerticalMetric(141, 1000).advance, -500);
  const auto fallback = font.VerticalMetric(134, 1000);  // DW2, origin at half the width
  EXPECT_EQ(fallback.advance, -1000);
  EXPECT_EQ(fallback.originX, 500);
  EXPECT_EQ(fallback.originY, 900);
}

TEST_F(FontCollectionTest, AnEncodingCMapChainThatLoopsEnds) {
  std::vector<std::string> lines;
  fonts.OnLog = [&lines](const std::string& line) { lines.push_back(line); };
  objects.Add(20, "<< /Type /Font /Subtype /Type0 /BaseFont /X /Encoding 22 0 R /DescendantFonts [21 0 R] >>");
  objects.Add(21, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /X /DW 1000 >>");
  // Streams 22 and 23 name each other in UseCMap. Following the chain has to stop when it comes
  // back to a CMap it has already visited.
  objects.Stream("<< /Type /CMap /UseCMap 23 0 R >>", kVerticalCMap, 22);
  // Code 0x41 is mapped here as well, to CID 7, so that the check below can tell which of the two
  // CMaps wins.
  objects.Stream("<< /Type /CMap /UseCMap 22 0 R >>", "1 begincidchar <41> 7 endcidchar", 23);
  fonts.SelectFontRef(Ref(20));
  ASSERT_NE(fonts.CurrentFont, nullptr);
  ASSERT_NE(fonts.CurrentFont->EncodingCMap, nullptr);
  EXPECT_EQ(fonts.CurrentFont->CodeToCID(0x41), 133u);  // the font's own CMap over the one it uses
  // Code 0x19 is just below the range that starts at 0x20 and is in neither CMap, so it falls back
  // to CID 0.
  EXPECT_EQ(fonts.CurrentFont->CodeToCID(0x19), 0u);
  // The cut is reported once, however many CMaps belong to the loop, and the font stays usable.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("the chain is cut"), std::string::npos);
}

// A TrueType font without its program or widths advances by its stand-in's glyphs: for Arial that is
// the URW face made for Helvetica, whose outlines are CFF.
TEST_F(FontCollectionTest, ATrueTypeFontWithoutWidthsTakesTheStandInsAdvances) {
  fonts.SetLoadFontPrograms(true);
  objects.Add(6, "<< /Type /Font /Subtype /TrueType /BaseFont /Arial /Encoding /WinAnsiEncoding >>");
  fonts.SelectFontRef(Ref(6));
  const TPDFFontCollectionData& font = *fonts.CurrentFont;
  auto* standIn = dynamic_cast<TPDFType1Decoder*>(font.Rasterizer.get());
  ASSERT_NE(standIn, nullptr);
  for (const char* name : {"a", "i", "W", "space"}) {
    double advance = 0;
    ASSERT_TRUE(standIn->GlyphAdvance(name, advance)) << name;
    // A glyph named by one letter sits at that letter's ASCII code in WinAnsiEncoding. The name
    // space is longer than one letter and needs its code, 32, given by hand.
    const size_t code = std::string(name) == "space" ? 32 : static_cast<size_t>(name[0]);
    EXPECT_EQ(font.Widths[code], advance) << name;
  }
  // The comparison above would also pass if all advances were the same. A narrow i beside a wide W
  // shows that they are real, proportional widths.
  EXPECT_LT(font.Widths['i'], font.Widths['W'] / 2);
}

// A composite font that is not embedded, in a predefined CMap, with a ToUnicode map that covers another
// code: the stand-in face draws the character the CID stands for in the font's collection, while the
// page text stays as the ToUnicode map says (nothing for a code it leaves out).
TEST_F(FontCollectionTest, AStandInDrawsTheCharacterOfTheCIDNotOfTheToUnicodeMap) {
  fonts.SetLoadFontPrograms(true);
  objects.Add(20,
              "<< /Type /Font /Subtype /Type0 /BaseFont /Ryumin-Light /Encoding /UniJIS-UCS2-H "
              "/DescendantFonts [21 0 R] /ToUnicode 22 0 R >>");
  objects.Add(21,
              "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /Ryumin-Light /CIDSystemInfo << /Registry (Adobe) "
              "/Ordering (Japan1) /Supplement 2 >> /FontDescriptor 23 0 R /DW 1000 >>");
  // The map covers a single code and gives it a text that differs from its character: 0x0041
  // becomes B. That makes it visible which source each of the two getters uses.
  objects.Stream("<< >>", "1 begincodespacerange <0000> <FFFF> endcodespacerange 1 beginbfchar <0041> <0042> endbfchar",
                 22);
  objects.Add(23, "<< /Type /FontDescriptor /FontName /Ryumin-Light /Flags 4 /Ascent 880 /Descent -120 >>");
  fonts.SelectFontRef(Ref(20));
  ASSERT_NE(fonts.CurrentFont, nullptr);
  std::u16string text;
  // The character is found through the encoding: UniJIS-UCS2-H turns the code into a Japan1 CID,
  // and the collection says which character that CID is. GetCodeUnicode asks the ToUnicode map
  // alone and empties the text when the code is missing there.
  fonts.GetCodeCharacter(0x305D, text);
  EXPECT_EQ(text, u"\u305D");
  fonts.GetCodeUnicode(0x305D, text);
  EXPECT_EQ(text, u"");
  // Where the collection gives the character, the ToUnicode map does not change what is drawn.
  fonts.GetCodeCharacter(0x0041, text);
  EXPECT_EQ(text, u"A");
  fonts.GetCodeUnicode(0x0041, text);
  EXPECT_EQ(text, u"B");
}

// A CID font without a descriptor (and here without a name) is no standard font: its CIDs are drawn by
// character from an installed face of its script.
TEST_F(FontCollectionTest, ACIDFontWithoutDescriptorIsDrawnByCharacter) {
  fonts.SetLoadFontPrograms(true);
  objects.Add(20, "<< /Type /Font /Subtype /Type0 /BaseFont /Ryumin-Light-V /Encoding /V /DescendantFonts [21 0 R] >>");
  objects.Add(21,
              "<< /Type /Font /Subtype /CIDFontType0 /CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) "
              "/Supplement 1 >> >>");
  fonts.SelectFontRef(Ref(20));
  ASSERT_NE(fonts.CurrentFont, nullptr);
  // A standard-font substitute such as the URW faces would be a TPDFType1Decoder. This type shows
  // that an installed face, drawn by character, was chosen.
  EXPECT_NE(dynamic_cast<TPDFSimpleTrueTypeRasterizer*>(fonts.CurrentFont->Rasterizer.get()), nullptr);
  std::u16string text;
  fonts.GetCodeCharacter(0x2422, text);  // JIS for the kana a
  // The code 0x2422 is not the Unicode value of the character, so this result can only come by way
  // of the V CMap and the CID.
  EXPECT_EQ(text, u"\u3042");
}
