#include "tests/pdf/render/interpreter/PageJudges.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "pdf/core/facade/TVellix.h"
#include "platform/graphics/png_codec.h"
#include "tests/pdf/render/graphics/ReferenceRender.h"
#include "tests/support/judges.h"
#include "tests/support/test_env.h"

namespace pagejudges {

namespace {

platform::Bitmap ReadPng(const std::filesystem::path& png) {
  if (!std::filesystem::exists(png)) return {};
  return platform::DecodePng(testenv::ReadFile(png)).ConvertTo(platform::PixelFormat::Bgr24);
}

std::string Words(const std::string& text) {
  std::istringstream in(text);
  std::string joined;
  for (std::string word; in >> word;) joined += (joined.empty() ? "" : " ") + word;
  return joined;
}

}  // namespace

Pictures Render(const std::string& pdf, int dpi, int page) {
  Pictures out;
  testenv::TempDir dir;
  const auto file = dir / "page.pdf";
  testenv::WriteFile(file, pdf);
  {
    TVellix facade;
    if (facade.OpenDocumentFile(file.string()) != 1) {
      out.failure = "does not open: " + facade.LastErrorText();
    } else {
      facade.ActivatePage(page);
      if (facade.RasterizePageToFile(dpi, page, 5, (dir / "ours.png").string()) != 1)
        out.failure = "does not render: " + facade.LastErrorText();
      out.note = facade.RenderNote();
      out.ours = ReadPng(dir / "ours.png");
    }
  }
  const std::string r = std::to_string(dpi);
  const std::string n = std::to_string(page);
  const testenv::JudgeResult mutool =
      testenv::RunJudge({"mutool", "draw", "-q", "-r", r, "-o", (dir / "mutool.png").string(), file.string(), n});
  if (mutool.exitCode == 0) out.mutool = ReadPng(dir / "mutool.png");
  const testenv::JudgeResult poppler = testenv::RunJudge({"pdftoppm", "-cropbox", "-png", "-singlefile", "-r", r, "-f",
                                                          n, "-l", n, file.string(), (dir / "pdftoppm").string()});
  if (poppler.exitCode == 0) out.pdftoppm = ReadPng(dir / "pdftoppm.png");
  return out;
}

::testing::AssertionResult LikeMutool(const Pictures& p, double least) {
  if (!p.failure.empty()) return ::testing::AssertionFailure() << "ours: " << p.failure;
  if (p.mutool.Empty()) return ::testing::AssertionFailure() << "mutool drew nothing (is mupdf-tools installed?)";
  if (p.ours.Width() != p.mutool.Width() || p.ours.Height() != p.mutool.Height())
    return ::testing::AssertionFailure() << "ours " << p.ours.Width() << " x " << p.ours.Height() << ", mutool's "
                                         << p.mutool.Width() << " x " << p.mutool.Height();
  const double ours = reference::Psnr(p.ours, p.mutool);
  double peers = 0;
  if (!p.pdftoppm.Empty() && p.pdftoppm.Width() == p.mutool.Width() && p.pdftoppm.Height() == p.mutool.Height())
    peers = reference::Psnr(p.pdftoppm, p.mutool);
  std::ostringstream scores;
  scores << "ours " << ours << " dB against mutool, pdftoppm " << peers << " dB";
  if (ours >= least || (peers > 0 && ours >= peers - 1)) return ::testing::AssertionSuccess() << scores.str();
  return ::testing::AssertionFailure() << scores.str();
}

namespace {

// The dark pixels of a picture, row by row.
std::vector<bool> Ink(const platform::Bitmap& picture) {
  std::vector<bool> ink(size_t(picture.Width()) * size_t(picture.Height()));
  for (int y = 0; y < picture.Height(); ++y)
    for (int x = 0; x < picture.Width(); ++x) {
      const uint32_t c = picture.GetPixel(x, y);
      const int luma = (299 * int((c >> 16) & 0xFF) + 587 * int((c >> 8) & 0xFF) + 114 * int(c & 0xFF)) / 1000;
      ink[size_t(y) * size_t(picture.Width()) + size_t(x)] = luma < 128;
    }
  return ink;
}

// Of the dark pixels in `from`, how many have a dark pixel of `to` within `reach`.
int64_t InkNear(const std::vector<bool>& from, const std::vector<bool>& to, int width, int height, int reach) {
  int64_t near = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      if (!from[size_t(y) * size_t(width) + size_t(x)]) continue;
      bool found = false;
      for (int v = std::max(0, y - reach); v <= std::min(height - 1, y + reach) && !found; ++v)
        for (int u = std::max(0, x - reach); u <= std::min(width - 1, x + reach) && !found; ++u)
          found = to[size_t(v) * size_t(width) + size_t(u)];
      near += found ? 1 : 0;
    }
  return near;
}

}  // namespace

::testing::AssertionResult InkLike(const platform::Bitmap& ours, const platform::Bitmap& judge, double least,
                                   int reach) {
  if (ours.Empty() || judge.Empty()) return ::testing::AssertionFailure() << "a picture is missing";
  if (ours.Width() != judge.Width() || ours.Height() != judge.Height())
    return ::testing::AssertionFailure() << "ours " << ours.Width() << " x " << ours.Height() << ", the judge's "
                                         << judge.Width() << " x " << judge.Height();
  const std::vector<bool> mine = Ink(ours), theirs = Ink(judge);
  const int64_t mineCount = std::count(mine.begin(), mine.end(), true);
  const int64_t theirCount = std::count(theirs.begin(), theirs.end(), true);
  if (theirCount == 0) return ::testing::AssertionFailure() << "the judge's picture has no ink to compare with";
  const double found = double(InkNear(theirs, mine, judge.Width(), judge.Height(), reach)) / double(theirCount);
  const double placed =
      mineCount ? double(InkNear(mine, theirs, judge.Width(), judge.Height(), reach)) / double(mineCount) : 0;
  std::ostringstream scores;
  scores << "ink: ours " << mineCount << " px, the judge's " << theirCount << " px; " << found
         << " of the judge's near ours, " << placed << " of ours near the judge's";
  if (found >= least && placed >= least) return ::testing::AssertionSuccess() << scores.str();
  return ::testing::AssertionFailure() << scores.str();
}

std::string OurText(const std::string& pdf) {
  testenv::TempDir dir;
  const auto file = dir / "page.pdf";
  testenv::WriteFile(file, pdf);
  TVellix facade;
  if (facade.OpenDocumentFile(file.string()) != 1) return "(does not open)";
  facade.ActivatePage(1);
  return Words(facade.PageTextContent(0));
}

std::string PdftotextText(const std::string& pdf, bool raw) {
  testenv::TempDir dir;
  const auto file = dir / "page.pdf";
  testenv::WriteFile(file, pdf);
  if (!raw) return Words(testenv::RunJudge({"pdftotext", "-enc", "UTF-8", file.string(), "-"}).out);
  return Words(testenv::RunJudge({"pdftotext", "-raw", "-enc", "UTF-8", file.string(), "-"}).out);
}

void Dump(const char* variable, const std::string& name, const std::string& pdf, const Pictures& pictures) {
  const char* folder = std::getenv(variable);
  if (!folder || !*folder) return;
  std::string stem = name;
  for (char& c : stem)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '-';
  const std::filesystem::path to(folder);
  testenv::WriteFile(to / (stem + ".pdf"), pdf);
  const std::pair<const char*, const platform::Bitmap*> drawn[] = {
      {"-ours.png", &pictures.ours}, {"-mutool.png", &pictures.mutool}, {"-pdftoppm.png", &pictures.pdftoppm}};
  for (const auto& [suffix, picture] : drawn)
    if (!picture->Empty()) testenv::WriteFile(to / (stem + suffix), platform::EncodePng(*picture));
}

}  // namespace pagejudges
