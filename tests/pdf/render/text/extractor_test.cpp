// The text extractor on small content texts: spaces and line breaks from position jumps, TJ arrays,
// the text matrix scale, the space code of a font, the option-2 lines and the finishing rules.
#include <gtest/gtest.h>

#include <string>

#include "../fonts/FontTestSupport.h"
#include "../render_test_objects.h"
#include "pdf/render/fonts/TVellixFontCollection.h"
#include "pdf/render/text/VellixExtractor.h"

namespace {

std::string Utf8(const std::u16string& text) {
  std::string out;
  for (const char16_t c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

class ExtractorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fonttest::UseTestFontConfig();
    // F1: Helvetica with its standard widths; F2: code 32 shows "a", so no code's text is a space,
    // last code 255; F3: a composite font with two-byte codes and a ToUnicode map; F4: a font written
    // straight into the resources.
    objects.Add(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    objects.Add(6,
                "<< /Type /Font /Subtype /Type1 /BaseFont /Odd /FirstChar 0 /LastChar 255 /Encoding << "
                "/Differences [32 /a] >> >>");
    objects.Add(7,
                "<< /Type /Font /Subtype /Type0 /BaseFont /Cid /Encoding /Identity-H /DescendantFonts [8 0 R] "
                "/ToUnicode 9 0 R >>");
    objects.Add(8,
                "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Cid /CIDSystemInfo << /Registry (Adobe) "
                "/Ordering (Identity) /Supplement 0 >> /DW 1000 /W [1 [500 600]] >>");
    objects.Stream(
        "<< >>",
        "/CIDInit /ProcSet findresource begin 12 dict begin begincmap 1 begincodespacerange <0000> <FFFF> "
        "endcodespacerange 4 beginbfchar <0001> <0041> <0002> <0042> <0003> <0020> <0004> <0000> endbfchar endcmap "
        "CMapName currentdict /CMap defineresource pop end end",
        9);
    // F5: Shift-JIS codes of one and two bytes through a built-in CMap, without a ToUnicode map.
    objects.Add(10, "<< /Type /Font /Subtype /Type0 /BaseFont /Jp /Encoding /90ms-RKSJ-H /DescendantFonts [11 0 R] >>");
    objects.Add(11,
                "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /Jp /CIDSystemInfo << /Registry (Adobe) "
                "/Ordering (Japan1) /Supplement 2 >> /DW 1000 /W [843 [500]] >>");
    resources = PDFCast<TPDFDictionary>(
        objects.Parse("<< /Font << /F1 5 0 R /F2 6 0 R /F3 7 0 R /F4 << /Type /Font /Subtype /Type1 /BaseFont "
                      "/Courier >> /F5 10 0 R >> >>"));
  }

  std::string Extract(const std::string& content, int option = 0) {
    TVellixFontCollection fonts;
    TVellixExtractor extractor(resources, objects.store, fonts);
    std::u16string text;
    extractor.ExtractText(content, option, text);
    return Utf8(text);
  }

  rendertest::Objects objects;
  TPDFDictionary* resources = nullptr;
};

TEST_F(ExtractorTest, PlainTextTable) {
  struct Case {
    const char* name;
    const char* content;
    const char* expected;
  };
  const Case cases[] = {
      {"empty content", "", ""},
      {"two lines: a space and two breaks from the origin, then one break",
       "BT /F1 12 Tf 100 700 Td (Hello) Tj 0 -14 Td (World) Tj ET", "\r\n\r\nHello \r\nWorld"},
      {"a move up by 30 gives two breaks that stay", "BT /F1 12 Tf 1 0 0 1 100 700 Tm (A) Tj 0 30 Td (B) Tj ET",
       "\r\n\r\nA \r\n\r\nB"},
      {"TJ gap wider than half a space", "BT /F1 12 Tf [(Hel) -300 (lo)] TJ ET", "Hel lo"},
      {"TJ gap narrower than half a space", "BT /F1 12 Tf [(Hel) -100 (lo)] TJ ET", "Hello"},
      {"the apostrophe starts a new line", "BT /F1 12 Tf (a) Tj (b) ' ET", "a\r\nb"},
      {"no second break right after one", "BT /F1 12 Tf (a) Tj T* (b) ' ET", "a\r\nb"},
      {"three breaks end as one", "BT /F1 12 Tf 14 TL (a) Tj T* T* T* (b) Tj ET", "a\r\nb"},
      {"four breaks end as two", "BT /F1 12 Tf 14 TL (a) Tj T* T* T* T* (b) Tj ET", "a\r\n\r\nb"},
      {"an unbalanced string runs to the end", "BT /F1 12 Tf (abc Tj ET", ""},
      {"no font: nothing shown", "BT (abc) Tj ET", ""},
      {"an unknown font keeps the one before", "BT /F1 12 Tf /Nope 10 Tf (x) Tj ET", "x"},
      {"comments are skipped", "BT /F1 12 Tf % a (comment\n(a) Tj %(b) Tj\r(c) Tj ET", "ac"},
      {"a name right after an operator", "BT /F1 12 Tf[(a)]TJ/F4 12 Tf[(b)]TJ ET", "ab"},
      {"a direct font dictionary is used", "BT /F4 12 Tf (mono) Tj ET", "mono"},
      {"inline image data is skipped", "BI /W 1 /H 1 ID (x) Tj EI BT /F1 12 Tf (y) Tj ET", "y"},
      {"composite font: two-byte codes through ToUnicode", "BT /F3 12 Tf <000100020003> Tj ET", "AB"},
      // The unmapped glyph is an em wide: its gap parts the words, as pdftotext reads it.
      {"composite font: an unmapped code keeps the others", "BT /F3 12 Tf <000100770002> Tj ET", "A B"},
      {"Shift-JIS: codes of one and two bytes; an undecodable pair drops only itself",
       "BT /F5 12 Tf <82A041FFFF82A2> Tj ET",
       "\xE3\x81\x82"
       "A"
       "\xE3\x81\x84"},
      {"NUL becomes a space, then the ends are trimmed", "BT /F3 12 Tf <0003000100040002> Tj ET", "A B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Extract(c.content), c.expected);
  }
}

TEST_F(ExtractorTest, TextMatrixScaleOnlyFromAPlainScaling) {
  // Scale 12 makes the 12-point font 144 units high, so a move of 100 down is no new line; a skewed
  // matrix keeps the old scale of 1, where the same move is a line break.
  EXPECT_EQ(Extract("BT /F1 12 Tf 12 0 0 12 72 700 Tm (a) Tj 12 0 0 12 72 600 Tm (b) Tj ET"), "\r\n\r\na b");
  EXPECT_EQ(Extract("BT /F1 12 Tf 12 0.5 0 12 72 700 Tm (a) Tj 12 0.5 0 12 72 600 Tm (b) Tj ET"),
            "\r\n\r\na \r\n\r\nb");
}

TEST_F(ExtractorTest, FontWithoutSpaceTextUsesCode32AndWidth280) {
  // Half of 280 decides: a kern of 141 thousandths is a word gap, 139 is not.
  EXPECT_EQ(Extract("BT /F2 10 Tf [( ) -141 ( )] TJ ET"), "a a");
  EXPECT_EQ(Extract("BT /F2 10 Tf [( ) -139 ( )] TJ ET"), "aa");
}

TEST_F(ExtractorTest, AStringWithoutTextStillGivesItsLine) {
  TVellixFontCollection fonts;
  TVellixExtractor extractor(resources, objects.store, fonts);
  std::u16string text;
  extractor.ExtractText("BT /F2 10 Tf (\\001) Tj ET", 2, text);
  EXPECT_EQ(Utf8(text), "0,0,#000000,10,\"Odd\",\"\"\r\n");
}

TEST_F(ExtractorTest, OptionTwoLines) {
  struct Case {
    const char* name;
    const char* content;
    const char* expected;
  };
  const Case cases[] = {
      {"a shown string with its position, colour, size and base font", "BT /F1 12 Tf 1 0.5 0 rg 72 700 Td (Hi) Tj ET",
       "72,700,#FF8000,12,\"Helvetica\",\"Hi\"\r\n"},
      {"a quote inside the text gets a backslash", "BT /F1 12 Tf (say \"x\") Tj ET",
       "0,0,#000000,12,\"Helvetica\",\"say \\\"x\\\"\"\r\n"},
      {"components are not limited", "2 0 0 rg BT /F1 12 Tf (a) Tj ET", "0,0,#1FE0000,12,\"Helvetica\",\"a\"\r\n"},
      {"gray", "0.5 g BT /F1 12 Tf (a) Tj ET", "0,0,#808080,12,\"Helvetica\",\"a\"\r\n"},
      {"TJ at the array's start x; the next Tj after its advance", "BT /F1 10 Tf 10 20 Td [(A) -1000 (B)] TJ (C) Tj ET",
       "10,20,#000000,10,\"Helvetica\",\"A B\"\r\n33.34,20,#000000,10,\"Helvetica\",\"C\"\r\n"},
      {"a composite font", "BT /F3 12 Tf <0001> Tj ET", "0,0,#000000,12,\"Cid\",\"A\"\r\n"},
      {"a composite font advances by the width of each code's CID (0x82A0 is CID 843)",
       "BT /F5 10 Tf <82A0> Tj <82A0> Tj ET",
       "0,0,#000000,10,\"Jp\",\"\xE3\x81\x82\"\r\n5,0,#000000,10,\"Jp\",\"\xE3\x81\x82\"\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Extract(c.content, 2), c.expected);
  }
}

TEST_F(ExtractorTest, OtherOptionsGiveNothing) {
  for (const int option : {1, 3, 4, 5, 6, -1}) EXPECT_EQ(Extract("BT /F1 12 Tf (abc) Tj ET", option), "");
}

TEST_F(ExtractorTest, HostileContentEndsCleanly) {
  // Unclosed arrays, strings and hex strings, stray brackets and operators without operands.
  for (const char* content :
       {"[", "[(a", "<", "(((", "]]] Tf Td TD Tm TJ ' \" rg g T* TL Tc Tw", "BT /F1 12 Tf [ [ [ (a) ] TJ", "ID",
        "/F1 1e308 Tf (a) Tj 1e308 0 Td (b) Tj", "1e308 -1e308 1e999 rg nan g"}) {
    SCOPED_TRACE(content);
    EXPECT_NO_FATAL_FAILURE(Extract(content));
    EXPECT_NO_FATAL_FAILURE(Extract(std::string("BT /F1 12 Tf ") + content + " (x) Tj", 2));
  }
}

}  // namespace
