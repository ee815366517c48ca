#include "tests/pdf/render/interpreter/PageJudges.h"

#include <cctype>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "pdf/core/facade/TVellix.h"
#include "platform/graphics/png_codec.h"
#include "tests/pdf/render/graphics/ReferenceRender.h"
#include "tests/support/image_compare.h"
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
  const ::testing::AssertionResult ink = testenv::InkWhereJudgeHasInk(p.ours, p.mutool);
  std::ostringstream scores;
  scores << "ours " << ours << " dB against mutool, pdftoppm " << peers << " dB; " << ink.message();
  if ((ours >= least || (peers > 0 && ours >= peers - 1)) && ink) return ::testing::AssertionSuccess() << scores.str();
  return ::testing::AssertionFailure() << scores.str();
}

::testing::AssertionResult LikePdftoppm(const Pictures& p, double least) {
  if (!p.failure.empty()) return ::testing::AssertionFailure() << "ours: " << p.failure;
  if (p.pdftoppm.Empty()) return ::testing::AssertionFailure() << "pdftoppm drew nothing (is poppler-utils installed?)";
  return testenv::LooksLike(p.ours, p.pdftoppm, least);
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
