// Pages in fonts that are easy to get wrong, each drawn by us and judged against mutool in pixels, and
// their text against pdftotext's: glyph names that spell their character or glyph index, a symbolic
// TrueType subset whose only map is the Windows symbol one, a font whose subtype disagrees with its
// program, a font without /Widths, a CID-keyed OpenType CFF font, subsets whose glyphs are found by a
// trimmed Macintosh map, by their names or placed by matching points, DejaVu subsets that map the
// document's codes rather than characters, composites used many times over, installed stand-ins for fonts without a
// program, a CFF program with glyph names under a CID font, Type 3 glyphs, and the non-embedded symbol fonts. The fonts
// are the small ones tests/fixtures/fonts/cases/make_fonts.py writes.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "pdf/core/facade/TPDFRenderServices.h"
#include "pdf/core/facade/TVellix.h"
#include "pdf/render/VellixRenderServices.h"
#include "pdf/render/fonts/VellixTrueTypeParser.h"
#include "platform/graphics/png_codec.h"
#include "tests/pdf/render/fonts/FontTestSupport.h"
#include "tests/pdf/render/interpreter/PageJudges.h"
#include "tests/support/image_compare.h"
#include "tests/support/judges.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/test_env.h"

namespace {

// The glyphs of the test fonts in glyph order from index 1, and their advances (400 + 25 × index).
const std::string kLetters = " Loremipsu";
int Advance(char c) {
  const size_t at = kLetters.find(c);
  return at == std::string::npos ? 0 : 400 + 25 * static_cast<int>(at + 1);
}

std::string FontFile(const std::string& name) {
  return testenv::ReadFile(testenv::SourceDir() / "tests/fixtures/fonts/cases" / name);
}

std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (const char c : bytes) {
    out += digits[static_cast<uint8_t>(c) >> 4];
    out += digits[static_cast<uint8_t>(c) & 15];
  }
  return out;
}

std::string SimpleWidths() {
  std::string widths = "/FirstChar 32 /LastChar 117 /Widths [";
  for (int c = 32; c <= 117; ++c) widths += std::to_string(Advance(static_cast<char>(c))) + " ";
  return widths + "]";
}

// A page (320 x 70 points unless `box` says otherwise) showing `show` (a string operand with its
// operator) at `at` in font /F1, whose dictionary is object 5; `objects` follow as 6, 7, ...
std::string Page(const std::string& font, const std::string& show, const std::vector<std::string>& objects,
                 const std::string& box = "0 0 320 70", const std::string& at = "12 20") {
  testpdf::PdfBuilder pdf;
  pdf.Add(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Add(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.Add(3, "<< /Type /Page /Parent 2 0 R /MediaBox [" + box +
                 "] /Resources << /Font << /F1 5 0 R >> >> "
                 "/Contents 4 0 R >>");
  pdf.Add(4, testpdf::StreamBody("BT /F1 40 Tf " + at + " Td " + show + " ET\n"));
  pdf.Add(5, font);
  int number = 6;
  for (const std::string& body : objects) pdf.Add(number++, body);
  return pdf.Build();
}

std::string Descriptor(int flags, const std::string& fileKey) {
  return "<< /Type /FontDescriptor /FontName /Lorem /Flags " + std::to_string(flags) +
         " /FontBBox [0 0 700 800] /ItalicAngle 0 /Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 /" + fileKey +
         " 7 0 R >>";
}

std::string Program(const std::string& data, const std::string& entries = {}) {
  return testpdf::StreamBody(data, entries);
}

// /FirstChar, /LastChar and /Widths of codes 32 to 126 as an installed font's advances give them.
std::string InstalledWidths(const std::string& path) {
  TPDFTrueTypeParser parser;
  parser.LoadFromString(testenv::ReadFile(path));
  const TPDFTTEncodingRecord& unicode = parser.Encoding(parser.FindEncoding(3, 1));
  std::string widths = "/FirstChar 32 /LastChar 126 /Widths [";
  for (uint32_t c = 32; c <= 126; ++c) {
    int32_t glyph = 0;
    for (size_t i = 0; i < unicode.codes.size(); ++i)
      if (unicode.codes[i] == c) glyph = unicode.glyphs[i];
    widths += std::to_string(parser.GetAdvance(glyph)) + " ";
  }
  return widths + "]";
}

struct FontCase {
  std::string name;
  std::string pdf;
  bool judgeText = true;
  // Judged by mutool alone, where pdftoppm draws the page wrongly too.
  bool mutoolAlone = false;
};

std::vector<FontCase> Cases() {
  const std::string ttf = FontFile("lorem.ttf");
  const std::string symbolic = FontFile("lorem-symbol.ttf");
  const std::string cff = FontFile("lorem.cff");
  const std::string otf = FontFile("lorem-cid.otf");
  const std::string text = "(Lorem ipsum) Tj";
  const std::string simple = SimpleWidths() + " /FontDescriptor 6 0 R";
  std::vector<FontCase> cases;

  cases.push_back({"names that spell their character",
                   Page("<< /Type /Font /Subtype /TrueType /BaseFont /Lorem " + simple +
                            " /Encoding << /Type /Encoding /Differences [32 /space 76 /uni004C 101 /u0065 105 "
                            "/uni0069 109 /u006D 111 /uni006F /uni0070 114 /u0072 /uni0073 117 /uni0075] >> >>",
                        text, {Descriptor(32, "FontFile2"), Program(ttf)})});
  cases.push_back({"names that give the glyph index",
                   Page("<< /Type /Font /Subtype /TrueType /BaseFont /Lorem " + simple +
                            " /Encoding << /Type /Encoding /Differences [32 /g1 76 /g2 101 /g5 105 /g7 109 /g6 "
                            "111 /g3 /g8 114 /g4 /g9 117 /g10] >> /ToUnicode 8 0 R >>",
                        text,
                        {Descriptor(32, "FontFile2"), Program(ttf),
                         Program("/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                                 "1 begincodespacerange <00> <FF> endcodespacerange\n"
                                 "1 beginbfrange <20> <7E> <0020> endbfrange\n"
                                 "endcmap CMapName currentdict /CMap defineresource pop end end\n")})});
  cases.push_back({"names in another form than the CFF program's",
                   Page("<< /Type /Font /Subtype /Type1 /BaseFont /LoremCFF " + simple +
                            " /Encoding << /Type /Encoding /Differences [32 /space 76 /uni004C 101 /u0065 105 "
                            "/uni0069 109 /u006D 111 /uni006F /uni0070 114 /u0072 /uni0073 117 /uni0075] >> >>",
                        text, {Descriptor(32, "FontFile3"), Program(cff, "/Subtype /Type1C")})});
  for (const int flags : {32, 4}) {
    cases.push_back({flags == 4 ? "symbolic subset with a Windows symbol map"
                                : "symbolic subset with a Windows symbol map, flags saying otherwise",
                     Page("<< /Type /Font /Subtype /TrueType /BaseFont /ABCDEF+Lorem " + simple + " >>", text,
                          {Descriptor(flags, "FontFile2"), Program(symbolic)})});
  }
  cases.push_back({"Type 1 entry carrying a TrueType program",
                   Page("<< /Type /Font /Subtype /Type1 /BaseFont /Lorem " + simple + " /Encoding /WinAnsiEncoding >>",
                        text, {Descriptor(32, "FontFile2"), Program(ttf)})});
  cases.push_back({"Type 1 entry carrying a TrueType program as OpenType",
                   Page("<< /Type /Font /Subtype /Type1 /BaseFont /Lorem " + simple + " /Encoding /WinAnsiEncoding >>",
                        text, {Descriptor(32, "FontFile3"), Program(ttf, "/Subtype /OpenType")})});
  cases.push_back(
      {"TrueType entry carrying a CFF program",
       Page("<< /Type /Font /Subtype /TrueType /BaseFont /LoremCFF " + simple + " /Encoding /WinAnsiEncoding >>", text,
            {Descriptor(32, "FontFile3"), Program(cff, "/Subtype /Type1C")})});
  // The advances of a CFF program are its charstrings' widths over nominalWidthX (defaultWidthX for
  // the space, whose charstring gives none).
  cases.push_back(
      {"CFF font without widths", Page("<< /Type /Font /Subtype /Type1 /BaseFont /LoremCFF /FontDescriptor 6 0 R "
                                       "/Encoding /WinAnsiEncoding >>",
                                       text, {Descriptor(32, "FontFile3"), Program(cff, "/Subtype /Type1C")})});
  cases.push_back(
      {"TrueType font without widths", Page("<< /Type /Font /Subtype /TrueType /BaseFont /Lorem /FontDescriptor 6 0 R "
                                            "/Encoding /WinAnsiEncoding >>",
                                            text, {Descriptor(32, "FontFile2"), Program(ttf)})});

  // CID n is glyph n of the CID-keyed font: L o r e m space i p s u.
  std::string cids;
  std::string widths;
  for (const char c : std::string("Lorem ipsum")) {
    const int cid = static_cast<int>(kLetters.find(c)) + 1;
    cids += std::string(1, '\0') + static_cast<char>(cid);
  }
  for (size_t k = 0; k < kLetters.size(); ++k) widths += std::to_string(Advance(kLetters[k])) + " ";
  const std::string toUnicode = Program(
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
      "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
      "10 beginbfchar <0001> <0020> <0002> <004C> <0003> <006F> <0004> <0072> <0005> <0065> <0006> <006D> "
      "<0007> <0069> <0008> <0070> <0009> <0073> <000A> <0075> endbfchar\n"
      "endcmap CMapName currentdict /CMap defineresource pop end end\n");
  for (const char* subtype : {"CIDFontType0", "CIDFontType2"}) {
    cases.push_back({std::string(subtype) == "CIDFontType0" ? "CID-keyed OpenType CFF"
                                                            : "CID-keyed OpenType CFF under a TrueType subtype",
                     Page("<< /Type /Font /Subtype /Type0 /BaseFont /LoremCID /Encoding /Identity-H "
                          "/DescendantFonts [8 0 R] /ToUnicode 9 0 R >>",
                          "<" + Hex(cids) + "> Tj",
                          {Descriptor(4, "FontFile3"), Program(otf, "/Subtype /OpenType"),
                           "<< /Type /Font /Subtype /" + std::string(subtype) +
                               " /BaseFont /LoremCID /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) "
                               "/Supplement 0 >> /FontDescriptor 6 0 R /DW 1000 /W [1 [" +
                               widths + "]] >>",
                           toUnicode})});
  }
  // Columns of the CID-keyed font. W2 gives CIDs 2 to 5 metrics of their own (advance down, origin
  // across and up); CID 6 keeps DW2's and half its width.
  const std::string cidKeyedColumn =
      "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /LoremCID /CIDSystemInfo << "
      "/Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor 6 0 R "
      "/DW 1000 /W [1 [" +
      widths + "]] /DW2 [880 -1000] /W2 [1 [-500 200 800 -600 150 700] 3 5 -900 300 950] >>";
  cases.push_back({"CID-keyed font down a column with W2",
                   Page("<< /Type /Font /Subtype /Type0 /BaseFont /LoremCID /Encoding /Identity-V "
                        "/DescendantFonts [8 0 R] /ToUnicode 9 0 R >>",
                        "<00020003000400050006> Tj",
                        {Descriptor(4, "FontFile3"), Program(otf, "/Subtype /OpenType"), cidKeyedColumn, toUnicode},
                        "0 0 80 240", "40 225")});
  // An encoding CMap of its own: one-byte codes (the letters' ASCII) to the CIDs, written down a
  // column by its /WMode.
  const std::string letterCMap = Program(
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> def\n"
      "/CMapName /Lorem-Letters-V def /CMapType 1 def /WMode 1 def\n"
      "1 begincodespacerange <00> <FF> endcodespacerange\n"
      "1 begincidrange <20> <20> 1 endcidrange\n"
      "9 begincidchar <4C> 2 <6F> 3 <72> 4 <65> 5 <6D> 6 <69> 7 <70> 8 <73> 9 <75> 10 endcidchar\n"
      "1 beginnotdefrange <00> <1F> 0 endnotdefrange\n"
      "endcmap CMapName currentdict /CMap defineresource pop end end\n",
      "/Type /CMap /CMapName /Lorem-Letters-V /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) "
      "/Supplement 0 >>");
  const std::string letterText = Program(
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
      "1 begincodespacerange <00> <FF> endcodespacerange\n"
      "1 beginbfrange <20> <7E> <0020> endbfrange\n"
      "endcmap CMapName currentdict /CMap defineresource pop end end\n");
  cases.push_back(
      {"encoding CMap stream down a column",
       Page("<< /Type /Font /Subtype /Type0 /BaseFont /LoremCID /Encoding 10 0 R "
            "/DescendantFonts [8 0 R] /ToUnicode 9 0 R >>",
            "/F1 20 Tf (Lorem ipsum) Tj",
            {Descriptor(4, "FontFile3"), Program(otf, "/Subtype /OpenType"), cidKeyedColumn, letterText, letterCMap},
            "0 0 60 260", "30 250")});
  // A CMap that builds on Identity-V (whose codes are their CIDs) and maps one code of its own.
  const std::string usingCMap = Program(
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
      "/Identity-V usecmap\n"
      "/CMapName /Lorem-Using-V def /CMapType 1 def /WMode 1 def\n"
      "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
      "1 begincidchar <00FF> 6 endcidchar\n"
      "endcmap CMapName currentdict /CMap defineresource pop end end\n",
      "/Type /CMap /CMapName /Lorem-Using-V /UseCMap /Identity-V");
  const std::string usingText = Program(
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
      "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
      "5 beginbfchar <0002> <004C> <0003> <006F> <0004> <0072> <0005> <0065> <00FF> <006D> endbfchar\n"
      "endcmap CMapName currentdict /CMap defineresource pop end end\n");
  cases.push_back(
      {"encoding CMap stream using Identity-V",
       Page("<< /Type /Font /Subtype /Type0 /BaseFont /LoremCID /Encoding 10 0 R "
            "/DescendantFonts [8 0 R] /ToUnicode 9 0 R >>",
            "<0002000300040005 00FF> Tj",
            {Descriptor(4, "FontFile3"), Program(otf, "/Subtype /OpenType"), cidKeyedColumn, usingText, usingCMap},
            "0 0 80 240", "40 225")});
  // Subset TrueType programs whose glyphs are found other than by a full character map.
  const std::string winAnsi =
      "<< /Type /Font /Subtype /TrueType /BaseFont /ABCDEF+Lorem " + simple + " /Encoding /WinAnsiEncoding >>";
  cases.push_back({"TrueType subset with only a trimmed Macintosh map",
                   Page(winAnsi, text, {Descriptor(32, "FontFile2"), Program(FontFile("lorem-mac.ttf"))})});
  cases.push_back({"symbolic subset whose glyph names find what its map lacks",
                   Page(winAnsi, text, {Descriptor(4, "FontFile2"), Program(FontFile("lorem-names.ttf"))})});
  cases.push_back({"composite glyph placed by matching points",
                   Page(winAnsi, text, {Descriptor(32, "FontFile2"), Program(FontFile("lorem-parts.ttf"))})});
  // A CFF program with glyph names under a CID font: its CIDs are glyph indexes, whatever the
  // program's subtype claims.
  cases.push_back({"CID font whose OpenType CFF program has glyph names, subtype Type 0C",
                   Page("<< /Type /Font /Subtype /Type0 /BaseFont /LoremCFF /Encoding /Identity-H "
                        "/DescendantFonts [8 0 R] /ToUnicode 9 0 R >>",
                        "<" + Hex(cids) + "> Tj",
                        {Descriptor(4, "FontFile3"), Program(FontFile("lorem-named.otf"), "/Subtype /CIDFontType0C"),
                         "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /LoremCFF /CIDSystemInfo << /Registry "
                         "(Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor 6 0 R /DW 1000 /W [1 [" +
                             widths + "]] >>",
                         toUnicode})});
  // Type 3 glyphs, a square and a triangle, in glyph spaces of 1000 and 100 units: the spaces, which
  // the widths leave out, have no advance.
  for (const int units : {1000, 100}) {
    const std::string u = std::to_string(units), q = std::to_string(units * 3 / 4);
    cases.push_back(
        {units == 1000 ? "Type 3 font, codes outside its widths" : "Type 3 font of 100 units, codes outside its widths",
         Page("<< /Type /Font /Subtype /Type3 /FontBBox [0 0 " + q + " " + q + "] /FontMatrix [" +
                  (units == 1000 ? "0.001 0 0 0.001" : "0.01 0 0 0.01") + " 0 0] /FirstChar 97 /LastChar 98 /Widths [" +
                  u + " " + u +
                  "] /CharProcs << /square 6 0 R /triangle 7 0 R >> /Encoding << /Type /Encoding "
                  "/Differences [97 /square /triangle] >> >>",
              "(ab ba  ab) Tj 0 0 1 rg 5 Ts (b) Tj",
              {Program(u + " 0 0 0 " + q + " " + q + " d1 0 0 " + q + " " + q + " re f"),
               Program(u + " 0 d0 0 0 m " + std::to_string(units * 3 / 8) + " " + q + " l " + q + " 0 l f")}),
         false});
  }
  // DejaVu Sans subsets without names in 'post' whose maps hold the WinAnsi codes, not characters: in a
  // Windows Unicode map at 0xF000 plus the code, or in a symbol map beside a Macintosh one (0x92, the
  // quote, is another character in MacRomanEncoding).
  std::string interval = "/FirstChar 32 /LastChar 146 /Widths [";
  for (int c = 32; c <= 146; ++c) interval += "600 ";
  interval += "] /FontDescriptor 6 0 R /Encoding /WinAnsiEncoding >>";
  for (const char* file : {"dejavu-f000.ttf", "dejavu-symmac.ttf"})
    cases.push_back(
        {std::string(file) == "dejavu-f000.ttf" ? "subset whose Unicode map holds its codes at 0xF000"
                                                : "subset with a symbol map and a Macintosh map of codes",
         Page("<< /Type /Font /Subtype /TrueType /BaseFont /ABCDEF+DejaVuSans " + interval,
              "/F1 24 Tf (What\222s an interval?) Tj", {Descriptor(32, "FontFile2"), Program(FontFile(file))}),
         true, true});
  // Composite glyphs that use each other many times over: "B" draws 4,096 squares, "C" (65,536) passes
  // the points FreeType holds for a glyph and draws nothing there or here.
  cases.push_back({"composites used many times over",
                   Page("<< /Type /Font /Subtype /TrueType /BaseFont /FanOut /FirstChar 65 /LastChar 67 /Widths [1000 "
                        "1000 1000] /FontDescriptor 6 0 R /Encoding /WinAnsiEncoding >>",
                        "/F1 60 Tf (ABCA) Tj", {Descriptor(32, "FontFile2"), Program(FontFile("fan-out.ttf"))}),
                   false});
  // Fonts without a program: the standard names in their URW faces, other names split into family,
  // width and style (narrow widths drawn with a narrow face, not a squeezed one).
  cases.push_back({"Courier without a program",
                   Page("<< /Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding /WinAnsiEncoding >>",
                        "/F1 24 Tf (Quick fox 1960) Tj", {})});
  cases.push_back({"Times-Roman without a program",
                   Page("<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >>",
                        "/F1 24 Tf (Quick fox 1960) Tj", {})});
  for (const auto& [name, flags, face] :
       {std::tuple<const char*, int, const char*>{"ArialNarrow", 32, "LiberationSansNarrow-Regular.ttf"},
        {"TimesNewRomanPS-ItalicMT", 32 | 64 | 2, "LiberationSerif-Italic.ttf"}})
    cases.push_back(
        {std::string(name) + " without a program",
         Page("<< /Type /Font /Subtype /TrueType /BaseFont /" + std::string(name) + " " +
                  InstalledWidths(std::string("/usr/share/fonts/truetype/liberation/") + face) +
                  " /FontDescriptor 6 0 R /Encoding /WinAnsiEncoding >>",
              "/F1 24 Tf (Quick fox 1960) Tj",
              {"<< /Type /FontDescriptor /FontName /" + std::string(name) + " /Flags " + std::to_string(flags) +
               " /FontBBox [-200 -250 1000 950] /ItalicAngle 0 /Ascent 900 /Descent -200 /CapHeight 700 "
               "/StemV 80 >>"})});
  cases.push_back({"Symbol without a program",
                   Page("<< /Type /Font /Subtype /Type1 /BaseFont /Symbol >>", "(abg \\256\\335 \\245) Tj", {})});
  cases.push_back(
      {"ZapfDingbats without a program",
       Page("<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats >>",
            "(3456 \\300\\340) Tj 0 -45 Td (\\110\\154\\156\\252\\254\\325) Tj", {}, "0 0 320 110", "12 65")});
  return cases;
}

// Japanese fonts without their program, drawn from the installed CJK font (a large one to read, so
// these cases have a test of their own).
std::vector<FontCase> JapaneseCases() {
  std::vector<FontCase> cases;
  // Japanese without its program, drawn from the installed CJK font: across by Shift-JIS codes, and
  // down a column by Adobe-Japan1 CIDs (3284, 3722, 1952: the same three characters).
  const std::string japanese = " /DescendantFonts [6 0 R] >>";
  const std::string cidFont =
      "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /MS-Gothic /CIDSystemInfo << /Registry (Adobe) "
      "/Ordering (Japan1) /Supplement 2 >> /FontDescriptor 7 0 R /DW 1000 >>";
  const std::string noProgram =
      "<< /Type /FontDescriptor /FontName /MS-Gothic /Flags 4 /FontBBox [0 -141 1000 859] /ItalicAngle 0 "
      "/Ascent 859 /Descent -141 /CapHeight 700 /StemV 80 >>";
  cases.push_back({"Japanese without a program",
                   Page("<< /Type /Font /Subtype /Type0 /BaseFont /MS-Gothic /Encoding /90ms-RKSJ-H" + japanese,
                        "<93FA967B8CEA> Tj", {cidFont, noProgram})});
  cases.push_back({"Japanese down a column without a program",
                   Page("<< /Type /Font /Subtype /Type0 /BaseFont /MS-Gothic /Encoding /Identity-V" + japanese,
                        "<0CD40E8A07A0> Tj", {cidFont, noProgram}, "0 0 70 160", "15 150")});
  return cases;
}

class FontPages : public ::testing::Test {
 protected:
  void SetUp() override {
    fonttest::UseTestFontConfig();
    ASSERT_TRUE(testenv::HaveJudge("mutool")) << "mutool is missing: run scripts/setup";
    ASSERT_TRUE(testenv::HaveJudge("pdftotext")) << "pdftotext is missing: run scripts/setup";
    InstallVellixRenderServices();
  }
  void TearDown() override { RegisterPDFRenderServices(nullptr); }
};

void Judge(const std::vector<FontCase>& cases) {
  for (const FontCase& c : cases) {
    SCOPED_TRACE(c.name);
    const pagejudges::Pictures pictures = pagejudges::Render(c.pdf, 144);
    EXPECT_TRUE(pagejudges::LikeMutool(pictures));
    if (c.mutoolAlone && !pictures.ours.Empty() && pictures.ours.Width() == pictures.mutool.Width() &&
        pictures.ours.Height() == pictures.mutool.Height()) {
      EXPECT_GE(testenv::Psnr(pictures.ours, pictures.mutool), 25);
    }
    if (c.judgeText) {
      // A column reads as one line, as pdftotext reads it in reading order (-raw gives its characters
      // one to a line).
      const std::string name = c.name;
      const bool column = name.find("column") != std::string::npos || name.find("Identity-V") != std::string::npos;
      EXPECT_EQ(pagejudges::OurText(c.pdf), pagejudges::PdftotextText(c.pdf, !column));
    }
    pagejudges::Dump("TL_FONT_PAGES_DUMP", c.name, c.pdf, pictures);
  }
}

TEST_F(FontPages, DrawLikeMutoolWithPdftotextsText) { Judge(Cases()); }

TEST_F(FontPages, JapaneseWithoutProgramsDrawLikeMutool) { Judge(JapaneseCases()); }

// The renderer's text blocks of a column: one per character, each at the glyph origin mutool gives
// the character (W2's, or DW2's for the last), its box from the descender (-200) to the ascender.
TEST_F(FontPages, ColumnCharactersAreTextBlocksAtTheirGlyphOrigins) {
  std::string pdf;
  for (const FontCase& c : Cases())
    if (std::string(c.name) == "CID-keyed font down a column with W2") pdf = c.pdf;
  ASSERT_FALSE(pdf.empty());
  testenv::TempDir dir;
  const auto file = dir / "column.pdf";
  testenv::WriteFile(file, pdf);
  const testenv::JudgeResult stext =
      testenv::RunJudge({"mutool", "draw", "-q", "-F", "stext", "-o", "-", file.string(), "1"});
  ASSERT_EQ(stext.exitCode, 0) << stext.Output();
  std::vector<std::array<double, 2>> origins;
  std::string letters;
  const std::regex charLine(R"re(<char [^>]* x="([-0-9.]+)" y="([-0-9.]+)"[^>]* c="(.)")re");
  for (auto it = std::sregex_iterator(stext.out.begin(), stext.out.end(), charLine); it != std::sregex_iterator();
       ++it) {
    origins.push_back({std::stod((*it)[1]), std::stod((*it)[2])});
    letters += (*it)[3].str();
  }
  ASSERT_EQ(letters, "Lorem");

  TVellix facade;
  ASSERT_EQ(facade.OpenDocumentFile(file.string()), 1);
  facade.ActivatePage(1);
  facade.ChooseOriginCorner(1);
  std::istringstream lines(facade.PageTextContent(3));
  std::vector<std::vector<std::string>> rows;
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> cells;
    std::istringstream split(line);
    for (std::string cell; std::getline(split, cell, ',');) cells.push_back(cell);
    rows.push_back(cells);
  }
  ASSERT_EQ(rows.size(), origins.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(letters[i]);
    ASSERT_EQ(rows[i].size(), 12u);
    EXPECT_EQ(rows[i][11], std::string("\"") + letters[i] + "\"\r");
    EXPECT_NEAR(std::stod(rows[i][3]), origins[i][0], 0.5);        // corner 1 x: the origin's
    EXPECT_NEAR(std::stod(rows[i][4]), origins[i][1] + 8, 0.5);    // corner 1 y: 0.2 em below it
    EXPECT_NEAR(std::stod(rows[i][10]), origins[i][1] - 32, 0.5);  // corner 4 y: 0.8 em above it
  }
}

}  // namespace
