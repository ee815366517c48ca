// The printer output on printers the test supplies (a PPD file it writes, a small IPP printer it starts
// on a free local port): the four printer queries, the canvas's font scaling, the page placed on the
// sheet, and the document a print job sends.
#include <gtest/gtest.h>

#include <string>

#include "fake_ipp_printer.h"
#include "judges.h"
#include "pdf/core/objects/PDFObjects.h"
#include "pdf/render/graphics/TPDFPrinterTarget.h"
#include "pdf/render/interpreter/VellixRenderer.h"
#include "platform/graphics/png_codec.h"
#include "platform/printing/printer_sheet.h"
#include "test_env.h"
#include "tests/pdf/render/render_test_objects.h"

namespace {

namespace fs = std::filesystem;

// US Letter with margins of 18 points left and right and 36 top and bottom.
std::string Ppd(const std::string& resolution, const std::string& pageSize = "Letter") {
  return "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*ModelName: \"Test Printer\"\n"
         "*OpenUI *PageSize/Page Size: PickOne\n*DefaultPageSize: " +
         pageSize +
         "\n*PageSize Letter/US Letter: \"<</PageSize[612 792]>>setpagedevice\"\n"
         "*CloseUI: *PageSize\n*DefaultImageableArea: Letter\n"
         "*ImageableArea Letter/US Letter: \"18 36 594 756\"\n*DefaultPaperDimension: Letter\n"
         "*PaperDimension Letter/US Letter: \"612 792\"\n"
         "*OpenUI *Resolution/Resolution: PickOne\n*DefaultResolution: " +
         resolution + "\n*CloseUI: *Resolution\n";
}

class PrinterOutput : public ::testing::Test {
 protected:
  std::string WritePpd(const std::string& text) {
    const fs::path file = dir_ / "printer.ppd";
    testenv::WriteFile(file, text);
    return file.string();
  }
  testenv::TempDir dir_;
};

TEST_F(PrinterOutput, PpdSheetsAndTheirFaults) {
  const struct {
    std::string text;
    bool ok;
    int xdpi, ydpi;
  } cases[] = {
      {Ppd("150dpi"), true, 150, 150},    {Ppd("300x600dpi"), true, 300, 600},
      {Ppd("150dpi", "A4"), false, 0, 0},  // a default page size the file does not describe
      {Ppd("fine"), false, 0, 0},         {Ppd("0dpi"), false, 0, 0},
      {"not a PPD file", false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(c.text.size() > 40 ? c.text.size() - 40 : 0));
    platform::PrinterSheet sheet;
    std::string error;
    EXPECT_EQ(platform::ParsePpdSheet(c.text, sheet, error), c.ok) << error;
    if (!c.ok) {
      EXPECT_FALSE(error.empty());
      continue;
    }
    EXPECT_EQ(sheet.media, "Letter");
    EXPECT_EQ(sheet.width, 612);
    EXPECT_EQ(sheet.height, 792);
    EXPECT_EQ(sheet.left, 18);
    EXPECT_EQ(sheet.right, 18);
    EXPECT_EQ(sheet.top, 36);
    EXPECT_EQ(sheet.bottom, 36);
    EXPECT_EQ(sheet.xdpi, c.xdpi);
    EXPECT_EQ(sheet.ydpi, c.ydpi);
  }
}

TEST_F(PrinterOutput, QueriesAnswerFromThePrinter) {
  TPDFPrinterTarget target;
  target.printer = WritePpd(Ppd("150dpi"));
  // The printable area: (612 - 36) x (792 - 72) points at 150 dpi.
  EXPECT_EQ(PrinterPageWidth(target), 1200);
  EXPECT_EQ(PrinterPageHeight(target), 1500);
  EXPECT_EQ(PrinterResolutionX(target), 150);
  EXPECT_EQ(PrinterOffsetX(target), 38);
  EXPECT_EQ(PrinterOffsetY(target), 75);
  TLocalCanvas* canvas = PrinterCanvas(target);
  ASSERT_NE(canvas, nullptr);
  EXPECT_EQ(canvas->Width(), 1275);
  EXPECT_EQ(canvas->Height(), 1650);
  EXPECT_EQ(PrinterCanvas(target), canvas) << "the canvas is made once";
  EXPECT_NE(PrinterHandle(target), 0u);
  target.useInformationContext = true;
  target.deviceHandle = 77;
  EXPECT_EQ(PrinterHandle(target), 77u);

  // A printer that cannot be asked is no printer.
  TPDFPrinterTarget broken;
  broken.printer = WritePpd("*PPD-Adobe: \"4.3\"\n");
  EXPECT_EQ(PrinterCanvas(broken), nullptr);
  EXPECT_EQ(PrinterHandle(broken), 0u);
  EXPECT_EQ(PrinterPageWidth(broken), 0);
  EXPECT_FALSE(broken.error.empty());
}

TEST_F(PrinterOutput, FontsAreScaledToThePrinter) {
  TLocalCanvas canvas(5100, 6600, 600, 600);
  canvas.SetFont({"Liberation Sans", 10, false, false});
  EXPECT_EQ(canvas.FontHeight(), 83);
  const int height = canvas.TextHeight("Hg");
  EXPECT_GE(height, 83);
  EXPECT_LE(height, 110);
  const int width = canvas.TextWidth("Turnleaf");
  EXPECT_GT(width, 200);
  // A font changed after measuring is scaled again before the next measure.
  canvas.SetFont({"Liberation Sans", 20, false, false});
  EXPECT_EQ(canvas.FontHeight(), 167);
  EXPECT_NEAR(canvas.TextWidth("Turnleaf"), 2 * width, 4);
}

TEST_F(PrinterOutput, PageIsPlacedOnTheSheetAndPrinted) {
  TPDFPrinterTarget target;
  target.printer = WritePpd(Ppd("150dpi"));
  TPDFFontCollection fonts;
  rendertest::Objects objects;
  objects.Stream("<< >>", "0 0 1 rg 0 0 100 100 re f", 4);
  TVellixRenderer renderer(fonts);
  renderer.page = PDFCast<TPDFDictionary>(objects.Add(3, "<< /Type /Page /MediaBox [0 0 200 200] /Contents 4 0 R >>"));
  renderer.outputKind = rkPrinter;
  renderer.resolution = PrinterResolutionX(target);
  renderer.printer.target = &target;
  std::string error;
  ASSERT_TRUE(BeginPrintJob(target, "two pages", error)) << error;
  for (int i = 0; i < 2; ++i) renderer.RenderPage();
  EXPECT_EQ(renderer.errorText, "");
  EXPECT_EQ(renderer.outputWidth, 1275);
  EXPECT_EQ(renderer.outputHeight, 1650);
  // Unfitted, the page's top left corner is the paper's (its margins fall outside the printable area);
  // the square is the page's lower left quarter, 208 pixels a side at 150 dpi.
  const platform::Bitmap& sheet = PrinterCanvas(target)->Sheet();
  EXPECT_EQ(sheet.GetPixel(100, 300) & 0xFFFFFFu, 0x0000FFu);
  EXPECT_EQ(sheet.GetPixel(2, 414) & 0xFFFFFFu, 0x0000FFu);
  EXPECT_EQ(sheet.GetPixel(100, 100) & 0xFFFFFFu, 0xFFFFFFu);
  EXPECT_EQ(sheet.GetPixel(300, 300) & 0xFFFFFFu, 0xFFFFFFu);
  EXPECT_EQ(sheet.GetPixel(100, 425) & 0xFFFFFFu, 0xFFFFFFu);
  EXPECT_EQ(target.job->PageCount(), 2);

  // The job's document: one sheet a page at the printer's size, showing what was drawn.
  const fs::path pdf = dir_ / "job.pdf";
  testenv::WriteFile(pdf, target.job->Finish());
  const auto fields = testenv::PdfinfoFields(pdf);
  bool sized = false;
  for (const auto& [key, value] : fields) {
    if (key == "Pages") {
      EXPECT_EQ(value, "2");
    }
    if (key == "Page size") sized = value.rfind("612 x 792 pts", 0) == 0;
  }
  EXPECT_TRUE(sized);
  const testenv::JudgeResult png =
      testenv::RunJudge({"pdftoppm", "-r", "150", "-f", "2", "-l", "2", "-png", pdf.string(), (dir_ / "p").string()});
  ASSERT_EQ(png.exitCode, 0) << png.Output();
  const platform::Bitmap printed = platform::DecodePng(testenv::ReadFile(dir_ / "p-2.png"));
  ASSERT_EQ(printed.Width(), 1275);
  EXPECT_EQ(printed.GetPixel(100, 300) & 0xFFFFFFu, 0x0000FFu);
  EXPECT_EQ(printed.GetPixel(100, 100) & 0xFFFFFFu, 0xFFFFFFu);

  // A PPD file describes a printer; it cannot take the job.
  int jobId = -1;
  EXPECT_FALSE(EndPrintJob(target, jobId, error));
  EXPECT_EQ(error, "a PPD file describes a printer but cannot print");
  EXPECT_FALSE(PrintJobOpen(target));
}

TEST_F(PrinterOutput, AnIppPrinterAnswersAndTakesTheJob) {
  FakeIppPrinter::Sheet given;
  given.dpi = 100;
  FakeIppPrinter printer(given);
  ASSERT_FALSE(printer.Uri().empty()) << "the test printer could not listen";
  platform::PrinterSheet sheet;
  std::string error;
  ASSERT_TRUE(platform::QueryPrinterSheet(printer.Uri(), sheet, error)) << error;
  EXPECT_EQ(sheet.media, "na_letter_8.5x11in");
  EXPECT_NEAR(sheet.width, 612, 0.01);
  EXPECT_NEAR(sheet.height, 792, 0.01);
  EXPECT_NEAR(sheet.left, 18, 0.01);
  EXPECT_NEAR(sheet.top, 36, 0.01);
  EXPECT_EQ(sheet.xdpi, 100);

  TPDFPrinterTarget target;
  target.printer = printer.Uri();
  EXPECT_EQ(PrinterPageWidth(target), 800);
  EXPECT_EQ(PrinterPageHeight(target), 1000);
  TPDFFontCollection fonts;
  rendertest::Objects objects;
  objects.Stream("<< >>", "1 0 0 rg 0 0 100 100 re f", 4);
  TVellixRenderer renderer(fonts);
  renderer.page = PDFCast<TPDFDictionary>(objects.Add(3, "<< /Type /Page /MediaBox [0 0 200 200] /Contents 4 0 R >>"));
  renderer.outputKind = rkPrinter;
  renderer.resolution = PrinterResolutionX(target);
  renderer.printer.target = &target;
  ASSERT_TRUE(BeginPrintJob(target, "one page", error)) << error;
  renderer.RenderPage();
  EXPECT_EQ(renderer.errorText, "");
  int jobId = 0;
  ASSERT_TRUE(EndPrintJob(target, jobId, error)) << error;
  EXPECT_EQ(jobId, 1);
  const std::vector<std::string> documents = printer.Documents();
  ASSERT_EQ(documents.size(), 1u);
  const fs::path pdf = dir_ / "received.pdf";
  testenv::WriteFile(pdf, documents[0]);
  const auto fields = testenv::PdfinfoFields(pdf);
  ASSERT_TRUE(fields.count("Pages"));
  EXPECT_EQ(fields.at("Pages"), "1");
  const testenv::JudgeResult png =
      testenv::RunJudge({"pdftoppm", "-r", "100", "-png", "-singlefile", pdf.string(), (dir_ / "r").string()});
  ASSERT_EQ(png.exitCode, 0) << png.Output();
  const platform::Bitmap printed = platform::DecodePng(testenv::ReadFile(dir_ / "r.png"));
  ASSERT_EQ(printed.Width(), 850);
  EXPECT_EQ(printed.GetPixel(70, 200) & 0xFFFFFFu, 0xFF0000u);
  EXPECT_EQ(printed.GetPixel(70, 70) & 0xFFFFFFu, 0xFFFFFFu);
}

}  // namespace
