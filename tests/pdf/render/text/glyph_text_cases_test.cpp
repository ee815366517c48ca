// Page texts of one-page PDFs whose fonts reach their text through glyph names, a Type 3 font's keys,
// a font program of their own, a crop box or runs broken after a ligature, each judged by an outside
// reader of the same page: pdftotext (its words, or its word boxes on the crop box), or pdftotext on a
// twin of the page whose font carries the ToUnicode map the page lacks (the text the page shows).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf/core/facade/TVellix.h"
#include "pdf/render/VellixRenderServices.h"
#include "tests/pdf/render/fonts/FontTestSupport.h"
#include "tests/pdf/render/text/WordRecall.h"
#include "tests/support/judges.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/pdf_words.h"
#include "tests/support/test_env.h"

namespace {

using namespace fonttest;

// A 'post' table of format 2 naming every glyph (none of the standard Macintosh names).
std::string PostTable(const std::vector<std::string>& names) {
  std::string t;
  U32(t, 0x00020000);
  for (int i = 0; i < 7; ++i) U32(t, 0);  // italic angle, underline, fixed pitch, memory usage
  U16(t, static_cast<uint32_t>(names.size()));
  for (size_t i = 0; i < names.size(); ++i) U16(t, static_cast<uint32_t>(258 + i));
  for (const std::string& name : names) {
    U8(t, static_cast<uint32_t>(name.size()));
    t += name;
  }
  return t;
}

// A Thai font as fonts for that script are made: the glyphs of ko kai, sara aa and mai ek, and mai ek
// lowered for a short consonant, which has no character of its own; the font reaches it from U+F70A
// of the private use area and names it "uni0E48.low".
std::string ThaiFont() {
  const std::string box = SimpleGlyph({3}, {{50, 0, true}, {50, 600, true}, {450, 600, true}, {450, 0, true}});
  FontBuilder font;
  font.glyphs = {std::string(), box, box, box, box};
  font.advances = {500, 600, 0, 500, 0};
  font.tables["cmap"] = CmapTable({{3, 1,
                                    CmapFormat4({{0x0E01, 0x0E01, static_cast<int16_t>(1 - 0x0E01)},
                                                 {0x0E32, 0x0E32, static_cast<int16_t>(3 - 0x0E32)},
                                                 {0x0E48, 0x0E48, static_cast<int16_t>(4 - 0x0E48)},
                                                 {0xF70A, 0xF70A, static_cast<int16_t>(2 - 0xF70A)}})}});
  font.tables["post"] = PostTable({".notdef", "uni0E01", "uni0E48.low", "uni0E32", "uni0E48"});
  return font.Build();
}

// The bytes of a ToUnicode CMap of two-byte codes: pairs of code and UTF-16 value in hexadecimal.
std::string ToUnicode(const std::vector<std::pair<std::string, std::string>>& pairs, const std::string& space) {
  std::string text =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Test def 1 "
      "begincodespacerange " +
      space + " endcodespacerange " + std::to_string(pairs.size()) + " beginbfchar ";
  for (const auto& [code, value] : pairs) text += "<" + code + "> <" + value + "> ";
  return text + "endbfchar endcmap CMapName currentdict /CMap defineresource pop end end";
}

// One page: its content, extra page entries, and font objects numbered 5, 6, ... (the page's fonts
// F1, F2, ... are the objects the case names).
struct Page {
  std::string content;
  std::string pageExtra;
  std::vector<std::string> fonts;   // resource entries, e.g. "/F1 5 0 R"
  std::vector<std::string> bodies;  // objects 5, 6, ...
};

std::filesystem::path Write(const std::filesystem::path& file, const Page& page) {
  std::string fontEntries;
  for (const std::string& entry : page.fonts) fontEntries += entry + " ";
  std::vector<std::string> bodies = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                     "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] " + page.pageExtra +
                                         " /Resources << /Font << " + fontEntries + ">> >> /Contents 4 0 R >>",
                                     testpdf::StreamBody(page.content)};
  bodies.insert(bodies.end(), page.bodies.begin(), page.bodies.end());
  testpdf::PdfBuilder pdf;
  pdf.AddAll(bodies);
  testenv::WriteFile(file, pdf.Build());
  return file;
}

const char* kHelvetica = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";

// A Type 3 font whose glyph procedures are keyed /a16 /a17 /a18 /a19 (codes H, e, l, o), and the
// same keys as the glyph names of a ZapfDingbats font (codes A to D).
const char* kType3Keys =
    "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
    "/CharProcs << /a16 7 0 R /a17 7 0 R /a18 7 0 R /a19 7 0 R >> "
    "/Encoding << /Type /Encoding /Differences [72 /a16 101 /a17 108 /a18 111 /a19] >> "
    "/FirstChar 72 /LastChar 111 /Widths [600 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 600 0 0 0 0 0 "
    "0 600 0 0 600] /Resources << >> >>";

class GlyphTextCasesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseTestFontConfig();
    InstallVellixRenderServices();
  }
  void TearDown() override { RegisterPDFRenderServices(nullptr); }

  static std::string PageText(const std::filesystem::path& file) {
    TVellix facade;
    EXPECT_GT(facade.OpenDocumentFile(file.string()), 0);
    EXPECT_EQ(facade.ActivatePage(1), 1);
    return facade.PageTextContent(0);
  }

  testenv::TempDir dir_;
};

struct Case {
  const char* name;
  Page page;
  std::vector<const char*> mustHold;  // UTF-8 pieces our text holds
  std::vector<const char*> mustLack;  // pieces it must not hold
};

TEST_F(GlyphTextCasesTest, GlyphNamesAndRunsReadAsPdftotextReadsThem) {
  ASSERT_TRUE(testenv::HaveJudge("pdftotext")) << "pdftotext is needed as the judge of page texts";
  const std::string suffixed =
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /BaseEncoding /WinAnsiEncoding "
      "/Differences [128 /one.os /period.sc /T_h.liga /f_f_i /uni00410042.alt /a.sc /uni0E010E32 /u1F600.ss01] "
      ">> >>";
  // Widths set so that every reader advances alike: the ligature "fi" (code 2) is 556 wide, every
  // other code 500.
  std::string widths;
  for (int code = 2; code <= 122; ++code) widths += code == 2 ? " 556" : " 500";
  const std::string ligature =
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 2 /LastChar 122 "
      "/Widths [" +
      widths + "] /Encoding << /Differences [2 /fi] >> >>";
  const Case cases[] = {
      {"names with a suffix after a period, and ligatures of components",
       {"BT /F1 12 Tf 72 700 Td (Version ) Tj <808180> Tj ( ) Tj <82> Tj (e ) Tj (o) Tj <83> Tj (ce ) Tj <84> Tj "
        "( ) Tj <85> Tj (nd ) Tj <86> Tj ( ) Tj <87> Tj ET",
        "",
        {"/F1 5 0 R"},
        {suffixed}},
       {"Version 1.1", "The", "office", "AB", "and", "\xE0\xB8\x81\xE0\xB8\xB2", "\xF0\x9F\x98\x80"},
       {}},
      {"a Type 3 font's keys are no dingbats; a ZapfDingbats font's names are",
       {"BT /F1 24 Tf 72 700 Td (Hello) Tj /F2 24 Tf 0 -100 Td (ABCD) Tj ET",
        "",
        {"/F1 5 0 R", "/F2 6 0 R"},
        {kType3Keys,
         "<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats /Encoding << /Differences [65 /a16 /a17 /a18 "
         "/a19] >> >>",
         testpdf::StreamBody("600 0 0 0 500 700 d1 0 0 500 700 re f")}},
       {"Hello", "\xE2\x9C\x8F\xE2\x9C\x91\xE2\x9C\x92\xE2\x9C\x93"},
       {"\xE2\x9C\x8F\xE2\x9C\x91\xE2\x9C\x92\xE2\x9C\x92\xE2\x9C\x93"}},
      {"a ligature broken out of its run is measured by its own advance",
       // Runs set one by one, as some producers write a line broken at its ligatures: the text
       // matrices flip the y axis back, and the second part stands where the ligature's advance
       // ends. A gap of a word further on does part words.
       {"q 1 0 0 -1 100 500 cm BT 12 0 0 -12 0 0 Tm /F1 1 Tf (The ) Tj ET Q "
        "q 1 0 0 -1 100 500 cm BT 12 0 0 -12 24 0 Tm /F1 1 Tf <02> Tj ET Q "
        "q 1 0 0 -1 100 500 cm BT 12 0 0 -12 30.672 0 Tm /F1 1 Tf (nish) Tj ET Q "
        "q 1 0 0 -1 100 500 cm BT 12 0 0 -12 60.672 0 Tm /F1 1 Tf (line) Tj ET Q "
        "BT /F1 12 Tf 50 Tz 100 400 Td <02> Tj 3.336 0 Td (rst) Tj 15 0 Td (step) Tj ET",
        "",
        {"/F1 5 0 R"},
        {ligature}},
       {"finish line", "first step"},
       {"fi nish", "fi rst"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto file = Write(dir_ / "case.pdf", c.page);
    const std::string ours = PageText(file);
    const testenv::JudgeResult judged = testenv::RunJudge({"pdftotext", "-enc", "UTF-8", file.string(), "-"});
    ASSERT_EQ(judged.exitCode, 0) << judged.Output();
    wordrecall::Recall recall;
    recall.Add(ours, judged.out);
    EXPECT_EQ(recall.Value(), 1.0) << "ours: " << ours << "\npdftotext: " << judged.out
                                   << "\nmissing: " << recall.Missing();
    for (const char* piece : c.mustHold) EXPECT_NE(ours.find(piece), std::string::npos) << piece << " in " << ours;
    for (const char* piece : c.mustLack) EXPECT_EQ(ours.find(piece), std::string::npos) << piece << " in " << ours;
  }
}

// A font without ToUnicode whose codes name Thai through glyph names and the private use area (a
// simple font), or through glyph numbers that are no characters (an identity CID font): the text is
// what the twin page with the ToUnicode map reads, and holds no character no reader can type.
TEST_F(GlyphTextCasesTest, CodesWithoutReadableCharactersTakeTheFontProgramsText) {
  ASSERT_TRUE(testenv::HaveJudge("pdftotext")) << "pdftotext is needed as the judge of page texts";
  const std::string program = ThaiFont();
  const std::string fontFile = testpdf::StreamBody(program, "/Length1 " + std::to_string(program.size()));
  const std::string descriptor =
      "<< /Type /FontDescriptor /FontName /ThaiTest /Flags 32 /FontBBox [0 -200 1000 800] /ItalicAngle 0 "
      "/Ascent 800 /Descent -200 /CapHeight 600 /StemV 80 /FontFile2 7 0 R >>";
  // CIDs 0x0E5C and 0x0E5E (code points Unicode leaves unassigned) and 2 (a control character) draw
  // the glyphs 1, 3 and 4.
  std::string cidToGid(2 * 0x0E5F, '\0');
  const auto map = [&](int cid, int gid) { cidToGid[size_t(cid) * 2 + 1] = static_cast<char>(gid); };
  map(0x0E5C, 1);
  map(0x0002, 4);
  map(0x0E5E, 3);
  struct Twin {
    const char* name;
    std::string font;               // object 5, with "TOUNICODE" where the twin's map goes
    std::string toUnicode;          // the twin's map
    std::vector<std::string> more;  // objects 9, 10, ...
    std::string content;
  };
  const std::string thai = "\xE0\xB8\x81\xE0\xB9\x88\xE0\xB8\xB2";  // ko kai, mai ek, sara aa
  const Twin twins[] = {
      {"a simple font naming a glyph of the private use area",
       "<< /Type /Font /Subtype /TrueType /BaseFont /ThaiTest /FirstChar 161 /LastChar 163 /Widths [600 0 500] "
       "/Encoding << /Differences [161 /kokaithai /uniF70A /uni0E32] >> /FontDescriptor 6 0 R TOUNICODE >>",
       ToUnicode({{"A1", "0E01"}, {"A2", "0E48"}, {"A3", "0E32"}}, "<00> <FF>"),
       {},
       "BT /F1 24 Tf 72 700 Td <A1A2A3> Tj ET"},
      {"an identity CID font whose glyph numbers are no characters",
       "<< /Type /Font /Subtype /Type0 /BaseFont /ThaiTest /Encoding /Identity-H /DescendantFonts [9 0 R] "
       "TOUNICODE >>",
       ToUnicode({{"0E5C", "0E01"}, {"0002", "0E48"}, {"0E5E", "0E32"}}, "<0000> <FFFF>"),
       {"<< /Type /Font /Subtype /CIDFontType2 /BaseFont /ThaiTest /CIDSystemInfo << /Registry (Adobe) /Ordering "
        "(Identity) /Supplement 0 >> /FontDescriptor 6 0 R /DW 600 /CIDToGIDMap 10 0 R >>",
        testpdf::StreamBody(cidToGid)},
       "BT /F1 24 Tf 72 700 Td <0E5C00020E5E> Tj ET"},
  };
  for (const Twin& t : twins) {
    SCOPED_TRACE(t.name);
    const auto body = [&](bool withMap) {
      std::string font = t.font;
      font.replace(font.find("TOUNICODE"), 9, withMap ? "/ToUnicode 8 0 R" : "");
      std::vector<std::string> bodies = {font, descriptor, fontFile, testpdf::StreamBody(t.toUnicode)};
      bodies.insert(bodies.end(), t.more.begin(), t.more.end());
      return Page{t.content, "", {"/F1 5 0 R"}, bodies};
    };
    const auto truth = Write(dir_ / "twin.pdf", body(true));
    const testenv::JudgeResult judged = testenv::RunJudge({"pdftotext", "-enc", "UTF-8", truth.string(), "-"});
    ASSERT_EQ(judged.exitCode, 0) << judged.Output();
    ASSERT_NE(judged.out.find(thai), std::string::npos) << "the twin reads " << judged.out;
    const std::string ours = PageText(Write(dir_ / "case.pdf", body(false)));
    wordrecall::Recall recall;
    recall.Add(ours, judged.out);
    EXPECT_EQ(recall.Value(), 1.0) << "ours: " << ours << "\npdftotext of the twin: " << judged.out;
    EXPECT_NE(ours.find(thai), std::string::npos) << ours;
    for (const char c : ours) EXPECT_TRUE(static_cast<unsigned char>(c) > ' ' || c == '\r' || c == '\n') << ours;
  }
}

// Glyphs count as shown where their centre lies: a printer's colour bar set just below the crop box
// (its line box reaches into it) gives no text, and a line running over the box's right edge keeps the
// words before the edge. pdftotext's word boxes on the crop box, and mutool, judge.
TEST_F(GlyphTextCasesTest, TheCropBoxKeepsTheGlyphsCentredInIt) {
  ASSERT_TRUE(testenv::HaveJudge("pdftotext")) << "pdftotext is needed as the judge of page texts";
  ASSERT_TRUE(testenv::HaveJudge("mutool")) << "mutool is needed as the judge of cropped page texts";
  const auto file = Write(dir_ / "crop.pdf", {"BT /F1 20 Tf 0 16 Td (XXXXXXXXXXXXXXXXXXXXXXXXXXXXXX) Tj ET "
                                              "BT /F1 12 Tf 469.5 700 Td (Alpha Beta Gamma Delta Epsilon Zeta) Tj ET",
                                              "/CropBox [36 36 576 756]",
                                              {"/F1 5 0 R"},
                                              {kHelvetica}});
  const std::string ours = PageText(file);
  std::string judge;
  for (const testenv::PdfWord& word : testenv::PdftotextWords(file, 1, /*cropBox=*/true).words)
    judge += word.text + " ";
  ASSERT_EQ(judge, "Alpha Beta Gamma ") << "pdftotext reads the crop box otherwise now";
  const testenv::JudgeResult mutool =
      testenv::RunJudge({"mutool", "draw", "-q", "-F", "txt", "-o", "-", file.string()});
  ASSERT_EQ(mutool.exitCode, 0) << mutool.Output();
  for (const std::string& judged : {judge, mutool.out}) {
    wordrecall::Recall recall;
    recall.Add(ours, judged);
    EXPECT_EQ(recall.Value(), 1.0) << "ours: " << ours << "\njudge: " << judged;
  }
  EXPECT_EQ(ours.find('X'), std::string::npos) << ours;
  EXPECT_EQ(ours.find("Delta"), std::string::npos) << ours;
}

}  // namespace
