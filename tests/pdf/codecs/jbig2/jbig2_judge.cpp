#include "jbig2_judge.h"

#include <sstream>

#include "jbig2_corpus.h"
#include "judges.h"
#include "pdf/codecs/jbig2/VellixJBIG2.h"
#include "test_env.h"

namespace jbig2test {

Bitmap Decoded(const Bytes& stream, bool* ok) {
  TVLXJBIG2Decoder decoder;
  *ok = decoder.Decode(stream);
  Bitmap b(decoder.width(), decoder.height());
  for (int y = 0; y < b.height; ++y) {
    std::vector<uint8_t> row;
    decoder.ReadRow(y, row);
    for (int x = 0; x < b.width; ++x) b.Set(x, y, row[static_cast<size_t>(x)]);
  }
  return b;
}

std::string Picture(const Bitmap& b) {
  std::ostringstream out;
  for (int y = 0; y < b.height; ++y) {
    for (int x = 0; x < b.width; ++x) out << (b.At(x, y) ? '#' : '.');
    out << '\n';
  }
  return out.str();
}

Bitmap Jbig2decPage(const Bytes& stream, std::string* message) {
  testenv::TempDir temp;
  testenv::WriteFile(temp / "page.jb2e", std::string(stream.begin(), stream.end()));
  testenv::JudgeResult run = testenv::RunJudge(
      {"jbig2dec", "-e", "-t", "pbm", "-o", (temp / "page.pbm").string(), (temp / "page.jb2e").string()});
  *message = run.Output();
  std::vector<uint8_t> pbm = ReadBytes(temp / "page.pbm");
  std::string text(pbm.begin(), pbm.end());
  std::istringstream in(text);
  std::string magic;
  int width = 0, height = 0;
  in >> magic >> width >> height;
  if (run.exitCode != 0 || magic != "P4" || !in) return {};
  const size_t offset = static_cast<size_t>(in.tellg()) + 1;
  const size_t stride = static_cast<size_t>((width + 7) / 8);
  if (pbm.size() < offset + stride * static_cast<size_t>(height)) return {};
  Bitmap b(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      b.Set(x, y, (pbm[offset + static_cast<size_t>(y) * stride + static_cast<size_t>(x / 8)] >> (7 - x % 8)) & 1);
  return b;
}

}  // namespace jbig2test
