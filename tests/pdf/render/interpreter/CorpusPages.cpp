#include "tests/pdf/render/interpreter/CorpusPages.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "pdf/core/facade/TVellix.h"
#include "platform/graphics/png_codec.h"
#include "tests/support/judges.h"
#include "tests/support/test_env.h"

namespace corpuspages {

namespace {

std::string FirstPassword(const std::string& cell) {
  // "-", "user=", "user=X; owner=Y", "owner=X": the first named one opens the file.
  std::stringstream parts(cell);
  std::string part;
  while (std::getline(parts, part, ';')) {
    part.erase(0, part.find_first_not_of(' '));
    const size_t eq = part.find('=');
    if (eq != std::string::npos) return part.substr(eq + 1);
  }
  return {};
}

platform::Bitmap ReadPng(const std::filesystem::path& png) {
  try {
    return platform::DecodePng(testenv::ReadFile(png)).ConvertTo(platform::PixelFormat::Bgr24);
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace

std::vector<CorpusFile> ManifestFiles(const std::string& folder) {
  std::ifstream in(testenv::CorpusDir() / "MANIFEST.tsv");
  std::vector<CorpusFile> files;
  std::string line;
  std::getline(in, line);  // the header
  while (std::getline(in, line)) {
    std::vector<std::string> cells;
    std::stringstream fields(line);
    for (std::string cell; std::getline(fields, cell, '\t');) cells.push_back(cell);
    if (cells.size() < 5 || cells[0].rfind(folder + "/", 0) != 0) continue;
    if (cells[0].size() < 4 || cells[0].substr(cells[0].size() - 4) != ".pdf") continue;
    files.push_back({cells[0], FirstPassword(cells[4])});
  }
  return files;
}

int PageCount(const CorpusFile& file) {
  TVellix facade;
  facade.SetLoadPassword(file.password);
  if (facade.OpenDocumentFile((testenv::CorpusDir() / file.path).string()) != 1) return 0;
  return facade.CountPages();
}

OurPage RenderOurs(const CorpusFile& file, int page, int dpi) {
  OurPage out;
  TVellix facade;
  facade.SetLoadPassword(file.password);
  if (facade.OpenDocumentFile((testenv::CorpusDir() / file.path).string()) != 1) {
    out.failure = "does not open: " + facade.LastErrorText();
    return out;
  }
  facade.ActivatePage(page);
  testenv::TempDir dir;
  const auto png = dir / "ours.png";
  if (facade.RasterizePageToFile(dpi, page, 5, png.string()) != 1) {
    out.failure = "does not render: " + facade.LastErrorText();
    return out;
  }
  out.note = facade.RenderNote();
  out.picture = ReadPng(png);
  if (out.picture.Empty()) out.failure = "our PNG does not decode";
  return out;
}

platform::Bitmap RenderMutool(const CorpusFile& file, int page, int dpi) {
  testenv::TempDir dir;
  const auto png = dir / "mutool.png";
  std::vector<std::string> argv = {"mutool", "draw", "-q", "-r", std::to_string(dpi), "-o", png.string()};
  if (!file.password.empty()) argv.insert(argv.end(), {"-p", file.password});
  argv.push_back((testenv::CorpusDir() / file.path).string());
  argv.push_back(std::to_string(page));
  const testenv::JudgeResult run = testenv::RunJudge(argv);
  if (run.exitCode != 0) return {};
  return ReadPng(png);
}

platform::Bitmap RenderPdftoppm(const CorpusFile& file, int page, int dpi) {
  testenv::TempDir dir;
  std::vector<std::string> argv = {"pdftoppm", "-cropbox",          "-png", "-singlefile",
                                   "-r",       std::to_string(dpi), "-f",   std::to_string(page),
                                   "-l",       std::to_string(page)};
  if (!file.password.empty()) argv.insert(argv.end(), {"-opw", file.password, "-upw", file.password});
  argv.push_back((testenv::CorpusDir() / file.path).string());
  argv.push_back((dir / "ref").string());
  const testenv::JudgeResult run = testenv::RunJudge(argv);
  if (run.exitCode != 0) return {};
  return ReadPng(dir / "ref.png");
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

bool IsOneColour(const platform::Bitmap& picture) {
  if (picture.Empty()) return true;
  const uint32_t first = picture.GetPixel(0, 0);
  for (int y = 0; y < picture.Height(); ++y)
    for (int x = 0; x < picture.Width(); ++x)
      if (picture.GetPixel(x, y) != first) return false;
  return true;
}

}  // namespace corpuspages
