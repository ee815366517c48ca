// Corpus pages with images and annotations drawn by the renderer at 150 dpi, against
// `mutool draw -r 150` of the same pages.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "pdf/core/facade/TVellix.h"
#include "pdf/core/file/TPDFDocument.h"
#include "pdf/core/page/TPDFPageTree.h"
#include "pdf/render/VellixRenderServices.h"
#include "platform/graphics/png_codec.h"
#include "tests/pdf/render/graphics/ReferenceRender.h"
#include "tests/support/test_env.h"

namespace {

struct Case {
  const char* file;
  int page;
  const char* password;
  int rows;  // compare only the top rows (0: the whole page)
  double minPsnr;
  const char* why;  // what keeps the page below the usual 30 dB
};

platform::Bitmap TopRows(const platform::Bitmap& picture, int rows) {
  if (rows <= 0 || rows >= picture.Height()) return picture.ConvertTo(platform::PixelFormat::Bgr24);
  platform::Bitmap top(picture.Width(), rows, platform::PixelFormat::Bgr24);
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < picture.Width(); ++x) top.SetPixel(x, y, picture.GetPixel(x, y));
  return top;
}

TEST(CorpusImages, PagesWithImagesAndAnnotationsMatchMutoolAt150Dpi) {
  InstallVellixRenderServices();
  const Case cases[] = {
      // JPEG 2000 pictures on a JBIG2 page
      {"encrypted/issue3371.pdf", 1, "ELXRTQWS", 0, 40, ""},
      // the two DCT logos above the text; the CCITT stencils of the page are blank
      {"encrypted/bug1815476.pdf", 1, "", 180, 30, ""},
      {"encrypted/bug1815476.pdf", 1, "", 0, 24,
       "a page of small serif text, whose edges two rasterizers smooth apart"},
      {"pdf/annotation-link-text-popup.pdf", 1, "", 0, 40, ""},
      {"pdf/tracemonkey.pdf", 2, "", 0, 24, "a page of small text in two columns; pictures with soft masks"},
  };
  testenv::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " page " + std::to_string(c.page));
    const auto pdf = testenv::CorpusDir() / c.file;
    ASSERT_TRUE(std::filesystem::exists(pdf));
    TVellix facade;
    if (*c.password) facade.SetLoadPassword(c.password);
    ASSERT_GT(facade.OpenDocumentFile(pdf.string()), 0);
    // Selecting the page deciphers what it uses.
    ASSERT_EQ(facade.ActivatePage(c.page), 1);
    TPDFPageTree* tree = facade.ActiveDocument()->PageTree();
    ASSERT_TRUE(tree);
    auto fonts = PDFRenderServices()->NewFontCollection();
    fonts->buildRasterizers = true;
    auto renderer = PDFRenderServices()->NewRenderer(*fonts);
    renderer->page = tree->GetPageDictionary(c.page);
    renderer->resolution = 150;
    renderer->settings.flags[3] = true;  // smooth picture scaling, as mutool draws
    renderer->RenderPage();
    std::string cmd = "mutool draw -q -r 150 -o '" + (dir / "ref.png").string() + "'";
    if (*c.password) cmd += std::string(" -p ") + c.password;
    cmd += " '" + pdf.string() + "' " + std::to_string(c.page) + " 2>/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const platform::Bitmap theirs = platform::DecodePng(testenv::ReadFile(dir / "ref.png"));
    ASSERT_EQ(renderer->bitmap.Width(), theirs.Width());
    ASSERT_EQ(renderer->bitmap.Height(), theirs.Height());
    EXPECT_GE(reference::Psnr(TopRows(renderer->bitmap, c.rows), TopRows(theirs, c.rows)), c.minPsnr) << c.why;
  }
  RegisterPDFRenderServices(nullptr);
}

}  // namespace
