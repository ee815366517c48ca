// Damaged and hostile files through the facade, the way the import uses it: streams whose end keyword
// is damaged, encrypted files opened without their password, loads that fail with their own reason,
// and numbers from the file at the integer limit. qpdf, pdftotext and pdfinfo judge the files.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "judges.h"
#include "pdf/core/facade/TVellix.h"
#include "pdf/core/file/TPDFDocument.h"
#include "pdf_builder.h"
#include "qpdf_json.h"
#include "test_env.h"

namespace {

const std::string kText = "Hello damaged stream";

// One page whose content object (4) has the given body; the font is object 5.
std::string OnePage(const std::string& contentBody, const std::string& pagesExtra = "/Count 1") {
  return testpdf::PdfBuilder()
      .Add(1, "<< /Type /Catalog /Pages 2 0 R >>")
      .Add(2, "<< /Type /Pages /Kids [ 3 0 R ] " + pagesExtra + " >>")
      .Add(3,
           "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 400 300 ] /Contents 4 0 R "
           "/Resources << /Font << /F1 5 0 R >> >> >>")
      .Add(4, contentBody)
      .Add(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
      .Build();
}

std::string Content() { return "BT /F1 18 Tf 20 150 Td (" + kText + ") Tj ET"; }

// The content stream with a right /Length and what follows its data instead of "\nendstream".
std::string ContentWithEnd(const std::string& end) {
  return "<< /Length " + std::to_string(Content().size()) + " >>\nstream\n" + Content() + end;
}

// The pages qpdf finds by walking the page tree.
int QpdfPages(const std::string& path) {
  const nlohmann::json json = testjson::QpdfJson(path);
  return json.contains("pages") ? static_cast<int>(json["pages"].size()) : -1;
}

}  // namespace

// /Length is right but "endstream" is damaged or missing: the declared bytes are the data, as qpdf,
// mutool and pdftotext read them; the split page and the saved file keep the text.
TEST(DamagedFiles, StreamsWithADamagedEndKeepTheirDeclaredData) {
  ASSERT_TRUE(testenv::HaveJudge("qpdf") && testenv::HaveJudge("pdftotext"));
  testenv::TempDir dir;
  const struct {
    const char* name;
    std::string end;
  } cases[] = {
      {"misspelled", "\nendstrem"},
      {"missing", "\n"},
      {"garbage instead", "\n%%%% garbage %%%%"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string source = (dir / "source.pdf").string();
    testenv::WriteFile(source, OnePage(ContentWithEnd(c.end)));
    ASSERT_NE(testenv::PdfText(source).find(kText), std::string::npos) << "pdftotext reads the fixture";

    TVellix facade;
    ASSERT_EQ(facade.OpenDocumentFile(source), 1);
    const std::string saved = (dir / "saved.pdf").string();
    ASSERT_EQ(facade.WriteDocumentFile(saved), 1) << facade.LastErrorText();
    ExpectQpdfClean(saved);
    EXPECT_NE(testenv::PdfText(saved).find(kText), std::string::npos);

    ASSERT_EQ(facade.SplitPagesToDocument(1, 1), 1) << facade.LastErrorText();
    const std::string page = (dir / "page1.pdf").string();
    ASSERT_EQ(facade.WriteDocumentFile(page), 1);
    ExpectQpdfClean(page);
    EXPECT_NE(testenv::PdfText(page).find(kText), std::string::npos);
  }
}

// A content stream whose data cannot be found at all (its /Length runs past the object and no end
// keyword follows) does not turn into a blank page that is reported as written.
TEST(DamagedFiles, AnUnreadablePageIsNotSavedOrSplitAsBlank) {
  testenv::TempDir dir;
  const std::string source = (dir / "source.pdf").string();
  testenv::WriteFile(source, OnePage("<< /Length 5000 >>\nstream\n" + Content() + "\n"));
  TVellix facade;
  ASSERT_EQ(facade.OpenDocumentFile(source), 1);
  EXPECT_EQ(facade.SplitPagesToDocument(1, 1), 0);
  EXPECT_EQ(facade.LastError(), kVellixErrorCopyPages);
  EXPECT_NE(facade.LastErrorText().find("damaged object 4"), std::string::npos) << facade.LastErrorText();
  EXPECT_EQ(facade.WriteDocumentFile((dir / "saved.pdf").string()), 0);
  EXPECT_EQ(facade.LastError(), kVellixErrorDamaged);
  EXPECT_EQ(facade.LastErrorText(), "damaged object 4");
}

// A file with a user password opens only with a password, whatever its layout (before, a page tree
// outside object streams let it "open" with its strings still enciphered).
TEST(DamagedFiles, EncryptedFilesWithoutTheirPasswordAreRefused) {
  ASSERT_TRUE(testenv::HaveJudge("qpdf"));
  testenv::TempDir dir;
  const std::string plain = (dir / "plain.pdf").string();
  testenv::WriteFile(plain, OnePage(testpdf::StreamBody(Content())));
  const struct {
    const char* name;
    std::vector<std::string> options;
    bool emptyUser;
  } cases[] = {
      {"RC4 128, plain layout",
       {"--allow-weak-crypto", "--object-streams=disable", "--encrypt", "user", "owner", "128", "--use-aes=n", "--"},
       false},
      {"AES 128, plain layout",
       {"--object-streams=disable", "--encrypt", "user", "owner", "128", "--use-aes=y", "--"},
       false},
      {"AES 256, plain layout", {"--object-streams=disable", "--encrypt", "user", "owner", "256", "--"}, false},
      {"AES 256, object streams", {"--object-streams=generate", "--encrypt", "user", "owner", "256", "--"}, false},
      {"AES 128, empty user password",
       {"--object-streams=disable", "--encrypt", "", "owner", "128", "--use-aes=y", "--"},
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = (dir / "encrypted.pdf").string();
    std::vector<std::string> argv = {"qpdf"};
    argv.insert(argv.end(), c.options.begin(), c.options.end());
    argv.insert(argv.end(), {plain, file});
    ASSERT_EQ(testenv::RunJudge(argv).exitCode, 0);
    // qpdf itself refuses the file without its password.
    EXPECT_EQ(testenv::RunJudge({"qpdf", "--check", file}).exitCode == 0, c.emptyUser);

    TVellix facade;
    EXPECT_EQ(facade.OpenDocumentFile(file), c.emptyUser ? 1 : 2);
    EXPECT_EQ(facade.LastError(), c.emptyUser ? 0 : kVellixErrorPassword);
    facade.SetLoadPassword("user");
    if (!c.emptyUser) {
      EXPECT_EQ(facade.OpenDocumentFile(file), 1);
    }
    facade.SetLoadPassword("wrong");
    EXPECT_EQ(facade.OpenDocumentFile(file), 2);
    EXPECT_EQ(facade.LastErrorText(), "the password does not open the file");
  }
}

// Each way a load can fail has its own result, code and text; only a refused password gives 2.
TEST(DamagedFiles, FailedLoadsSayWhy) {
  const std::string catalogOnly = testpdf::PdfBuilder().Add(1, "<< /Type /Catalog >>").Build();
  const std::string pageMissing = testpdf::PdfBuilder()
                                      .Add(1, "<< /Type /Catalog /Pages 2 0 R >>")
                                      .Add(2, "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>")
                                      .Build();
  const struct {
    const char* name;
    std::string bytes;
    int result;
    int32_t error;
    std::string text;
  } cases[] = {
      {"no header", "just some text", 0, kVellixErrorStructure, "no PDF header"},
      {"no cross-reference", "%PDF-1.4\n1 0 obj\n<< >>\nendobj\n", 0, kVellixErrorStructure,
       "no usable cross-reference"},
      {"no page tree", catalogOnly, 0, kVellixErrorDamaged, "damaged object: the page tree cannot be read"},
      {"page 1 missing", pageMissing, 0, kVellixErrorDamaged, "damaged object: page 1 cannot be read"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TVellix facade;
    EXPECT_EQ(facade.LoadFromString(c.bytes), c.result);
    EXPECT_EQ(facade.LastError(), c.error);
    EXPECT_EQ(facade.LastErrorText(), c.text);
  }
  testenv::TempDir dir;
  TVellix facade;
  EXPECT_EQ(facade.OpenDocumentFile((dir / "none.pdf").string()), 0);
  EXPECT_EQ(facade.LastError(), kVellixErrorFileRead);
  EXPECT_EQ(facade.LastErrorText(), "the file does not exist");
}

// A root /Count beyond what the file can hold is not taken on trust: the pages the tree holds are
// counted, as qpdf does. A count the file can hold is kept, as the file says.
TEST(DamagedFiles, PageCountsTheFileCannotHoldAreCounted) {
  ASSERT_TRUE(testenv::HaveJudge("qpdf"));
  testenv::TempDir dir;
  const struct {
    const char* name;
    std::string count;
    int pages;
  } cases[] = {
      {"fifty million", "/Count 50000000", 1},
      {"integer limit", "/Count 2147483647", 1},
      {"beyond the integer limit", "/Count 99999999999", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = (dir / "count.pdf").string();
    testenv::WriteFile(path, OnePage(testpdf::StreamBody(Content()), c.count));
    EXPECT_EQ(QpdfPages(path), c.pages);
    TVellix facade;
    ASSERT_EQ(facade.OpenDocumentFile(path), 1);
    EXPECT_EQ(facade.CountPages(), c.pages);
    EXPECT_EQ(facade.ActivatePage(1), 1);
    EXPECT_EQ(facade.ActivatePage(2), 0);
    ASSERT_EQ(facade.SplitPagesToDocument(1, 1), 1);
    EXPECT_EQ(facade.CountPages(), 1);
  }
  // Two pages that say three, in a file of seven objects: the count is plausible and stays, as the
  // file says (qpdf would count two).
  const std::string plausible = testpdf::PdfBuilder()
                                    .Add(1, "<< /Type /Catalog /Pages 2 0 R >>")
                                    .Add(2, "<< /Type /Pages /Kids [ 3 0 R 4 0 R ] /Count 3 >>")
                                    .Add(3, "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 400 300 ] >>")
                                    .Add(4, "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 400 300 ] >>")
                                    .Add(5, "null")
                                    .Add(6, "null")
                                    .Add(7, "null")
                                    .Build();
  TVellix facade;
  ASSERT_EQ(facade.LoadFromString(plausible), 1);
  EXPECT_EQ(facade.CountPages(), 3);
}

// Numbers from the file at the integer limit: page indexes of destinations and split ranges.
TEST(DamagedFiles, NumbersAtTheIntegerLimitAreChecked) {
  const std::string file =
      testpdf::PdfBuilder()
          .Add(1, "<< /Type /Catalog /Pages 2 0 R >>")
          .Add(2, "<< /Type /Pages /Kids [ 3 0 R 4 0 R 5 0 R ] /Count 3 /MediaBox [ 0 0 400 300 ] >>")
          .Add(3, "<< /Type /Page /Parent 2 0 R /Annots [ 10 0 R 11 0 R 12 0 R 13 0 R ] >>")
          .Add(4, "<< /Type /Page /Parent 2 0 R >>")
          .Add(5, "<< /Type /Page /Parent 2 0 R >>")
          .Add(10, "<< /Type /Annot /Subtype /Link /Rect [ 0 0 10 10 ] /Dest [ 2147483647 /Fit ] >>")
          .Add(11, "<< /Type /Annot /Subtype /Link /Rect [ 0 0 10 10 ] /Dest [ -5 /Fit ] >>")
          .Add(12,
               "<< /Type /Annot /Subtype /Link /Rect [ 0 0 10 10 ] "
               "/A << /S /GoToR /F (other.pdf) /D [ 2147483647 /Fit ] >> >>")
          .Add(13, "<< /Type /Annot /Subtype /Link /Rect [ 0 0 10 10 ] /Dest [ 1 /Fit ] >>")
          .Build();
  TVellix facade;
  ASSERT_EQ(facade.LoadFromString(file), 1);
  TPDFDocument* source = facade.ActiveDocument();
  ASSERT_EQ(facade.ActivatePage(1), 1);
  EXPECT_EQ(facade.DestTargetPage(facade.AnnotDestObject(1)), 0);
  EXPECT_EQ(facade.DestTargetPage(facade.AnnotDestObject(2)), 0);
  EXPECT_EQ(facade.AnnotIntegerValue(3, 116), 0);
  EXPECT_EQ(facade.DestTargetPage(facade.AnnotDestObject(4)), 2);

  const struct {
    int32_t first, count;
    int pages;
  } splits[] = {{1, INT32_MAX, 3}, {2, INT32_MAX - 1, 2}, {INT32_MAX, INT32_MAX, 1}, {INT32_MIN, 2, 2}};
  for (const auto& s : splits) {
    SCOPED_TRACE(std::to_string(s.first) + ", " + std::to_string(s.count));
    ASSERT_EQ(facade.ActivateDocument(source), 1);
    ASSERT_EQ(facade.SplitPagesToDocument(s.first, s.count), 1) << facade.LastErrorText();
    EXPECT_EQ(facade.CountPages(), s.pages);
  }
}

// Page counts of the nodes before a page are summed without overflow: the page number stays a number.
TEST(DamagedFiles, PagesBeforeAPageSumCountsWithoutOverflow) {
  const std::string file = testpdf::PdfBuilder()
                               .Add(1, "<< /Type /Catalog /Pages 2 0 R >>")
                               .Add(2, "<< /Type /Pages /Kids [ 6 0 R 4 0 R 5 0 R 3 0 R ] /Count 2 >>")
                               .Add(3, "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 400 300 ] >>")
                               .Add(4, "<< /Type /Pages /Parent 2 0 R /Kids [ ] /Count 2000000000 >>")
                               .Add(5, "<< /Type /Pages /Parent 2 0 R /Kids [ ] /Count 2000000000 >>")
                               .Add(6, "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 400 300 ] >>")
                               .Build();
  TPDFDocument document;
  ASSERT_TRUE(document.LoadFromString(file));
  EXPECT_EQ(document.PagesBefore(document.Store().NewIndRef(3, 0)), INT32_MAX - 1);
  EXPECT_EQ(document.DestinationPage(document.Store().ParseObject("[ 3 0 R /Fit ]")), INT32_MAX);
}
