#include "tests/pdf/render/image/SupersampledReference.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "pdf/core/facade/TVellix.h"
#include "platform/graphics/png_codec.h"
#include "tests/pdf/render/graphics/ReferenceRender.h"
#include "tests/support/judges.h"
#include "tests/support/test_env.h"

namespace supersampled {

namespace {

platform::Bitmap ReadPicture(const std::filesystem::path& png) {
  return platform::DecodePng(testenv::ReadFile(png)).ConvertTo(platform::PixelFormat::Bgr24);
}

platform::Bitmap Mutool(const std::filesystem::path& pdf, int dpi) {
  testenv::TempDir dir;
  const auto png = dir / "out.png";
  const testenv::JudgeResult run =
      testenv::RunJudge({"mutool", "draw", "-q", "-r", std::to_string(dpi), "-o", png.string(), pdf.string()});
  EXPECT_EQ(run.exitCode, 0) << run.Output();
  if (run.exitCode != 0) return {};
  return ReadPicture(png);
}

// Each `factor` x `factor` block averaged into one pixel.
platform::Bitmap AverageDown(const platform::Bitmap& big, int factor) {
  platform::Bitmap small(big.Width() / factor, big.Height() / factor, platform::PixelFormat::Bgr24);
  for (int y = 0; y < small.Height(); ++y)
    for (int x = 0; x < small.Width(); ++x)
      for (int c = 0; c < 3; ++c) {
        int sum = 0;
        for (int j = 0; j < factor; ++j)
          for (int i = 0; i < factor; ++i) sum += big.Scanline(y * factor + j)[(x * factor + i) * 3 + c];
        small.Scanline(y)[x * 3 + c] = uint8_t((sum + factor * factor / 2) / (factor * factor));
      }
  return small;
}

double Score(const platform::Bitmap& picture, const platform::Bitmap& reference) {
  const bool sameSize = picture.Width() == reference.Width() && picture.Height() == reference.Height();
  EXPECT_TRUE(sameSize) << picture.Width() << " x " << picture.Height() << " against " << reference.Width() << " x "
                        << reference.Height();
  return sameSize && !reference.Empty() ? reference::Psnr(picture, reference) : 0;
}

}  // namespace

Scores ScoreAt72Dpi(const std::string& pdf) {
  Scores scores;
  testenv::TempDir dir;
  const auto file = dir / "page.pdf";
  testenv::WriteFile(file, pdf);
  TVellix facade;
  EXPECT_EQ(facade.OpenDocumentFile(file.string()), 1) << facade.LastErrorText();
  facade.gdiPlusSettings.flags[3] = true;  // as the import draws its pages
  const auto png = dir / "ours.png";
  const bool drawn = facade.RasterizePageToFile(72, 1, 5, png.string()) == 1;
  EXPECT_TRUE(drawn) << facade.LastErrorText();
  scores.note = facade.RenderNote();
  const platform::Bitmap reference = AverageDown(Mutool(file, 288), 4);
  if (drawn) scores.ours = Score(ReadPicture(png), reference);
  scores.mutool = Score(Mutool(file, 72), reference);
  return scores;
}

}  // namespace supersampled
