// CMYK JPEG images look as MuPDF shows them. An Adobe file stores inverted values, yet PDF readers take
// the samples as the decoder gives them and leave the inversion to the Decode array, which such files
// carry. MuPDF is asked for its CMYK pixels, so the judge is the ink itself, and both sides go to RGB
// through our colour manager (MuPDF's own CMYK to RGB formula is a plainer one).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../graphics/ReferenceRender.h"
#include "../render_test_objects.h"
#include "judges.h"
#include "pdf/render/color/VellixColorManagement.h"
#include "pdf/render/graphics/TPDFPinxel.h"
#include "pdf/render/image/VellixImageDecoder.h"
#include "pdf_builder.h"
#include "platform/graphics/bitmap.h"
#include "test_env.h"

namespace {

// A 48 x 48 picture of crossing ramps, made CMYK by ImageMagick (an Adobe file).
std::string CmykJpeg(const testenv::TempDir& dir, const std::vector<std::string>& options) {
  std::vector<std::string> argv = {"convert",  "-size",      "48x48",       "gradient:cyan-yellow",
                                   "(",        "-size",      "48x48",       "gradient:red-blue",
                                   "-rotate",  "90",         ")",           "-compose",
                                   "multiply", "-composite", "-colorspace", "CMYK",
                                   "-quality", "95"};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.push_back((dir / "cmyk.jpg").string());
  const testenv::JudgeResult made = testenv::RunJudge(argv);
  EXPECT_EQ(made.exitCode, 0) << made.Output();
  return testenv::ReadFile(dir / "cmyk.jpg");
}

// MuPDF's CMYK rendering of the page (a PAM file), each pixel through our colour manager.
platform::Bitmap MutoolInkAsRgb(const reference::PdfPage& page, const testenv::TempDir& dir) {
  const auto pdf = dir / "page.pdf", pam = dir / "page.pam";
  testenv::WriteFile(pdf, reference::BuildPdf(page));
  const testenv::JudgeResult drawn = testenv::RunJudge(
      {"mutool", "draw", "-q", "-r", "72", "-A", "0", "-c", "cmyk", "-o", pam.string(), pdf.string()});
  EXPECT_EQ(drawn.exitCode, 0) << drawn.Output();
  const std::string bytes = testenv::ReadFile(pam);
  const size_t end = bytes.find("ENDHDR\n");
  if (end == std::string::npos || bytes.find("DEPTH 4") == std::string::npos) return {};
  const int size = page.size;
  const size_t at = end + 7;
  if (bytes.size() < at + size_t(size) * size_t(size) * 4) return {};
  platform::Bitmap out(size, size, platform::PixelFormat::Bgr24);
  TPDFSimpleColorManager manager;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const size_t p = at + (size_t(y) * size_t(size) + size_t(x)) * 4;
      double cmyk[4], rgb[3];
      for (int k = 0; k < 4; ++k) cmyk[k] = uint8_t(bytes[p + size_t(k)]) / 255.0;
      manager.CMYKToRGB(cmyk, rgb);
      const TColor c = manager.RGBToColor(rgb);
      out.SetPixel(x, y, platform::MakeArgb(255, c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF));
    }
  return out;
}

struct CmykCase {
  const char* name;
  std::vector<std::string> options;  // ImageMagick's
  std::string decode;
};

class CmykJpegImages : public ::testing::TestWithParam<CmykCase> {};

TEST_P(CmykJpegImages, LookAsMutoolShowsThem) {
  ASSERT_TRUE(testenv::HaveJudge("convert")) << "ImageMagick's convert is missing";
  ASSERT_TRUE(testenv::HaveJudge("mutool")) << "mutool is missing";
  const CmykCase& c = GetParam();
  testenv::TempDir dir;
  const std::string jpeg = CmykJpeg(dir, c.options);
  ASSERT_FALSE(jpeg.empty());
  const std::string image =
      "/Type /XObject /Subtype /Image /Width 48 /Height 48 /BitsPerComponent 8 /ColorSpace /DeviceCMYK "
      "/Filter [/ASCIIHexDecode /DCTDecode] " +
      c.decode;
  reference::PdfPage page;
  page.size = 64;
  page.content = "q 48 0 0 48 8 8 cm /Im0 Do Q";
  page.resources = "/XObject << /Im0 5 0 R >>";
  page.objects = {testpdf::StreamBody(testpdf::HexData(jpeg), image)};

  rendertest::Objects objects;
  TPDFStream* stream = objects.Stream("<< " + image + " >>", testpdf::HexData(jpeg), 5);
  TPDFImageDecoder decoder;
  decoder.LoadImageObject(stream);
  ASSERT_TRUE(decoder.Decoded()) << decoder.ErrorText();
  platform::Bitmap ours(64, 64, platform::PixelFormat::Bgr24);
  ours.Fill(0xFFFFFFFF);
  {
    TPDFPinxel canvas;
    TGDIPlusSettings settings;
    settings.flags[0] = false;
    canvas.AttachCanvas(ours, settings);
    ASSERT_TRUE(decoder.DrawToCanvas(canvas, {48, 0, 0, 48, 8, 8}, 0)) << decoder.ErrorText();
  }

  const platform::Bitmap ink = MutoolInkAsRgb(page, dir);
  ASSERT_FALSE(ink.Empty());
  EXPECT_GT(reference::Psnr(ours, ink), 40.0) << "ink values differ from MuPDF's";

  // The inversion matters: the same samples read as stored are far away.
  reference::PdfPage flipped = page;
  std::string& body = flipped.objects[0];
  const size_t at = body.find("/Decode");
  if (at == std::string::npos)
    body.insert(body.find("/Filter"), "/Decode [1 0 1 0 1 0 1 0] ");
  else
    body.erase(at, body.find(']', at) + 1 - at);
  EXPECT_LT(reference::Psnr(ours, MutoolInkAsRgb(flipped, dir)), 25.0) << "the inversion changes too little to tell";
}

INSTANTIATE_TEST_SUITE_P(
    AdobeFiles, CmykJpegImages,
    ::testing::Values(CmykCase{"Ycck", {"-sampling-factor", "1x1"}, ""},
                      CmykCase{"YcckWithDecode", {"-sampling-factor", "1x1"}, "/Decode [1 0 1 0 1 0 1 0]"},
                      CmykCase{"SubsampledYcck", {"-sampling-factor", "2x2"}, ""},
                      CmykCase{"SubsampledYcckWithDecode", {"-sampling-factor", "2x2"}, "/Decode [1 0 1 0 1 0 1 0]"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
