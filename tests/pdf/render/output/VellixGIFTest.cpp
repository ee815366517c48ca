/*
 * Checks the GIF bytes of TPDFGIFWriter at three levels: literal header and code bytes, pixels
 * read back through platform::DecodeGif, and ImageMagick's identify as an outside reader. A writer
 * gets its page from SetBitmap, then gives the file through Encode or SaveToStream. Pages with at
 * most 256 colours must survive unchanged, while richer ones are compared with the writer's own
 * quantized picture.
 */
#include "pdf/render/output/VellixGIF.h"

#include <gtest/gtest.h>

#include "judges.h"
#include "pdf/core/objects/VellixStreams.h"
#include "platform/graphics/gif_codec.h"
#include "test_env.h"

namespace {

uint32_t Rgb(uint8_t r, uint8_t g, uint8_t b) { return platform::MakeArgb(255, r, g, b); }

// A page of 202 colours: a grey ramp of 200 levels (eight to each lookup cell), and a band of two
// blues that differ by one level in red and blue.
platform::Bitmap FewColourPage() {
  platform::Bitmap page(300, 120, platform::PixelFormat::Bgr24);
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 300; ++x) {
      // Integer division gives levels 0 (x = 0) to 199 (x = 299), so 200 greys; with the two blues
      // the page stays under the 256 entries of a GIF table.
      const uint8_t level = uint8_t(x * 2 / 3);
      page.SetPixel(x, y, y < 100 ? Rgb(level, level, level) : Rgb(uint8_t(x % 2), 0, uint8_t(255 - x % 2)));
    }
  return page;
}

int CountColours(const platform::Bitmap& picture) {
  // One flag for each 24-bit colour; alpha is masked off below, so pixels differing in alpha alone
  // count as one colour.
  std::vector<bool> seen(1 << 24);
  int count = 0;
  for (int y = 0; y < picture.Height(); ++y)
    for (int x = 0; x < picture.Width(); ++x) {
      const uint32_t c = picture.GetPixel(x, y) & 0xFFFFFFu;
      if (!seen[c]) ++count;
      seen[c] = true;
    }
  return count;
}

TEST(PDFGIFWriter, HeaderFieldsAndTable) {
  TPDFGIFWriter gif;
  gif.SetBitmap(FewColourPage());
  const std::string bytes = gif.Encode();
  // 13 bytes of signature and screen descriptor, 10 of image descriptor, 256 * 3 = 768 of colour
  // table.
  ASSERT_GT(bytes.size(), 13u + 10 + 768);
  EXPECT_EQ(bytes.substr(0, 6), "GIF87a");
  EXPECT_EQ(bytes.substr(6, 7), std::string("\x2C\x01\x78\x00\x70\x00\x00", 7)) << "300 x 120, no global table";
  // Sizes are little-endian, 2C 01 being 300. The flags 87 announce a local table of 2^(7 + 1) =
  // 256 entries, full size although the page has 202 colours.
  EXPECT_EQ(bytes.substr(13, 10), std::string("\x2C\x00\x00\x00\x00\x2C\x01\x78\x00\x87", 10));
  EXPECT_EQ(bytes[13 + 10 + 768], '\x08') << "code size";
  EXPECT_EQ(bytes.back(), ';');
  // The first table entry is the darkest colour, black.
  EXPECT_EQ(bytes.substr(23, 3), std::string(3, '\0'));
}

TEST(PDFGIFWriter, FewColoursArePixelExact) {
  const platform::Bitmap page = FewColourPage();
  ASSERT_LE(CountColours(page), 256);
  TPDFGIFWriter gif;
  gif.SetBitmap(page);
  TVellixMemoryStream stream;
  // Bytes already in the stream must stay: the GIF is appended after these four, which are cut off
  // again below.
  stream.WriteBytes("lead");
  ASSERT_TRUE(gif.SaveToStream(stream));
  const std::string bytes = stream.DataString().substr(4);

  const platform::Bitmap decoded = platform::DecodeGif(bytes);
  ASSERT_EQ(decoded.Width(), 300);
  ASSERT_EQ(decoded.Height(), 120);
  int differing = 0;
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 300; ++x)
      if ((decoded.GetPixel(x, y) & 0xFFFFFFu) != (page.GetPixel(x, y) & 0xFFFFFFu)) ++differing;
  EXPECT_EQ(differing, 0);

  testenv::TempDir dir;
  testenv::WriteFile(dir / "page.gif", bytes);
  const testenv::JudgeResult identify =
      testenv::RunJudge({"identify", "-format", "%m %w %h %k", (dir / "page.gif").string()});
  EXPECT_EQ(identify.exitCode, 0) << identify.Output();
  // The %k field is the number of distinct colours, so the outside reader must find all 202.
  EXPECT_EQ(identify.out, "GIF 300 120 " + std::to_string(CountColours(page)));
}

// This page has far more than 256 colours, so loss is expected; what must hold is that encoding
// adds none beyond the quantizing.
TEST(PDFGIFWriter, PhotoLikePageDecodesCloseToTheSource) {
  platform::Bitmap page(400, 300, platform::PixelFormat::Bgr24);
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 400; ++x)
      page.SetPixel(x, y, Rgb(uint8_t(x * 255 / 399), uint8_t(y * 255 / 299), uint8_t((x * y) % 256)));
  TPDFGIFWriter gif;
  gif.SetBitmap(page);
  const platform::Bitmap decoded = platform::DecodeGif(gif.Encode());
  ASSERT_EQ(decoded.Width(), 400);
  EXPECT_LE(CountColours(decoded), 256);
  // The decoded pixels are exactly the quantized picture.
  for (int y = 0; y < 300; y += 7)
    for (int x = 0; x < 400; x += 3) ASSERT_EQ(decoded.GetPixel(x, y), gif.Quantized().GetPixel(x, y)) << x << "," << y;
}

TEST(PDFGIFWriter, NothingToWrite) {
  TPDFGIFWriter gif;
  TVellixMemoryStream stream;
  EXPECT_FALSE(gif.SaveToStream(stream));
  gif.SetBitmap(platform::Bitmap());
  EXPECT_FALSE(gif.SaveToStream(stream));
  // A refused save, with no bitmap set or an empty one, leaves the stream untouched.
  EXPECT_EQ(stream.GetSize(), 0);
  // A 1 x 1 page: clear, pixel, end in one sub-block of 4 bytes.
  platform::Bitmap dot(1, 1, platform::PixelFormat::Argb32);
  dot.Fill(Rgb(10, 20, 30));
  gif.SetBitmap(dot);
  const std::string bytes = gif.Encode();
  // Code size 8, block length 4, data, block end, trailer. The 9-bit codes 256 (clear), 0 (pixel)
  // and 257 (end) are packed from the lowest bit: 27 bits, set at positions 8, 18 and 26, give 00
  // 01 04 04.
  EXPECT_EQ(bytes.substr(bytes.size() - 8), std::string("\x08\x04\x00\x01\x04\x04\x00;", 8));
  EXPECT_EQ(bytes.substr(23, 3), "\x0A\x14\x1E");
}

}  // namespace
