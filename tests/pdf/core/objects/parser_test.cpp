/*
 * Checks how PDF object text is read into objects, how many bytes each read consumes, and how the
 * objects are written back as text. Parse passes a string to a TPDFStructure and returns the
 * object together with the consumed count, which the first test compares with a table of inputs.
 * Later tests cover nesting depth, the string unescaping helpers, and a round trip in which qpdf
 * rewrites a small document whose objects are then parsed, written and parsed again. The round
 * trip needs the qpdf program to be installed.
 */
#include <gtest/gtest.h>

#include <regex>

#include "judges.h"
#include "pdf/core/objects/VellixParser.h"
#include "pdf/core/objects/VellixStructure.h"
#include "test_env.h"

namespace {

struct Parsed {
  TPDFObject* object;
  size_t used;
};

Parsed Parse(TPDFStructure& store, std::string_view text) {
  size_t used = 0;
  TPDFObject* object = store.ParseObjectEx(text, used);
  return {object, used};
}

}  // namespace

TEST(PDFParser, ObjectsAndWhatTheyConsume) {
  TPDFStructure store;
  struct Case {
    std::string text;
    std::string written;
    size_t used;
  };
  // The count covers the object alone: "12 0 obj" starts like a reference but has no R, so just
  // the two bytes of "12" are consumed. A repeated key keeps its first place and takes the last
  // value, so A 1, B 2, A 3 is written as A 3, B 2. A "#" without two hex digits after it stands
  // for itself, so "/A#2" is written as "/A#232".
  const Case cases[] = {
      {"12 0 R", "12 0 R", 6},
      {"12 0 obj", "12", 2},
      {"12.5 0 R", "12.5", 4},
      {"-.5", "-0.5", 3},
      {"5.", "5", 2},
      {"+5", "5", 2},
      {"123456789", "123456789", 9},
      {"2147483648", "2147483648", 10},
      {"1.2.3", "1.2", 3},
      {"true]", "true", 4},
      {"true ", "true", 4},
      {"trueX", "null", 0},
      {"0 1 RG", "0", 1},  // an operator, not a reference
      {"(a\\(b\\)c)", "(a\\(b\\)c)", 9},
      {"(a(b)c)", "(a\\(b\\)c)", 7},
      {"(line\r\ntwo)", "(line\\ntwo)", 11},
      {"(\\101)", "(A)", 6},
      {"(\\1a5)",
       "(\x01"
       "a5)",
       6},
      {"(\\18)",
       "(\x01"
       "8)",
       5},  // only octal digits belong to the escape
      {"(\\q)", "(q)", 4},
      {"(x\\\ny)", "(xy)", 6},
      {"(unbalanced", "null", 0},
      {"<48 65 6c 6C 6F>", "<48656C6C6F>", 16},
      {"<F>", "<F0>", 3},
      {"/A#20B", "/A#20B", 6},
      {"/A#2", "/A#232", 4},
      {"/ ", "/", 1},
      {"<< /Type /Page /Count 3 >>", "<<\n/Type /Page\n/Count 3\n>>\n", 26},
      {"<</A 1/B 2/A 3>>", "<<\n/A 3\n/B 2\n>>\n", 16},
      {"<< /A >>", "<<\n>>\n", 8},
      {"<< /Foo +5 /Bar 6 >>", "<<\n/Foo 5\n/Bar 6\n>>\n", 20},
      {"% comment\n[1 % inner\n2]", "[ 1 2 ]", 23},
      {"", "null", 0},
      {"  \r\n ", "null", 5},  // the white space is consumed
      {">>", "null", 0},
  };
  for (const Case& c : cases) {
    const Parsed p = Parse(store, c.text);
    // Input that cannot be parsed must still yield an object, because ToText is called with no
    // null check; such an object writes itself as "null".
    EXPECT_EQ(p.object->ToText(), c.written) << c.text;
    EXPECT_EQ(p.used, c.used) << c.text;
  }
  // The written form keeps the escape while the value holds the decoded byte: #20 becomes a space.
  auto* name = PDFCast<TPDFName>(store.ParseObject("/A#20B"));
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->GetValue(), "A B");
}

TEST(PDFParser, ReferenceArraysAndDeepNesting) {
  TPDFStructure store;
  // Each run of two integers and an R has to collapse into one element, so nine tokens give a
  // count of 3.
  auto* kids = PDFCast<TPDFArray>(store.ParseObject("[ 1 0 R 2 0 R 3 0 R ]"));
  ASSERT_NE(kids, nullptr);
  ASSERT_EQ(kids->GetCount(), 3);
  EXPECT_EQ(PDFCast<TPDFIndRef>(kids->GetItem(2))->GetNumber(), 3);

  // Nesting beyond the limit ends the inner arrays; nothing recurses without bound.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  const Parsed p = Parse(store, deep);
  ASSERT_EQ(p.object->Kind(), TPDFKind::Array);
  int depth = 0;
  // Walks down through the first elements. The loop ends when the cast of GetItem(0) gives null,
  // which must also hold for the innermost array, where there is no element to return.
  for (TPDFObject* o = p.object; auto* a = PDFCast<TPDFArray>(o); o = a->GetItem(0)) ++depth;
  EXPECT_EQ(depth, TPDFStructure::kMaxNesting);
  // These dictionaries are never closed. Unlike an unbalanced string, which gives null, running
  // out of input here must still return the outermost dictionary.
  const std::string dictionaries = [] {
    std::string s;
    for (int i = 0; i < 5000; ++i) s += "<</K ";
    return s;
  }();
  EXPECT_EQ(Parse(store, dictionaries).object->Kind(), TPDFKind::Dictionary);
}

TEST(PDFParser, StringHelpers) {
  TPDFStructure store;
  struct Case {
    const char* in;
    std::string out;
  };
  // An escape takes at most three octal digits, so \0053 is byte 5 followed by "3", and \78 is
  // byte 7 followed by "8". The expected strings are written in two pieces because a C++ \x escape
  // would otherwise swallow the next digit.
  for (auto c : {Case{"(a\\nb)", "a\nb"},
                 {"(\\101\\102)", "AB"},
                 {"(\\0053)",
                  "\x05"
                  "3"},
                 {"(\\78)",
                  "\x07"
                  "8"},
                 {"(\\9)", "9"},
                 {"(a\\\r\nb)", "ab"},
                 {"(a\rb)", "a\rb"},
                 {"(\\(\\))", "()"}})
    EXPECT_EQ(store.UnescapeLiteralString(c.in), c.out) << c.in;
  EXPECT_EQ(HexToBytes("<48 65 6C>"), "Hel");
  // A bad digit turns its whole pair into a zero byte. The expected value is built with a length
  // because a plain "\0" literal would compare as an empty string.
  EXPECT_EQ(HexToBytes("<4G>"), std::string(1, '\0'));
  EXPECT_EQ(HexToBytes("<F>"), "\xF0");
  // Without the angle brackets the text is not taken as a hex string, and the result is empty.
  EXPECT_EQ(HexToBytes("48"), "");
  // The odd last digit is padded with zero: 41 is "A" and 4 becomes 40, which is "@".
  EXPECT_EQ(store.DecodeHexString("<414>"), "A@");
  // One to three digits from 0 to 7 pass; 777 passes although its value, 511, does not fit in a
  // byte.
  EXPECT_TRUE(IsOctalEscape("777"));
  EXPECT_FALSE(IsOctalEscape("078"));
  EXPECT_FALSE(IsOctalEscape("1234"));
  EXPECT_FALSE(IsOctalEscape(""));
}

// Every object of a qpdf QDF file parses, writes back as text, and that text parses again to the
// same text; streams keep their data.
TEST(PDFParser, QpdfObjectsSurviveATextRoundTrip) {
  ASSERT_TRUE(testenv::HaveJudge("qpdf"));
  testenv::TempDir dir;
  const std::string source =
      "%PDF-1.4\n"
      "1 0 obj << /Type /Catalog /Pages 2 0 R /Names << /Dests << /Names [ (a\\(1\\)) [3 0 R /XYZ 0 792 null] ] >> >> "
      ">> endobj\n"
      "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
      "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 612.5 792] /Contents 4 0 R "
      "/Resources << /Font << /F1 5 0 R >> >> /Annots [ << /Type /Annot /Subtype /Link /Rect [ 10 10 50.25 30 ] "
      "/A << /S /URI /URI (http://example.com/a b) >> /Border [0 0 0] >> ] >> endobj\n"
      "4 0 obj << /Length 44 >> stream\nBT /F1 12 Tf 72 712 Td (Hello \\(world\\)) Tj ET\nendstream endobj\n"
      "5 0 obj << /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Name /F#231 /Widths [ -1 0.001 1e3 ] >> endobj\n"
      "trailer << /Root 1 0 R /Info << /Title <FEFF004100E9> /Author (\\344\\366) >> >>\n";
  testenv::WriteFile(dir / "in.pdf", source);
  // Object streams are disabled so that objects appear as plain "n 0 obj" text the search below
  // can find, and streams are uncompressed so that their data can be compared as it stands.
  ASSERT_EQ(testenv::RunJudge({"qpdf", "--qdf", "--object-streams=disable", "--stream-data=uncompress",
                               (dir / "in.pdf").string(), (dir / "qdf.pdf").string()})
                .exitCode,
            3);  // qpdf repairs the missing xref and says so with exit code 3
  const std::string file = testenv::ReadFile(dir / "qdf.pdf");

  const std::regex header(R"((\d+) 0 obj\n)");
  size_t objects = 0, streams = 0;
  // The iterator refers to both the file text and the regex, so the two must outlive the loop.
  for (auto it = std::sregex_iterator(file.begin(), file.end(), header); it != std::sregex_iterator(); ++it) {
    const size_t start = static_cast<size_t>(it->position() + it->length());
    const size_t end = file.find("\nendobj", start);
    ASSERT_NE(end, std::string::npos);
    const std::string text = file.substr(start, end - start);
    TPDFStructure store;
    const Parsed first = Parse(store, text);
    ASSERT_NE(first.object->Kind(), TPDFKind::Null) << text;
    // The search starts after the parsed dictionary, so the word "stream" inside a key or string
    // cannot be mistaken for the keyword.
    const size_t streamAt = text.find("stream\n", first.used);
    auto* dictionary = PDFCast<TPDFDictionary>(first.object);
    if (dictionary && streamAt != std::string::npos) {
      // Rebuild the stream as the loader will: the dictionary and the bytes before "endstream".
      const size_t dataEnd = text.rfind("endstream");
      std::string data = text.substr(streamAt + 7, dataEnd - streamAt - 7);
      // The line end before "endstream" belongs to the layout, not the data; ToText writes it
      // again, so leaving it in would double it.
      if (!data.empty() && data.back() == '\n') data.pop_back();
      TPDFStream* stream = store.NewStreamOf(data, dictionary);
      const std::string written = stream->ToText();
      EXPECT_EQ(written, dictionary->ToText() + "stream\n" + data + "\nendstream");
      EXPECT_EQ(stream->Decode(), data);
      TPDFStructure again;
      // ParseObject reads the dictionary and leaves the stream data alone, so the result is
      // compared with the dictionary's text.
      EXPECT_EQ(again.ParseObject(written)->ToText(), dictionary->ToText());
      if (data.find("Hello") != std::string::npos) {
        EXPECT_NE(data.find("(Hello \\(world\\)) Tj"), std::string::npos);
      }
      ++streams;
    } else {
      const std::string written = first.object->ToText();
      TPDFStructure again;
      EXPECT_EQ(again.ParseObject(written)->ToText(), written) << text;
    }
    ++objects;
  }
  // A lower bound, because the source has five numbered objects but qpdf may write more, such as
  // separate stream lengths.
  EXPECT_GE(objects, 5u);
  EXPECT_GE(streams, 1u);

  // A trailer with a text string and a name with an escape keep their bytes.
  TPDFStructure store;
  auto* font = PDFCast<TPDFDictionary>(store.ParseObject("<< /Name /F#231 /T <FEFF004100E9> >>"));
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(PDFCast<TPDFName>(font->GetValue("Name"))->GetValue(), "F#1");
  // FEFF marks big-endian UTF-16; 0041 is "A" and 00E9 becomes the two UTF-8 bytes C3 A9.
  EXPECT_EQ(PDFCast<TPDFString>(font->GetValue("T"))->GetUTF8Value(), "A\xC3\xA9");
  EXPECT_EQ(font->ToText(), "<<\n/Name /F#231\n/T <FEFF004100E9>\n>>\n");
}
