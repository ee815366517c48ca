#include "tests/pdf/render/interpreter/JudgedPages.h"

#include "pdf/core/facade/TPDFRenderServices.h"
#include "pdf/render/VellixRenderServices.h"
#include "tests/support/judges.h"
#include "tests/support/pdf_builder.h"

namespace pagejudges {

std::string OnePagePdf(const OnePage& page) {
  testpdf::PdfBuilder pdf;
  pdf.Add(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Add(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.Add(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(page.width) + " " +
                 std::to_string(page.height) + "] /Resources << " + page.resources + " >> /Contents 4 0 R >>");
  pdf.Add(4, testpdf::StreamBody(page.content));
  int number = 10;
  for (const std::string& body : page.objects) pdf.Add(number++, body);
  return pdf.Build();
}

void JudgedPageTest::SetUp() {
  ASSERT_TRUE(testenv::HaveJudge("mutool")) << "mutool is missing: run scripts/setup";
  ASSERT_TRUE(testenv::HaveJudge("pdftoppm")) << "pdftoppm is missing: run scripts/setup";
  InstallVellixRenderServices();
}

void JudgedPageTest::TearDown() { RegisterPDFRenderServices(nullptr); }

}  // namespace pagejudges
