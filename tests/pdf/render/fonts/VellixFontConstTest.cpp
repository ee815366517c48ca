// Encodings, glyph-name texts and the glyph-name index.
#include "pdf/render/fonts/VellixFontConst.h"

#include <gtest/gtest.h>

#include "pdf/core/objects/PDFObjects.h"
#include "pdf/core/objects/VellixStructure.h"

TEST(VellixFontConst, EncodingsNameTheirCodes) {
  struct Case {
    int32_t encoding;
    int32_t code;
    const char* name;
  };
  const Case cases[] = {
      {kWinAnsiEncoding, 129, "bullet"},
      {kWinAnsiEncoding, 160, "space"},
      {kWinAnsiEncoding, 173, "hyphen"},
      {kWinAnsiEncoding, 20, ".notdef"},
      {kWinAnsiEncoding, 128, "Euro"},
      {kWinAnsiEncoding, 149, "bullet"},
      {kWinAnsiEncoding, 65, "A"},
      {kMacRomanEncoding, 202, "space"},
      {kMacRomanEncoding, 128, "Adieresis"},
      {kMacRomanEncoding, 20, ".notdef"},
      {kStandardEncoding, 39, "quoteright"},
      {kStandardEncoding, 225, "AE"},
      {kStandardEncoding, 160, ".notdef"},
      {kPDFDocEncoding, 138, "minus"},
      {kPDFDocEncoding, 160, "Euro"},
      {kMacExpertEncoding, 97, "Asmall"},
      {kMacExpertEncoding, 32, "space"},
      {kMacExpertEncoding, 65, ".notdef"},
      {7, 65, ".notdef"},
  };
  for (const Case& c : cases) {
    TGlyphNames names;
    EncodingGlyphNames(c.encoding, names);
    EXPECT_EQ(names[static_cast<size_t>(c.code)], c.name) << c.encoding << " " << c.code;
  }
}

TEST(VellixFontConst, NamesBecomeWinAnsiBytesAndUnicode) {
  TGlyphNames names;
  names[1] = "fi";
  names[2] = "Lslash";
  names[3] = "minus";
  names[4] = "Alpha";
  names[5] = "eacute";
  names[6] = "Euro";
  names[7] = "fl";
  TGlyphTexts chars;
  NamesToChars(names, chars);
  EXPECT_EQ(chars[1], "fi");
  EXPECT_EQ(chars[2], "");
  EXPECT_EQ(chars[3], "-");
  EXPECT_EQ(chars[4], "");
  EXPECT_EQ(chars[5], "\xE9");
  EXPECT_EQ(chars[6], "\x80");
  EXPECT_EQ(chars[7], "fl");
  EXPECT_EQ(chars[0], "");
  TGlyphUnicodeTexts texts;
  names[8] = "summation";
  names[9] = "uni2192";
  names[10] = "g123";
  names[11] = "uni000C";
  NamesToUnicode(names, texts);
  EXPECT_EQ(texts[8], u"\u2211");
  EXPECT_EQ(texts[9], u"\u2192");
  EXPECT_EQ(texts[10], u"");
  EXPECT_EQ(texts[11], u"");
  EXPECT_EQ(texts[1], u"\uFB01");
  EXPECT_EQ(texts[2], u"\u0141");
  EXPECT_EQ(texts[3], u"-");
  // Names beyond the Latin set keep their character (Adobe Glyph List, "uniXXXX"); an unknown name
  // and a name of a control character give none.
  EXPECT_EQ(texts[4], u"\u0391");
  EXPECT_EQ(texts[5], u"\u00E9");
  EXPECT_EQ(texts[6], u"\u20AC");
}

TEST(VellixFontConst, DifferencesRenameCodesWithinRange) {
  TPDFStructure store;
  const auto differences = [&](std::string_view text) { return PDFCast<TPDFArray>(store.ParseObject(text)); };
  TGlyphNames names;
  EncodingGlyphNames(kWinAnsiEncoding, names);
  ApplyDifferences(names, differences("[65 /B /C 255 /last /beyond 300 /far -1 /neg]"));
  EXPECT_EQ(names[65], "B");
  EXPECT_EQ(names[66], "C");
  EXPECT_EQ(names[67], "C");  // untouched: WinAnsi's own
  EXPECT_EQ(names[255], "last");
  EXPECT_EQ(names[0], ".notdef");
  ApplyDifferences(names, nullptr);
  EXPECT_EQ(names[65], "B");
  // A number at the end of the 32-bit range does not overflow the running code.
  ApplyDifferences(names, differences("[2147483647 /x /y]"));
}

TEST(VellixFontConst, GlyphNameIndexHoldsTheAdobeGlyphList) {
  EXPECT_EQ(GlyphNameIndex().size(), 62992u);
  struct Case {
    const char* name;
    uint16_t value;
  };
  const Case cases[] = {{"A", 0x41},
                        {"Delta", 0x2206},
                        {"Omega", 0x2126},
                        {"mu", 0x00B5},
                        {"zukatakana", 0x30BA},
                        {"dalethatafpatah", 0x05D3},
                        {"zero", 0x30},
                        {"a1", 0},
                        {"uni0041", 0},
                        {"", 0},
                        {".notdef", 0},
                        {"~tilde", 0},
                        {"Zcaron", 0x017D},
                        {"zuhiragana", 0x305A},
                        {"AE", 0x00C6}};
  for (const Case& c : cases) EXPECT_EQ(GlyphNameUnicode(c.name), c.value) << c.name;
}

TEST(VellixFontConst, LatinTableHasItsCodesAndUnicode) {
  EXPECT_EQ(LatinGlyphIndex("A"), 1);
  EXPECT_EQ(LatinGlyphName(kLatinTableSize), "zero");
  EXPECT_EQ(LatinGlyphIndex("zero"), kLatinTableSize);
  EXPECT_EQ(LatinGlyphIndex("Alpha"), 0);
  EXPECT_EQ(LatinGlyphIndex("a"), LatinGlyphIndex("Zcaron") + 1);
  const int32_t minus = LatinGlyphIndex("minus");
  EXPECT_EQ(LatinGlyphUnicode(minus), 0x2D);
  EXPECT_EQ(LatinGlyphCode(minus, kWinAnsiEncoding), -1);
  EXPECT_EQ(LatinGlyphCode(minus, kPDFDocEncoding), 138);
  EXPECT_EQ(LatinGlyphUnicode(LatinGlyphIndex("quoteright")), 0x2019);
  // Every Latin glyph has a value in the glyph list.
  for (int32_t i = 1; i <= kLatinTableSize; ++i) EXPECT_NE(LatinGlyphUnicode(i), 0) << LatinGlyphName(i);
  EXPECT_EQ(PDFDocEncodingToUnicode()[0x80], u'\u2022');
}

TEST(VellixFontConst, GlyphNamesReadByTheGlyphListsRules) {
  struct Case {
    const char* name;
    bool dingbats;
    std::u16string text;
  };
  const Case cases[] = {
      // A suffix after the first period names a variant of the same character.
      {"one.os", false, u"1"},
      {"a.sc", false, u"a"},
      {"uni0041.alt", false, u"A"},
      {"one.numr.ss01", false, u"1"},
      {".notdef", false, u""},
      {".null", false, u""},
      // Components between underscores each add their characters.
      {"T_h.liga", false, u"Th"},
      {"f_f_i", false, u"ffi"},
      {"uni0E01_maiekthai", false, u"\u0E01\u0E48"},
      {"one_", false, u"1"},
      {"_", false, u""},
      // "uni" with groups of four upper-case digits, "u" with four to six.
      {"uni00410042", false, u"AB"},
      {"uni0041004", false, u""},
      {"uni00410xyz", false, u""},
      {"uniD800", false, u""},
      {"uni0041D800", false, u""},
      {"u1F600", false, u"\U0001F600"},
      {"u110000", false, u""},
      {"u0041", false, u"A"},
      {"u00e9", false, u""},
      {"uni000C", false, u""},
      // The list's names, and the minus sign read as a hyphen-minus as the Latin table has it.
      {"summation", false, u"\u2211"},
      {"minus", false, u"-"},
      {"kokaithai", false, u"\u0E01"},
      // The old small capitals and figure styles of a private use area read as their letter or figure;
      // a style name whose stem is private use too keeps its list value.
      {"oneoldstyle", false, u"1"},
      {"Asmall", false, u"A"},
      {"dollaroldstyle", false, u"$"},
      {"Dieresissmall", false, u"\uF7A8"},
      // Dingbat names count only for the ZapfDingbats font.
      {"a20", true, u"\u2714"},
      {"a20", false, u""},
      {"a16.alt", true, u"\u270F"},
      {"a", true, u"a"},
  };
  for (const Case& c : cases) EXPECT_EQ(GlyphNameText(c.name, c.dingbats), c.text) << c.name;
  TGlyphNames names;
  names[65] = "a20";
  names[66] = "one.os";
  TGlyphUnicodeTexts texts;
  NamesToUnicode(names, texts);
  EXPECT_EQ(texts[65], u"");
  EXPECT_EQ(texts[66], u"1");
  NamesToUnicode(names, texts, /*dingbats=*/true);
  EXPECT_EQ(texts[65], u"\u2714");
}
