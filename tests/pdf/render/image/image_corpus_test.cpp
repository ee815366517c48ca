// Every image of the corpus PDFs: the bytes after the filter chain equal qpdf's filtered stream data,
// and the decoded picture equals what pdfimages extracts (exactly for lossless codings, within 2 a
// sample for JPEG and JPEG 2000).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>

#include "judges.h"
#include "pdf/core/file/TPDFDocument.h"
#include "pdf/core/objects/PDFObjects.h"
#include "pdf/render/image/VellixImageDecoder.h"
#include "platform/graphics/image_file.h"
#include "platform/graphics/jpeg_codec.h"
#include "test_env.h"

namespace fs = std::filesystem;

namespace {

using ListedImage = testenv::PdfImageRow;

std::vector<fs::path> CorpusPdfs() {
  std::vector<fs::path> files;
  std::set<std::string> seen;
  std::ifstream manifest(testenv::CorpusDir() / "MANIFEST.tsv");
  for (std::string line; std::getline(manifest, line);) {
    const std::string path = line.substr(0, line.find('\t'));
    if (path.size() < 4 || path.substr(path.size() - 4) != ".pdf" || path.rfind("damaged/", 0) == 0) continue;
    if (seen.insert(path).second) files.push_back(testenv::CorpusDir() / path);
  }
  return files;
}

TPDFStream* ImageStream(TPDFDocument& document, int object) {
  TPDFIndObj* indirect = document.FindIndObj(object);
  return indirect ? PDFCast<TPDFStream>(indirect->GetObject()) : nullptr;
}

class ImageCorpus : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"pdfimages", "qpdf"})
      ASSERT_TRUE(testenv::HaveJudge(tool)) << tool << " is missing: run scripts/setup";
    ASSERT_TRUE(fs::exists(testenv::CorpusDir() / "MANIFEST.tsv")) << "the corpus is missing: " << testenv::CorpusDir();
  }
};

TEST_F(ImageCorpus, FilterChainGivesQpdfsFilteredData) {
  int compared = 0;
  for (const fs::path& pdf : CorpusPdfs()) {
    const std::vector<ListedImage> images = testenv::PdfImagesList(pdf);
    if (images.empty()) continue;
    TPDFDocument document;
    document.SetLoadPassword("");
    if (!document.LoadFromString(testenv::ReadFile(pdf)) || document.EncryptionState() != 0) continue;
    std::set<int> done;
    for (const ListedImage& image : images) {
      if (!done.insert(image.object).second) continue;
      SCOPED_TRACE(pdf.filename().string() + " object " + std::to_string(image.object));
      TPDFStream* stream = ImageStream(document, image.object);
      ASSERT_NE(stream, nullptr);
      const testenv::JudgeResult qpdf =
          testenv::RunJudge({"qpdf", "--show-object=" + std::to_string(image.object), "--filtered-stream-data",
                             "--decode-level=specialized", pdf.string()});
      if (qpdf.exitCode != 0) continue;  // qpdf could not decode it either
      TPDFDictionary* dict = stream->GetDictionary();
      const TImageFilterResult chain = RunImageFilterChain(dict->GetValue("Filter"), dict->GetValue("DecodeParms"),
                                                           stream->GetData(), {}, size_t{256} << 20);
      EXPECT_TRUE(chain.error.empty()) << chain.error;
      if (chain.finalStep == "DCTDecode") {
        // qpdf decodes JPEG data whatever the decode level: its samples are those of our JPEG bytes.
        const platform::Bitmap samples = platform::DecodeJpegSamples(chain.data);
        std::string rows;
        for (int y = 0; y < samples.Height(); ++y)
          for (int x = 0; x < samples.Width(); ++x) {
            const uint8_t* p = samples.Scanline(y) + size_t(x) * 3;
            rows += {char(p[2]), char(p[1]), char(p[0])};
          }
        EXPECT_TRUE(samples.Format() == platform::PixelFormat::Bgr24 && rows == qpdf.out);
      } else {
        EXPECT_TRUE(chain.data == qpdf.out) << chain.data.size() << " bytes instead of " << qpdf.out.size();
      }
      ++compared;
    }
  }
  EXPECT_GE(compared, 100);
}

// Poppler misreads some codings of the JBIG2 set, and every bitmap-* file codes one picture: they are
// all compared with poppler's picture of the plainest one.
bool JbigSetMember(const fs::path& pdf) {
  return pdf.parent_path().filename() == "jbig2" && pdf.filename().string().rfind("bitmap-", 0) == 0;
}

TEST_F(ImageCorpus, PicturesEqualPdfimages) {
  testenv::TempDir dir;
  int compared = 0;
  int masks = 0;
  testenv::RunJudge({"pdfimages", "-png", (testenv::CorpusDir() / "jbig2" / "bitmap-mmr.pdf").string(),
                     (dir / "jbig2-reference").string()});
  for (const fs::path& pdf : CorpusPdfs()) {
    std::vector<ListedImage> images = testenv::PdfImagesList(pdf);
    if (images.empty()) continue;
    TPDFDocument document;
    document.SetLoadPassword("");
    if (!document.LoadFromString(testenv::ReadFile(pdf)) || document.EncryptionState() != 0) continue;
    const std::string prefix = (dir / pdf.stem().string()).string();
    testenv::RunJudge({"pdfimages", "-png", pdf.string(), prefix});
    for (const ListedImage& image : images) {
      if (image.type == "stencil" || image.type == "smask" || image.type == "mask") {
        // Masks decode, as stencils or as the masks of other images.
        TPDFImageDecoder mask;
        mask.IsMask = image.type != "stencil";
        mask.LoadImageObject(ImageStream(document, image.object));
        EXPECT_TRUE(mask.Decoded()) << pdf.filename().string() << " object " << image.object << ": "
                                    << mask.ErrorText();
        ++masks;
        continue;
      }
      // pdfimages converts CMYK with formulas of its own and blends in-data masks; those are left out.
      if (image.type != "image" || image.colour == "cmyk") continue;
      if (image.coding == "jpx" && image.colour == "icc") continue;
      SCOPED_TRACE(pdf.filename().string() + " object " + std::to_string(image.object));
      TPDFStream* stream = ImageStream(document, image.object);
      ASSERT_NE(stream, nullptr);
      if (stream->GetDictionary()->GetValue("SMaskInData")) continue;
      TPDFImageDecoder decoder;
      decoder.LoadImageObject(stream);
      // User Huffman tables are not read by our JBIG2 decoder: those images are skipped.
      if (JbigSetMember(pdf) && pdf.stem().string().find("custom") != std::string::npos &&
          pdf.stem().string().find("huff") != std::string::npos) {
        EXPECT_FALSE(decoder.Decoded());
        EXPECT_FALSE(decoder.ErrorText().empty());
        continue;
      }
      // Poppler refuses a JBIG2 stream that carries the stand-alone file header.
      if (pdf.stem() == "jbig2_file_header") continue;
      ASSERT_TRUE(decoder.Decoded()) << decoder.ErrorText();
      const platform::Bitmap mine =
          decoder.KeptStream().empty() ? decoder.WorkBitmap() : platform::DecodeImage(decoder.KeptStream());
      char name[16];
      std::snprintf(name, sizeof name, "-%03d.png", image.number);
      const platform::Bitmap theirs =
          platform::LoadImageFile(JbigSetMember(pdf) ? (dir / "jbig2-reference-000.png").string() : prefix + name);
      ASSERT_EQ(mine.Width(), theirs.Width());
      ASSERT_EQ(mine.Height(), theirs.Height());
      // Colour profiles are not applied (poppler applies them): ICC-based images are close, not equal.
      const int tolerance = image.colour == "icc" ? 24 : image.coding == "jpeg" || image.coding == "jpx" ? 2 : 0;
      int worst = 0;
      for (int y = 0; y < mine.Height(); ++y)
        for (int x = 0; x < mine.Width(); ++x) {
          const uint32_t a = mine.GetPixel(x, y), b = theirs.GetPixel(x, y);
          for (int shift : {0, 8, 16})
            worst = std::max(worst, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
        }
      EXPECT_LE(worst, tolerance) << image.coding << " " << image.colour;
      ++compared;
    }
  }
  EXPECT_GE(compared, 100);
  EXPECT_GE(masks, 100);
}

}  // namespace
