// Pages of the corpus with text, drawn by the renderer at 150 dpi against `mutool draw -r 150`.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "pdf/core/facade/TVellix.h"
#include "pdf/core/file/TPDFDocument.h"
#include "pdf/core/page/TPDFPageTree.h"
#include "pdf/render/fonts/TVellixFontCollection.h"
#include "pdf/render/interpreter/VellixRenderer.h"
#include "platform/graphics/png_codec.h"
#include "tests/pdf/render/fonts/FontTestSupport.h"
#include "tests/pdf/render/graphics/ReferenceRender.h"
#include "tests/support/judges.h"
#include "tests/support/test_env.h"

namespace {

struct TextPage {
  const char* file;
  int page;
  double minimumPsnr;
  const char* why;  // why a page is held to less than 30 dB
};

// Pages with large text are held to 30 dB. On pages of small body text the two renderers anti-alias
// glyph edges differently (and MuPDF snaps glyph origins to a sub-pixel grid): there pdftoppm and
// mutool themselves agree only to 18 to 20 dB, and ours stays within 24 to 26. Against mutool's own
// 600 dpi render reduced to 150 dpi by 4x4 averaging, ours reaches 32 to 34 dB and mutool's 150 dpi render
// 24 to 27, with the same amount of ink to 0.5% and no offset between ours and the reduced render.
constexpr const char* kBodyText = "small body text: anti-aliasing of glyph edges differs";
const TextPage kPages[] = {
    {"pdf/tracemonkey.pdf", 1, 24, kBodyText},
    {"pdf/tracemonkey.pdf", 4, 24, kBodyText},
    {"pdf/cid_cff.pdf", 1, 30, ""},
    {"pdf/simpletype3font.pdf", 1, 30, ""},
    {"pdf/text_clip_cff_cid.pdf", 1, 30, ""},  // its CFF program keeps the FontMatrix in the FDArray
    {"pdf/TrueType_without_cmap.pdf", 1, 30, ""},
    {"pdf/ArabicCIDTrueType.pdf", 1, 30, ""},
    {"pdf/Embedded_font.pdf", 1, 30, ""},
    {"pdf/pdflatex-4-pages.pdf", 1, 24, kBodyText},
    {"pdf/pdflatex-4-pages.pdf", 2, 24, kBodyText},
};

void PrintTo(const TextPage& page, std::ostream* out) { *out << page.file << " page " << page.page; }

class CorpusTextPages : public ::testing::TestWithParam<TextPage> {};

TEST_P(CorpusTextPages, MatchMutoolAt150Dpi) {
  const TextPage& c = GetParam();
  fonttest::UseTestFontConfig();
  const auto pdf = testenv::CorpusDir() / c.file;
  ASSERT_TRUE(std::filesystem::exists(pdf)) << pdf;
  testenv::TempDir dir;
  const auto reference = dir / "ref.png";
  const auto judged = testenv::RunJudge(
      {"mutool", "draw", "-q", "-r", "150", "-o", reference.string(), pdf.string(), std::to_string(c.page)});
  ASSERT_EQ(judged.exitCode, 0) << judged.Output();

  TVellix facade;
  ASSERT_GT(facade.OpenDocumentFile(pdf.string()), 0);
  TVellixFontCollection fonts;
  fonts.SetLoadFontPrograms(true);
  TVellixRenderer renderer(fonts);
  renderer.resolution = 150;
  renderer.page = facade.ActiveDocument()->PageTree()->GetPageDictionary(c.page);
  ASSERT_NE(renderer.page, nullptr);
  renderer.RenderPage();
  ASSERT_FALSE(renderer.bitmap.Empty()) << renderer.errorText;

  const platform::Bitmap theirs = platform::DecodePng(testenv::ReadFile(reference));
  const platform::Bitmap ours = renderer.bitmap.ConvertTo(theirs.Format());
  ASSERT_EQ(ours.Width(), theirs.Width());
  ASSERT_EQ(ours.Height(), theirs.Height());
  const double psnr = reference::Psnr(ours, theirs);
  RecordProperty("psnr", std::to_string(psnr));
  EXPECT_GE(psnr, c.minimumPsnr) << c.why << " (renderer said: " << renderer.errorText << ")";
  if (const char* keep = std::getenv("TL_KEEP_RENDERS")) {
    const std::string stem =
        std::string(keep) + "/" + std::filesystem::path(c.file).stem().string() + "-" + std::to_string(c.page);
    testenv::WriteFile(stem + "-ours.png", platform::EncodePng(renderer.bitmap));
    std::filesystem::copy_file(reference, stem + "-mutool.png", std::filesystem::copy_options::overwrite_existing);
  }
}

std::string PageName(const ::testing::TestParamInfo<TextPage>& info) {
  std::string name = std::filesystem::path(info.param.file).stem().string() + "_" + std::to_string(info.param.page);
  for (char& ch : name)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusTextPages, ::testing::ValuesIn(kPages), PageName);

}  // namespace
