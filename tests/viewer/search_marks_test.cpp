// The reader's search marks only the characters it found, on a book published from a page of our own
// (drawn by rsvg-convert with the tests' fonts): two Chinese characters inside a line of Chinese, which
// has no blanks, and Latin words inside longer runs ("fz_context" at the end of a call, "Ghostscript" at
// the start of an address). search_marks_driver.py judges each mark against pdftotext's boxes, from
// disk and over HTTP, and checks that the toolbar's search box and the panel's field show one query.
#include <gtest/gtest.h>

#include <string>

#include "model/MBook.h"
#include "model/QBProjects.h"
#include "platform/files.h"
#include "reader_book_home.h"
#include "test_env.h"
#include "tests/support/judges.h"

namespace fs = std::filesystem;

namespace {

// One A4 page (1 unit = 1 point): the lines the queries are found in, and each Latin word once more on a
// line of its own in the same font, which gives the judge the width of its glyphs.
constexpr const char* kPageSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="595pt" height="842pt" viewBox="0 0 595 842">
<rect width="595" height="842" fill="#fff"/>
<text x="60" y="120" font-family="WenQuanYi Zen Hei" font-size="16">本期债券的信用评级为优等，发行人主体评级稳定。</text>
<text x="60" y="200" font-family="DejaVu Sans" font-size="14">Call fz_tune_image_decode(fz_context to set it up.</text>
<text x="60" y="230" font-family="DejaVu Sans" font-size="14">fz_context</text>
<text x="60" y="300" font-family="Liberation Serif" font-size="14">See ghostscript.com for the interpreter.</text>
<text x="60" y="330" font-family="Liberation Serif" font-size="14">ghostscript</text>
</svg>
)";

TEST(SearchMarks, MarkTheCharactersFoundAndOneQueryShowsInBothFields) {
  ASSERT_TRUE(testenv::HaveTool("chromium")) << "scripts/setup installs Debian's chromium";
  ASSERT_TRUE(testenv::HaveTool("rsvg-convert")) << "scripts/setup installs librsvg2-bin";
  ASSERT_TRUE(testenv::HaveJudge("pdftotext")) << "pdftotext judges where the marks belong";
  const fs::path home = testenv::Home();
  viewertest::PrepareProgramHome(home);
  viewertest::PrepareWorkingBook(home);
  viewertest::UseFirstLayoutToolbar(home);
  testenv::TempDir out;
  const fs::path pdf = out.path() / "marks.pdf";
  testenv::WriteFile(out.path() / "marks.svg", kPageSvg);
  std::string made;
  ASSERT_EQ(
      0, testenv::RunCommand(
             "rsvg-convert -f pdf -o '" + pdf.string() + "' '" + (out.path() / "marks.svg").string() + "' 2>&1", &made))
      << made;

  TMBook book;
  TQBProject project;
  const std::string imported = viewertest::ImportNewBook(book, project, pdf, "{M}");
  ASSERT_TRUE(imported.empty()) << imported;
  const std::string published = viewertest::PublishHtml(book, project, out.path(), "marks");
  ASSERT_TRUE(published.empty()) << published;

  const char* shots = std::getenv("TL_VIEWER_SHOTS");
  for (const char* mode : {"file", "http"}) {
    SCOPED_TRACE(mode);
    std::string output;
    testenv::RunCommand("python3 '" + (testenv::SourceDir() / "tests/viewer/search_marks_driver.py").string() +
                            "' --book '" + (out.path() / "marks").string() + "' --pdf '" + pdf.string() + "' --mode " +
                            mode +
                            " --query 'cjk=评级' --query 'latin_end=fz_context' --query 'latin_start=Ghostscript'" +
                            (shots && *shots ? std::string(" --shots '") + shots + "'" : std::string()) + " 2>&1",
                        &output);
    for (const char* name : {"opens", "one_query", "marks_cjk", "marks_latin_end", "marks_latin_start"})
      EXPECT_NE(output.find(std::string("CHECK ") + name + " PASS"), std::string::npos) << name << "\n" << output;
  }
  platform::DeleteTree(home / "Temp");
}

}  // namespace
