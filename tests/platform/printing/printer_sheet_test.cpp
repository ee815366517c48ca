// Printers through CUPS, against CUPS's own IPP Everywhere test printer (ippeveprinter) described by a
// PPD: the default sheet, margins and resolution a destination states, for an A4 and a Letter printer;
// the job a document becomes, with the copies and the sheet asked for.
#include <gtest/gtest.h>

#include "ipp_test_printer.h"
#include "judges.h"
#include "platform/printing/printer_sheet.h"
#include "test_env.h"

namespace {

TEST(PrinterSheet, DefaultSheetIsTheOneThePrinterStates) {
  const struct {
    const char* size;
    int dpi;
    const char* media;
    double width, height, left, top;
  } cases[] = {
      // An A4 printer's sheet must not be taken for Letter (the first size it lists).
      {"A4", 300, "iso_a4_210x297mm", 595.0, 842.0, 14.17, 14.17},
      {"Letter", 600, "na_letter_8.5x11in", 612.0, 792.0, 18.0, 36.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    testenv::IppTestPrinter printer(testenv::TwoSizePpd(c.size, c.dpi));
    ASSERT_FALSE(printer.Uri().empty()) << printer.Error();
    platform::PrinterSheet sheet;
    std::string error;
    ASSERT_TRUE(platform::QueryPrinterSheet(printer.Uri(), sheet, error)) << error;
    EXPECT_EQ(sheet.media, c.media);
    EXPECT_NEAR(sheet.width, c.width, 0.5);
    EXPECT_NEAR(sheet.height, c.height, 0.5);
    EXPECT_NEAR(sheet.left, c.left, 0.5);
    EXPECT_NEAR(sheet.right, c.left, 0.5);
    EXPECT_NEAR(sheet.top, c.top, 0.5);
    EXPECT_NEAR(sheet.bottom, c.top, 0.5);
    EXPECT_EQ(sheet.xdpi, c.dpi);
    EXPECT_EQ(sheet.ydpi, c.dpi);
  }
}

TEST(PrinterSheet, MediaNamesOfSheets) {
  EXPECT_EQ(platform::MediaNameForSize(595.28, 841.89), "iso_a4_210x297mm");
  EXPECT_EQ(platform::MediaNameForSize(612, 792), "na_letter_8.5x11in");
  EXPECT_EQ(platform::MediaNameForSize(0, 0), "");
}

TEST(PrinterSheet, AJobCarriesTheDocumentCopiesAndSheet) {
  testenv::IppTestPrinter printer(testenv::TwoSizePpd("Letter", 300));
  ASSERT_FALSE(printer.Uri().empty()) << printer.Error();
  const std::string document = testenv::ReadFile(testenv::CorpusDir() / "pdf/pdflatex-4-pages.pdf");
  platform::PrintJobOptions options;
  options.copies = 2;
  options.media = "iso_a4_210x297mm";
  int jobId = 0;
  std::string error;
  ASSERT_TRUE(platform::SubmitPrintJob(printer.Uri(), "four pages", "application/pdf", document, jobId, error, options))
      << error;
  EXPECT_GT(jobId, 0);
  const auto documents = printer.WaitForDocuments(1);
  ASSERT_EQ(documents.size(), 1u);
  EXPECT_EQ(testenv::ReadFile(documents[0]), document);
  // The printer's own record of the job, asked by CUPS's IPP tool.
  std::string attributes;
  testenv::RunCommand("ipptool -tv " + printer.Uri() + "/" + std::to_string(jobId) +
                          " /usr/share/cups/ipptool/get-job-attributes.test 2>&1",
                      &attributes);
  EXPECT_NE(attributes.find("copies (integer) = 2"), std::string::npos) << attributes;
  EXPECT_NE(attributes.find("iso_a4_210x297mm"), std::string::npos) << attributes;

  // A destination that does not exist is no printer.
  EXPECT_FALSE(
      platform::SubmitPrintJob("ipp://localhost:1/ipp/print", "none", "application/pdf", document, jobId, error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
