// The corpus's JBIG2 pictures decode to what pdfimages (poppler) gives. Every bitmap-* file codes the
// same 399x400 picture in another way, so each is compared with poppler's picture of one reference
// file of the set.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "jbig2_corpus.h"
#include "judges.h"
#include "pdf/codecs/jbig2/VellixJBIG2.h"
#include "test_env.h"

namespace {

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // 1 = black
  long black = 0;
};

// A binary PBM (1 = black), as pdfimages writes 1-bit images and jbig2dec its pages.
Picture ReadPbm(const std::filesystem::path& file) {
  std::vector<uint8_t> pbm = ReadBytes(file);
  Picture p;
  std::string text(pbm.begin(), pbm.end());
  std::istringstream in(text);
  std::string magic;
  in >> magic >> p.width >> p.height;
  if (magic != "P4" || !in) return {};
  size_t offset = static_cast<size_t>(in.tellg()) + 1;
  size_t stride = static_cast<size_t>((p.width + 7) / 8);
  if (pbm.size() < offset + stride * static_cast<size_t>(p.height)) return {};
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      uint8_t bit = (pbm[offset + static_cast<size_t>(y) * stride + static_cast<size_t>(x / 8)] >> (7 - x % 8)) & 1;
      p.pixels.push_back(bit);
      p.black += bit;
    }
  return p;
}

Picture PopplerPicture(const std::filesystem::path& pdf) {
  testenv::TempDir temp;
  testenv::RunJudge({"pdfimages", "-f", "1", "-l", "1", pdf.string(), (temp / "img").string()});
  return ReadPbm(temp / "img-000.pbm");
}

// jbig2dec on a stand-alone stream (one that starts with the file header).
Picture Jbig2decPicture(const std::vector<uint8_t>& stream) {
  testenv::TempDir temp;
  testenv::WriteFile(temp / "in.jb2", std::string(stream.begin(), stream.end()));
  testenv::RunJudge({"jbig2dec", "-o", (temp / "out.pbm").string(), (temp / "in.jb2").string()});
  return ReadPbm(temp / "out.pbm");
}

Picture OurPicture(const JBIG2CorpusStream& stream, bool* ok) {
  TVLXJBIG2Decoder decoder;
  *ok = decoder.Decode(stream.data, stream.globals);
  Picture p;
  p.width = decoder.width();
  p.height = decoder.height();
  for (int y = 0; y < p.height; ++y) {
    std::vector<uint8_t> row;
    decoder.ReadRow(y, row);
    for (uint8_t v : row) p.black += v;
    p.pixels.insert(p.pixels.end(), row.begin(), row.end());
  }
  return p;
}

// Files whose streams use what the decoder does not read; they must fail cleanly.
const std::map<std::string, std::string> kUnsupported = {
    {"bitmap-symbol-symhuffcustom-texthuffcustom", "user Huffman tables (tables segments)"},
    {"bitmap-symbol-texthuffrefinecustom", "user Huffman tables (tables segments)"},
    {"bitmap-symbol-texthuffrefinecustomdims", "user Huffman tables (tables segments)"},
    {"bitmap-symbol-texthuffrefinecustompos", "user Huffman tables (tables segments)"},
    {"bitmap-symbol-texthuffrefinecustomposdims", "user Huffman tables (tables segments)"},
    {"bitmap-symbol-texthuffrefinecustomsize", "user Huffman tables (tables segments)"},
};

TEST(VellixJBIG2Corpus, EveryBitmapFileGivesTheReferencePicture) {
  const auto& streams = JBIG2CorpusStreams();
  ASSERT_TRUE(testenv::HaveJudge("pdfimages")) << "pdfimages is missing: run scripts/setup";
  ASSERT_FALSE(streams.empty()) << "no JBIG2 stream found in " << testenv::CorpusDir() / "jbig2";
  Picture reference = PopplerPicture(testenv::CorpusDir() / "jbig2" / "bitmap-mmr.pdf");
  ASSERT_EQ(reference.width, 399);
  ASSERT_EQ(reference.height, 400);
  ASSERT_EQ(reference.black, 10950);
  int compared = 0;
  for (const JBIG2CorpusStream& stream : streams) {
    if (stream.name.rfind("bitmap-", 0) != 0) continue;
    SCOPED_TRACE(stream.name);
    bool ok = false;
    Picture ours = OurPicture(stream, &ok);
    if (kUnsupported.count(stream.name)) {
      EXPECT_FALSE(ok) << kUnsupported.at(stream.name);
      continue;
    }
    ASSERT_TRUE(ok);
    EXPECT_EQ(ours.width, reference.width);
    EXPECT_EQ(ours.height, reference.height);
    EXPECT_EQ(ours.black, reference.black);
    EXPECT_TRUE(ours.pixels == reference.pixels);
    ++compared;
  }
  EXPECT_GE(compared, 90);
}

// Poppler refuses a stream that carries the stand-alone file header inside a PDF (a blank picture);
// jbig2dec reads that stream as the stand-alone file it is.
TEST(VellixJBIG2Corpus, OtherFilesAgreeWithTheirJudge) {
  const auto& streams = JBIG2CorpusStreams();
  ASSERT_TRUE(testenv::HaveJudge("pdfimages")) << "pdfimages is missing: run scripts/setup";
  ASSERT_FALSE(streams.empty()) << "no JBIG2 stream found in " << testenv::CorpusDir() / "jbig2";
  for (const JBIG2CorpusStream& stream : streams) {
    if (stream.name.rfind("bitmap-", 0) == 0) continue;
    SCOPED_TRACE(stream.name);
    bool ok = false;
    Picture ours = OurPicture(stream, &ok);
    bool fileHeader = stream.data.size() > 8 && stream.data[0] == 0x97 && stream.data[1] == 0x4A;
    if (fileHeader) {
      ASSERT_TRUE(testenv::HaveJudge("jbig2dec")) << "jbig2dec is missing: run scripts/setup";
    }
    Picture judge = fileHeader ? Jbig2decPicture(stream.data) : PopplerPicture(stream.pdf);
    ASSERT_TRUE(ok);
    ASSERT_GT(judge.width, 0);
    EXPECT_EQ(ours.width, judge.width);
    EXPECT_EQ(ours.height, judge.height);
    EXPECT_EQ(ours.black, judge.black);
    EXPECT_TRUE(ours.pixels == judge.pixels);
  }
}

}  // namespace
