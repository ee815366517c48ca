// A one-bit scan (300 dpi: lines of word-like marks, fine hatching, a checkerboard of single pixels)
// drawn at 72 dpi with the picture quality the import asks for, judged against a supersampled
// reference: MuPDF's drawing at 288 dpi averaged down 4 x 4. Ours must come within 1 dB of MuPDF's own
// 72 dpi drawing, as an image mask and as a one-bit grey picture.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "pdf/core/facade/TPDFRenderServices.h"
#include "pdf/render/VellixRenderServices.h"
#include "tests/pdf/render/image/SupersampledReference.h"
#include "tests/support/judges.h"
#include "tests/support/pdf_builder.h"

namespace {

constexpr int kWidth = 600, kHeight = 800;  // 2 x 2.67 inches at 300 dpi

// Rows of the scan, one bit a pixel, 1 the ink.
std::string ScanBits() {
  const size_t row = (kWidth + 7) / 8;
  std::string bits(row * kHeight, '\0');
  auto ink = [&](int x, int y) { bits[size_t(y) * row + size_t(x) / 8] |= char(0x80 >> (x % 8)); };
  std::mt19937 random(11);
  // Text: lines of words made of thin vertical strokes, as small print scanned.
  for (int line = 20; line + 24 < 400; line += 34)
    for (int x = 20; x < kWidth - 20;) {
      const int word = 20 + int(random() % 60);
      for (int i = x; i < std::min(x + word, kWidth - 20); ++i)
        if (i % 5 < 2)
          for (int y = line; y < line + 24; ++y) ink(i, y);
      x += word + 12;
    }
  // Hatching: two-pixel lines four pixels apart, then diagonals.
  for (int y = 420; y < 560; ++y)
    for (int x = 20; x < kWidth - 20; ++x)
      if (y % 4 < 2) ink(x, y);
  for (int y = 580; y < 680; ++y)
    for (int x = 20; x < kWidth - 20; ++x)
      if ((x + y) % 6 < 2) ink(x, y);
  // Single pixels in a checkerboard: grey once shrunk.
  for (int y = 700; y < 780; ++y)
    for (int x = 20; x < kWidth - 20; ++x)
      if ((x + y) % 2) ink(x, y);
  return bits;
}

// A page of 144 x 192 points filled by the scan.
std::string ScanPdf(bool imageMask) {
  const std::string kind = imageMask ? "/ImageMask true /Decode [1 0]" : "/ColorSpace /DeviceGray /Decode [1 0]";
  testpdf::PdfBuilder pdf;
  pdf.Add(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Add(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.Add(3,
          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 144 192] /Resources << /XObject << /Im0 5 0 R >> >> "
          "/Contents 4 0 R >>");
  pdf.Add(4, testpdf::StreamBody("q 144 0 0 192 0 0 cm 0 g /Im0 Do Q\n"));
  pdf.Add(5, testpdf::StreamBody(testpdf::HexData(ScanBits()),
                                 "/Type /XObject /Subtype /Image /Width " + std::to_string(kWidth) + " /Height " +
                                     std::to_string(kHeight) + " /BitsPerComponent 1 /Filter /ASCIIHexDecode " + kind));
  return pdf.Build();
}

class OneBitScan : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testenv::HaveJudge("mutool")) << "mutool is missing: run scripts/setup";
    InstallVellixRenderServices();
  }
  void TearDown() override { RegisterPDFRenderServices(nullptr); }
};

TEST_P(OneBitScan, At72DpiWithinOneDecibelOfMutool) {
  const supersampled::Scores scores = supersampled::ScoreAt72Dpi(ScanPdf(GetParam()));
  EXPECT_EQ(scores.note, "");
  RecordProperty("ours_db", std::to_string(scores.ours));
  RecordProperty("mutool_db", std::to_string(scores.mutool));
  EXPECT_GE(scores.ours, scores.mutool - 1) << "ours " << scores.ours << " dB, mutool's " << scores.mutool << " dB";
}

INSTANTIATE_TEST_SUITE_P(Kinds, OneBitScan, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "ImageMask" : "OneBitGrey");
                         });

}  // namespace
