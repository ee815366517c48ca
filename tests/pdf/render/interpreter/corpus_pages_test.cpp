// Vector-only pages of the corpus drawn through the document facade against pdftoppm at 150 dpi.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "pdf/core/facade/TVellix.h"
#include "pdf/render/VellixRenderServices.h"
#include "platform/graphics/png_codec.h"
#include "tests/pdf/render/graphics/ReferenceRender.h"
#include "tests/support/test_env.h"

namespace {

TEST(CorpusPages, VectorPagesMatchPdftoppmAt150Dpi) {
  InstallVellixRenderServices();
  struct Case {
    const char* file;
    int page;
  };
  const Case cases[] = {{"pdf/outline_goto_action.pdf", 1}, {"pdf/outline_goto_action.pdf", 2},
                        {"pdf/page-inherit-mediabox.pdf", 2}};
  testenv::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " page " + std::to_string(c.page));
    const auto pdf = testenv::SharedDir() / "corpus" / c.file;
    ASSERT_TRUE(std::filesystem::exists(pdf));
    TVellix facade;
    ASSERT_GT(facade.OpenDocumentFile(pdf.string()), 0);
    const auto ours = dir / "ours.png";
    ASSERT_EQ(facade.RasterizePageToFile(150, c.page, 5, ours.string()), 1) << facade.LastErrorText();
    const std::string cmd = "pdftoppm -cropbox -png -singlefile -r 150 -f " + std::to_string(c.page) + " -l " +
                            std::to_string(c.page) + " '" + pdf.string() + "' '" + (dir / "ref").string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const platform::Bitmap a = platform::DecodePng(testenv::ReadFile(ours));
    const platform::Bitmap b = platform::DecodePng(testenv::ReadFile(dir / "ref.png"));
    ASSERT_EQ(a.Width(), b.Width());
    ASSERT_EQ(a.Height(), b.Height());
    EXPECT_GE(reference::Psnr(a, b), 35.0);
  }
  RegisterPDFRenderServices(nullptr);
}

}  // namespace
