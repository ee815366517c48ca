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
      std::string name = pdf.stem().string();
      fs::path prefix = temp / name;
      testenv::RunJudge({"pdfimages", "-jbig2", "-f", "1", "-l", "1", pdf.string(), prefix.string()});
      fs::path data = prefix.string() + "-000.jb2e";
      if (!fs::exists(data)) continue;
      JBIG2CorpusStream stream;
      stream.name = name;
      stream.pdf = pdf;
      stream.data = ReadBytes(data);
      fs::path globals = prefix.string() + "-000.jb2g";
      if (fs::exists(globals)) stream.globals = ReadBytes(globals);
      result.push_back(std::move(stream));
    }
    return result;
  }();
  return streams;
}
