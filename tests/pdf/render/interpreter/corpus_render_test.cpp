// Every page of the corpus PDFs drawn through the document facade at 150 dpi, judged against
// `mutool draw -r 150` of the same page: the same size exactly, at least 30 dB PSNR on the median page
// of a folder (pdf/, encrypted/) and at least 25 dB on every page that is not a known difference below.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "pdf/core/facade/TPDFRenderServices.h"
#include "pdf/render/VellixRenderServices.h"
#include "platform/graphics/png_codec.h"
#include "tests/pdf/render/graphics/ReferenceRender.h"
#include "tests/pdf/render/interpreter/CorpusPages.h"
#include "tests/support/judges.h"
#include "tests/support/test_env.h"

namespace {

using corpuspages::CorpusFile;

constexpr int kDpi = 150;
constexpr double kMedianPsnr = 30;
constexpr double kPagePsnr = 25;
constexpr size_t kMedianPages = 10;
// Long documents repeat the kinds of page their first pages show; the cap keeps the run under ASan to
// a few minutes (hybrid-xref.pdf alone has 30 pages of the same layout).
constexpr int kMaxPagesPerFile = 8;

// Pages whose picture differs from MuPDF's for a reason we know; page 0 means every page of the file.
// `size`: even the picture's size differs (then no PSNR is measured).
struct KnownDifference {
  const char* file;
  int page;
  bool size;
  const char* reason;
};
const std::vector<KnownDifference> kKnownDifferences = {
    {"damaged/xref_command_missing.pdf", 1, false,
     "opens only through the rebuilt cross-reference; its picture differs from MuPDF's (not yet looked into)"},
    {"pdf/boundingBox_invalid.pdf", 1, true,
     "an empty MediaBox is taken as written (a side of 0 becomes 1 point); MuPDF makes it a Letter page"},
    {"pdf/boundingBox_invalid.pdf", 2, true,
     "an empty CropBox is taken as written (a side of 0 becomes 1 point); MuPDF falls back to the MediaBox"},
    {"pdf/boundingBox_invalid.pdf", 3, true,
     "a CropBox outside the MediaBox is taken as written; MuPDF draws their empty intersection"},
    {"pdf/tracemonkey.pdf", 0, false,
     "dense 9-point text: glyph edges are smoothed differently (pdftoppm scores 18 dB against MuPDF here)"},
    {"pdf/issue2177.pdf", 1, false,
     "tiling pattern of coloured ellipses over stroked circles: cell edges and the pattern's phase differ"},
    {"pdf/issue5501.pdf", 1, false,
     "one line of 18-point text from an embedded TrueType subset on a small page: glyph edges are smoothed "
     "differently (pdftoppm scores 19 dB against MuPDF here)"},
    {"pdf/simple3.pdf", 1, false,
     "MuPDF draws other glyphs than the kana of a CID font without a descriptor; pdftoppm draws what we draw "
     "(the font tests judge this page by pdftoppm)"},
    {"pdf/Type3WordSpacing.pdf", 1, false,
     "d1 glyphs stroke in the inherited stroking colour (colour locked, not a stencil of the fill colour as "
     "MuPDF paints them)"},
    {"encrypted/issue9972-1.pdf", 1, false,
     "a form of small embedded TrueType text and thin rules: glyph edges and hairlines are smoothed differently"},
    {"encrypted/issue9972-2.pdf", 1, false, "the same page as issue9972-1.pdf"},
    {"encrypted/issue9972-3.pdf", 1, false, "the same page as issue9972-1.pdf"},
    {"encrypted/issue6010_1.pdf", 1, false,
     "one line of large Times-Roman on a small page: our substitute (URW Nimbus Roman) and MuPDF's built-in font "
     "differ in glyph shapes"},
    {"encrypted/issue6010_2.pdf", 1, false, "the same page as issue6010_1.pdf"},
    {"encrypted/issue7665.pdf", 1, false, "the same kind of page as issue6010_1.pdf"},
    {"encrypted/issue21579.pdf", 1, false,
     "one line of non-embedded Helvetica on a small page: our substitute and MuPDF's built-in font differ"},
    {"encrypted/pr6531_1.pdf", 1, false,
     "a full-page picture drawn nearest-neighbour, as this renderer draws pictures; MuPDF smooths it"},
    {"jpx/jpx_smaskindata.pdf", 1, false,
     "the picture's own alpha channel (/SMaskInData) is not used as its soft mask, so its fading edges come out "
     "solid"},
    {"jpx/jp2k-resetprob.pdf", 1, false, "a small picture scaled up, drawn nearest-neighbour; MuPDF smooths it"},
    {"jpx/issue12213.pdf", 1, false, "a small logo picture scaled up, drawn nearest-neighbour; MuPDF smooths it"},
    {"ccitt/ccitt_EndOfBlock_false.pdf", 1, false,
     "small scaled-up fax pictures drawn nearest-neighbour; MuPDF smooths them"},
    {"ccitt/images_1bit_grayscale.pdf", 1, false,
     "one-bit pictures and masks scaled up, drawn nearest-neighbour; MuPDF smooths them"},
    {"ccitt/imagemagick-CCITTFaxDecode.pdf", 1, false,
     "a 16 x 16 fax picture scaled up 8 times: ours shows another picture than MuPDF and poppler, although "
     "the fax decoder's own corpus test counts its 238 black pixels (not yet looked into)"},
};

const KnownDifference* Known(const std::string& file, int page) {
  for (const KnownDifference& known : kKnownDifferences)
    if (file == known.file && (known.page == 0 || known.page == page)) return &known;
  return nullptr;
}

class CorpusRender : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testenv::HaveJudge("mutool")) << "mutool is missing: run scripts/setup";
    ASSERT_TRUE(std::filesystem::exists(testenv::CorpusDir() / "MANIFEST.tsv"))
        << "the corpus is missing: " << testenv::CorpusDir();
    InstallVellixRenderServices();
  }
  void TearDown() override { RegisterPDFRenderServices(nullptr); }
};

TEST_P(CorpusRender, PagesMatchMutoolAt150Dpi) {
  const std::vector<CorpusFile> files = corpuspages::ManifestFiles(GetParam());
  ASSERT_FALSE(files.empty());
  std::vector<double> scores;
  std::ostringstream table;
  for (const CorpusFile& file : files) {
    const int pages = corpuspages::PageCount(file);
    for (int page = 1; page <= std::min(pages, kMaxPagesPerFile); ++page) {
      SCOPED_TRACE(file.path + " page " + std::to_string(page));
      const platform::Bitmap reference = corpuspages::RenderMutool(file, page, kDpi);
      if (reference.Empty()) continue;  // mutool cannot render it either
      const corpuspages::OurPage ours = corpuspages::RenderOurs(file, page, kDpi);
      EXPECT_TRUE(ours.failure.empty()) << ours.failure;
      const KnownDifference* known = Known(file.path, page);
      if (known && known->size) {
        table << "  size   " << file.path << " page " << page << "  (known: " << known->reason << ")\n";
        continue;
      }
      const bool sameSize = ours.picture.Width() == reference.Width() && ours.picture.Height() == reference.Height();
      EXPECT_TRUE(sameSize) << "ours " << ours.picture.Width() << " x " << ours.picture.Height() << ", mutool's "
                            << reference.Width() << " x " << reference.Height();
      if (!ours.failure.empty() || !sameSize) continue;
      const double psnr = reference::Psnr(ours.picture, reference);
      if (const char* dump = std::getenv("TL_CORPUS_RENDER_DUMP")) {
        // Both pictures side by side for a person looking into a difference.
        std::string stem = file.path + "-" + std::to_string(page);
        std::replace(stem.begin(), stem.end(), '/', '_');
        testenv::WriteFile(std::filesystem::path(dump) / (stem + "-ours.png"), platform::EncodePng(ours.picture));
        testenv::WriteFile(std::filesystem::path(dump) / (stem + "-mutool.png"), platform::EncodePng(reference));
      }
      scores.push_back(psnr);
      table << std::fixed << std::setprecision(1) << std::setw(6) << psnr << " dB  " << file.path << " page " << page
            << (known ? "  (known: " + std::string(known->reason) + ")" : "")
            << (ours.note.empty() ? "" : "  note: " + ours.note.substr(0, ours.note.find('\r'))) << "\n";
      if (!known) {
        EXPECT_GE(psnr, kPagePsnr);
      }
    }
  }
  std::cout << table.str();
  ASSERT_FALSE(scores.empty());
  // A median says something about a folder of many pages; the small folders (text/, ccitt/: one to three
  // pages) are held to the bound of every page only.
  if (scores.size() >= kMedianPages) {
    EXPECT_GE(corpuspages::Median(scores), kMedianPsnr);
  }
}

// jbig2/ is left to the JBIG2 decoder's corpus test against pdfimages: MuPDF cannot decode a quarter of
// those files (refinement and intermediate regions; the manifest names poppler as their judge).
INSTANTIATE_TEST_SUITE_P(Folders, CorpusRender,
                         ::testing::Values("pdf", "encrypted", "text", "ccitt", "jpx", "damaged"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
