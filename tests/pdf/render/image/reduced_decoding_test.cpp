// Pictures decoded for the size they are drawn at: a fax-coded page (coded by netpbm's pbmtog3), a JBIG2
// page and a JPEG, decoded for a draw far below their size, against the full decoding box-filtered to the
// same grid.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "../render_test_objects.h"
#include "judges.h"
#include "pdf/render/image/ImageReduction.h"
#include "pdf/render/image/VellixImageDecoder.h"
#include "platform/graphics/image_file.h"
#include "test_env.h"

namespace {

// A scan-like page: rows of word-like runs, a block of single-pixel dither and a rule; 1 the ink.
struct Page {
  int width = 0, height = 0;
  std::string bits;  // rows of whole bytes, first pixel in the top bit
  bool Ink(int x, int y) const {
    return uint8_t(bits[size_t(y) * size_t((width + 7) / 8) + size_t(x / 8)]) & (0x80 >> (x % 8));
  }
};

Page ScanPage(int width, int height) {
  Page page{width, height, std::string(size_t((width + 7) / 8) * size_t(height), '\0')};
  auto ink = [&](int x, int y) {
    page.bits[size_t(y) * size_t((width + 7) / 8) + size_t(x / 8)] |= char(0x80 >> (x % 8));
  };
  std::mt19937 random(5);
  for (int line = 10; line + 20 < height / 2; line += 28)
    for (int x = 10; x < width - 10;) {
      const int word = 10 + int(random() % 70);
      for (int i = x; i < std::min(x + word, width - 10); ++i)
        if (random() % 3)
          for (int y = line; y < line + 18; ++y) ink(i, y);
      x += word + 9;
    }
  for (int y = height / 2; y < height - 40; ++y)
    for (int x = 0; x < width; ++x)
      if ((x + y) % 2) ink(x, y);
  for (int y = height - 30; y < height - 27; ++y)
    for (int x = 0; x < width; ++x) ink(x, y);
  return page;
}

std::string Pbmtog3(const Page& page) {
  testenv::TempDir dir;
  const std::filesystem::path pbm = dir / "page.pbm";
  testenv::WriteFile(pbm, "P4\n" + std::to_string(page.width) + " " + std::to_string(page.height) + "\n" + page.bits);
  const testenv::JudgeResult coded = testenv::RunJudge({"pbmtog3", "-nofixedwidth", pbm.string()});
  EXPECT_EQ(coded.exitCode, 0) << coded.Output();
  return coded.out;
}

platform::Bitmap Picture(const TPDFImageDecoder& decoder) {
  if (!decoder.KeptStream().empty()) return platform::DecodeImage(decoder.KeptStream());
  return decoder.WorkBitmap();
}

// The share of ink in each block of fx x fy pixels (the last blocks partly), as 0..255.
int InkShare(const Page& page, int bx, int by, int fx, int fy) {
  int ink = 0, count = 0;
  for (int y = by * fy; y < std::min(page.height, (by + 1) * fy); ++y)
    for (int x = bx * fx; x < std::min(page.width, (bx + 1) * fx); ++x, ++count) ink += page.Ink(x, y);
  return int(std::lround(255.0 * ink / count));
}

TEST(ReducedDecoding, FaxPageDrawnSmallIsTheBoxFilteredFullPage) {
  ASSERT_TRUE(testenv::HaveJudge("pbmtog3"));
  const Page page = ScanPage(1203, 917);
  const std::string coded = Pbmtog3(page);
  ASSERT_FALSE(coded.empty());
  struct Case {
    const char* kind;
    double across, down;  // device pixels the picture spans
    int fx, fy;           // the reduction expected
  };
  for (const Case& c : {Case{"/ImageMask true", 148, 112, 4, 4}, Case{"/ImageMask true", 70, 150, 8, 3},
                        Case{"/ColorSpace /DeviceGray /BitsPerComponent 1", 80, 89, 7, 5}}) {
    SCOPED_TRACE(std::string(c.kind) + " drawn " + std::to_string(c.across) + " x " + std::to_string(c.down));
    const bool stencil = std::string(c.kind).find("ImageMask") != std::string::npos;
    rendertest::Objects objects;
    TPDFStream* stream =
        objects.Stream("<< /Type /XObject /Subtype /Image /Width 1203 /Height 917 " + std::string(c.kind) +
                           " /Filter /CCITTFaxDecode /DecodeParms << /K 0 /Columns 1203 /Rows 917 >> >>",
                       coded);
    TPDFImageDecoder reduced;
    reduced.DrawnSize = {c.across, c.down};
    reduced.LoadImageObject(stream);
    ASSERT_TRUE(reduced.Decoded()) << reduced.ErrorText();
    const platform::Bitmap picture = Picture(reduced);
    ASSERT_EQ(picture.Width(), (1203 + c.fx - 1) / c.fx);
    ASSERT_EQ(picture.Height(), (917 + c.fy - 1) / c.fy);
    int worst = 0;
    for (int y = 0; y < picture.Height(); ++y)
      for (int x = 0; x < picture.Width(); ++x) {
        const int share = InkShare(page, x, y, c.fx, c.fy);
        // A stencil's coverage is the share that paints (the ink); a grey picture's the paper.
        const int value = platform::RedOf(picture.GetPixel(x, y));
        worst = std::max(worst, std::abs(value - (stencil ? share : 255 - share)));
      }
    EXPECT_LE(worst, 1);
    // Drawn at or above its size the picture is decoded whole, one bit deep.
    TPDFImageDecoder whole;
    whole.DrawnSize = {1203, 917};
    whole.LoadImageObject(stream);
    ASSERT_TRUE(whole.Decoded()) << whole.ErrorText();
    const platform::Bitmap full = Picture(whole);
    EXPECT_EQ(full.Width(), 1203);
    EXPECT_EQ(full.Format(), platform::PixelFormat::Mono1);
    EXPECT_TRUE(whole.Covers({2000, 2000}));
    EXPECT_TRUE(reduced.Covers({c.across / 2, c.down}));
    EXPECT_FALSE(reduced.Covers({c.across * 2, c.down}));
  }
}

// A JBIG2 page (a corpus picture, pulled out by poppler's pdfimages) drawn at a tenth of its size.
TEST(ReducedDecoding, JbigPageDrawnSmallIsTheBoxFilteredFullPage) {
  ASSERT_TRUE(testenv::HaveJudge("pdfimages"));
  testenv::TempDir dir;
  const testenv::JudgeResult pulled = testenv::RunJudge(
      {"pdfimages", "-jbig2", (testenv::CorpusDir() / "jbig2/bitmap-composite-and-xnor-text.pdf").string(),
       (dir / "img").string()});
  ASSERT_EQ(pulled.exitCode, 0) << pulled.Output();
  std::string data, globals;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    if (entry.path().extension() == ".jb2e") data = testenv::ReadFile(entry.path());
    if (entry.path().extension() == ".jb2g") globals = testenv::ReadFile(entry.path());
  }
  ASSERT_FALSE(data.empty());
  rendertest::Objects objects;
  objects.Stream("<< >>", globals, 7);
  TPDFStream* stream = objects.Stream(
      "<< /Type /XObject /Subtype /Image /Width 399 /Height 400 /ColorSpace /DeviceGray /BitsPerComponent 1 "
      "/Filter /JBIG2Decode" +
          std::string(globals.empty() ? "" : " /DecodeParms << /JBIG2Globals 7 0 R >>") + " >>",
      data);
  TPDFImageDecoder whole, reduced;
  whole.LoadImageObject(stream);
  reduced.DrawnSize = {38, 38};
  reduced.LoadImageObject(stream);
  ASSERT_TRUE(whole.Decoded()) << whole.ErrorText();
  ASSERT_TRUE(reduced.Decoded()) << reduced.ErrorText();
  const platform::Bitmap full = Picture(whole), small = Picture(reduced);
  ASSERT_EQ(full.Width(), 399);
  ASSERT_EQ(small.Width(), 80);
  ASSERT_EQ(small.Height(), 80);
  int worst = 0;
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 80; ++x) {
      int white = 0, count = 0;
      for (int v = 5 * y; v < std::min(400, 5 * y + 5); ++v)
        for (int u = 5 * x; u < std::min(399, 5 * x + 5); ++u, ++count)
          white += platform::RedOf(full.GetPixel(u, v)) == 255;
      worst = std::max(worst,
                       std::abs(int(std::lround(255.0 * white / count)) - int(platform::RedOf(small.GetPixel(x, y)))));
    }
  EXPECT_LE(worst, 1);
}

// A colour JPEG drawn at a sixteenth of its size is decoded at a reduced DCT scale, close to the full
// picture box-filtered. With a soft mask it is reduced together with the mask: the colours weighted by
// their alpha (what the mask hides does not bleed into what it shows), the alpha the plain mean.
TEST(ReducedDecoding, JpegIsDecodedAtTheDrawnSizeAndWithItsSoftMask) {
  constexpr int kW = 960, kH = 720;
  platform::Bitmap source(kW, kH, platform::PixelFormat::Bgr24);
  std::string alpha(size_t(kW) * kH, '\0');
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      uint8_t* px = source.Scanline(y) + 3 * x;
      px[0] = uint8_t(x * 255 / kW), px[1] = uint8_t(y * 255 / kH), px[2] = uint8_t((x / 40 + y / 40) % 2 ? 200 : 40);
      alpha[size_t(y) * kW + size_t(x)] = char(x < kW / 2 ? 255 : (y % 2 ? 255 : 0));
    }
  const std::string jpeg = platform::EncodeImage(source, platform::ImageFormat::Jpeg, 95);
  const std::string size = " /Width " + std::to_string(kW) + " /Height " + std::to_string(kH);
  rendertest::Objects objects;
  objects.Stream("<< /Type /XObject /Subtype /Image" + size + " /ColorSpace /DeviceGray /BitsPerComponent 8 >>", alpha,
                 6);
  const std::string dictionary =
      "<< /Type /XObject /Subtype /Image" + size + " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode";
  TPDFStream* plain = objects.Stream(dictionary + " >>", jpeg);
  TPDFStream* masked = objects.Stream(dictionary + " /SMask 6 0 R >>", jpeg);
  auto decode = [&](TPDFStream* image, TPDFImageDecoder::TDrawnSize drawn) {
    auto decoder = std::make_unique<TPDFImageDecoder>();
    decoder->DrawnSize = drawn;
    decoder->LoadImageObject(image);
    return decoder;
  };
  const auto whole = decode(plain, {});
  const auto reduced = decode(plain, {58, 43});
  ASSERT_TRUE(whole->Decoded()) << whole->ErrorText();
  ASSERT_TRUE(reduced->Decoded()) << reduced->ErrorText();
  const platform::Bitmap full = Picture(*whole), small = Picture(*reduced);
  ASSERT_EQ(full.Width(), kW);
  ASSERT_EQ(small.Width(), kW / 8);
  ASSERT_EQ(small.Height(), kH / 8);
  double worst = 0;
  for (int y = 0; y < small.Height(); ++y)
    for (int x = 0; x < small.Width(); ++x)
      for (int shift = 0; shift < 24; shift += 8) {
        double sum = 0;
        for (int v = 0; v < 8; ++v)
          for (int u = 0; u < 8; ++u) sum += (full.GetPixel(8 * x + u, 8 * y + v) >> shift) & 0xFF;
        worst = std::max(worst, std::fabs(sum / 64 - ((small.GetPixel(x, y) >> shift) & 0xFF)));
      }
  EXPECT_LE(worst, 12) << "largest difference from the box-filtered full picture";

  const auto withMask = decode(masked, {58, 43});
  const auto maskedWhole = decode(masked, {});
  ASSERT_TRUE(withMask->Decoded()) << withMask->ErrorText();
  ASSERT_TRUE(maskedWhole->Decoded()) << maskedWhole->ErrorText();
  EXPECT_EQ(withMask->MaskKind(), mkSoft);
  const platform::Bitmap &colours = withMask->WorkBitmap(), &alphas = withMask->MaskBitmap();
  const platform::Bitmap &fullColours = maskedWhole->WorkBitmap(), &fullAlphas = maskedWhole->MaskBitmap();
  ASSERT_EQ(colours.Width(), kW / 8);
  ASSERT_EQ(alphas.Width(), kW / 8);
  ASSERT_EQ(fullAlphas.Width(), kW);
  double worstColour = 0, worstAlpha = 0;
  for (int y = 0; y < colours.Height(); ++y)
    for (int x = 0; x < colours.Width(); ++x) {
      double alphaSum = 0, weighted[3] = {0, 0, 0};
      for (int v = 0; v < 8; ++v)
        for (int u = 0; u < 8; ++u) {
          const double a = platform::BlueOf(fullAlphas.GetPixel(8 * x + u, 8 * y + v));
          alphaSum += a;
          for (int c = 0; c < 3; ++c)
            weighted[c] += a * ((fullColours.GetPixel(8 * x + u, 8 * y + v) >> (8 * c)) & 0xFF);
        }
      worstAlpha = std::max(worstAlpha, std::fabs(alphaSum / 64 - platform::BlueOf(alphas.GetPixel(x, y))));
      for (int c = 0; c < 3; ++c)
        worstColour =
            std::max(worstColour, std::fabs(weighted[c] / alphaSum - ((colours.GetPixel(x, y) >> (8 * c)) & 0xFF)));
    }
  EXPECT_LE(worstAlpha, 1);
  EXPECT_LE(worstColour, 2) << "largest difference from the alpha-weighted full picture";
}

}  // namespace

namespace {

// Bytes reduced as they come, in pieces of any length (as inflating hands them over), give what the
// reduction of the whole samples gives, for blocks that do and do not divide the picture and for data
// that ends early (the rows not given are zeros).
TEST(ReducedDecoding, RowsReducedAsTheyComeMatchTheWholeReduction) {
  std::mt19937 random(11);
  const struct {
    int width, height, components, fx, fy;
    size_t cut;  // bytes left out at the end
  } cases[] = {{101, 37, 1, 7, 5, 0}, {64, 64, 3, 8, 8, 0}, {95, 41, 4, 3, 9, 0}, {77, 50, 1, 6, 4, 77 * 13 + 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    std::string samples(size_t(c.width) * size_t(c.height) * size_t(c.components), '\0');
    for (char& b : samples) b = char(random() % 256);
    samples.resize(samples.size() - c.cut);
    int bits = 8;
    const std::string whole =
        imagereduction::ReduceSamples(samples, c.width, c.height, c.components, bits, c.fx, c.fy, true);
    imagereduction::TByteRowReducer reducer(c.width, c.height, c.components, c.fx, c.fy);
    for (size_t at = 0; at < samples.size();) {
      const size_t piece = std::min(samples.size() - at, size_t(1 + random() % 300));
      reducer.Add(samples.data() + at, piece);
      at += piece;
    }
    EXPECT_EQ(reducer.Width(), (c.width + c.fx - 1) / c.fx);
    EXPECT_EQ(reducer.Height(), (c.height + c.fy - 1) / c.fy);
    EXPECT_EQ(reducer.Finish(), whole);
  }
}

}  // namespace
