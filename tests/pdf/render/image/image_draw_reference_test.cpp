// Decoded images drawn onto the canvas look as pdftoppm draws the same one-image pages: samples through
// Decode and colour spaces, stencils in the fill colour, soft masks and colour keys over the page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../graphics/ReferenceRender.h"
#include "../render_test_objects.h"
#include "judges.h"
#include "pdf/render/graphics/TPDFPinxel.h"
#include "pdf/render/image/VellixImageDecoder.h"
#include "pdf_builder.h"

namespace {

struct DrawCase {
  const char* name;
  std::string dictionary;  // the image's entries besides Type, Subtype, Length and Filter
  std::string hexData;
  std::string maskDictionary = {};  // an SMask's entries, when there is one (object 6)
  std::string maskHex = {};
};

std::vector<DrawCase> DrawCases() {
  return {
      {"RgbWithDecode", "/Width 4 /Height 4 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Decode [1 0 0 1 0 1]",
       "FF0000 00FF00 0000FF 808080 102030 405060 708090 A0B0C0 D0E0F0 000000 FFFFFF 7F7F7F "
       "123456 654321 ABCDEF FEDCBA>"},
      {"IndexedTwoBit",
       "/Width 4 /Height 4 /ColorSpace [/Indexed /DeviceRGB 3 <FF0000 00FF00 0000FF FFFF00>] "
       "/BitsPerComponent 2",
       "1B E4 4E B1>"},
      {"GreyOneBitInverted", "/Width 4 /Height 4 /ColorSpace /DeviceGray /BitsPerComponent 1 /Decode [1 0]",
       "A0 50 F0 30>"},
      {"Stencil", "/Width 4 /Height 4 /ImageMask true /BitsPerComponent 1", "A0 50 F0 30>"},
      {"SoftMask", "/Width 4 /Height 4 /ColorSpace /DeviceRGB /BitsPerComponent 8 /SMask 6 0 R",
       "FF0000 FF0000 00FF00 00FF00 FF0000 FF0000 00FF00 00FF00 0000FF 0000FF 000000 000000 "
       "0000FF 0000FF 000000 000000>",
       "/Width 4 /Height 4 /ColorSpace /DeviceGray /BitsPerComponent 8",
       "FF 00 FF 00 00 FF 00 FF FF FF 00 00 00 00 FF FF>"},
      {"ColourKey", "/Width 4 /Height 4 /ColorSpace /DeviceGray /BitsPerComponent 4 /Mask [3 5]",
       "04 8F 3C 51 26 7A 00 FF>"},
  };
}

class ImageDrawReference : public ::testing::TestWithParam<DrawCase> {};

TEST_P(ImageDrawReference, MatchesPdftoppm) {
  ASSERT_TRUE(testenv::HaveJudge("pdftoppm")) << "pdftoppm is missing: run scripts/setup";
  const DrawCase& c = GetParam();
  const std::string image = "/Type /XObject /Subtype /Image /Filter /ASCIIHexDecode " + c.dictionary;
  reference::PdfPage page;
  page.size = 60;
  // Red fill for the stencil; the picture lands on 40 x 40 pixels, turned upside down by the page's flip.
  page.content = "1 0 0 rg q 40 0 0 40 10 10 cm /Im0 Do Q";
  page.resources = "/XObject << /Im0 5 0 R >>";
  page.objects = {testpdf::StreamBody(c.hexData, image)};
  if (!c.maskDictionary.empty())
    page.objects.push_back(
        testpdf::StreamBody(c.maskHex, "/Type /XObject /Subtype /Image /Filter /ASCIIHexDecode " + c.maskDictionary));
  const platform::Bitmap theirs = reference::RenderWithPdftoppm(page, false);
  ASSERT_FALSE(theirs.Empty());

  rendertest::Objects objects;
  if (!c.maskDictionary.empty())
    objects.Stream("<< /Subtype /Image /Filter /ASCIIHexDecode " + c.maskDictionary + " >>", c.maskHex, 6);
  TPDFStream* stream = objects.Stream("<< " + image + " >>", c.hexData, 5);
  TPDFImageDecoder decoder;
  decoder.LoadImageObject(stream);
  ASSERT_TRUE(decoder.Decoded()) << decoder.ErrorText();
  platform::Bitmap ours(60, 60, platform::PixelFormat::Bgr24);
  ours.Fill(0xFFFFFFFF);
  {
    TPDFPinxel canvas;
    TGDIPlusSettings settings;
    settings.flags[0] = false;  // no smoothing, as pdftoppm -aa no
    canvas.AttachCanvas(ours, settings);
    ASSERT_TRUE(decoder.DrawToCanvas(canvas, {40, 0, 0, 40, 10, 10}, 0x0000FF)) << decoder.ErrorText();
  }
  const reference::InsideComparison inside = reference::CompareInside(ours, theirs, 1);
  EXPECT_GT(inside.inside, 1000);
  EXPECT_EQ(inside.differing, 0) << inside.firstDifference;
}

INSTANTIATE_TEST_SUITE_P(Pages, ImageDrawReference, ::testing::ValuesIn(DrawCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
