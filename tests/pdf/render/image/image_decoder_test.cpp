// The image decoder on small images made here: samples of every depth through every colour space,
// Decode arrays, colour keys, masks, stencils drawn in the fill colour, and images that must fail
// without being drawn.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "../render_test_objects.h"
#include "judges.h"
#include "pdf/core/objects/VellixFlate.h"
#include "pdf/render/graphics/TPDFPinxel.h"
#include "pdf/render/image/VellixImageDecoder.h"
#include "platform/graphics/image_file.h"
#include "test_env.h"

namespace {

std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s += char(v);
  return s;
}

// The decoded picture, whichever form the decoder keeps it in.
platform::Bitmap Picture(const TPDFImageDecoder& decoder) {
  if (!decoder.KeptStream().empty()) return platform::DecodeImage(decoder.KeptStream());
  return decoder.WorkBitmap();
}

// Pixels as 0xAARRGGBB, row by row.
std::vector<uint32_t> Pixels(const platform::Bitmap& picture) {
  std::vector<uint32_t> out;
  for (int y = 0; y < picture.Height(); ++y)
    for (int x = 0; x < picture.Width(); ++x) out.push_back(picture.GetPixel(x, y));
  return out;
}

struct SampleCase {
  const char* name;
  std::string dictionary;  // without Width and Height
  int width;
  std::string data;
  std::vector<uint32_t> expected;  // 0xAARRGGBB
  int tolerance = 0;
};

const char* kRedSeparation =
    "[/Separation /Spot /DeviceRGB << /FunctionType 2 /Domain [0 1] /C0 [1 1 1] /C1 [1 0 0] /N 1 >>]";

std::vector<SampleCase> SampleCases() {
  const std::string rgbLookup = "<FF0000 00FF00 0000FF FFFF00>";
  return {
      {"Gray8", "/ColorSpace /DeviceGray /BitsPerComponent 8", 2, Bytes({0x00, 0xFF}), {0xFF000000, 0xFFFFFFFF}},
      {"Gray1DecodeInverted",
       "/ColorSpace /DeviceGray /BitsPerComponent 1 /Decode [1 0]",
       3,
       Bytes({0xA0}),
       {0xFF000000, 0xFFFFFFFF, 0xFF000000}},
      {"Gray2",
       "/ColorSpace /DeviceGray /BitsPerComponent 2",
       4,
       Bytes({0x1B}),
       {0xFF000000, 0xFF555555, 0xFFAAAAAA, 0xFFFFFFFF}},
      {"Gray4", "/ColorSpace /DeviceGray /BitsPerComponent 4", 2, Bytes({0x0F}), {0xFF000000, 0xFFFFFFFF}},
      {"Gray8Decode",
       "/ColorSpace /DeviceGray /BitsPerComponent 8 /Decode [1 0]",
       2,
       Bytes({0x00, 0x33}),
       {0xFFFFFFFF, 0xFFCCCCCC}},
      {"Rgb16",
       "/ColorSpace /DeviceRGB /BitsPerComponent 16",
       1,
       Bytes({0xFF, 0xFF, 0x80, 0x00, 0x00, 0x00}),
       {0xFFFF8000}},
      {"RgbDecode",
       "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Decode [1 0 0 1 0 1]",
       1,
       Bytes({0x00, 0x80, 0xFF}),
       {0xFFFF80FF}},
      {"CalRgb",
       "/ColorSpace [/CalRGB << /WhitePoint [0.95 1 1.09] >>] /BitsPerComponent 8",
       1,
       Bytes({0x10, 0x20, 0x30}),
       {0xFF102030}},
      {"Cmyk",
       "/ColorSpace /DeviceCMYK /BitsPerComponent 8",
       2,
       Bytes({0, 0, 0, 0, 0, 0, 0, 255}),
       {0xFFFFFFFF, 0xFF231F20},
       1},  // the colour manager's black ink is no pure black
      {"IndexedClampedToHival",
       "/ColorSpace [/Indexed /DeviceRGB 3 " + rgbLookup + "] /BitsPerComponent 4",
       2,
       Bytes({0x05}),
       {0xFFFF0000, 0xFFFFFF00}},
      {"IndexedHivalNotANumber",
       "/ColorSpace [/Indexed /DeviceRGB /x " + rgbLookup + "] /BitsPerComponent 8",
       2,
       Bytes({0, 1}),
       {0xFF000000, 0xFF000000}},
      {"IndexedGray",
       "/ColorSpace [/Indexed /DeviceGray 1 <20E0>] /BitsPerComponent 1",
       2,
       Bytes({0x40}),
       {0xFF202020, 0xFFE0E0E0}},
      {"IndexedDecodeInverted",
       "/ColorSpace [/Indexed /DeviceRGB 3 " + rgbLookup + "] /BitsPerComponent 2 /Decode [3 0]",
       2,
       Bytes({0x10}),
       {0xFFFFFF00, 0xFF0000FF}},
      {"IndexedShortLookupIsBlack",
       "/ColorSpace [/Indexed /DeviceRGB 3 <FF0000>] /BitsPerComponent 8",
       2,
       Bytes({0, 2}),
       {0xFFFF0000, 0xFF000000}},
      {"SeparationToRed",
       std::string("/ColorSpace ") + kRedSeparation + " /BitsPerComponent 8",
       2,
       Bytes({0xFF, 0x00}),
       {0xFFFF0000, 0xFFFFFFFF},
       1},
      {"LabRange",
       "/ColorSpace [/Lab << /WhitePoint [0.9505 1 1.089] /Range [-128 127 -128 127] >>] /BitsPerComponent 8",
       2,
       Bytes({0xFF, 0x80, 0x80, 0x00, 0x80, 0x80}),
       {0xFFFFFFFF, 0xFF000000},
       2},
      {"DeviceN",
       "/ColorSpace [/DeviceN [/A /B] /DeviceRGB 10 0 R] /BitsPerComponent 8",
       2,
       Bytes({0xFF, 0x00, 0x00, 0xFF}),
       {0xFF000000, 0xFFFFFFFF},
       1},
      {"IccBasedAlternate", "/ColorSpace [/ICCBased 9 0 R] /BitsPerComponent 8", 1, Bytes({0x40}), {0xFF404040}},
      {"ShortDataCountsAsZero",
       "/ColorSpace /DeviceRGB /BitsPerComponent 8",
       2,
       Bytes({0xFF, 0xFF, 0xFF, 0x10}),
       {0xFFFFFFFF, 0xFF100000}},
      // A colour key hides the pixels whose samples lie in all its ranges.
      {"IndexedColourKey",
       "/ColorSpace [/Indexed /DeviceRGB 3 " + rgbLookup + "] /BitsPerComponent 8 /Mask [0 0]",
       2,
       Bytes({0, 1}),
       {0x00FF0000, 0xFF00FF00}},
      {"RgbColourKey",
       "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Mask [250 255 250 255 250 255]",
       2,
       Bytes({0xFB, 0xFF, 0xFA, 0xF0, 0xFF, 0xFF}),
       {0x00FBFFFA, 0xFFF0FFFF}},
      {"GrayFourBitColourKey",
       "/ColorSpace /DeviceGray /BitsPerComponent 4 /Mask [15 15]",
       2,
       Bytes({0xF7}),
       {0x00FFFFFF, 0xFF777777}},
  };
}

class SampleConversion : public ::testing::TestWithParam<SampleCase> {};

TEST_P(SampleConversion, GivesThePixels) {
  const SampleCase& c = GetParam();
  rendertest::Objects objects;
  objects.Stream("<< /N 1 /Alternate /DeviceGray >>", "", 9);
  objects.Stream("<< /FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1] >>", "{ pop 1 exch sub dup dup }", 10);
  TPDFStream* stream = objects.Stream(
      "<< /Type /XObject /Subtype /Image /Width " + std::to_string(c.width) + " /Height 1 " + c.dictionary + " >>",
      c.data);
  ASSERT_NE(stream, nullptr);
  TPDFImageDecoder decoder;
  decoder.LoadImageObject(stream);
  ASSERT_TRUE(decoder.Decoded()) << decoder.ErrorText();
  const platform::Bitmap picture = Picture(decoder);
  // A masked picture is merged with its mask when it is first drawn.
  platform::Bitmap merged = picture;
  if (!decoder.MaskBitmap().Empty()) {
    platform::Bitmap page(c.width, 1, platform::PixelFormat::Bgr24);
    TPDFPinxel canvas;
    canvas.AttachCanvas(page, TGDIPlusSettings{});
    ASSERT_TRUE(decoder.DrawToCanvas(canvas, {double(c.width), 0, 0, -1, 0, 1}, 0)) << decoder.ErrorText();
    merged = platform::DecodeImage(decoder.KeptStream());
  }
  const std::vector<uint32_t> got = Pixels(merged);
  ASSERT_EQ(got.size(), c.expected.size());
  for (size_t i = 0; i < got.size(); ++i) {
    const uint32_t a = got[i], b = c.expected[i];
    bool close = platform::AlphaOf(a) == platform::AlphaOf(b);
    // Hidden pixels only need to be hidden.
    if (platform::AlphaOf(b) != 0)
      for (int shift : {0, 8, 16})
        close = close && std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) <= c.tolerance;
    EXPECT_TRUE(close) << "pixel " << i << ": " << std::hex << a << " instead of " << b;
  }
}

INSTANTIATE_TEST_SUITE_P(Images, SampleConversion, ::testing::ValuesIn(SampleCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Draws the decoder onto a white w x 1 page through the unit square mapped onto the page.
std::vector<uint32_t> DrawOnWhite(TPDFImageDecoder& decoder, int w, TColor fill, bool* drawn = nullptr) {
  platform::Bitmap page(w, 1, platform::PixelFormat::Bgr24);
  page.Fill(0xFFFFFFFF);
  {
    TPDFPinxel canvas;
    TGDIPlusSettings settings;
    canvas.AttachCanvas(page, settings);
    const bool ok = decoder.DrawToCanvas(canvas, {double(w), 0, 0, -1, 0, 1}, fill);
    if (drawn) *drawn = ok;
    canvas.Flush();
  }
  std::vector<uint32_t> out;
  for (int x = 0; x < w; ++x) out.push_back(page.GetPixel(x, 0) & 0xFFFFFF);
  return out;
}

TEST(ImageDecoderStencil, PaintsTheFillColourWhereTheSamplesSaySo) {
  struct Case {
    const char* decode;
    std::vector<uint32_t> red;
  };
  // Samples 0, 1, 0: with the default Decode the zeros paint, with [1 0] the one.
  for (const Case& c :
       {Case{"", {0xFF0000, 0xFFFFFF, 0xFF0000}}, Case{"/Decode [1 0]", {0xFFFFFF, 0xFF0000, 0xFFFFFF}}}) {
    SCOPED_TRACE(c.decode);
    rendertest::Objects objects;
    TPDFStream* stream = objects.Stream(
        std::string("<< /Subtype /Image /Width 3 /Height 1 /ImageMask true /BitsPerComponent 1 ") + c.decode + " >>",
        Bytes({0x40}));
    TPDFImageDecoder decoder;
    decoder.LoadImageObject(stream);
    ASSERT_TRUE(decoder.Decoded()) << decoder.ErrorText();
    EXPECT_EQ(decoder.MaskKind(), mkStencil);
    EXPECT_EQ(DrawOnWhite(decoder, 3, 0x0000FF), c.red);  // TColor red
    // The second draw uses the second colour.
    std::vector<uint32_t> blue = c.red;
    for (uint32_t& p : blue)
      if (p == 0xFF0000) p = 0x0000FF;
    EXPECT_EQ(DrawOnWhite(decoder, 3, 0xFF0000), blue);  // TColor blue
  }
}

TEST(ImageDecoderStencil, DrawsColourACopyAndLeaveTheKeptPngAsItWas) {
  ASSERT_TRUE(testenv::HaveJudge("pngcheck")) << "pngcheck is missing: run scripts/setup";
  rendertest::Objects objects;
  // No BitsPerComponent: an image mask has one bit a sample all the same.
  TPDFStream* stream =
      objects.Stream("<< /Subtype /Image /Width 9 /Height 2 /ImageMask true >>", Bytes({0x55, 0x80, 0xAA, 0x00}));
  TPDFImageDecoder decoder;
  decoder.LoadImageObject(stream);
  ASSERT_TRUE(decoder.Decoded()) << decoder.ErrorText();
  const std::string kept = decoder.KeptStream();
  testenv::TempDir dir;
  std::string painted = kept;
  for (TColor color : {0x123456u, 0x00FF00u}) {
    SCOPED_TRACE(color);
    DrawOnWhite(decoder, 9, color);
    EXPECT_EQ(decoder.KeptStream(), kept);
    // Colouring twice rewrites the transparency chunk of the first time.
    ASSERT_TRUE(SetStencilPalette(painted, color));
    testenv::WriteFile(dir / "stencil.png", painted);
    ExpectPngValid(dir / "stencil.png");
    const platform::Bitmap png = platform::DecodeImage(painted);
    ASSERT_EQ(png.Palette().size(), 2u);
    EXPECT_EQ(platform::AlphaOf(png.Palette()[0]), 0);
    EXPECT_EQ(png.Palette()[1], 0xFF000000u | ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF));
  }
  std::string notStencil =
      platform::EncodeImage(platform::Bitmap(2, 2, platform::PixelFormat::Bgr24), platform::ImageFormat::Png);
  const std::string before = notStencil;
  EXPECT_FALSE(SetStencilPalette(notStencil, 0));
  EXPECT_EQ(notStencil, before);
}

TEST(ImageDecoderMasks, SoftMaskOfAnotherSizeIsMergedAtTheLargerSize) {
  rendertest::Objects objects;
  objects.Stream("<< /Subtype /Image /Width 4 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 >>",
                 Bytes({0xFF, 0xFF, 0x00, 0x00}), 7);
  // Both Mask and SMask: the soft mask is used.
  objects.Stream("<< /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 >>", Bytes({0x00}),
                 8);
  TPDFStream* image = objects.Stream(
      "<< /Subtype /Image /Width 2 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8 /SMask 7 0 R /Mask 8 0 R >>",
      Bytes({0xFF, 0, 0, 0, 0, 0xFF}));
  TPDFImageDecoder decoder;
  decoder.LoadImageObject(image);
  ASSERT_TRUE(decoder.Decoded()) << decoder.ErrorText();
  EXPECT_EQ(decoder.MaskKind(), mkSoft);
  DrawOnWhite(decoder, 4, 0);
  const platform::Bitmap merged = platform::DecodeImage(decoder.KeptStream());
  ASSERT_EQ(merged.Width(), 4);
  EXPECT_EQ(platform::AlphaOf(merged.GetPixel(0, 0)), 255);
  EXPECT_EQ(platform::AlphaOf(merged.GetPixel(3, 0)), 0);
  EXPECT_EQ(platform::RedOf(merged.GetPixel(0, 0)), 255);
  EXPECT_EQ(platform::BlueOf(merged.GetPixel(3, 0)), 255);
}

TEST(ImageDecoderMasks, ExplicitStencilMaskShowsWhereItsSamplesAreZero) {
  rendertest::Objects objects;
  objects.Stream("<< /Subtype /Image /Width 2 /Height 1 /ImageMask true /BitsPerComponent 1 >>", Bytes({0x40}), 7);
  TPDFStream* image =
      objects.Stream("<< /Subtype /Image /Width 2 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 /Mask 7 0 R >>",
                     Bytes({0x00, 0x00}));
  TPDFImageDecoder decoder;
  decoder.LoadImageObject(image);
  ASSERT_TRUE(decoder.Decoded()) << decoder.ErrorText();
  EXPECT_EQ(decoder.MaskKind(), mkExplicit);
  EXPECT_EQ(DrawOnWhite(decoder, 2, 0), (std::vector<uint32_t>{0x000000, 0xFFFFFF}));
}

// Images that cannot be decoded are not drawn at all (no black box), and say why.
TEST(ImageDecoderFailures, AreSkippedAndReported) {
  struct Case {
    const char* name;
    std::string dictionary;
    std::string data;
  };
  const std::vector<Case> cases = {
      {"AbsurdSize", "/Width 1000000000 /Height 1000000000 /ColorSpace /DeviceRGB /BitsPerComponent 8", "x"},
      // Beyond what even a picture drawn from every eighth sample may hold.
      {"TooManyPixels", "/Width 300000 /Height 300000 /ColorSpace /DeviceRGB /BitsPerComponent 8", "x"},
      {"NoWidth", "/Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8", "x"},
      {"PatternSpace", "/Width 1 /Height 1 /ColorSpace /Pattern /BitsPerComponent 8", "x"},
      {"UnknownSpace", "/Width 1 /Height 1 /ColorSpace [/Unknown] /BitsPerComponent 8", "x"},
      {"IndexedOverSeparation",
       std::string("/Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace [/Indexed ") + kRedSeparation + " 0 <00>]", "x"},
      {"ThreeBits", "/Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 3", "x"},
      {"NoBits", "/Width 1 /Height 1 /ColorSpace /DeviceGray", "x"},
      {"BadJpeg", "/Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /DCTDecode",
       Bytes({0xFF, 0xD8, 0xFF, 0xE0, 0, 2, 0, 0})},
      {"BadJpeg2000", "/Width 1 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /JPXDecode",
       Bytes({0xFF, 0x4F, 0xFF, 0x51, 0, 0, 0})},
      {"BadJbig2", "/Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /JBIG2Decode", "junk"},
      {"BrokenFlate", "/Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode", "junk"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rendertest::Objects objects;
    TPDFStream* stream = objects.Stream("<< /Subtype /Image " + c.dictionary + " >>", c.data);
    TPDFImageDecoder decoder;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_NO_THROW(decoder.LoadImageObject(stream));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_FALSE(decoder.Decoded());
    EXPECT_FALSE(decoder.ErrorText().empty());
    bool drawn = true;
    EXPECT_EQ(DrawOnWhite(decoder, 2, 0, &drawn), (std::vector<uint32_t>{0xFFFFFF, 0xFFFFFF}));
    EXPECT_FALSE(drawn);
  }
}

TEST(ImageDecoderCodecs, FaxSamplesFollowBlackIs1AndDecode) {
  // One Group 4 row of 8 pixels, 4 white then 4 black: horizontal mode 001, white run 4 = 1011, black
  // run 4 = 011.
  const std::string row = Bytes({0x36, 0xC0});
  struct Case {
    const char* parms;
    const char* decode;
    uint32_t left, right;
  };
  // BlackIs1 together with Decode [1 0] inverts twice, i.e. not at all.
  for (const Case& c : {Case{"", "", 0xFFFFFF, 0x000000}, Case{"/BlackIs1 true", "", 0x000000, 0xFFFFFF},
                        Case{"/BlackIs1 true", "/Decode [1 0]", 0xFFFFFF, 0x000000}}) {
    SCOPED_TRACE(std::string(c.parms) + c.decode);
    rendertest::Objects objects;
    TPDFStream* stream =
        objects.Stream(std::string("<< /Subtype /Image /Width 8 /Height 1 /ColorSpace /DeviceGray "
                                   "/BitsPerComponent 1 /Filter /CCITTFaxDecode /DecodeParms << /K -1 ") +
                           c.parms + " >> " + c.decode + " >>",
                       row);
    TPDFImageDecoder decoder;
    decoder.LoadImageObject(stream);
    ASSERT_TRUE(decoder.Decoded()) << decoder.ErrorText();
    const platform::Bitmap picture = Picture(decoder);
    EXPECT_EQ(picture.GetPixel(0, 0) & 0xFFFFFF, c.left);
    EXPECT_EQ(picture.GetPixel(7, 0) & 0xFFFFFF, c.right);
  }
}

TEST(ImageDecoderCodecs, JpegIsKeptAsItCameInImageListMode) {
  testenv::TempDir dir;
  platform::Bitmap grey(4, 2, platform::PixelFormat::Bgr24);
  grey.Fill(0xFF808080);
  const std::string jpeg = "\n" + platform::EncodeImage(grey, platform::ImageFormat::Jpeg, 90);
  for (bool listMode : {false, true}) {
    rendertest::Objects objects;
    TPDFStream* stream = objects.Stream(
        "<< /Subtype /Image /Width 4 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode >>", jpeg);
    TPDFImageDecoder decoder;
    decoder.ImageListMode = listMode;
    decoder.LoadImageObject(stream);
    ASSERT_TRUE(decoder.Decoded()) << decoder.ErrorText();
    if (listMode) {
      EXPECT_EQ(decoder.DataKind(), 1);
      EXPECT_EQ(decoder.KeptStream(), jpeg.substr(1));  // the leading line feed goes
    } else {
      const platform::Bitmap picture = Picture(decoder);
      ASSERT_EQ(picture.Width(), 4);
      EXPECT_NEAR(platform::RedOf(picture.GetPixel(1, 1)), 0x80, 2);
    }
  }
}

}  // namespace

namespace {

TEST(ImageDecoderEvents, DecryptAndEncryptComeInPairsAroundTheSoftMask) {
  for (const char* maskWidth : {"1", "100000000"}) {  // a soft mask that decodes, and one that fails
    SCOPED_TRACE(maskWidth);
    rendertest::Objects objects;
    objects.Stream(std::string("<< /Subtype /Image /Width ") + maskWidth +
                       " /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 >>",
                   Bytes({0x80}), 7);
    TPDFStream* image = objects.Stream(
        "<< /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 /SMask 7 0 R >>",
        Bytes({0x00}));
    int decrypted = 0, encrypted = 0;
    TPDFImageDecoder decoder;
    decoder.OnDecrypt = [&](TPDFStream* stream, TPDFIndRef* reference) {
      EXPECT_EQ(reference->GetNumber(), 7);
      EXPECT_NE(stream, nullptr);
      ++decrypted;
    };
    decoder.OnEncrypt = [&](TPDFStream*, TPDFIndRef*) { ++encrypted; };
    decoder.LoadImageObject(image);
    EXPECT_TRUE(decoder.Decoded()) << decoder.ErrorText();
    EXPECT_EQ(decrypted, 1);
    EXPECT_EQ(encrypted, 1);
    // A mask that failed leaves the image unmasked.
    EXPECT_EQ(decoder.MaskKind(), std::string(maskWidth) == "1" ? mkSoft : mkNone);
  }
}

TEST(ImageDecoderParams, DecodesDataGivenWithoutADictionary) {
  rendertest::Objects objects;
  TPDFImageDecoder::TImageParams params;
  params.width = 2;
  params.height = 1;
  params.bitsPerComponent = 8;
  params.colorSpaceName = "DeviceRGB";
  params.filter = objects.Parse("/AHx");
  TPDFImageDecoder decoder;
  decoder.LoadFromParams(params, "FF0000 0000FF>");
  ASSERT_TRUE(decoder.Decoded()) << decoder.ErrorText();
  EXPECT_EQ(Pixels(Picture(decoder)), (std::vector<uint32_t>{0xFFFF0000, 0xFF0000FF}));

  params.width = 1 << 30;
  TPDFImageDecoder huge;
  huge.LoadFromParams(params, "FF0000>");
  EXPECT_FALSE(huge.Decoded());
  EXPECT_FALSE(huge.ErrorText().empty());
}

}  // namespace
