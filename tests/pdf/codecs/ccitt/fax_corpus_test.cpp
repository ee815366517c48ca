// The CCITT images of the corpus PDFs decode to what pdfimages extracts from them, and to the black
// pixel counts the manifest gives. qpdf hands over each image's dictionary and its coded bytes.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "pdf/codecs/ccitt/VellixCCITT.h"
#include "platform/graphics/image_file.h"
#include "tests/support/judges.h"
#include "tests/support/test_env.h"

namespace fs = std::filesystem;

namespace {

using ListedImage = testenv::PdfImageRow;

// pdfimages -list rows of CCITT-coded image objects.
std::vector<ListedImage> CcittImages(const fs::path& pdf) {
  std::vector<ListedImage> images = testenv::PdfImagesList(pdf);
  std::erase_if(images, [](const ListedImage& image) { return image.coding != "ccitt"; });
  return images;
}

int IntEntry(const std::string& dict, const std::string& key, int fallback) {
  std::smatch m;
  if (std::regex_search(dict, m, std::regex("/" + key + R"(\s+(-?\d+))"))) return std::stoi(m[1]);
  return fallback;
}

bool TrueEntry(const std::string& dict, const std::string& key) {
  return std::regex_search(dict, std::regex("/" + key + R"(\s+true)"));
}

// "black px 586,586,627" or "238 black px" in the manifest's expected column.
std::vector<int> BlackCounts(const std::string& expected) {
  std::smatch m;
  std::vector<int> counts;
  if (std::regex_search(expected, m, std::regex(R"(black px ([\d,]+))")) ||
      std::regex_search(expected, m, std::regex(R"((\d+) black px)"))) {
    std::stringstream in(m[1]);
    for (std::string n; std::getline(in, n, ',');) counts.push_back(std::stoi(n));
  }
  return counts;
}

TEST(FaxCorpus, ImagesMatchPdfimages) {
  for (const char* tool : {"pdfimages", "qpdf"}) ASSERT_TRUE(testenv::HaveJudge(tool)) << tool;
  std::ifstream manifest(testenv::CorpusDir() / "MANIFEST.tsv");
  ASSERT_TRUE(manifest) << "the corpus is missing";
  int checked = 0;
  testenv::TempDir dir;
  for (std::string line; std::getline(manifest, line);) {
    if (line.rfind("ccitt/", 0) != 0) continue;
    const fs::path pdf = testenv::CorpusDir() / line.substr(0, line.find('\t'));
    SCOPED_TRACE(pdf.filename().string());
    const std::vector<int> blackCounts = BlackCounts(line.substr(line.rfind('\t') + 1));
    const std::string prefix = (dir / pdf.stem().string()).string();
    ASSERT_EQ(testenv::RunJudge({"pdfimages", "-png", pdf.string(), prefix}).exitCode, 0);
    const std::vector<ListedImage> images = CcittImages(pdf);
    ASSERT_FALSE(images.empty());
    for (size_t i = 0; i < images.size(); ++i) {
      const ListedImage& image = images[i];
      SCOPED_TRACE("object " + std::to_string(image.object));
      const std::string object = std::to_string(image.object);
      const std::string dict = testenv::RunJudge({"qpdf", "--show-object=" + object, pdf.string()}).out;
      ASSERT_TRUE(std::regex_search(dict, std::regex(R"(/Filter\s+(\[\s*)?/CCITTFaxDecode\s*\]?\s)"))) << dict;
      const testenv::JudgeResult raw =
          testenv::RunJudge({"qpdf", "--show-object=" + object, "--raw-stream-data", pdf.string()});
      ASSERT_EQ(raw.exitCode, 0);
      const int width = IntEntry(dict, "Width", 0), height = IntEntry(dict, "Height", 0);
      const int k = IntEntry(dict, "K", 0);
      const bool blackIs1 = TrueEntry(dict, "BlackIs1");
      TVLXCCITTDecoder decoder(width, height, 1, TrueEntry(dict, "EncodedByteAlign"), false);
      std::vector<uint8_t> rows;
      if (k < 0)
        decoder.DecodeGroup4(rows, raw.out);
      else if (k == 0)
        decoder.DecodeGroup3OneD(rows, raw.out);
      else
        decoder.DecodeGroup3TwoD(rows, raw.out);
      EXPECT_EQ(decoder.ErrorText(), "");

      char name[16];
      std::snprintf(name, sizeof name, "-%03d.png", image.number);
      const platform::Bitmap png = platform::LoadImageFile(prefix + name);
      ASSERT_EQ(png.Width(), width);
      ASSERT_EQ(png.Height(), height);
      int mismatches = 0, black = 0;
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
          const bool faxBlack = (rows[size_t(y) * decoder.RowBytes() + x / 8] >> (7 - x % 8)) & 1;
          black += faxBlack;
          // The image's samples: 0 for black unless BlackIs1.
          const bool sampleZero = faxBlack != blackIs1;
          mismatches += sampleZero != (platform::RedOf(png.GetPixel(x, y)) == 0);
        }
      EXPECT_EQ(mismatches, 0);
      if (i < blackCounts.size()) {
        EXPECT_EQ(black, blackCounts[i]);
      }
      ++checked;
    }
  }
  EXPECT_GE(checked, 9);
}

}  // namespace
