/*
 * Checks conversions between PDF text strings, UTF-8, UTF-16 and the one-byte PDFDocEncoding. The
 * first tests cover the encoding table and its reverse lookup, then the text string functions that
 * choose between one-byte text and marked UTF-16. The remaining tests fix what happens to
 * malformed sequences, lone surrogates, byte order marks and length-marked text, and how the
 * converters' error modes differ.
 */
#include <gtest/gtest.h>

#include "pdf/core/objects/PDFDocEncoding.h"
#include "pdf/core/objects/PDFTextStrings.h"
#include "pdf/core/objects/UnicodeConversion.h"

namespace {
// Takes ints so that values above 0x7F can be listed without a narrowing error, and appends them
// one by one so that zero bytes are kept.
std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}
}  // namespace

TEST(PDFDocEncoding, TableMatchesTheStandard) {
  const auto& t = PDFDocEncodingTable();
  struct Case {
    int code;
    char16_t ch;
  };
  // Codes without a character, such as 0x7F, 0x9F and 0xAD, hold U+FFFD. Codes 0x16 and 0x17 share
  // U+0017, so the reverse lookup has to choose between them.
  for (auto c : {Case{0x41, u'A'},
                 {0x16, 0x0017},
                 {0x17, 0x0017},
                 {0x18, 0x02D8},
                 {0x1F, 0x02DC},
                 {0x7F, 0xFFFD},
                 {0x80, 0x2022},
                 {0x8D, 0x201C},
                 {0x93, 0xFB01},
                 {0x9E, 0x017E},
                 {0x9F, 0xFFFD},
                 {0xA0, 0x20AC},
                 {0xAD, 0xFFFD},
                 {0xE9, 0x00E9},
                 {0xFF, 0x00FF}})
    EXPECT_EQ(t[c.code], c.ch) << c.code;
  EXPECT_EQ(PDFDocEncodingCode(0x2022), 0x80);
  EXPECT_EQ(PDFDocEncodingCode(0x0017), 0x17);  // the code equal to the low byte is tried first
  // Code 0xA0 is the euro sign here, so U+00A0 has no code even though its low byte is a valid
  // one.
  EXPECT_EQ(PDFDocEncodingCode(0x00A0), -1);
  EXPECT_EQ(PDFDocEncodingCode(0x4E2D), -1);
}

TEST(PDFTextStrings, BothDirections) {
  // One byte per character is used when the whole text has codes; a single character without one,
  // as in the next case, switches the entire string to UTF-16BE with a mark.
  EXPECT_EQ(WideToPDFText(u"Café €"), Bytes({'C', 'a', 'f', 0xE9, ' ', 0xA0}));
  EXPECT_EQ(WideToPDFText(u"A中"), Bytes({0xFE, 0xFF, 0x00, 0x41, 0x4E, 0x2D}));
  // The second argument forces UTF-16 even where one byte would do.
  EXPECT_EQ(WideToPDFText(u"A", true), Bytes({0xFE, 0xFF, 0x00, 0x41}));
  EXPECT_EQ(WideToPDFText(u""), "");
  // Above U+FFFF a surrogate pair is written: 0x1F600 less 0x10000 is 0xF600, whose upper and
  // lower ten bits give D83D and DE00.
  EXPECT_EQ(WideToPDFText(u"\U0001F600"), Bytes({0xFE, 0xFF, 0xD8, 0x3D, 0xDE, 0x00}));

  EXPECT_EQ(PDFTextToWide(Bytes({0xFE, 0xFF})), u"");
  EXPECT_EQ(PDFTextToWide(Bytes({0xFE, 0xFF, 0x00, 0x41})), u"A");
  EXPECT_EQ(PDFTextToWide(Bytes({0xFE, 0xFF, 0x00, 0x41, 0x42})), u"A\u4200");  // odd last byte: high byte
  EXPECT_EQ(PDFTextToWide(Bytes({0x80})), u"\u2022");
  // The explicit length keeps the trailing zero character, at which the literal would otherwise
  // end.
  EXPECT_EQ(PDFTextToWide(Bytes({0x41, 0x7F, 0x00})), std::u16string(u"A\uFFFD\0", 3));
  EXPECT_EQ(PDFTextToWide(Bytes({0xEF, 0xBB, 0xBF, 0xC3, 0xA9})), u"é");  // PDF 2.0 UTF-8 text string
  EXPECT_EQ(PDFTextToUTF8(Bytes({'C', 'a', 'f', 0xE9})), "Café");
  // Bytes without a mark are read as UTF-8 here, whereas PDFTextToWide reads them as
  // PDFDocEncoding.
  EXPECT_EQ(UTF8OrUTF16BEToWide("Zürich"), u"Zürich");
  EXPECT_EQ(UTF8OrUTF16BEToWide(Bytes({0xFE, 0xFF, 0x00, 0xFC})), u"ü");
}

TEST(Utf8Decoding, BadSequencesFollowTheirRules) {
  struct Case {
    std::string in;
    std::u16string out;
  };
  // How much a bad sequence swallows depends on its lead byte: C3 28 loses the 28, but E2 41 keeps
  // the "A". A cut-off E2 82 gives one replacement for each byte, while the three bytes ED A0 80
  // give two.
  const Case cases[] = {
      {Bytes({0xEF, 0xBB, 0xBF, 0x41}), u"A"},
      {Bytes({0xC3, 0x28}), u"\uFFFD"},  // the second byte goes with the bad sequence
      {Bytes({0xF0, 0x9F, 0x98, 0x80}), u"\U0001F600"},
      {Bytes({0xE2, 0x41}), u"\uFFFDA"},
      {Bytes({0xE2, 0x82}), u"\uFFFD\uFFFD"},
      {Bytes({0xC0, 0xAF}), u"\uFFFD\uFFFD"},         // overlong lead bytes are bad on their own
      {Bytes({0xED, 0xA0, 0x80}), u"\uFFFD\uFFFD"},   // a surrogate written in UTF-8
      {Bytes({0xEF, 0xB7, 0x90}), u"\uFFFD"},         // U+FDD0, a non-character
      {Bytes({0x41, 0xEF, 0xBB, 0xBF}), u"A\uFEFF"},  // a mark that is not first stays
  };
  for (const Case& c : cases) EXPECT_EQ(UTF8ToWide(c.in), c.out);
}

TEST(WideToUTF8, MarksSurrogatesAndLengthMarks) {
  EXPECT_EQ(WideToUTF8(u"\uFEFFabc"), "abc");
  EXPECT_EQ(WideToUTF8(std::u16string{u'a', 0xD800, u'b'}), "a\xEF\xBF\xBD");  // high surrogate + other unit
  // A low surrogate on its own is replaced alone, so the following "b" survives, unlike the "b"
  // after a high surrogate above.
  EXPECT_EQ(WideToUTF8(std::u16string{0xDC00, u'b'}),
            "\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(WideToUTF8(u"\U0001F600"), "\xF0\x9F\x98\x80");
  EXPECT_EQ(AsciiToWide(Bytes({0x41, 0x7F, 0xE9})), u"A\uFFFD\uFFFD");

  // The first unit carries the length: with 0xE703 three of the four characters come back and "d"
  // is dropped. A length beyond the end, as with 0xE709, yields the characters that are there.
  const std::u16string marked{0xE703, 0xF800, u'a', u'b', u'c', u'd'};
  EXPECT_EQ(UnwrapLengthMarkedText(marked), u"abc");
  const std::u16string tooLong{0xE709, 0xF800, u'x', u'y'};
  EXPECT_EQ(UnwrapLengthMarkedText(tooLong), u"xy");
  EXPECT_EQ(UnwrapLengthMarkedText(u"plain"), u"plain");
  EXPECT_EQ(WideToPDFText(marked), "abc");
}

TEST(UnicodeConverters, FormsMarksAndErrorModes) {
  // The same string receives the result of each call, so a converter has to replace its old
  // content rather than append to it.
  std::string out;
  // Both calls name two UTF-16 forms, so each is refused: the first lacks a UTF-8 source, the
  // second a UTF-8 target.
  EXPECT_FALSE(ConvertUTF8ToUTF16("a", out, ufUTF16LE, ufUTF16BE, 0, 3));
  EXPECT_FALSE(ConvertUTF16ToUTF8("a", out, ufUTF16LE, ufUTF16BE, 0, 3));

  const std::string bad = Bytes({'a', 0xFF, 'b'});
  struct Case {
    int mode;
    bool ok;
    std::string out;
  };
  // The byte FF is never valid UTF-8. Mode 0 fails and leaves just the mark, mode 1 fails but
  // keeps what came before the bad byte, mode 2 skips it, and modes 3 and 7 put U+FFFD in its
  // place.
  for (auto c : {Case{0, false, Bytes({0xFE, 0xFF})},
                 {1, false, Bytes({0xFE, 0xFF, 0, 'a'})},
                 {2, true, Bytes({0xFE, 0xFF, 0, 'a', 0, 'b'})},
                 {3, true, Bytes({0xFE, 0xFF, 0, 'a', 0xFF, 0xFD, 0, 'b'})},
                 {7, true, Bytes({0xFE, 0xFF, 0, 'a', 0xFF, 0xFD, 0, 'b'})}}) {
    EXPECT_EQ(ConvertUTF8ToUTF16(bad, out, ufUTF8, ufUTF16BE, 2, c.mode), c.ok) << c.mode;
    EXPECT_EQ(out, c.out) << c.mode;
  }
  // UCS-2 cannot carry characters above U+FFFF; mode 0 keeps the mark as a character.
  EXPECT_TRUE(ConvertUTF8ToUTF16("\xEF\xBB\xBF\xF0\x9F\x98\x80", out, ufUTF8, ufUCS2LE, 0, 3));
  // Low byte first, FF FE is the kept mark U+FEFF and FD FF is the replacement U+FFFD.
  EXPECT_EQ(out, Bytes({0xFF, 0xFE, 0xFD, 0xFF}));
  EXPECT_TRUE(ConvertUTF16ToUTF8(Bytes({0x3D, 0xD8, 0x00, 0xDE}), out, ufUTF16LE, ufUTF8, 2, 3));
  EXPECT_EQ(out, "\xEF\xBB\xBF\xF0\x9F\x98\x80");
  EXPECT_TRUE(ConvertUTF16ToUTF8(Bytes({0x3D, 0xD8, 0x00, 0xDE}), out, ufUCS2LE, ufUTF8, 0, 3));
  EXPECT_EQ(out, "\xEF\xBF\xBD\xEF\xBF\xBD");  // surrogate units are bad in UCS-2
}
