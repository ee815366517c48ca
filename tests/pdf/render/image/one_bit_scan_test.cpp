// A one-bit scan (300 dpi: lines of word-like marks, fine hatching, a checkerboard of single pixels)
// drawn at 72 dpi with the picture quality the import asks for, judged against a supersampled
// reference: MuPDF's drawing at 288 dpi averaged down 4 x 4. Ours must come within 1 dB of MuPDF's own
// 72 dpi drawing, as an image mask and as a one-bit grey picture, from plain bits and from fax data
// (which is reduced row by row as it is decoded).
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "pdf/core/facade/TPDFRenderServices.h"
#include "pdf/render/VellixRenderServices.h"
#include "tests/pdf/render/image/SupersampledReference.h"
#include "tests/support/judges.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/test_env.h"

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

// The scan as netpbm's pbmtog3 codes it (Group 3, one-dimensional; a 1 bit black).
std::string FaxCoded(const std::string& bits) {
  testenv::TempDir dir;
  const std::filesystem::path pbm = dir / "scan.pbm";
  testenv::WriteFile(pbm, "P4\n" + std::to_string(kWidth) + " " + std::to_string(kHeight) + "\n" + bits);
  const testenv::JudgeResult coded = testenv::RunJudge({"pbmtog3", "-nofixedwidth", pbm.string()});
  EXPECT_EQ(coded.exitCode, 0) << coded.Output();
  return coded.out;
}

struct ScanKind {
  const char* name;
  bool imageMask;
  bool fax;
};

// A page of 144 x 192 points filled by the scan. Fax data gives 0 for black (the ink) as the Decode
// array [1 0] does for the plain bits.
std::string ScanPdf(const ScanKind& scan) {
  const std::string kind = scan.imageMask ? "/ImageMask true" : "/ColorSpace /DeviceGray";
  const std::string size = std::to_string(kWidth) + " /Height " + std::to_string(kHeight);
  const std::string data = scan.fax ? FaxCoded(ScanBits()) : testpdf::HexData(ScanBits());
  const std::string filter = scan.fax ? "/Filter /CCITTFaxDecode /DecodeParms << /K 0 /Columns " +
                                            std::to_string(kWidth) + " /Rows " + std::to_string(kHeight) + " >>"
                                      : "/Filter /ASCIIHexDecode /Decode [1 0]";
  testpdf::PdfBuilder pdf;
  pdf.Add(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Add(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.Add(3,
          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 144 192] /Resources << /XObject << /Im0 5 0 R >> >> "
          "/Contents 4 0 R >>");
  pdf.Add(4, testpdf::StreamBody("q 144 0 0 192 0 0 cm 0 g /Im0 Do Q\n"));
  pdf.Add(5, testpdf::StreamBody(data, "/Type /XObject /Subtype /Image /Width " + size + " /BitsPerComponent 1 " +
                                           filter + " " + kind));
  return pdf.Build();
}

class OneBitScan : public ::testing::TestWithParam<ScanKind> {
 protected:
  void SetUp() override {
    for (const char* judge : {"mutool", "pbmtog3"})
      ASSERT_TRUE(testenv::HaveJudge(judge)) << judge << " is missing: run scripts/setup";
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

INSTANTIATE_TEST_SUITE_P(Kinds, OneBitScan,
                         ::testing::Values(ScanKind{"ImageMask", true, false}, ScanKind{"OneBitGrey", false, false},
                                           ScanKind{"FaxImageMask", true, true},
                                           ScanKind{"FaxOneBitGrey", false, true}),
                         [](const ::testing::TestParamInfo<ScanKind>& info) { return std::string(info.param.name); });

}  // namespace
