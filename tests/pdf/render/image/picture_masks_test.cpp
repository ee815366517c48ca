// Masks of pictures on small pages judged against mutool (within 1 dB of pdftoppm where the two
// disagree): masks and pictures wider than a bitmap may be, drawn from fewer samples; a soft mask too
// large even for that, which the page's note names; a soft mask's Matte colour taken back out; and a
// tiny picture under a huge soft mask, merged at the size it is drawn at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "pdf/core/objects/VellixFlate.h"
#include "pdf/render/graphics/TPDFPinxel.h"
#include "pdf/render/image/VellixImageDecoder.h"
#include "tests/pdf/render/interpreter/JudgedPages.h"
#include "tests/pdf/render/interpreter/PageJudges.h"
#include "tests/pdf/render/render_test_objects.h"
#include "tests/support/pdf_builder.h"

namespace {

std::string Image(const std::string& samples, int width, int height, const std::string& entries) {
  return testpdf::StreamBody(FlateCompressStr(samples),
                             "/Type /XObject /Subtype /Image /Width " + std::to_string(width) + " /Height " +
                                 std::to_string(height) + " /Filter /FlateDecode " + entries);
}

// Bars 1,000 samples wide, alternately off and on, over `width` samples and `height` rows: as bytes of
// eight bits a sample, or packed one bit a sample.
std::string Bars(int width, int height, bool packed) {
  std::string row;
  if (packed)
    for (int x = 0; x < width; x += 8) row += char((x / 1000) % 2 ? 0xFF : 0x00);
  else
    for (int x = 0; x < width; ++x) row += char((x / 1000) % 2 ? 0xFF : 0x00);
  std::string all;
  for (int y = 0; y < height; ++y) all += row;
  return all;
}

class PictureMasks : public pagejudges::JudgedPageTest {};

// 31,000 samples across is beyond the widest bitmap (30,000): the samples are reduced by two before
// they are drawn, for a soft mask, an image mask given as /Mask, a stencil and a colour picture alike.
TEST_F(PictureMasks, WiderThanABitmapDrawnFromFewerSamples) {
  constexpr int kWide = 31000, kRows = 40;
  const std::string black(300 * 20 * 3, '\0');
  const std::string rgb = "/BitsPerComponent 8 /ColorSpace /DeviceRGB";
  std::string colours;
  for (int x = 0; x < kWide; ++x) colours += {char((x / 1000) * 8), char(100), char((x / 1000) % 2 ? 200 : 0)};
  std::string rows;
  for (int y = 0; y < kRows; ++y) rows += colours;
  const struct {
    const char* name;
    std::string content;
    std::vector<std::string> objects;
  } cases[] = {
      {"soft mask",
       "/I Do",
       {Image(black, 300, 20, rgb + " /SMask 11 0 R"),
        Image(Bars(kWide, kRows, false), kWide, kRows, "/BitsPerComponent 8 /ColorSpace /DeviceGray")}},
      {"image mask as /Mask",
       "/I Do",
       {Image(black, 300, 20, rgb + " /Mask 11 0 R"),
        Image(Bars(kWide, kRows, true), kWide, kRows, "/BitsPerComponent 1 /ImageMask true")}},
      {"stencil",
       "0 0 1 rg /I Do",
       {Image(Bars(kWide, kRows, true), kWide, kRows, "/BitsPerComponent 1 /ImageMask true")}},
      {"colour picture", "/I Do", {Image(rows, kWide, kRows, rgb)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const pagejudges::Pictures pictures =
        pagejudges::Render(pagejudges::OnePagePdf({620, 100, "/XObject << /I 10 0 R >>",
                                                   "q 620 0 0 60 0 20 cm " + c.content + " Q", c.objects}),
                           72);
    EXPECT_TRUE(pagejudges::LikeMutool(pictures));
    EXPECT_EQ(pictures.note, "");
  }
}

// A soft mask beyond every reduction is left out: the picture is drawn unmasked, and the page's note
// says which picture lost which mask.
TEST_F(PictureMasks, ASoftMaskLeftOutIsNamedInTheNote) {
  constexpr int kTooWide = 250000;
  const pagejudges::Pictures pictures = pagejudges::Render(
      pagejudges::OnePagePdf(
          {120,
           120,
           "/XObject << /I 10 0 R >>",
           "q 100 0 0 100 10 10 cm /I Do Q",
           {Image(std::string(2 * 2 * 3, '\0'), 2, 2, "/BitsPerComponent 8 /ColorSpace /DeviceRGB /SMask 11 0 R"),
            Image(std::string(kTooWide * 2, '\xFF'), kTooWide, 2, "/BitsPerComponent 8 /ColorSpace /DeviceGray")}}),
      72);
  ASSERT_TRUE(pictures.failure.empty()) << pictures.failure;
  EXPECT_EQ(pictures.note.rfind("Picture 10.0.R drawn without its soft mask (", 0), 0u) << pictures.note;
}

// A soft mask's Matte colour: the picture's colours were blended with it where the mask lets the
// backdrop through, and are taken back out before the picture is drawn.
TEST_F(PictureMasks, MatteColourIsTakenOut) {
  std::string premultiplied, mask;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const int a = int(std::clamp((1 - std::hypot(x - 32, y - 32) / 32) * 400, 0.0, 255.0));
      premultiplied += {char(200 * a / 255), char(40 * a / 255), char(60 * a / 255)};
      mask += char(a);
    }
  const pagejudges::Pictures pictures = pagejudges::Render(
      pagejudges::OnePagePdf({120,
                              120,
                              "/XObject << /I 10 0 R >>",
                              "0.2 0.8 0.3 rg 0 0 120 120 re f q 100 0 0 100 10 10 cm /I Do Q",
                              {Image(premultiplied, 64, 64, "/BitsPerComponent 8 /ColorSpace /DeviceRGB /SMask 11 0 R"),
                               Image(mask, 64, 64, "/BitsPerComponent 8 /ColorSpace /DeviceGray /Matte [0 0 0]")}}),
      72);
  EXPECT_TRUE(pagejudges::LikeMutool(pictures, 40));
}

// A 2 x 2 Indexed picture under a soft mask of 12,000 x 1,500 samples (a fading shadow with stripes):
// picture and mask meet at about the size the page shows them, not at the mask's size, and the page
// looks as mutool draws it. Where the drawn size is not known the merged picture stays within a bound.
TEST_F(PictureMasks, TinyPictureUnderAHugeSoftMaskIsMergedAtTheDrawnSize) {
  constexpr int kW = 12000, kH = 1500;
  std::string shadow(size_t(kW) * kH, '\0');
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      shadow[size_t(y) * kW + size_t(x)] = char((x / 600) % 4 == 3 ? 40 : 255 * (kH - y) / kH * (kW - x) / kW);
  const std::string picture = "/BitsPerComponent 8 /ColorSpace [/Indexed /DeviceRGB 1 <2040C0E06020>] /SMask 11 0 R";
  const std::string mask = "/BitsPerComponent 8 /ColorSpace /DeviceGray";
  const pagejudges::Pictures pictures = pagejudges::Render(
      pagejudges::OnePagePdf({620,
                              100,
                              "/XObject << /I 10 0 R >>",
                              "0.9 0.9 0.7 rg 0 0 620 100 re f q 600 0 0 75 10 12 cm /I Do Q",
                              {Image(std::string("\0\1\1\0", 4), 2, 2, picture), Image(shadow, kW, kH, mask)}}),
      72);
  EXPECT_TRUE(pagejudges::LikeMutool(pictures));
  EXPECT_EQ(pictures.note, "");

  rendertest::Objects objects;
  objects.Stream("<< /Type /XObject /Subtype /Image /Width 12000 /Height 1500 " + mask + " /Filter /FlateDecode >>",
                 FlateCompressStr(shadow), 11);
  TPDFStream* image = objects.Stream("<< /Type /XObject /Subtype /Image /Width 2 /Height 2 " + picture + " >>",
                                     std::string("\0\1\1\0", 4));
  struct Case {
    const char* what;
    TPDFImageDecoder::TDrawnSize drawn;
    int most;  // pixels of the merged picture at most
  } cases[] = {
      {"drawn at 600 x 75 pixels", {600, 75}, 4 * 601 * 4 * 76},
      {"drawn at an unknown size", {}, 16000000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TPDFImageDecoder decoder;
    decoder.DrawnSize = c.drawn;
    decoder.LoadImageObject(image);
    ASSERT_TRUE(decoder.Decoded()) << decoder.ErrorText();
    platform::Bitmap page(620, 100, platform::PixelFormat::Argb32);
    {
      TPDFPinxel canvas;
      ASSERT_TRUE(canvas.AttachCanvas(page, TGDIPlusSettings()));
      ASSERT_TRUE(decoder.DrawToCanvas(canvas, {600, 0, 0, -75, 10, 88}, 0)) << decoder.ErrorText();
    }
    const platform::Bitmap &merged = decoder.WorkBitmap(), &alpha = decoder.MaskBitmap();
    EXPECT_EQ(merged.Width(), alpha.Width());
    EXPECT_EQ(merged.Height(), alpha.Height());
    EXPECT_LE(int64_t(merged.Width()) * merged.Height(), c.most);
    EXPECT_GE(merged.Width(), 600);
    EXPECT_GE(merged.Height(), 75);
  }
}

}  // namespace
