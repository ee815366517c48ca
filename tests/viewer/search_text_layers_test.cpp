// The reader's search over a book published from a PDF whose words are hard to read out: a scanned
// page's invisible Chinese text layer (render mode 3, a font without its program or a ToUnicode map,
// known only by its predefined CMap) and a heading printed several times over itself. The published
// search data is searched by the reader's own matching code under node.
#include <gtest/gtest.h>

#include "model/MBook.h"
#include "model/QBProjects.h"
#include "model/uPathGetter.h"
#include "platform/files.h"
#include "platform/ui_services.h"
#include "reader_book_home.h"
#include "test_env.h"
#include "tests/support/judges.h"
#include "tests/support/pdf_builder.h"

namespace fs = std::filesystem;

namespace {

// 文本提取 ("text extraction"), a word inside the layer's line 中文文本提取测试.
constexpr const char* kChineseWord = "\xE6\x96\x87\xE6\x9C\xAC\xE6\x8F\x90\xE5\x8F\x96";

// A page with a heading drawn three times a fraction of a point apart (a heavier look), a line of body
// text, and over it all an invisible layer of Chinese in GBK codes (SimSun, GBK-EUC-H, no program).
std::string ScannedPage() {
  testpdf::PdfBuilder pdf;
  pdf.Add(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Add(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.Add(3,
          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 300] /Resources << /Font << /F1 5 0 R /F2 6 0 R >> >> "
          "/Contents 4 0 R >>");
  pdf.Add(4, testpdf::StreamBody("BT /F1 24 Tf 40 240 Td (Lighthouse) Tj ET BT /F1 24 Tf 40.3 240 Td (Lighthouse) Tj "
                                 "ET BT /F1 24 Tf 40.6 240.2 Td (Lighthouse) Tj ET\n"
                                 "BT /F1 12 Tf 40 200 Td (Keepers of the coast) Tj ET\n"
                                 "BT 3 Tr /F2 20 Tf 40 120 Td <D6D0CEC4CEC4B1BECCE1C8A1B2E2CAD4> Tj ET\n"));
  pdf.Add(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  pdf.Add(6, "<< /Type /Font /Subtype /Type0 /BaseFont /SimSun /Encoding /GBK-EUC-H /DescendantFonts [7 0 R] >>");
  pdf.Add(7,
          "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /SimSun /CIDSystemInfo << /Registry (Adobe) /Ordering (GB1) "
          "/Supplement 2 >> /DW 1000 /FontDescriptor 8 0 R >>");
  pdf.Add(8,
          "<< /Type /FontDescriptor /FontName /SimSun /Flags 6 /FontBBox [0 -141 1000 859] /ItalicAngle 0 /Ascent 859 "
          "/Descent -141 /CapHeight 700 /StemV 80 >>");
  return pdf.Build();
}

// The reader's hits ([page, count] per page) for each word, from the published search data, by the
// reader's own modules under node.
std::string ReaderHits(const fs::path& book, const std::vector<std::string>& words, const fs::path& work) {
  const fs::path src = testenv::SourceDir() / "res/viewer/src";
  std::string list;
  for (const std::string& w : words) list += (list.empty() ? "" : ",") + ("\"" + w + "\"");
  const fs::path script = work / "hits.mjs";
  testenv::WriteFile(script,
                     "import { readFileSync } from 'node:fs';\n"
                     "import { SearchData } from '" +
                         (src / "searchmatch.js").string() +
                         "';\n"
                         "import { splitSearch } from '" +
                         (src / "bookfiles.js").string() +
                         "';\n"
                         "globalThis.window = {};\n"
                         "new Function(readFileSync(process.argv[2], 'utf8'))();\n"
                         "const loaded = window.TurnleafSearchData;\n"
                         "const data = new SearchData(splitSearch(loaded.text, [{}]), loaded.words);\n"
                         "console.log(JSON.stringify([" +
                         list + "].map((w) => data.find(w, false, 10).map((h) => [h.page, h.count]))));\n");
  std::string output;
  const int code = testenv::RunCommand(
      "node '" + script.string() + "' '" + (book / "files/res/other/searchdata.js").string() + "' 2>&1", &output);
  EXPECT_EQ(code, 0) << output;
  while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.pop_back();
  return output;
}

TEST(SearchTextLayers, FindsTheInvisibleChineseWordAndTheOverprintedHeading) {
  ASSERT_TRUE(testenv::HaveTool("node")) << "scripts/setup installs node";
  const fs::path home = testenv::Home();
  viewertest::PrepareProgramHome(home);
  viewertest::PrepareWorkingBook(home);
  viewertest::UseFirstLayoutToolbar(home);
  testenv::TempDir work;
  const fs::path pdf = work / "scanned.pdf";
  testenv::WriteFile(pdf, ScannedPage());

  TMBook book;
  TQBProject project;
  book.Chapters().Add();
  book.lang = "en";
  platform::ScriptedUi ui;
  platform::ScopedUi scoped(ui);
  const std::string imported = viewertest::ImportPdf(book, project, pdf, "{V}");
  ASSERT_TRUE(imported.empty()) << imported;
  testenv::TempDir out;
  const std::string published = viewertest::PublishHtml(book, project, out.path(), "magazine");
  ASSERT_TRUE(published.empty()) << published;

  // The Chinese word is found once on the first page, and so is a word of the body text.
  const std::string hits = ReaderHits(out.path() / "magazine", {kChineseWord, "keepers"}, work.path());
  EXPECT_EQ(hits, "[[[0,1]],[[0,1]]]");
  // The heading drawn three times over is found once.
  EXPECT_EQ(ReaderHits(out.path() / "magazine", {"lighthouse"}, work.path()), "[[[0,1]]]");
  platform::DeleteTree(home / "Temp");
}

}  // namespace
