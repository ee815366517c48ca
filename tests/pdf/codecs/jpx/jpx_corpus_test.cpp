// The JPEG 2000 images of the corpus PDFs (grey and RGB, coded by JPXDecode alone) load into the same
// pixels pdfimages extracts from them. qpdf hands over each image's coded bytes. Images that carry their
// soft mask in the codestream (SMaskInData) are judged by opj_decompress instead: poppler blends them
// with the mask's matte colour on extraction.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "pdf/codecs/jpx/VellixJpeg2000Bitmap.h"
#include "pdf/core/objects/VellixStreams.h"
#include "platform/graphics/image_file.h"
#include "tests/support/judges.h"
#include "tests/support/test_env.h"

namespace fs = std::filesystem;

namespace {

using ListedImage = testenv::PdfImageRow;

// Grey and RGB JPEG 2000 image objects, as pdfimages lists them.
std::vector<ListedImage> JpxImages(const fs::path& pdf) {
  std::vector<ListedImage> images = testenv::PdfImagesList(pdf);
  std::erase_if(images, [](const ListedImage& image) {
    return image.type != "image" || image.coding != "jpx" || (image.colour != "gray" && image.colour != "rgb");
  });
  return images;
}

TEST(Jpeg2000Corpus, ImagesMatchPdfimages) {
  for (const char* tool : {"pdfimages", "qpdf"}) ASSERT_TRUE(testenv::HaveJudge(tool)) << tool;
  std::ifstream manifest(testenv::CorpusDir() / "MANIFEST.tsv");
  ASSERT_TRUE(manifest) << "the corpus is missing";
  testenv::TempDir dir;
  int checked = 0;
  for (std::string line; std::getline(manifest, line);) {
    if (line.rfind("jpx/", 0) != 0 || line.find(".pdf\t") == std::string::npos) continue;
    const fs::path pdf = testenv::CorpusDir() / line.substr(0, line.find('\t'));
    SCOPED_TRACE(pdf.filename().string());
    const std::string prefix = (dir / pdf.stem().string()).string();
    testenv::RunJudge({"pdfimages", "-png", pdf.string(), prefix});
    for (const ListedImage& image : JpxImages(pdf)) {
      const std::string object = std::to_string(image.object);
      SCOPED_TRACE("object " + object);
      const std::string dict = testenv::RunJudge({"qpdf", "--show-object=" + object, pdf.string()}).out;
      if (!std::regex_search(dict, std::regex(R"(/Filter\s+(\[\s*)?/JPXDecode\s*\]?\s)"))) continue;
      const std::string raw =
          testenv::RunJudge({"qpdf", "--show-object=" + object, "--raw-stream-data", pdf.string()}).out;
      TVellixMemoryStream stream(raw);
      TJpeg2000Bitmap bitmap;
      ASSERT_NO_THROW(bitmap.LoadFromStream(stream));

      char name[16];
      std::snprintf(name, sizeof name, "-%03d.png", image.number);
      fs::path reference = prefix + name;
      if (dict.find("/SMaskInData") != std::string::npos) {
        const fs::path coded = dir / (object + ".jp2");
        reference = dir / (object + "-opj.png");
        testenv::WriteFile(coded, raw);
        ASSERT_EQ(testenv::RunJudge({"opj_decompress", "-i", coded.string(), "-o", reference.string()}).exitCode, 0);
      }
      const platform::Bitmap png = platform::LoadImageFile(reference);
      ASSERT_EQ(bitmap.Width(), png.Width());
      ASSERT_EQ(bitmap.Height(), png.Height());
      int worst = 0;
      for (int y = 0; y < png.Height(); ++y)
        for (int x = 0; x < png.Width(); ++x) {
          const uint32_t a = bitmap.GetPixel(x, y), b = png.GetPixel(x, y);
          for (int shift : {0, 8, 16})
            worst = std::max(worst, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
        }
      EXPECT_LE(worst, 1);
      ++checked;
    }
  }
  EXPECT_GE(checked, 10);
}

}  // namespace
