// The facade's page text operation with the rendering library registered: options 0 to 2 through the
// extractor, 3 to 6 through a text funnel that the renderer fills.
#include <gtest/gtest.h>

#include <string>

#include "pdf/core/facade/TVellix.h"
#include "pdf/render/VellixRenderServices.h"
#include "tests/pdf/render/fonts/FontTestSupport.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/test_env.h"

namespace {

class FacadeTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fonttest::UseTestFontConfig();
    InstallVellixRenderServices();
    // Resources inherited from the page tree node, two content streams.
    testpdf::PdfBuilder pdf;
    pdf.AddAll({"<< /Type /Catalog /Pages 2 0 R >>",
                "<< /Type /Pages /Kids [3 0 R] /Count 1 /Resources << /Font << /F1 5 0 R >> >> >>",
                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents [4 0 R 6 0 R] >>",
                testpdf::StreamBody("BT /F1 12 Tf 72 700 Td (Hello) Tj"),
                "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
                testpdf::StreamBody("0 -14 Td (W\\366rld) Tj ET")});
    file_ = dir_ / "text.pdf";
    testenv::WriteFile(file_, pdf.Build());
    ASSERT_GT(facade_.OpenDocumentFile(file_.string()), 0);
    ASSERT_EQ(facade_.ActivatePage(1), 1);
  }
  void TearDown() override { RegisterPDFRenderServices(nullptr); }

  testenv::TempDir dir_;
  std::filesystem::path file_;
  TVellix facade_;
};

TEST_F(FacadeTextTest, PlainAndLineOptionsAsUtf8) {
  EXPECT_EQ(facade_.PageTextContent(0), "\r\n\r\nHello \r\nW\xC3\xB6rld");
  EXPECT_EQ(facade_.LastError(), 0);
  EXPECT_EQ(facade_.PageTextContent(1), facade_.PageTextContent(0));
  EXPECT_EQ(facade_.PageTextContent(2),
            "72,700,#000000,12,\"Helvetica\",\"Hello\"\r\n72,686,#000000,12,\"Helvetica\",\"W\xC3\xB6rld\"\r\n");
  EXPECT_EQ(facade_.PageTextContent(7), "");
}

TEST_F(FacadeTextTest, FunnelOptionsRunWithoutError) {
  // Every funnel line starts with the quoted font name; what the renderer shows depends on its text
  // operators, so only the form of the lines is checked here.
  for (const int option : {3, 4, 5, 6}) {
    SCOPED_TRACE(option);
    const std::string text = facade_.PageTextContent(option);
    EXPECT_EQ(facade_.LastError(), 0) << facade_.LastErrorText();
    if (!text.empty()) {
      EXPECT_EQ(text.front(), '"');
      EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    }
  }
}

}  // namespace
