// The font collection on the corpus PDFs: for every font of a page, the widths are those of the
// file's /Widths or /W, and the text of every string the page shows, code by code through the
// collection, is the text pdftotext -raw reads from that page.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "FontTestSupport.h"
#include "judges.h"
#include "pdf/core/file/TPDFDocument.h"
#include "pdf/core/objects/PDFObjects.h"
#include "pdf/core/page/TPDFPageTree.h"
#include "pdf/render/fonts/TVellixFontCollection.h"
#include "platform/text.h"
#include "test_env.h"

namespace {

// One shown string and the font name in force.
struct Shown {
  // The resource name without its slash, as `byKey` holds it; empty for a string shown before the
  // first Tf.
  std::string fontKey;
  // The string's bytes after escapes or hex digits are resolved. Under a composite font one code
  // may take several of them, so they are split only once the font is known.
  std::string bytes;
};

// Gives -1 for whatever is not a hex digit, which lets the reader of hex strings step over the
// white space allowed between digits.
char HexValue(char c) {
  if (c >= '0' && c <= '9') return static_cast<char>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<char>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<char>(c - 'A' + 10);
  return -1;
}

// The strings of text-showing operators, with the font resource selected before each (plain content
// only: forms are not entered).
std::vector<Shown> ShownStrings(const std::string& content) {
  std::vector<Shown> shown;
  // Operands come before their operator in a content stream, so strings wait here until the
  // operator that follows tells whether they are shown.
  std::vector<std::string> pending;
  std::string lastName;
  std::string font;
  size_t i = 0;
  while (i < content.size()) {
    const char c = content[i];
    if (c == '%') {
      while (i < content.size() && content[i] != '\n' && content[i] != '\r') ++i;
    } else if (c == '(') {
      std::string s;
      int depth = 1;
      ++i;
      // Balanced parentheses inside a string belong to it and need no escape, hence the depth:
      // (a(b)c) gives a(b)c, and only the last parenthesis, which brings the depth to 0, ends the
      // string.
      while (i < content.size() && depth > 0) {
        char k = content[i++];
        if (k == '\\' && i < content.size()) {
          char e = content[i++];
          if (e >= '0' && e <= '7') {
            // An octal escape has one to three digits: \222 gives 2 * 64 + 2 * 8 + 2 = 146, while
            // \0053 gives the byte 5 and then the character 3.
            int v = e - '0';
            for (int n = 0; n < 2 && i < content.size() && content[i] >= '0' && content[i] <= '7'; ++n)
              v = v * 8 + (content[i++] - '0');
            s.push_back(static_cast<char>(v));
          } else if (e == 'n') {
            s.push_back('\n');
          } else if (e == 'r') {
            s.push_back('\r');
          } else if (e == 't') {
            s.push_back('\t');
          } else if (e == 'b') {
            s.push_back('\b');
          } else if (e == 'f') {
            s.push_back('\f');
          } else if (e == '\r' || e == '\n') {
            // A backslash at the end of a line continues the string and adds nothing to it; CR LF
            // counts as one line end.
            if (e == '\r' && i < content.size() && content[i] == '\n') ++i;
          } else {
            // The backslash goes and the character stays, which covers \(, \) and \\.
            s.push_back(e);
          }
          // Skips the depth count below, so an escaped parenthesis neither opens nor closes a
          // level.
          continue;
        }
        if (k == '(') ++depth;
        if (k == ')' && --depth == 0) break;
        s.push_back(k);
      }
      pending.push_back(s);
    } else if (c == '<' && i + 1 < content.size() && content[i + 1] == '<') {
      // A dictionary opens here, as in marked content or inline properties; taken for a hex string
      // it would swallow the text up to the next '>'.
      i += 2;
    } else if (c == '<') {
      std::string s;
      int high = -1;
      ++i;
      while (i < content.size() && content[i] != '>') {
        const char v = HexValue(content[i++]);
        if (v < 0) continue;
        if (high < 0) {
          high = v;
        } else {
          s.push_back(static_cast<char>(high * 16 + v));
          high = -1;
        }
      }
      // With an odd number of digits the last one counts as if a 0 followed: <901> gives the bytes
      // 90 and 10.
      if (high >= 0) s.push_back(static_cast<char>(high * 16));
      ++i;
      pending.push_back(s);
    } else if (c == '/') {
      size_t j = i + 1;
      while (j < content.size() && !std::isspace(static_cast<unsigned char>(content[j])) &&
             std::string_view("/[]()<>{}%").find(content[j]) == std::string_view::npos)
        ++j;
      lastName = content.substr(i + 1, j - i - 1);
      i = j;
    } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '\'' || c == '"') {
      size_t j = i + 1;
      if (c != '\'' && c != '"')
        while (j < content.size() && (std::isalnum(static_cast<unsigned char>(content[j])) || content[j] == '*')) ++j;
      const std::string op = content.substr(i, j - i);
      i = j;
      // In "/F1 20 Tf" the size between name and operator is skipped as a number, so the last name
      // read is still the font's.
      if (op == "Tf") font = lastName;
      // Each string of a TJ array becomes an entry of its own; the adjustments between them are
      // dropped.
      if (op == "Tj" || op == "TJ" || op == "'" || op == "\"")
        for (const std::string& s : pending) shown.push_back({font, s});
      // The data of an inline image is binary and could look like strings or operators, so reading
      // resumes after the next "EI".
      if (op == "BI") {
        const size_t end = content.find("EI", i);
        i = end == std::string::npos ? content.size() : end + 2;
      }
      // Every operator uses up its operands. Without this a string given to a marked-content
      // operator would be reported with the next text shown.
      pending.clear();
    } else {
      ++i;
    }
  }
  return shown;
}

// Applied to both sides of the comparison, because pdftotext derives spaces and line breaks from
// the glyphs' positions and not from the codes alone.
std::string WithoutSpace(const std::string& text) {
  std::string out;
  for (char c : text)
    if (!std::isspace(static_cast<unsigned char>(c))) out.push_back(c);
  return out;
}

// pdftotext writes ligatures as their letters.
std::u16string Unligated(const std::u16string& text) {
  std::u16string out;
  for (char16_t c : text) {
    switch (c) {
      case 0xFB00:
        out += u"ff";
        break;
      case 0xFB01:
        out += u"fi";
        break;
      case 0xFB02:
        out += u"fl";
        break;
      case 0xFB03:
        out += u"ffi";
        break;
      case 0xFB04:
        out += u"ffl";
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

struct CorpusCase {
  const char* file;
  // Counted from 1, as pdftotext's -f and -l count pages.
  int page;
  // When false, strings without text are accepted and the page need not yield any comparison.
  // Strings that do give text outside the Arabic ranges are still compared.
  bool compareText = true;
};

class FontCollectionCorpusTest : public ::testing::TestWithParam<CorpusCase> {
 protected:
  void SetUp() override { fonttest::UseTestFontConfig(); }
};

TEST_P(FontCollectionCorpusTest, WidthsAndTextOfEveryFont) {
  const CorpusCase& c = GetParam();
  const auto path = testenv::CorpusDir() / c.file;
  ASSERT_TRUE(testenv::HaveJudge("pdftotext")) << "pdftotext is missing: run scripts/setup";
  TPDFDocument document;
  ASSERT_TRUE(document.LoadFromString(testenv::ReadFile(path))) << c.file;
  TPDFPageTree* tree = document.PageTree();
  ASSERT_NE(tree, nullptr);
  // GetResources takes no page number, so the page has to be selected before it.
  tree->SelectPage(c.page);
  TPDFDictionary* resources = tree->GetResources();
  ASSERT_NE(resources, nullptr);
  auto* fontResources = PDFCast<TPDFDictionary>(resources->GetValue("Font", true));
  ASSERT_NE(fontResources, nullptr) << c.file;

  TVellixFontCollection fonts;
  fonts.SetLoadFontPrograms(true);
  std::vector<std::string> log;
  fonts.OnLog = [&log](const std::string& line) { log.push_back(line); };
  std::map<std::string, TPDFObject*> byKey;
  int checkedWidths = 0;
  for (int32_t i = 0; i < fontResources->GetCount(); ++i) {
    TPDFName* key = nullptr;
    TPDFObject* value = nullptr;
    fontResources->GetEntry(i, key, value);
    // Kept for the second half of the test, where the strings name their font by this key.
    byKey[key->GetValue()] = value;
    auto* reference = PDFCast<TPDFIndRef>(value);
    ASSERT_NE(reference, nullptr);
    fonts.SelectFontRef(reference);
    const TPDFFontCollectionData& font = *fonts.CurrentFont;
    auto* dict = PDFCast<TPDFDictionary>(reference->GetTarget());
    if (auto* widths = PDFCast<TPDFArray>(dict->GetValue("Widths", true))) {
      const int32_t first = dict->GetInteger("FirstChar", 0);
      // /Widths starts at FirstChar while the collection's table is indexed by code: with
      // FirstChar 32, item 3 is the width of code 35. Codes end at 255.
      for (int32_t k = 0; k < widths->GetCount() && first + k <= 255; ++k, ++checkedWidths) {
        auto* w = PDFCast<TPDFNumeric>(widths->GetItemResolved(k));
        EXPECT_EQ(font.Widths[static_cast<size_t>(first + k)], w->GetValue()) << c.file << " " << key->GetValue();
      }
    }
    if (auto* descendants = PDFCast<TPDFArray>(dict->GetValue("DescendantFonts", true))) {
      auto* cid = PDFCast<TPDFDictionary>(descendants->GetItemResolved(0));
      auto* w = cid ? PDFCast<TPDFArray>(cid->GetValue("W", true)) : nullptr;
      ASSERT_TRUE(font.IsComposite);
      // /W mixes two forms, told apart by the second item: a first CID with a list of widths, or a
      // first and last CID with one width. In [1 [500 600] 3 5 700] the list gives CIDs 1 and 2
      // and moves k to 2; the range then gives CIDs 3 to 5 and moves k to 5, the end. Without /W
      // the loop does not run.
      for (int32_t k = 0; w && k + 1 < w->GetCount();) {
        const int32_t start = PDFCast<TPDFNumeric>(w->GetItemResolved(k))->GetInteger();
        if (auto* list = PDFCast<TPDFArray>(w->GetItemResolved(k + 1))) {
          for (int32_t n = 0; n < list->GetCount(); ++n, ++checkedWidths)
            EXPECT_EQ(font.CIDWidth(static_cast<uint32_t>(start + n)),
                      PDFCast<TPDFNumeric>(list->GetItemResolved(n))->GetInteger());
          k += 2;
        } else {
          const int32_t last = PDFCast<TPDFNumeric>(w->GetItemResolved(k + 1))->GetInteger();
          const int32_t width = PDFCast<TPDFNumeric>(w->GetItemResolved(k + 2))->GetInteger();
          // Of a range only the last CID is checked, and it counts as one width.
          EXPECT_EQ(font.CIDWidth(static_cast<uint32_t>(last)), width);
          ++checkedWidths;
          k += 3;
        }
      }
    }
  }
  // A file whose fonts state no widths would otherwise pass this half with nothing compared.
  EXPECT_GT(checkedWidths, 0) << c.file;

  const testenv::JudgeResult judge = testenv::RunJudge(
      {"pdftotext", "-raw", "-f", std::to_string(c.page), "-l", std::to_string(c.page), path.string(), "-"});
  ASSERT_EQ(judge.exitCode, 0) << judge.Output();
  const std::string pageText = WithoutSpace(judge.out);

  int matched = 0;
  int total = 0;
  std::string content;
  TPDFDictionary* pageDict = tree->GetPageDictionary(c.page);
  ASSERT_NE(pageDict, nullptr);
  TPDFObject* contents = pageDict->GetValue("Contents", true);
  if (auto* stream = PDFCast<TPDFStream>(contents)) content = stream->Decode();
  // Contents may be split over several streams; the line feed after each keeps the last token of
  // one from joining the first of the next.
  if (auto* parts = PDFCast<TPDFArray>(contents))
    for (int32_t k = 0; k < parts->GetCount(); ++k)
      if (auto* stream = PDFCast<TPDFStream>(parts->GetItemResolved(k))) content += stream->Decode() + "\n";
  for (const Shown& shown : ShownStrings(content)) {
    // A name missing from the page's fonts, such as the empty one before any Tf, gets a null entry
    // in the map; strings without a font reference are skipped.
    auto* reference = PDFCast<TPDFIndRef>(byKey[shown.fontKey]);
    if (!reference) continue;
    fonts.SelectFontRef(reference);
    std::u16string text;
    if (fonts.CurrentFont->IsComposite) {
      TVellixCodeList codes;
      // How many bytes make a code depends on the font's encoding, so the collection splits the
      // string. In a simple font each byte is a code, cast to unsigned so that 0x92 stays 146
      // where char is signed.
      fonts.DecodeCodes(shown.bytes, codes);
      for (uint32_t code : codes) {
        std::u16string one;
        fonts.GetCodeUnicode(code, one);
        text += one;
      }
    } else {
      for (char b : shown.bytes) {
        std::u16string one;
        fonts.GetCodeUnicode(static_cast<uint8_t>(b), one);
        text += one;
      }
    }
    const std::string ours = WithoutSpace(platform::Utf16ToUtf8(Unligated(text)));
    if (text.empty()) {
      // Only glyphs outside the Latin character set may give no text (TeX's symbol fonts, say).
      bool allowed = !c.compareText || fonts.CurrentFont->IsComposite;
      // A single byte whose glyph name has Latin index 0 is enough to excuse the whole string.
      for (char b : shown.bytes)
        allowed = allowed || LatinGlyphIndex(fonts.CurrentFont->GlyphNames[static_cast<uint8_t>(b)]) == 0;
      if (!allowed)
        ADD_FAILURE() << c.file << ": font " << shown.fontKey << " gives no text for "
                      << testing::PrintToString(shown.bytes);
      continue;
    }
    // The string is white space only. An empty string is found in any text, so it would count as a
    // match that proves nothing.
    if (ours.empty()) continue;
    // pdftotext turns Arabic presentation forms into letters and right-to-left runs around; such
    // strings are not compared.
    if (std::any_of(text.begin(), text.end(), [](char16_t u) { return u >= 0x0590 && u < 0x0900; }) ||
        std::any_of(text.begin(), text.end(), [](char16_t u) { return u >= 0xFB1D && u < 0xFF00; }))
      continue;
    // The ligatures from 0xFB00 to 0xFB04 lie below the 0xFB1D bound above, so strings with them
    // get here, already spelled out. Each string is looked for anywhere in the page's text; its
    // position and order are not compared.
    ++total;
    if (pageText.find(ours) != std::string::npos)
      ++matched;
    else
      ADD_FAILURE() << c.file << ": font " << shown.fontKey << " shows \"" << ours << "\", not in pdftotext's text";
  }
  if (c.compareText) {
    EXPECT_GT(total, 0) << c.file;
  }
  // Any line the collection logged while selecting fonts or decoding fails the test.
  for (const std::string& line : log) ADD_FAILURE() << "font not loaded: " << line;
}

INSTANTIATE_TEST_SUITE_P(
    Corpus, FontCollectionCorpusTest,
    ::testing::Values(CorpusCase{"pdf/tracemonkey.pdf", 1}, CorpusCase{"pdf/Embedded_font.pdf", 1},
                      CorpusCase{"pdf/simpletype3font.pdf", 1}, CorpusCase{"pdf/cid_cff.pdf", 1},
                      CorpusCase{"pdf/TrueType_without_cmap.pdf", 1}, CorpusCase{"pdf/ArabicCIDTrueType.pdf", 1, false},
                      CorpusCase{"pdf/Type3WordSpacing.pdf", 1}, CorpusCase{"pdf/pdflatex-4-pages.pdf", 1},
                      CorpusCase{"pdf/libre-office-link.pdf", 1}),
    [](const ::testing::TestParamInfo<CorpusCase>& info) {
      std::string name = info.param.file;
      // Drops the four characters of "pdf/" and the four of ".pdf": "pdf/cid_cff.pdf" has 15, so
      // the 7 from position 4 give "cid_cff". googletest accepts only letters, digits and
      // underscores here and wants each name once; as the page is not part of it, a second page of
      // the same file would clash.
      name = name.substr(4, name.size() - 8);
      std::replace_if(
          name.begin(), name.end(), [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); }, '_');
      return name;
    });

}  // namespace
