// Damaged files open as mutool opens them: the cross-reference is rebuilt or moved, the trailer and
// catalog recovered, streams with wrong lengths read up to "endstream", lost pages kept as blank pages,
// and a save or split of what was read passes `qpdf --check`. mutool and qpdf judge.
#include <gtest/gtest.h>

#include <string>

#include "damaged_pdfs.h"
#include "judges.h"
#include "pdf/core/facade/TVellix.h"
#include "pdf/core/file/TPDFDocument.h"
#include "pdf/core/file/TPDFXRefRepair.h"
#include "pdf_builder.h"
#include "test_env.h"

TEST(XRefRepair, DamagedFilesOpenWithMutoolsPageCountAndSaveClean) {
  ASSERT_TRUE(testenv::HaveJudge("mutool")) << "mutool is missing";
  ASSERT_TRUE(testenv::HaveJudge("qpdf")) << "qpdf is missing";
  testenv::TempDir dir;
  for (const testpdf::DamagedCase& c : testpdf::DamagedCases(dir.path())) {
    SCOPED_TRACE(c.name);
    const testpdf::DamagedCaseFiles files = testpdf::WriteDamagedCase(dir.path(), c);
    const auto& file = files.damaged;
    const int expected = testpdf::MutoolPageCount(files.Judged(c), c.password);
    ASSERT_GT(expected, 0) << "mutool reads the fixture";

    TVellix facade;
    if (!c.password.empty()) {
      // Damaged or not, an encrypted file asks for its password.
      EXPECT_EQ(facade.OpenDocumentFile(file.string()), 2);
      EXPECT_EQ(facade.LastError(), kVellixErrorPassword);
      EXPECT_EQ(facade.PeekDocumentInfo(file.string(), ""), nullptr);
      EXPECT_EQ(facade.LastError(), kVellixErrorPassword) << "the information peek asks for it too";
      facade.SetLoadPassword(c.password);
    }
    ASSERT_EQ(facade.OpenDocumentFile(file.string()), 1) << facade.LastErrorText();
    EXPECT_EQ(facade.LastError(), 0);
    EXPECT_EQ(!facade.LoadWarning().empty(), c.repaired) << facade.LoadWarning();
    if (c.repaired) {
      EXPECT_EQ(facade.LoadWarning().rfind("repaired: ", 0), 0u) << facade.LoadWarning();
    }
    EXPECT_EQ(facade.CountPages(), expected);
    TPDFDocument* opened = facade.ActiveDocument();
    // The information peek the import makes first reads the file too.
    TVellixStringList* peek = facade.PeekDocumentInfo(file.string(), c.password);
    EXPECT_NE(peek, nullptr) << facade.LastErrorText();
    facade.FreePeekList(peek);

    const auto saved = dir / "saved.pdf";
    ASSERT_EQ(facade.ActivateDocument(opened), 1);
    ASSERT_EQ(facade.WriteDocumentFile(saved.string()), 1) << facade.LastErrorText();
    ExpectQpdfClean(saved, c.password);
    EXPECT_EQ(testpdf::MutoolPageCount(saved, c.password), expected);

    ASSERT_EQ(facade.SplitPagesToDocument(1, expected), 1) << facade.LastErrorText();
    const auto split = dir / "split.pdf";
    ASSERT_EQ(facade.WriteDocumentFile(split.string()), 1) << facade.LastErrorText();
    ExpectQpdfClean(split, c.password);
    EXPECT_EQ(testpdf::MutoolPageCount(split, c.password), expected);

    // What was written is a clean file: it reads without repair.
    TVellix again;
    again.SetLoadPassword(c.password);
    ASSERT_EQ(again.OpenDocumentFile(saved.string()), 1);
    EXPECT_EQ(again.LoadWarning(), "");
    EXPECT_EQ(again.CountPages(), expected);
  }
}

// A good file reads as it stands: no repair, no warning.
TEST(XRefRepair, IntactFilesAreNotRepaired) {
  TVellix facade;
  ASSERT_EQ(facade.LoadFromString(testpdf::DamageBase()), 1);
  EXPECT_EQ(facade.LoadWarning(), "");
  EXPECT_EQ(facade.CountPages(), 3);
}

// The scan takes the last definition of a number, steps over stream data that looks like headers,
// and finds trailers and cross-reference stream dictionaries.
TEST(XRefRepair, ScanFindsHeadersOutsideStreamsLastDefinitionLast) {
  const std::string fake = "9 0 obj\n<< /Type /Catalog >>\nendobj\n";
  const std::string bytes =
      "%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
      "2 0 obj\n<< /Length " +
      std::to_string(fake.size()) + " >>\nstream\n" + fake +
      "\nendstream\nendobj\n"
      "1 0 obj\n<< /Type /Catalog /Pages 3 0 R >>\nendobj\n"
      "trailer\n<< /Size 4 /Root 1 0 R >>\n";
  const TPDFScanResult scan = ScanForObjects(bytes);
  ASSERT_EQ(scan.objects.size(), 3u);
  EXPECT_EQ(scan.objects[0].number, 1);
  EXPECT_EQ(scan.objects[1].number, 2);
  EXPECT_EQ(scan.objects[2].number, 1);
  EXPECT_TRUE(scan.objects[2].catalog);
  EXPECT_GT(scan.objects[2].offset, scan.objects[0].offset);
  ASSERT_EQ(scan.trailers.size(), 1u);
  EXPECT_EQ(scan.trailers[0].rfind("<< /Size 4", 0), 0u);
  // A stream cut by the end of the file ends the scan without a hang.
  EXPECT_EQ(ScanForObjects("%PDF-1.4\n5 0 obj\n<< /Length 99 >>\nstream\nabc").objects.size(), 1u);
}

// Every header points wrong and no trailer is left: the catalog and information dictionary are found
// by the scan, and a file of objects without any catalog fails as a file without cross-reference.
TEST(XRefRepair, LastSectionIsTheLastTableOrStreamBeforeTheLastStartxref) {
  struct Case {
    const char* name;
    std::string text;
    int64_t expected;
  };
  const std::string table = "1 0 obj\n<<>>\nendobj\nxref\n0 1\n";
  const auto keyword = static_cast<int64_t>(table.find("xref"));
  const std::string stream = "9 0 obj\n<< /Type /XRef /Size 3 >>\nstream\n";
  const std::string hybrid = "5 0 obj\n<< /XRefStm 3 >>\nendobj\n";
  const Case cases[] = {
      {"a table", table + "trailer\n<<>>\nstartxref\n20\n%%EOF", keyword},
      {"nothing to find", "1 0 obj\n<< /Length 3 >>\nstream\nabc\nendstream\nendobj\n", -1},
      {"a table after the last startxref is ignored", "startxref\n0\n%%EOF\n" + table, -1},
      {"the later of a table and a stream", table + stream + "startxref\n", static_cast<int64_t>(table.size())},
      {"a dictionary naming /XRefStm is no stream", hybrid + table + "startxref\n",
       static_cast<int64_t>(hybrid.size()) + keyword},
      {"without any startxref the last section counts", table + stream, static_cast<int64_t>(table.size())},
  };
  for (const Case& c : cases) EXPECT_EQ(FindLastXRefSection(c.text), c.expected) << c.name;
}

TEST(XRefRepair, WithoutATrailerTheCatalogIsFound) {
  std::string file = testpdf::DamageBase();
  file = file.substr(0, file.find("xref\n"));
  TPDFDocument document;
  ASSERT_TRUE(document.LoadFromString(file)) << document.ErrorText();
  EXPECT_TRUE(document.Repaired());
  EXPECT_EQ(document.PageCount(), 3);
  auto* producer = PDFCast<TPDFString>(document.GetInfo()->GetValue("Producer", true));
  ASSERT_NE(producer, nullptr);
  EXPECT_EQ(producer->GetValue(), "Turnleaf tests");

  TPDFDocument none;
  EXPECT_FALSE(none.LoadFromString("%PDF-1.4\n1 0 obj\n<< /A 1 >>\nendobj\n"));
  EXPECT_EQ(none.LoadError(), TPDFLoadError::NoXRef);
}

// The damaged files of the corpus that opened before the repair existed keep opening with the same
// page count; the ones the repair now opens give the page count qpdf, pdfinfo and mutool agree on; the
// files that are no PDF or hold no page still fail.
TEST(XRefRepair, DamagedCorpusFilesKeepOrGainTheirPages) {
  const struct {
    const char* file;
    int pages;  // -1: must fail
  } cases[] = {
      // Opened before.
      {"damaged/bad3.pdf", 1},
      {"damaged/bad4.pdf", 1},
      {"damaged/bad6.pdf", 1},
      {"damaged/bad8.pdf", 1},
      {"damaged/bad9.pdf", 1},
      {"damaged/bad10.pdf", 1},
      {"damaged/bad12.pdf", 1},
      {"damaged/bad13.pdf", 1},
      {"damaged/bad14.pdf", 1},
      {"damaged/bad15.pdf", 1},
      {"damaged/bad16.pdf", 1},
      {"damaged/bad17.pdf", 1},
      {"damaged/bad18.pdf", 1},
      {"damaged/bad19.pdf", 1},
      {"damaged/bad20.pdf", 1},
      {"damaged/outlines-with-loop.pdf", 30},
      // Opened by the repair.
      {"damaged/bad2.pdf", 1},
      {"damaged/bad5.pdf", 1},
      {"damaged/bad7.pdf", 1},
      {"damaged/bad11.pdf", 1},
      {"damaged/xref_command_missing.pdf", 1},
      {"damaged/append-xref-loop.pdf", 30},
      {"damaged/PDFBOX-4352-0.pdf", 1},
      // No PDF, or no page at all.
      {"damaged/bad1.pdf", -1},
      {"damaged/bug1020226.pdf", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    TPDFDocument document;
    document.SetLoadPassword("");
    const bool ok = document.LoadFromString(testenv::ReadFile(testenv::CorpusDir() / c.file));
    EXPECT_EQ(ok, c.pages >= 0) << document.ErrorText();
    if (ok) {
      EXPECT_EQ(document.PageCount(), c.pages);
    }
  }
}
