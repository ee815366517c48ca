// Pictures drawn much smaller than their size, with the picture quality the import asks for: a colour
// picture with a soft mask (a book's cover), the same picture shrunk 25 times, and a stencil and a
// one-bit picture shrunk 20 times. Each page at 72 dpi is scored against a supersampled reference
// (MuPDF at 288 dpi averaged down 4 x 4); ours must come within 1 dB of MuPDF's own 72 dpi drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "pdf/core/objects/VellixFlate.h"
#include "tests/pdf/render/image/SupersampledReference.h"
#include "tests/pdf/render/interpreter/JudgedPages.h"
#include "tests/support/pdf_builder.h"

namespace {

constexpr int kWidth = 1366, kHeight = 2048;

// A colour picture with what shrinking loses first: one-pixel rules, dots and rows of thin strokes over
// a colour ramp.
std::string CoverSamples() {
  std::string rgb;
  rgb.reserve(size_t(kWidth) * kHeight * 3);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      uint8_t r = uint8_t(x * 255 / kWidth), g = uint8_t(y * 255 / kHeight), b = 128;
      if (y % 37 == 0 || x % 53 == 0)
        r = g = b = 0;
      else if ((x / 3 + y / 3) % 29 == 0)
        r = g = b = 255;
      else if (y > 600 && y < 900 && x % 6 < 2 && y % 8 < 5)
        r = g = b = 20;
      rgb += {char(r), char(g), char(b)};
    }
  return rgb;
}

// A soft mask fading out towards the picture's corners.
std::string FadingMask() {
  std::string mask;
  mask.reserve(size_t(kWidth) * kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const double d = std::hypot((x - kWidth / 2.0) / (kWidth / 2.0), (y - kHeight / 2.0) / (kHeight / 2.0));
      mask += char(std::lround(std::clamp((1.1 - d) * 800, 0.0, 255.0)));
    }
  return mask;
}

// One bit a pixel, 1 the ink: hatching of one-pixel lines and a checkerboard of single pixels.
std::string ScanBits(int width, int height) {
  const size_t row = size_t(width + 7) / 8;
  std::string bits(row * size_t(height), '\0');
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if ((y < height / 2 && x % 7 == 0) || (y >= height / 2 && (x + y) % 2 == 0) || y % 41 == 0)
        bits[size_t(y) * row + size_t(x) / 8] |= char(0x80 >> (x % 8));
  return bits;
}

std::string Image(const std::string& samples, int width, int height, const std::string& entries) {
  return testpdf::StreamBody(FlateCompressStr(samples),
                             "/Type /XObject /Subtype /Image /Width " + std::to_string(width) + " /Height " +
                                 std::to_string(height) + " /Filter /FlateDecode " + entries);
}

class PictureSmoothing : public pagejudges::JudgedPageTest {
 protected:
  static void Judge(const std::string& name, const pagejudges::OnePage& page) {
    SCOPED_TRACE(name);
    const supersampled::Scores scores = supersampled::ScoreAt72Dpi(pagejudges::OnePagePdf(page));
    EXPECT_EQ(scores.note, "");
    EXPECT_GE(scores.ours, scores.mutool - 1) << "ours " << scores.ours << " dB, mutool's " << scores.mutool << " dB";
  }
};

TEST_F(PictureSmoothing, ShrunkPicturesWithinOneDecibelOfMutool) {
  const std::string cover = CoverSamples();
  const std::string rgb = "/BitsPerComponent 8 /ColorSpace /DeviceRGB";
  Judge("a picture with a soft mask, shrunk 3.4 times",
        {396,
         594,
         "/XObject << /I 10 0 R >>",
         "q 396 0 0 594 0 0 cm /I Do Q",
         {Image(cover, kWidth, kHeight, rgb + " /SMask 11 0 R"),
          Image(FadingMask(), kWidth, kHeight, "/BitsPerComponent 8 /ColorSpace /DeviceGray")}});
  Judge(
      "a picture shrunk 25 times",
      {76, 104, "/XObject << /I 10 0 R >>", "q 54.6 0 0 81.9 10 10 cm /I Do Q", {Image(cover, kWidth, kHeight, rgb)}});
  const std::string bits = ScanBits(1200, 1600);
  Judge("a stencil shrunk 20 times", {80,
                                      100,
                                      "/XObject << /I 10 0 R >>",
                                      "0 0 0.6 rg q 60 0 0 80 10 10 cm /I Do Q",
                                      {Image(bits, 1200, 1600, "/ImageMask true /BitsPerComponent 1")}});
  Judge("a one-bit picture shrunk 20 times",
        {80,
         100,
         "/XObject << /I 10 0 R >>",
         "q 60 0 0 80 10 10 cm /I Do Q",
         {Image(bits, 1200, 1600, "/BitsPerComponent 1 /ColorSpace /DeviceGray /Decode [1 0]")}});
}

}  // namespace
