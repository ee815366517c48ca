// What a screen reader says for a PDF's web links in a published book. The PDF is made here: a line
// of words and, below it, a printer's bar code drawn with a font whose glyphs are bars and whose text
// is the symbols "❙❚❘", each with a link to an address with percent escapes. Chromium's accessibility
// tree (Tab walk of pdf_link_driver.py, from disk and over HTTP) names the words' link by its words and
// the bar code's link by its address in plain words: no symbol names, no escapes.
#include <gtest/gtest.h>

#include "model/MBook.h"
#include "model/QBProjects.h"
#include "model/uPathGetter.h"
#include "pdf_builder.h"
#include "platform/files.h"
#include "platform/ui_services.h"
#include "reader_book_home.h"
#include "test_env.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kWordsAddress = "https://example.org/shop/caf%C3%A9?ref=page%201";
constexpr const char* kBarCodeAddress = "https://example.org/isbn/978-3-16-148410-0/Our%20Book";

// One A4 page: "Visit our shop" in Helvetica, and a bar code in a Type 3 font of three bars (codes 1 to
// 3, text U+2759, U+275A, U+2758 by its ToUnicode map), each under a link annotation.
std::string BarCodePdf() {
  const std::string content =
      "BT /F1 24 Tf 72 760 Td (Visit our shop) Tj ET\n"
      "BT /F2 40 Tf 72 600 Td <0102030102030102030102> Tj ET\n";
  const std::string toUnicode =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
      "/CMapName /BarCode def /CMapType 2 def\n"
      "1 begincodespacerange <00> <FF> endcodespacerange\n"
      "3 beginbfchar <01> <2759> <02> <275A> <03> <2758> endbfchar\n"
      "endcmap CMapName currentdict /CMap defineresource pop end end\n";
  const auto bar = [](int advance, int width) {
    return testpdf::StreamBody(std::to_string(advance) + " 0 0 0 " + std::to_string(width) + " 1000 d1\n0 0 " +
                               std::to_string(width) + " 1000 re f\n");
  };
  const auto link = [](const std::string& rect, const std::string& uri) {
    return "<< /Type /Annot /Subtype /Link /Rect [" + rect + "] /Border [0 0 0] /A << /S /URI /URI (" + uri + ") >> >>";
  };
  testpdf::PdfBuilder pdf;
  pdf.Add(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Add(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.Add(3,
          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R /Annots [10 0 R 11 0 R]"
          " /Resources << /Font << /F1 5 0 R /F2 6 0 R >> >> >>");
  pdf.Add(4, testpdf::StreamBody(content));
  pdf.Add(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  pdf.Add(6,
          "<< /Type /Font /Subtype /Type3 /FontMatrix [0.001 0 0 0.001 0 0] /FontBBox [0 0 600 1000]"
          " /CharProcs << /thin 7 0 R /thick 8 0 R /mid 9 0 R >> /Encoding << /Type /Encoding /Differences [1 /thin"
          " /thick /mid] >> /FirstChar 1 /LastChar 3 /Widths [300 500 400] /Resources << >> /ToUnicode 12 0 R >>");
  pdf.Add(7, bar(300, 120));
  pdf.Add(8, bar(500, 320));
  pdf.Add(9, bar(400, 200));
  pdf.Add(10, link("68 752 262 790", kWordsAddress));
  pdf.Add(11, link("68 592 470 648", kBarCodeAddress));
  pdf.Add(12, testpdf::StreamBody(toUnicode));
  return pdf.Build();
}

TEST(LinkNames, ABarCodeLinkIsNamedByItsAddressInPlainWords) {
  ASSERT_TRUE(testenv::HaveTool("chromium")) << "scripts/setup installs Debian's chromium";
  const fs::path home = testenv::Home();
  viewertest::PrepareProgramHome(home);
  viewertest::PrepareWorkingBook(home);
  viewertest::UseFirstLayoutToolbar(home);
  testenv::TempDir work;
  const fs::path pdf = work.path() / "barcode.pdf";
  testenv::WriteFile(pdf, BarCodePdf());
  ASSERT_EQ(testenv::RunCommand("qpdf --check '" + pdf.string() + "' >/dev/null"), 0);

  TMBook book;
  TQBProject project;
  book.Chapters().Add();
  book.lang = "en";
  project.settings().genmobile = false;
  {
    platform::ScriptedUi ui;
    platform::ScopedUi scoped(ui);
    const std::string imported = viewertest::ImportPdf(book, project, pdf, "{B}");
    ASSERT_TRUE(imported.empty()) << imported;
  }
  testenv::TempDir out;
  const std::string publishing = viewertest::PublishHtml(book, project, out.path(), "barcode");
  ASSERT_TRUE(publishing.empty()) << publishing;
  const fs::path published = out.path() / "barcode";

  // The case is the one a reader meets: the page's words hold the bars as symbols.
  const std::string words = testenv::ReadFile(published / "files/res/other/searchdata.js");
  EXPECT_TRUE(words.find("\u2759\u275a\u2758") != std::string::npos ||
              words.find("\\u2759\\u275a\\u2758") != std::string::npos)
      << words.substr(0, 600);

  const std::vector<std::string> expected = {"link\tVisit our shop, example.org/shop/caf\u00e9",
                                             "link\texample.org/isbn/978-3-16-148410-0/Our Book"};
  for (const char* mode : {"file", "http"}) {
    SCOPED_TRACE(mode);
    std::string output;
    testenv::RunCommand("python3 '" + (testenv::SourceDir() / "tests/viewer/pdf_link_driver.py").string() +
                            "' --book '" + published.string() + "' --mode " + mode + " --page 1 --tab 2>&1",
                        &output);
    std::vector<std::string> walked;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("TAB ", 0) == 0) walked.push_back(line.substr(4));
    EXPECT_NE(output.find("CHECK page_text_and_links PASS"), std::string::npos) << output;
    EXPECT_EQ(walked, expected) << output;
  }
  platform::DeleteTree(home / "Temp");
}

}  // namespace
