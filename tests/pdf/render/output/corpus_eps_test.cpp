// EPS output of corpus pages through the document facade (format 4, the renderer's EPS kind): each
// EPS renders in `gs -dEPSCrop` with exit code 0 and nothing on its output, its bounding box is the
// page's box, and the picture is that of `pdftoppm` for the same page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "pdf/core/facade/TPDFRenderServices.h"
#include "pdf/core/facade/TVellix.h"
#include "pdf/render/VellixRenderServices.h"
#include "platform/graphics/png_codec.h"
#include "tests/pdf/render/graphics/ReferenceRender.h"
#include "tests/pdf/render/interpreter/CorpusPages.h"
#include "tests/support/judges.h"
#include "tests/support/test_env.h"

namespace {

namespace fs = std::filesystem;

platform::Bitmap Crop(const platform::Bitmap& picture, int width, int height) {
  platform::Bitmap out(width, height, platform::PixelFormat::Bgr24);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) out.SetPixel(x, y, picture.GetPixel(x, y));
  return out;
}

// pdfinfo's crop box of the page (which is the media box where there is none), rounded to whole points.
std::string PageBoxLine(const fs::path& pdf, int page, const std::string& password) {
  const std::string p = std::to_string(page);
  std::vector<std::string> options = {"-box", "-f", p, "-l", p};
  if (!password.empty()) options.insert(options.end(), {"-upw", password});
  const auto fields = testenv::PdfinfoFields(pdf, options);
  for (const auto& [key, value] : fields) {
    if (key.find("CropBox") == std::string::npos) continue;
    std::istringstream numbers(value);
    double v[4];
    if (!(numbers >> v[0] >> v[1] >> v[2] >> v[3])) return {};
    return "%%BoundingBox: " + std::to_string(std::lround(v[0])) + " " + std::to_string(std::lround(v[1])) + " " +
           std::to_string(std::lround(v[2])) + " " + std::to_string(std::lround(v[3]));
  }
  return {};
}

class CorpusEps : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"gs", "pdftoppm", "pdfinfo"})
      ASSERT_TRUE(testenv::HaveJudge(tool)) << tool << " is missing: run scripts/setup";
    ASSERT_TRUE(fs::exists(testenv::CorpusDir() / "MANIFEST.tsv")) << "the corpus is missing: " << testenv::CorpusDir();
    InstallVellixRenderServices();
  }
  void TearDown() override { RegisterPDFRenderServices(nullptr); }
};

TEST_F(CorpusEps, PagesRenderInGhostscriptLikePdftoppm) {
  // Unturned pages (EPS keeps the page unturned) of different kinds. Pages of dense small text are left
  // to the bitmap judge: Ghostscript's and poppler's glyph edges alone differ by more than the 30 dB.
  const struct {
    const char* file;
    const char* password;
    int page;
    const char* kind;
  } cases[] = {
      {"pdf/outline_goto_action.pdf", "", 1, "vector shapes"},
      {"pdf/page-inherit-mediabox.pdf", "", 1, "a standard font, the media box inherited"},
      {"pdf/simpletype3font.pdf", "", 1, "Type 3 glyphs"},
      {"pdf/cid_cff.pdf", "", 1, "a CID-keyed CFF font"},
      {"pdf/annotation-link-text-popup.pdf", "", 1, "annotations with appearances"},
      {"encrypted/r6-user-password.pdf", "asdfzxcv", 1, "an AES-256 encrypted page"},
  };
  testenv::TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " page " + std::to_string(c.page) + ": " + c.kind);
    const fs::path pdf = testenv::CorpusDir() / c.file;
    TVellix facade;
    facade.SetLoadPassword(c.password);
    ASSERT_EQ(facade.OpenDocumentFile(pdf.string()), 1);
    const fs::path eps = dir / "page.eps";
    ASSERT_EQ(facade.RasterizePageToFile(72, c.page, 4, eps.string()), 1) << facade.LastErrorText();
    const std::string text = testenv::ReadFile(eps);
    const std::string box = PageBoxLine(pdf, c.page, c.password);
    ASSERT_FALSE(box.empty());
    EXPECT_NE(text.find(box + "\r\n"), std::string::npos) << text.substr(0, 300);

    const fs::path png = dir / "eps.png";
    const testenv::JudgeResult gs =
        testenv::RunJudge({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-dEPSCrop", "-sDEVICE=png16m", "-r72",
                           "-dGraphicsAlphaBits=4", "-dTextAlphaBits=4", "-sOutputFile=" + png.string(), eps.string()});
    ASSERT_EQ(gs.exitCode, 0) << gs.Output();
    EXPECT_EQ(gs.Output(), "") << "Ghostscript complained";
    const platform::Bitmap ours = platform::DecodePng(testenv::ReadFile(png)).ConvertTo(platform::PixelFormat::Bgr24);
    const platform::Bitmap reference = corpuspages::RenderPdftoppm({c.file, c.password}, c.page, 72);
    ASSERT_FALSE(reference.Empty());
    // -dEPSCrop makes the picture the whole-point box; pdftoppm rounds a fractional box up.
    EXPECT_LE(std::abs(reference.Width() - ours.Width()) + std::abs(reference.Height() - ours.Height()), 2);
    const int width = std::min(ours.Width(), reference.Width());
    const int height = std::min(ours.Height(), reference.Height());
    const double psnr = reference::Psnr(Crop(ours, width, height), Crop(reference, width, height));
    if (const char* dump = std::getenv("TL_CORPUS_EPS_DUMP")) {
      // The EPS itself and both pictures, for a person looking into a difference.
      const std::string stem = fs::path(c.file).stem().string() + "-" + std::to_string(c.page);
      fs::copy_file(eps, fs::path(dump) / (stem + ".eps"), fs::copy_options::overwrite_existing);
      testenv::WriteFile(fs::path(dump) / (stem + "-gs.png"), platform::EncodePng(ours));
      testenv::WriteFile(fs::path(dump) / (stem + "-pdftoppm.png"), platform::EncodePng(reference));
    }
    std::printf("%5.1f dB  %s page %d (%s)\n", psnr, c.file, c.page, c.kind);
    EXPECT_GE(psnr, 30.0);
  }
}

}  // namespace
