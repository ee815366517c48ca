// The fonts of page rendering and page text are kept for the whole document: a page comes out the same
// whichever pages were drawn or read before it, also text shown before the page selects a font (drawn
// and read with none).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "pdf/core/facade/TPDFRenderServices.h"
#include "pdf/core/facade/TVellix.h"
#include "pdf/render/VellixRenderServices.h"
#include "platform/graphics/png_codec.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/test_env.h"

namespace {

// Page 1 shows text in F1 (Helvetica) and F2 (Courier); page 2 shows text before any Tf, then in F2.
std::string TwoPages() {
  testpdf::PdfBuilder pdf;
  pdf.Add(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Add(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>");
  const std::string resources = "/Resources << /Font << /F1 7 0 R /F2 8 0 R >> >>";
  pdf.Add(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] " + resources + " /Contents 5 0 R >>");
  pdf.Add(4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] " + resources + " /Contents 6 0 R >>");
  pdf.Add(5, testpdf::StreamBody("BT /F1 24 Tf 10 60 Td (Hamburg) Tj /F2 18 Tf 0 -40 Td (Glyphs) Tj ET\n"));
  pdf.Add(6, testpdf::StreamBody("BT 10 60 Td (Unset) Tj ET BT /F2 30 Tf 10 20 Td (Courier) Tj ET\n"));
  pdf.Add(7, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  pdf.Add(8, "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>");
  return pdf.Build();
}

class DocumentFonts : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallVellixRenderServices();
    testenv::WriteFile(pdf_, TwoPages());
  }
  void TearDown() override { RegisterPDFRenderServices(nullptr); }

  platform::Bitmap Render(TVellix& facade, int page) {
    const auto png = dir_ / ("p" + std::to_string(page) + "-" + std::to_string(++count_) + ".png");
    EXPECT_EQ(facade.RasterizePageToFile(72, page, 5, png.string()), 1) << facade.LastErrorText();
    return platform::DecodePng(testenv::ReadFile(png));
  }
  platform::Bitmap RenderAlone(int page) {
    TVellix facade;
    EXPECT_EQ(facade.OpenDocumentFile(pdf_.string()), 1);
    return Render(facade, page);
  }
  bool HasInk(const platform::Bitmap& picture, int top, int bottom) {
    for (int y = top; y < bottom; ++y)
      for (int x = 0; x < picture.Width(); ++x)
        if ((picture.GetPixel(x, y) & 0xFFFFFFu) != 0xFFFFFFu) return true;
    return false;
  }

  testenv::TempDir dir_;
  std::filesystem::path pdf_ = dir_ / "two.pdf";
  int count_ = 0;
};

TEST_F(DocumentFonts, PagesComeOutAsWhenDrawnAlone) {
  const platform::Bitmap first = RenderAlone(1), second = RenderAlone(2);
  ASSERT_FALSE(first.Empty());
  ASSERT_FALSE(second.Empty());
  EXPECT_TRUE(HasInk(first, 0, 100));
  // The text before any Tf draws nothing; the Courier line draws.
  EXPECT_FALSE(HasInk(second, 0, 45));
  EXPECT_TRUE(HasInk(second, 50, 100));

  TVellix facade;
  ASSERT_EQ(facade.OpenDocumentFile(pdf_.string()), 1);
  EXPECT_EQ(Render(facade, 1), first);
  EXPECT_EQ(Render(facade, 2), second) << "a font selected on page 1 leaked into page 2";
  EXPECT_EQ(Render(facade, 1), first) << "drawn again from the kept fonts and glyphs";
}

TEST_F(DocumentFonts, PageTextsComeOutAsWhenReadAlone) {
  auto textAlone = [&](int page) {
    TVellix facade;
    EXPECT_EQ(facade.OpenDocumentFile(pdf_.string()), 1);
    facade.ActivatePage(page);
    return facade.PageTextContent(0);
  };
  const std::string first = textAlone(1), second = textAlone(2);
  EXPECT_NE(first.find("Hamburg"), std::string::npos) << first;
  EXPECT_NE(second.find("Courier"), std::string::npos) << second;

  TVellix facade;
  ASSERT_EQ(facade.OpenDocumentFile(pdf_.string()), 1);
  facade.ActivatePage(1);
  EXPECT_EQ(facade.PageTextContent(0), first);
  facade.ActivatePage(2);
  EXPECT_EQ(facade.PageTextContent(0), second) << "a font selected on page 1 leaked into page 2's text";
  Render(facade, 1);
  EXPECT_EQ(facade.PageTextContent(0), second) << "read after a page was drawn from the same fonts";
  facade.ActivatePage(1);
  EXPECT_EQ(facade.PageTextContent(0), first);
}

// Real documents with many fonts (embedded Type 1, CFF CID, TrueType, Type 3): every page's text read
// through one open document, with pages drawn in between, is the text of that page read alone.
TEST(DocumentFontsCorpus, PageTextsAreTheSameFromTheKeptFonts) {
  InstallVellixRenderServices();
  testenv::TempDir dir;
  for (const char* path : {"pdf/tracemonkey.pdf", "pdf/cid_cff.pdf", "pdf/ArabicCIDTrueType.pdf",
                           "pdf/TrueType_without_cmap.pdf", "pdf/simpletype3font.pdf", "pdf/pdflatex-4-pages.pdf"}) {
    SCOPED_TRACE(path);
    const std::string file = (testenv::CorpusDir() / path).string();
    TVellix shared;
    ASSERT_EQ(shared.OpenDocumentFile(file), 1) << shared.LastErrorText();
    const int pages = std::min(shared.CountPages(), 8);
    ASSERT_GT(pages, 0);
    for (int page = 1; page <= pages; ++page) {
      TVellix alone;
      ASSERT_EQ(alone.OpenDocumentFile(file), 1);
      alone.ActivatePage(page);
      const std::string expected = alone.PageTextContent(0);
      shared.ActivatePage(page);
      EXPECT_EQ(shared.PageTextContent(0), expected) << "page " << page;
      if (page % 2 == 1) {
        EXPECT_EQ(shared.RasterizePageToFile(18, page, 5, (dir / "p.png").string()), 1) << shared.LastErrorText();
      }
    }
    // Read again from the end, after every page has added its fonts.
    for (int page = pages; page >= 1; --page) {
      TVellix alone;
      ASSERT_EQ(alone.OpenDocumentFile(file), 1);
      alone.ActivatePage(page);
      shared.ActivatePage(page);
      EXPECT_EQ(shared.PageTextContent(0), alone.PageTextContent(0)) << "page " << page << ", read again";
    }
  }
  RegisterPDFRenderServices(nullptr);
}

}  // namespace
