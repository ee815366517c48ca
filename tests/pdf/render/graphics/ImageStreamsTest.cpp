// Converting picture streams between formats through the canvas, and the TIFF page output.
#include <gtest/gtest.h>

#include "judges.h"
#include "pdf/core/facade/TPDFRenderServices.h"
#include "pdf/core/objects/VellixStreams.h"
#include "pdf/render/graphics/TPDFPinxel.h"
#include "platform/graphics/bmp_codec.h"
#include "platform/graphics/image_file.h"
#include "platform/graphics/tiff_codec.h"
#include "test_env.h"

namespace {

// The data of the first chunk of a PNG file with the given type; empty when there is none.
std::string PngChunk(const std::string& png, const std::string& type) {
  size_t at = 8;
  while (at + 8 <= png.size()) {
    const uint32_t length = (uint32_t(uint8_t(png[at])) << 24) | (uint32_t(uint8_t(png[at + 1])) << 16) |
                            (uint32_t(uint8_t(png[at + 2])) << 8) | uint8_t(png[at + 3]);
    if (png.compare(at + 4, 4, type) == 0) return png.substr(at + 8, length);
    at += 12 + size_t(length);
  }
  return {};
}

void Attached(TPDFPinxel& canvas, platform::Bitmap& page) {
  page = platform::Bitmap(4, 4, platform::PixelFormat::Bgr24);
  canvas.AttachCanvas(page, TGDIPlusSettings{});
}

TEST(ConvertImageStream, AOneBitBmpBecomesAOneBitPngKeepingThePaletteOrder) {
  // A stencil as the image decoder hands it over: palette entry 0 white, entry 1 black.
  platform::Bitmap stencil(9, 3, platform::PixelFormat::Mono1);
  stencil.SetPalette({0xFFFFFFFFu, 0xFF000000u});
  for (int x = 0; x < 9; x += 2) stencil.SetIndex(x, 1, 1);
  const std::string bmp = platform::EncodeBmp(stencil);

  platform::Bitmap page;
  TPDFPinxel canvas;
  Attached(canvas, page);
  std::string png;
  ASSERT_TRUE(canvas.ConvertImageStream(bmp, png, canvas.PNGEncoder)) << canvas.LastError();

  const std::string header = PngChunk(png, "IHDR");
  ASSERT_EQ(header.size(), 13u);
  EXPECT_EQ(int(header[8]), 1) << "bit depth";
  EXPECT_EQ(int(header[9]), 3) << "palette colour type";
  EXPECT_EQ(PngChunk(png, "PLTE"), std::string("\xFF\xFF\xFF\x00\x00\x00", 6));

  testenv::TempDir dir;
  testenv::WriteFile(dir / "stencil.png", png);
  ExpectPngValid(dir / "stencil.png");
  const platform::Bitmap back = platform::DecodeImage(png);
  for (int x = 0; x < 9; ++x) EXPECT_EQ(back.GetIndex(x, 1), x % 2 == 0 ? 1 : 0) << x;
}

TEST(ConvertImageStream, EveryEncoderWritesWhatItsReaderReadsBack) {
  platform::Bitmap picture(5, 4, platform::PixelFormat::Bgr24);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) picture.SetPixel(x, y, platform::MakeArgb(255, uint8_t(50 * x), uint8_t(60 * y), 7));
  const std::string png = platform::EncodeImage(picture, platform::ImageFormat::Png);

  for (const char* mime : {"image/bmp", "image/png", "image/tiff", "image/gif"}) {
    SCOPED_TRACE(mime);
    platform::Bitmap page;
    TPDFPinxel canvas;
    Attached(canvas, page);
    TPDFImageEncoder encoder;
    ASSERT_TRUE(FindImageEncoder(mime, encoder));
    std::string out = "head:";
    ASSERT_TRUE(canvas.ConvertImageStream(png, out, encoder)) << canvas.LastError();
    ASSERT_EQ(out.substr(0, 5), "head:") << "written after what the stream held";
    const std::string written = out.substr(5);
    EXPECT_EQ(platform::DetectImageFormat(written), encoder.format);
    const platform::Bitmap back = platform::DecodeImage(written).ConvertTo(platform::PixelFormat::Bgr24);
    if (encoder.format != platform::ImageFormat::Gif) {
      EXPECT_EQ(back, picture);
    }
  }
}

TEST(ConvertImageStream, RefusesWithoutAnEncoderOrOutsideFullDrawing) {
  const std::string png =
      platform::EncodeImage(platform::Bitmap(2, 2, platform::PixelFormat::Bgr24), platform::ImageFormat::Png);
  std::string out;
  TPDFPinxel detached;
  EXPECT_FALSE(detached.ConvertImageStream(png, out, TPDFImageEncoder{platform::ImageFormat::Png}));
  platform::Bitmap page;
  TPDFPinxel canvas;
  Attached(canvas, page);
  EXPECT_FALSE(canvas.ConvertImageStream(png, out, TPDFImageEncoder{}));
  EXPECT_TRUE(out.empty());
}

TEST(TiffPageOutput, TheDrawnPageIsWrittenAsATiffThatLibtiffsToolsRead) {
  platform::Bitmap page(60, 40, platform::PixelFormat::Bgr24);
  page.Fill(0xFFFFFFFFu);
  {
    TPDFPinxel canvas;
    canvas.AttachCanvas(page, TGDIPlusSettings{});
    canvas.SetFillColor(RGBColor(200, 20, 10));
    canvas.BeginPath();
    canvas.MoveTo(10, 10);
    canvas.LineTo(50, 10);
    canvas.LineTo(50, 30);
    canvas.LineTo(10, 30);
    canvas.FillPath();
  }
  TVellixMemoryStream stream;
  ASSERT_TRUE(SaveBitmapAsTiff(page, stream, TGDIPlusSettings{}));
  EXPECT_EQ(platform::DecodeTiff(stream.DataString()), page);

  ASSERT_TRUE(testenv::HaveJudge("tiffinfo")) << "tiffinfo is missing: run scripts/setup";
  testenv::TempDir dir;
  testenv::WriteFile(dir / "page.tif", stream.DataString());
  const testenv::JudgeResult info = testenv::RunJudge({"tiffinfo", (dir / "page.tif").string()});
  EXPECT_EQ(info.exitCode, 0) << info.Output();
  EXPECT_NE(info.out.find("Image Width: 60 Image Length: 40"), std::string::npos) << info.out;

  TVellixMemoryStream untouched;
  EXPECT_FALSE(SaveBitmapAsTiff(platform::Bitmap(), untouched, TGDIPlusSettings{}));
  EXPECT_TRUE(untouched.DataString().empty());
}

}  // namespace
