// The pages of damaged files, read through the loader's repair, drawn as mutool draws them: every page
// of every damage at 72 dpi, the same size and at least 30 dB PSNR against `mutool draw` of the damaged
// file (of the undamaged original where mutool cannot draw the damaged one).
#include <gtest/gtest.h>

#include <string>

#include "pdf/core/facade/TPDFRenderServices.h"
#include "pdf/core/facade/TVellix.h"
#include "pdf/render/VellixRenderServices.h"
#include "platform/graphics/png_codec.h"
#include "tests/pdf/render/graphics/ReferenceRender.h"
#include "tests/support/damaged_pdfs.h"
#include "tests/support/judges.h"
#include "tests/support/test_env.h"

namespace {

constexpr int kDpi = 72;
constexpr double kMinPsnr = 30;

platform::Bitmap ReadPng(const std::filesystem::path& png) {
  try {
    return platform::DecodePng(testenv::ReadFile(png)).ConvertTo(platform::PixelFormat::Bgr24);
  } catch (const std::exception&) {
    return {};
  }
}

platform::Bitmap Mutool(const std::filesystem::path& pdf, const std::string& password, int page,
                        const std::filesystem::path& dir) {
  const auto png = dir / "mutool.png";
  std::vector<std::string> argv = {"mutool", "draw", "-q", "-r", std::to_string(kDpi), "-o", png.string()};
  if (!password.empty()) argv.insert(argv.end(), {"-p", password});
  argv.insert(argv.end(), {pdf.string(), std::to_string(page)});
  const testenv::JudgeResult run = testenv::RunJudge(argv);
  EXPECT_EQ(run.exitCode, 0) << run.Output();
  return ReadPng(png);
}

class DamagedPages : public ::testing::Test {
 protected:
  void SetUp() override { InstallVellixRenderServices(); }
  void TearDown() override { RegisterPDFRenderServices(nullptr); }
};

}  // namespace

TEST_F(DamagedPages, DrawAsMutoolDrawsThem) {
  ASSERT_TRUE(testenv::HaveJudge("mutool")) << "mutool is missing";
  ASSERT_TRUE(testenv::HaveJudge("qpdf")) << "qpdf is missing";
  testenv::TempDir dir;
  for (const testpdf::DamagedCase& c : testpdf::DamagedCases(dir.path())) {
    SCOPED_TRACE(c.name);
    const testpdf::DamagedCaseFiles files = testpdf::WriteDamagedCase(dir.path(), c);
    const auto& file = files.damaged;
    TVellix facade;
    facade.SetLoadPassword(c.password);
    ASSERT_EQ(facade.OpenDocumentFile(file.string()), 1) << facade.LastErrorText();
    const int pages = facade.CountPages();
    ASSERT_GT(pages, 0);
    for (int page = 1; page <= pages; ++page) {
      SCOPED_TRACE("page " + std::to_string(page));
      const platform::Bitmap reference = Mutool(files.Judged(c), c.password, page, dir.path());
      ASSERT_FALSE(reference.Empty()) << "mutool draws the page";
      const auto png = dir / "ours.png";
      facade.ActivatePage(page);
      ASSERT_EQ(facade.RasterizePageToFile(kDpi, page, 5, png.string()), 1) << facade.LastErrorText();
      const platform::Bitmap ours = ReadPng(png);
      ASSERT_EQ(ours.Width(), reference.Width());
      ASSERT_EQ(ours.Height(), reference.Height());
      EXPECT_GE(reference::Psnr(ours, reference), kMinPsnr);
    }
  }
}
