#include "jbig2_corpus.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "judges.h"
#include "test_env.h"

namespace fs = std::filesystem;

std::vector<uint8_t> ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

namespace {

// Pulls the first image of one PDF out into the folder; false when it has no JBIG2 image.
bool Extract(const fs::path& pdf, const fs::path& folder, JBIG2CorpusStream& stream) {
  stream.name = pdf.stem().string();
  stream.pdf = pdf;
  fs::path prefix = folder / stream.name;
  testenv::RunJudge({"pdfimages", "-jbig2", "-f", "1", "-l", "1", pdf.string(), prefix.string()});
  fs::path data = prefix.string() + "-000.jb2e";
  if (!fs::exists(data)) return false;
  stream.data = ReadBytes(data);
  fs::path globals = prefix.string() + "-000.jb2g";
  if (fs::exists(globals)) stream.globals = ReadBytes(globals);
  return true;
}

}  // namespace

const std::vector<JBIG2CorpusStream>& JBIG2CorpusStreams() {
  static const std::vector<JBIG2CorpusStream> streams = [] {
    std::vector<JBIG2CorpusStream> result;
    if (!testenv::HaveJudge("pdfimages")) return result;
    testenv::TempDir temp;
    std::vector<fs::path> pdfs;
    for (const auto& entry : fs::directory_iterator(testenv::CorpusDir() / "jbig2"))
      if (entry.path().extension() == ".pdf") pdfs.push_back(entry.path());
    std::sort(pdfs.begin(), pdfs.end());
    for (const fs::path& pdf : pdfs) {
      JBIG2CorpusStream stream;
      if (Extract(pdf, temp.path(), stream)) result.push_back(std::move(stream));
    }
    return result;
  }();
  return streams;
}

std::optional<JBIG2CorpusStream> JBIG2CorpusStreamNamed(const std::string& name) {
  fs::path pdf = testenv::CorpusDir() / "jbig2" / (name + ".pdf");
  if (!testenv::HaveJudge("pdfimages") || !fs::exists(pdf)) return std::nullopt;
  testenv::TempDir temp;
  JBIG2CorpusStream stream;
  if (!Extract(pdf, temp.path(), stream)) return std::nullopt;
  return stream;
}
