// Codec round trips, judged by our own decoders and by outside readers, and hostile inputs.
#include <gtest/gtest.h>

#include <zlib.h>
#include <cmath>
#include <cstring>
#include <memory>

#include "judges.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/graphics/bmp_codec.h"
#include "platform/graphics/gif_codec.h"
#include "platform/graphics/image_file.h"
#include "platform/graphics/jpeg_codec.h"
#include "platform/graphics/png_codec.h"
#include "platform/graphics/tiff_codec.h"
#include "test_env.h"

using namespace platform;
using testenv::TempDir;

namespace {

// Test images with many distinct pixels. `alpha` adds transparency (palette entries or pixels).
Bitmap Pattern(PixelFormat format, int w, int h, bool alpha) {
  // The four formats take different routes: the two palette formats store indexes, the others
  // store colours. The formulas are fixed, so the same arguments give the same picture and a test
  // can build it again for comparison.
  Bitmap b(w, h, format);
  if (format == PixelFormat::Mono1) {
    // With alpha, entry 0 is fully transparent but still has red beneath it, so a codec that drops
    // the alpha shows red.
    b.SetPalette({alpha ? 0x00FF0000u : 0xFF200010u, 0xFF30C060u});
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) b.SetIndex(x, y, ((x / 3) + y) & 1);
  } else if (format == PixelFormat::Indexed8) {
    std::vector<uint32_t> pal;
    // The palette has 200 entries, not 256, so a codec also has to cope with a partly filled one.
    // With alpha, every fifth entry takes its own number as alpha: entry 0 is invisible, entry 195
    // has alpha 195. The casts wrap, so entry 100 gets 300 - 256 = 44 as red.
    for (int i = 0; i < 200; ++i)
      pal.push_back(MakeArgb(alpha && i % 5 == 0 ? uint8_t(i) : 255, uint8_t(i * 3), uint8_t(255 - i), uint8_t(i * 7)));
    b.SetPalette(pal);
    // The remainder keeps the index below the 200 entries of the palette.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) b.SetIndex(x, y, (x * 7 + y * 13) % 200);
  } else {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        b.SetPixel(x, y,
                   MakeArgb(alpha ? uint8_t((x * 11 + y * 3) & 255) : 255, uint8_t(x * 5), uint8_t(y * 7),
                            uint8_t((x * y) & 255)));
  }
  return b;
}

// RGBA bytes as an outside program reads the file (ImageMagick).
std::string OutsideRgba(const std::filesystem::path& file, const TempDir& dir) {
  // The name is the same for each call with one folder, so a later call overwrites the earlier
  // pixels; they are read into a string before returning.
  const auto raw = dir / "outside.rgba";
  // The RGBA output has no header: four bytes per pixel, row after row from the top, which is what
  // the offset in ExpectOutsideReadsSame counts on.
  const int rc = testenv::RunCommand("convert '" + file.string() + "' -depth 8 'RGBA:" + raw.string() + "' 2>&1");
  EXPECT_EQ(rc, 0) << "convert could not read " << file;
  return rc == 0 ? testenv::ReadFile(raw) : std::string();
}

void ExpectOutsideReadsSame(const Bitmap& expected, const std::filesystem::path& file, const TempDir& dir) {
  const std::string rgba = OutsideRgba(file, dir);
  // A failed conversion gives an empty string, so this stops the function before the loop would
  // read beyond the data.
  ASSERT_EQ(rgba.size(), size_t(expected.Width()) * size_t(expected.Height()) * 4) << file;
  int mismatches = 0;
  for (int y = 0; y < expected.Height(); ++y)
    for (int x = 0; x < expected.Width(); ++x) {
      const uint8_t* p =
          reinterpret_cast<const uint8_t*>(rgba.data()) + (size_t(y) * size_t(expected.Width()) + size_t(x)) * 4;
      // Under alpha 0 the colour is not compared, since a file need not keep the colour of an
      // invisible pixel; the alpha must match in any case.
      const uint32_t c = expected.GetPixel(x, y);
      const bool same =
          p[3] == AlphaOf(c) && (p[3] == 0 || (p[0] == RedOf(c) && p[1] == GreenOf(c) && p[2] == BlueOf(c)));
      // The counter goes up for mismatches alone, as && skips it for equal pixels. The first three
      // are reported in full and the rest are just counted, which keeps a wholly wrong picture
      // from flooding the log.
      if (!same && ++mismatches < 4)
        ADD_FAILURE() << file << " pixel " << x << "," << y << " outside " << int(p[0]) << " " << int(p[1]) << " "
                      << int(p[2]) << " " << int(p[3]) << " expected " << std::hex << c;
    }
  EXPECT_EQ(mismatches, 0) << file;
}

// One row of the round-trip table. format and alpha choose the Pattern picture; name also becomes
// the test's name and the file's name, so it must be unique and made of letters, digits and
// underscores.
struct LosslessCase {
  const char* name;
  ImageFormat codec;
  PixelFormat format;
  bool alpha;
  const char* checker;  // outside validator run on the file, or nullptr
};

// GoogleTest finds this by overload and prints the case's name instead of the raw bytes of the
// struct.
void PrintTo(const LosslessCase& c, std::ostream* os) { *os << c.name; }

class LosslessRoundTrip : public testing::TestWithParam<LosslessCase> {};

TEST_P(LosslessRoundTrip, KeepsEveryPixel) {
  const LosslessCase& c = GetParam();
  TempDir dir;
  // The odd width makes rows end inside a unit: 37 pixels of 24 bits are 111 bytes and need one
  // byte of padding to reach a multiple of four, and 37 one-bit pixels end inside their fifth
  // byte.
  const Bitmap original = Pattern(c.format, 37, 23, c.alpha);
  const auto file = dir / (std::string(c.name) + ".img");
  SaveImageFile(original, file, c.codec);
  const std::string bytes = testenv::ReadFile(file);
  // The ".img" ending says nothing about the format, so it has to be recognised from the content.
  EXPECT_EQ(DetectImageFormat(bytes), c.codec);

  const Bitmap back = DecodeImage(bytes);
  EXPECT_EQ(back.Width(), 37);
  EXPECT_EQ(back.Height(), 23);
  EXPECT_TRUE(back == original) << "decoded pixels differ";
  // Keeping the pixel format is demanded of PNG; for the other codecs the test asks for equal
  // pictures without naming a format.
  if (c.codec == ImageFormat::Png) {
    EXPECT_EQ(back.Format(), c.format);
  }

  if (c.checker) {
    std::string out;
    EXPECT_EQ(testenv::RunCommand(std::string(c.checker) + " '" + file.string() + "' 2>&1", &out), 0) << out;
  }
  ExpectOutsideReadsSame(original, file, dir);
}

// Both GIF rows use opaque pictures; transparent GIF pixels are checked by
// TransparencyAndFewColoursStayExact. The last argument turns the case's name into the test's
// name.
INSTANTIATE_TEST_SUITE_P(
    Codecs, LosslessRoundTrip,
    testing::Values(LosslessCase{"png_mono_trns", ImageFormat::Png, PixelFormat::Mono1, true, "pngcheck"},
                    LosslessCase{"png_indexed_trns", ImageFormat::Png, PixelFormat::Indexed8, true, "pngcheck"},
                    LosslessCase{"png_bgr", ImageFormat::Png, PixelFormat::Bgr24, false, "pngcheck"},
                    LosslessCase{"png_argb", ImageFormat::Png, PixelFormat::Argb32, true, "pngcheck"},
                    LosslessCase{"bmp_mono", ImageFormat::Bmp, PixelFormat::Mono1, false, "identify"},
                    LosslessCase{"bmp_indexed", ImageFormat::Bmp, PixelFormat::Indexed8, false, "identify"},
                    LosslessCase{"bmp_bgr", ImageFormat::Bmp, PixelFormat::Bgr24, false, "identify"},
                    LosslessCase{"bmp_argb", ImageFormat::Bmp, PixelFormat::Argb32, true, "identify"},
                    LosslessCase{"gif_mono", ImageFormat::Gif, PixelFormat::Mono1, false, "identify"},
                    LosslessCase{"gif_indexed_transparent", ImageFormat::Gif, PixelFormat::Indexed8, false, "identify"},
                    LosslessCase{"tiff_mono", ImageFormat::Tiff, PixelFormat::Mono1, false, "tiffinfo"},
                    LosslessCase{"tiff_indexed", ImageFormat::Tiff, PixelFormat::Indexed8, false, "tiffinfo"},
                    LosslessCase{"tiff_bgr", ImageFormat::Tiff, PixelFormat::Bgr24, false, "tiffinfo"}),
    [](const testing::TestParamInfo<LosslessCase>& info) { return std::string(info.param.name); });

// The quick compression of thumbnails changes how the rows are packed, never a pixel, and writes files
// that outside readers accept.
TEST(PngCodec, FastCompressionKeepsEveryPixel) {
  TempDir dir;
  const struct {
    PixelFormat format;
    bool alpha;
  } cases[] = {{PixelFormat::Mono1, true},
               {PixelFormat::Indexed8, true},
               {PixelFormat::Bgr24, false},
               {PixelFormat::Argb32, true},
               {PixelFormat::Argb32, false}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(n);
    const Bitmap original = Pattern(c.format, 53, 31, c.alpha);
    // n goes up here, after the trace took its value, so the number in a failure message is also
    // the number in the file's name.
    const auto file = dir / ("fast" + std::to_string(n++) + ".png");
    WriteFileBytes(file, EncodePng(original, PngCompression::Fast));
    const Bitmap back = DecodePng(testenv::ReadFile(file));
    // An Argb32 picture without transparency is read back as Bgr24, as its alpha channel holds
    // nothing to keep; the other four cases keep their format.
    EXPECT_EQ(back.Format(), c.format == PixelFormat::Argb32 && !c.alpha ? PixelFormat::Bgr24 : c.format);
    // Both sides are brought to Argb32 first, because the format of the decoded picture may differ
    // from the original's.
    EXPECT_TRUE(back.ConvertTo(PixelFormat::Argb32) == original.ConvertTo(PixelFormat::Argb32))
        << "decoded pixels differ";
    std::string out;
    EXPECT_EQ(testenv::RunCommand("pngcheck '" + file.string() + "' 2>&1", &out), 0) << out;
    ExpectOutsideReadsSame(original, file, dir);
  }
}

// Columns 5 to 19 over 10 rows give 150 different opaque colours, which with the transparent one
// stay within the 256 entries of a GIF palette. Nothing needs to be approximated, so opaque pixels
// must come back exactly.
TEST(GifCodec, TransparencyAndFewColoursStayExact) {
  TempDir dir;
  Bitmap image(20, 10, PixelFormat::Argb32);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x) image.SetPixel(x, y, x < 5 ? 0u : MakeArgb(255, uint8_t(x * 10), 40, uint8_t(y * 20)));
  SaveImageFile(image, dir / "a.gif", ImageFormat::Gif);
  const Bitmap back = LoadImageFile(dir / "a.gif");
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x) {
      const uint32_t c = back.GetPixel(x, y);
      // For a transparent pixel the alpha alone is checked, since the colour beneath it has no
      // meaning.
      if (x < 5)
        EXPECT_EQ(AlphaOf(c), 0);
      else
        EXPECT_EQ(c, image.GetPixel(x, y));
    }
  ExpectOutsideReadsSame(back, dir / "a.gif", dir);
}

// The red and green formulas do not repeat within 64 steps, so the 64 by 64 pixels have 4096
// different colours and must be reduced to 256 at most. The test bounds the mean error per
// channel, not the error of a single pixel.
TEST(GifCodec, ManyColoursAreQuantizedClosely) {
  const Bitmap image = Pattern(PixelFormat::Bgr24, 64, 64, false);
  const Bitmap back = DecodeGif(EncodeGif(image));
  double total = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const uint32_t a = image.GetPixel(x, y), b = back.GetPixel(x, y);
      total += std::abs(RedOf(a) - RedOf(b)) + std::abs(GreenOf(a) - GreenOf(b)) + std::abs(BlueOf(a) - BlueOf(b));
    }
  EXPECT_LT(total / (64 * 64 * 3), 12.0);
}

TEST(TiffCodec, AlphaIsWrittenUnassociated) {
  TempDir dir;
  const Bitmap image = Pattern(PixelFormat::Argb32, 16, 9, true);
  WriteFileBytes(dir / "a.tif", EncodeTiff(image));
  std::string info;
  EXPECT_EQ(testenv::RunCommand("tiffinfo '" + (dir / "a.tif").string() + "' 2>&1", &info), 0) << info;
  // Unassociated means that the colours are stored as they are and not multiplied by alpha. With
  // another tag a reader would undo a multiplication that never happened and show wrong colours.
  EXPECT_NE(info.find("unassoc-alpha"), std::string::npos) << info;
  ExpectOutsideReadsSame(image, dir / "a.tif", dir);
  // Our reader gives opaque and fully transparent pixels back exactly.
  const Bitmap back = DecodeTiff(EncodeTiff(Pattern(PixelFormat::Bgr24, 16, 9, false)));
  EXPECT_TRUE(back == Pattern(PixelFormat::Bgr24, 16, 9, false));
}

// Returns the mean absolute difference per colour channel and puts the largest single one into
// maxError. Alpha is left out, as the shifts cover the lower 24 bits. The loops follow the size of
// a, so b must be at least as large. For one pixel that differs by 3 in one channel the mean is 1
// and the maximum 3.
double MeanError(const Bitmap& a, const Bitmap& b, int* maxError) {
  double total = 0;
  *maxError = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x) {
      const uint32_t p = a.GetPixel(x, y), q = b.GetPixel(x, y);
      for (int shift : {0, 8, 16}) {
        const int d = std::abs(int((p >> shift) & 255) - int((q >> shift) & 255));
        total += d;
        *maxError = std::max(*maxError, d);
      }
    }
  return total / (double(a.Width()) * a.Height() * 3);
}

// A smooth image, the kind JPEG is for.
Bitmap Smooth(int w, int h) {
  // Red grows to the right and green downwards, both staying below 255, and blue swings between 28
  // and 228, so no cast wraps around and makes a hard edge that JPEG would blur.
  Bitmap b(w, h, PixelFormat::Bgr24);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      b.SetPixel(x, y,
                 MakeArgb(255, uint8_t(x * 255 / w), uint8_t(y * 255 / h), uint8_t(128 + 100 * std::sin(x / 9.0))));
  return b;
}

TEST(JpegCodec, RoundTripStaysWithinStatedError) {
  TempDir dir;
  const Bitmap image = Smooth(160, 120);
  for (int quality : {75, 95}) {
    const auto file = dir / ("q" + std::to_string(quality) + ".jpg");
    WriteFileBytes(file, EncodeJpeg(image, quality));
    const Bitmap back = LoadImageFile(file);
    // MeanError reads back at the coordinates of image, so the size has to be right first.
    ASSERT_EQ(back.Width(), 160);
    int maxError = 0;
    const double mean = MeanError(image, back, &maxError);
    // Stated bound for smooth images: mean error below 2 levels, no channel off by more than 16.
    EXPECT_LT(mean, 2.0) << quality;
    EXPECT_LE(maxError, 16) << quality;
    std::string out;
    EXPECT_EQ(testenv::RunCommand("djpeg -outfile /dev/null '" + file.string() + "' 2>&1", &out), 0) << out;
    // Error output is merged into out, so a mere warning from djpeg fails the test as well.
    EXPECT_TRUE(out.empty()) << out;
  }
  // An Argb32 source encodes the same as its colour channels.
  EXPECT_EQ(EncodeJpeg(image.ConvertTo(PixelFormat::Argb32), 80), EncodeJpeg(image, 80));
}

// The callback gets the full size and answers with the size needed; the decoder may give more than
// that, but not less. 100 by 75 is exactly an eighth and is met exactly. For 210 by 100 a quarter
// would be 200 wide and too small, so the result lies between 210 and 800. A wish above the full
// size gives the full size, never an enlargement.
TEST(JpegCodec, ScaledDecodingCoversTheNeededSize) {
  const std::string bytes = EncodeJpeg(Smooth(800, 600), 90);
  EXPECT_EQ(ReadJpegSize(bytes), (ImageSize{800, 600}));
  const Bitmap small = DecodeJpeg(bytes, [](ImageSize full) {
    EXPECT_EQ(full, (ImageSize{800, 600}));
    return ImageSize{100, 75};
  });
  EXPECT_EQ(small.Width(), 100);
  EXPECT_EQ(small.Height(), 75);
  const Bitmap medium = DecodeJpeg(bytes, [](ImageSize) { return ImageSize{210, 100}; });
  EXPECT_GE(medium.Width(), 210);
  EXPECT_LT(medium.Width(), 800);
  EXPECT_EQ(DecodeJpeg(bytes, [](ImageSize) { return ImageSize{1600, 1200}; }).Width(), 800);
}

// Plain upsampling is libjpeg's own repeating of the half-size colour samples (djpeg -nosmooth gives
// the same pixels), unlike the smooth default, and stays as close to the source image.
TEST(JpegCodec, PlainUpsamplingMatchesTheLibrarysRepeatedSamples) {
  TempDir dir;
  const Bitmap image = Smooth(161, 119);  // odd sizes: the last colour sample covers one pixel
  const std::string bytes = EncodeJpeg(image, 85);
  const Bitmap smooth = DecodeJpeg(bytes);
  const Bitmap plain = DecodeJpeg(bytes, {}, JpegUpsampling::Plain);
  ASSERT_EQ(plain.Width(), 161);
  ASSERT_EQ(plain.Height(), 119);
  int maxError = 0;
  EXPECT_LT(MeanError(image, plain, &maxError), 2.5);
  int differ = 0;
  // Compares the 483 bytes of pixels in each row and leaves out the padding behind them. The count
  // must be above zero, otherwise the option would have had no effect and the comparison with
  // djpeg would prove little.
  for (int y = 0; y < 119; ++y) differ += std::memcmp(smooth.Scanline(y), plain.Scanline(y), 161 * 3) != 0;
  EXPECT_GT(differ, 0) << "plain upsampling made no difference";

  const auto file = dir / "plain.jpg";
  const auto ppm = dir / "plain.ppm";
  WriteFileBytes(file, bytes);
  ASSERT_EQ(testenv::RunCommand("djpeg -nosmooth -outfile '" + ppm.string() + "' '" + file.string() + "' 2>&1"), 0)
      << "djpeg (libjpeg-turbo-progs) is needed as the judge";
  // The limit of 1 MiB leaves ample room: the PPM file has a header of 15 bytes and 161 * 119 * 3
  // = 57477 bytes of pixels.
  const std::string judged = ReadFileBytes(ppm, 1 << 20);
  const std::string header = "P6\n161 119\n255\n";
  ASSERT_EQ(judged.substr(0, header.size()), header);
  ASSERT_EQ(judged.size(), header.size() + 161 * 119 * 3);
  int mismatched = 0;
  for (int y = 0; y < 119; ++y)
    for (int x = 0; x < 161; ++x) {
      // PPM stores red first and the bitmap blue first, so the comparison crosses indexes 0 and 2.
      // PPM rows have no padding, hence the plain offset on this side and Scanline on the other.
      const uint8_t* rgb = reinterpret_cast<const uint8_t*>(judged.data()) + header.size() + (size_t(y) * 161 + x) * 3;
      const uint8_t* bgr = plain.Scanline(y) + x * 3;
      mismatched += rgb[0] != bgr[2] || rgb[1] != bgr[1] || rgb[2] != bgr[0];
    }
  EXPECT_EQ(mismatched, 0);
}

// Decoding into an image that held another picture (larger, another format, other pixels) gives what a
// fresh decode gives, at full and at reduced scale; a file that fails leaves no error behind for the next.
TEST(JpegCodec, DecodingIntoAReusedImageGivesTheSameResult) {
  const std::string bytes = EncodeJpeg(Smooth(161, 119), 85);
  // Integer division asks for 80 by 59. The test does not fix the resulting size; it compares with
  // a fresh decode and requires a width below 161.
  const auto half = [](ImageSize full) { return ImageSize{full.width / 2, full.height / 2}; };
  Bitmap reused(400, 300, PixelFormat::Argb32);
  // Opaque green fills the old picture, so a pixel that the decoder fails to overwrite stands out
  // in the comparison.
  reused.Fill(0xFF00FF00);
  DecodeJpegInto(bytes, reused);
  EXPECT_TRUE(reused == DecodeJpeg(bytes));
  EXPECT_EQ(reused.Format(), PixelFormat::Bgr24);
  DecodeJpegInto(bytes, reused, half, JpegUpsampling::Plain);
  EXPECT_TRUE(reused == DecodeJpeg(bytes, half, JpegUpsampling::Plain));
  EXPECT_LT(reused.Width(), 161);
  // Half a file fails midway. The next call uses the same image again and must not be affected by
  // the failed one.
  EXPECT_THROW(DecodeJpegInto(bytes.substr(0, bytes.size() / 2), reused), ImageError);
  DecodeJpegInto(bytes, reused);
  EXPECT_TRUE(reused == DecodeJpeg(bytes));

  Bitmap grey(20, 10, PixelFormat::Indexed8);
  // Reshape changes size and format in place, and the palette follows the format: it is emptied
  // for Bgr24 and has 256 entries once the format is Indexed8 again.
  grey.Reshape(5, 4, PixelFormat::Bgr24);
  EXPECT_EQ(grey.Width(), 5);
  EXPECT_TRUE(grey.Palette().empty());
  grey.Reshape(6, 3, PixelFormat::Indexed8);
  EXPECT_EQ(grey.Palette().size(), 256u);
  EXPECT_THROW(grey.Reshape(kMaxImageSide + 1, 1, PixelFormat::Bgr24), ImageError);
  // The refused size must leave the image as it was, still 6 wide.
  EXPECT_EQ(grey.Width(), 6);
}

// The pictures have a single colour, so compression loss hardly matters and small tolerances are
// enough. CMYK gets 8 instead of 3, because its colours go through a conversion in each direction.
TEST(JpegCodec, GreyAndCmykFilesDecodeToColour) {
  TempDir dir;
  const auto grey = dir / "grey.jpg", cmyk = dir / "cmyk.jpg";
  ASSERT_EQ(testenv::RunCommand("convert -size 8x8 xc:'rgb(100,100,100)' -colorspace Gray '" + grey.string() + "'"), 0);
  ASSERT_EQ(testenv::RunCommand("convert -size 8x8 xc:'rgb(200,30,40)' -colorspace CMYK '" + cmyk.string() + "'"), 0);
  const uint32_t g = LoadImageFile(grey).GetPixel(4, 4);
  EXPECT_NEAR(RedOf(g), 100, 3);
  EXPECT_NEAR(BlueOf(g), 100, 3);
  const uint32_t c = LoadImageFile(cmyk).GetPixel(4, 4);
  EXPECT_NEAR(RedOf(c), 200, 8);
  EXPECT_NEAR(GreenOf(c), 30, 8);
  EXPECT_NEAR(BlueOf(c), 40, 8);
}

TEST(JpegCodec, SamplesAsStoredAndHeaderFacts) {
  TempDir dir;
  const auto grey = dir / "grey.jpg", cmyk = dir / "cmyk.jpg";
  ASSERT_EQ(testenv::RunCommand("convert -size 8x8 xc:'rgb(100,100,100)' -colorspace Gray '" + grey.string() + "'"), 0);
  // Adobe's inverted CMYK: ink (0, 255, 255, 0) is stored as 255, 0, 0, 255.
  ASSERT_EQ(testenv::RunCommand("convert -size 16x8 'xc:cmyk(0,255,255,0)' -colorspace CMYK -quality 100 '" +
                                cmyk.string() + "'"),
            0);
  const std::string greyBytes = ReadFileBytes(grey), cmykBytes = ReadFileBytes(cmyk);
  const JpegHeader greyHeader = ReadJpegHeader(greyBytes);
  EXPECT_TRUE(greyHeader.grey);
  EXPECT_EQ(greyHeader.components, 1);
  EXPECT_FALSE(greyHeader.progressive);
  const Bitmap greySamples = DecodeJpegSamples(greyBytes);
  ASSERT_EQ(greySamples.Format(), PixelFormat::Indexed8);
  // The grey sample is the palette index itself, so it is read with GetIndex and not as a colour.
  EXPECT_NEAR(greySamples.GetIndex(4, 4), 100, 3);

  const JpegHeader cmykHeader = ReadJpegHeader(cmykBytes);
  EXPECT_EQ(cmykHeader.size, (ImageSize{16, 8}));
  EXPECT_EQ(cmykHeader.components, 4);
  EXPECT_TRUE(cmykHeader.adobe);
  const Bitmap cmykSamples = DecodeJpegSamples(cmykBytes);
  ASSERT_EQ(cmykSamples.Format(), PixelFormat::Argb32);
  // This is row 3, pixel 5, at four bytes a pixel. Argb32 serves here as a container for four raw
  // bytes: they are the stored C, M, Y and K samples, not blue, green, red and alpha.
  const uint8_t* px = cmykSamples.Scanline(3) + 4 * 5;
  EXPECT_NEAR(px[0], 255, 1);
  EXPECT_NEAR(px[1], 0, 1);
  EXPECT_NEAR(px[2], 0, 1);
  EXPECT_NEAR(px[3], 255, 1);

  EXPECT_THROW(ReadJpegHeader("not a jpeg"), ImageError);
  EXPECT_THROW(DecodeJpegSamples(greyBytes.substr(0, greyBytes.size() / 2)), ImageError);
}

// Widening 8 bits to 16 multiplies by 257, so 100 becomes 25700, whose high byte is 100 again.
// Reducing the file to 8 bits must therefore give the starting picture without any loss.
TEST(PngCodec, SixteenBitInputIsReducedExactly) {
  TempDir dir;
  Bitmap image = Pattern(PixelFormat::Bgr24, 12, 7, false);
  SaveImageFile(image, dir / "in.png", ImageFormat::Png);
  ASSERT_EQ(testenv::RunCommand("convert '" + (dir / "in.png").string() +
                                "' -depth 16 'PNG48:" + (dir / "rgb16.png").string() + "'"),
            0);
  ASSERT_EQ(testenv::RunCommand(
                "convert '" + (dir / "in.png").string() +
                "' -alpha set -channel A -evaluate set 50% -depth 16 'PNG64:" + (dir / "rgba16.png").string() + "'"),
            0);
  std::string info;
  testenv::RunCommand("pngcheck '" + (dir / "rgb16.png").string() + "'", &info);
  // Makes sure that the file really has 16 bits per channel; with an 8-bit file the checks below
  // would pass without testing the reduction.
  ASSERT_NE(info.find("48-bit RGB"), std::string::npos) << info;
  const Bitmap rgb = LoadImageFile(dir / "rgb16.png");
  EXPECT_EQ(rgb.Format(), PixelFormat::Bgr24);
  EXPECT_TRUE(rgb == image);
  const Bitmap rgba = LoadImageFile(dir / "rgba16.png");
  EXPECT_EQ(rgba.Format(), PixelFormat::Argb32);
  // Half of 255 is 127.5, so either rounding is accepted. The colour, with the alpha masked off,
  // must still be exact.
  EXPECT_NEAR(AlphaOf(rgba.GetPixel(3, 3)), 128, 1);
  EXPECT_EQ(rgba.GetPixel(3, 3) & 0xFFFFFF, image.GetPixel(3, 3) & 0xFFFFFF);
}

// Writes one PNG chunk: length, type, data, check sum. The length counts the data alone, while the
// check sum covers type and data together, which is why both are joined in body first.
void AppendChunk(std::string& png, const char* type, const std::string& data) {
  // PNG numbers are stored with the high byte first.
  auto put32 = [&](uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) png.push_back(char((v >> s) & 255));
  };
  put32(uint32_t(data.size()));
  const std::string body = std::string(type, 4) + data;
  png += body;
  put32(uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
}

std::string HugePng() {
  std::string png = "\x89PNG\r\n\x1A\n";
  std::string ihdr;
  for (uint32_t v : {100000u, 100000u})
    for (int s = 24; s >= 0; s -= 8) ihdr.push_back(char((v >> s) & 255));
  // The length is passed because the bytes contain zeros, at which a plain literal would end; the
  // data of the next chunk needs it for the same reason.
  ihdr += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB
  AppendChunk(png, "IHDR", ihdr);
  // The header promises 100000 * 100000 * 3 bytes, or 30 GB, while the image data has just 8. The
  // file is therefore tiny, and the refusal has to come from the size in the header.
  AppendChunk(png, "IDAT", std::string("\x78\x9C\x03\x00\x00\x00\x00\x01", 8));
  AppendChunk(png, "IEND", "");
  return png;
}

// messagePart is a piece that the error text must contain, so a case fails if the file is refused
// for some other reason.
struct BadCase {
  const char* name;
  std::string bytes;
  const char* messagePart;
};

TEST(ImageFile, BrokenFilesGiveClearErrors) {
  TempDir dir;
  const std::string jpeg = EncodeJpeg(Smooth(64, 64), 80);
  const std::string gif = EncodeGif(Pattern(PixelFormat::Indexed8, 8, 8, false));
  std::string hugeGif = gif;
  hugeGif[6] = hugeGif[7] = hugeGif[8] = hugeGif[9] = char(0xFF);  // logical screen 65535 x 65535
  std::string hugeBmp = EncodeBmp(Pattern(PixelFormat::Bgr24, 4, 4, false));
  // The width is a little-endian number at offset 18. The three bytes set here make 0x7FFFFF =
  // 8388607, and the fourth stays zero, so the width is positive.
  hugeBmp[18] = hugeBmp[19] = char(0xFF), hugeBmp[20] = char(0x7F);  // width 8 million
  // The 40 rows of 120 bytes need 4800 bytes for the pixels alone, so 300 bytes cannot hold them.
  const std::string shortBmp = EncodeBmp(Pattern(PixelFormat::Bgr24, 40, 40, false)).substr(0, 300);
  // The cut of 30 bytes used below takes the 12 bytes of the closing IEND chunk and 18 bytes
  // before it.
  const std::string png = EncodePng(Pattern(PixelFormat::Bgr24, 40, 40, false));
  const BadCase cases[] = {
      {"empty", "", "empty"},
      {"truncated jpeg", jpeg.substr(0, jpeg.size() / 2), "Premature end of JPEG file"},
      {"jpeg header only", jpeg.substr(0, 20), "JPEG"},
      {"huge png", HugePng(), "100000 x 100000"},
      {"truncated png", png.substr(0, png.size() - 30), "PNG"},
      {"huge gif", hugeGif, "65535 x 65535"},
      {"huge bmp", hugeBmp, "not supported"},
      {"short bmp", shortBmp, "cut short"},
      {"broken tiff", std::string("II*\0\x08\0\0\0\xFF\xFF", 10), "TIFF"},
      {"unknown", "hello, world", "Unknown image format"},
  };
  for (const BadCase& c : cases) {
    const auto file = dir / "bad.img";
    WriteFileBytes(file, c.bytes);
    // Just ImageError is caught. Another kind of exception leaves the loop and fails the test, and
    // a load without an error is reported by ADD_FAILURE.
    try {
      LoadImageFile(file);
      ADD_FAILURE() << c.name << ": no error";
    } catch (const ImageError& e) {
      EXPECT_NE(std::string(e.what()).find(c.messagePart), std::string::npos) << c.name << ": " << e.what();
    }
  }
  // A file that cannot be opened is an IOError, apart from the ImageError for bad content.
  EXPECT_THROW(ReadImageFileSize(dir / "missing.png"), IOError);
}

// Two limits are at work: 30000 on a side, which is itself still allowed, and one on the total
// size, which stops 20000 by 20000 at four bytes a pixel although both sides are within bounds.
TEST(Bitmap, SizesAreBoundedBeforeAllocation) {
  EXPECT_THROW(Bitmap(30001, 10, PixelFormat::Mono1), ImageError);
  EXPECT_THROW(Bitmap(20000, 20000, PixelFormat::Argb32), ImageError);  // 1.6 GB
  EXPECT_THROW(Bitmap(0, 10, PixelFormat::Bgr24), ImageError);
  EXPECT_NO_THROW(Bitmap(30000, 8, PixelFormat::Mono1));
  EXPECT_THROW(Bitmap(8, 30001, PixelFormat::Mono1), ImageError);
  const Bitmap b(5, 3, PixelFormat::Bgr24);
  // Five pixels of three bytes are 15 bytes, padded to 16.
  EXPECT_EQ(b.Stride(), 16u);  // rows padded to four bytes
}

}  // namespace

namespace {

// Cut-off and bit-flipped files of every format: each decode either works or raises ImageError.
TEST(ImageFile, DamagedFilesNeverCrash) {
  const Bitmap image = Pattern(PixelFormat::Argb32, 24, 17, true);
  const std::string files[] = {EncodeJpeg(image, 80), EncodePng(image), EncodeBmp(image),
                               EncodeGif(Pattern(PixelFormat::Indexed8, 24, 17, false)), EncodeTiff(image)};
  // The fixed seed makes the damage the same in each run, so a failure can be repeated. The
  // unsigned arithmetic wraps around by definition.
  uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1103515245u + 12345u; };
  int errors = 0;
  for (const std::string& file : files) {
    // ImageError is the one accepted failure and is counted; another exception escapes and fails
    // the test.
    auto attempt = [&](const std::string& bytes) {
      try {
        DecodeImage(bytes);
      } catch (const ImageError&) {
        ++errors;
      }
    };
    // The step gives at most about 40 cuts per file whatever its size, and the first cut is the
    // empty file.
    for (size_t cut = 0; cut < file.size(); cut += 1 + file.size() / 40) attempt(file.substr(0, cut));
    for (int round = 0; round < 60; ++round) {
      std::string bytes = file;
      // Flips three bits chosen by the generator, so most of the file stays intact and the decoder
      // gets further in than with random bytes.
      for (int k = 0; k < 3; ++k) bytes[next() % bytes.size()] ^= char(1 << (next() % 8));
      attempt(bytes);
    }
  }
  // Without a single error the damage would not have reached the decoders, and the test would show
  // nothing.
  EXPECT_GT(errors, 0);
}

}  // namespace

// A header size the check allows must not make the decoder read fields beyond the file: the bytes
// sit in a buffer of exactly their size, so any read past them is caught by the address checker.
TEST(BmpCodec, ShortHeadersAreNeverReadPastTheirEnd) {
  // The fields written below, from the header size to the bit depth, take 16 bytes. Sizes 13 to 15
  // therefore end inside them, and 16, 20 and 35 end after them but short of the usual 40 bytes.
  for (uint32_t headerSize : {13u, 14u, 15u, 16u, 20u, 35u}) {
    SCOPED_TRACE(headerSize);
    std::string bytes = "BM";
    const uint32_t total = 14 + headerSize;
    // These are the file size, a zero and the offset of the pixels, which with "BM" make the 14
    // bytes of the file header. The offset is the end of the file, so there is no pixel data.
    for (uint32_t v : {total, 0u, total}) bytes.append(reinterpret_cast<const char*>(&v), 4);
    bytes.append(reinterpret_cast<const char*>(&headerSize), 4);
    // width 1, height 1, planes 1, 24 bits
    for (uint32_t v : {1u, 1u}) bytes.append(reinterpret_cast<const char*>(&v), 4);
    bytes += std::string("\x01\x00\x18\x00", 4);
    // Cuts or pads to the exact length: with a header size of 13 the 30 bytes written so far
    // shrink to 27, with 20 they grow to 34.
    bytes.resize(total, '\0');
    // A std::string keeps a closing NUL and perhaps spare room behind its bytes, where a read too
    // far would go unnoticed; this allocation ends with the last byte.
    const std::unique_ptr<char[]> exact(new char[bytes.size()]);
    std::memcpy(exact.get(), bytes.data(), bytes.size());
    EXPECT_THROW(DecodeBmp(std::string_view(exact.get(), bytes.size())), ImageError);
  }
}

// libpng failing in the middle of a palette or grey image: everything the decoder made is freed (the
// leak checker of the sanitizer build watches) and the failure arrives as an ImageError.
TEST(PngCodec, AFailureInTheImageDataLeaksNothing) {
  for (PixelFormat format : {PixelFormat::Indexed8, PixelFormat::Mono1}) {
    std::string png = EncodePng(Pattern(format, 64, 64, false));
    const size_t idat = png.find("IDAT");
    ASSERT_NE(idat, std::string::npos);
    // idat is the place of the chunk's type, so + 4 skips the type and + 10 reaches the eleventh
    // data byte. The exclusive or with a value that is not zero is certain to change it.
    png[idat + 4 + 10] = char(png[idat + 4 + 10] ^ 0x55);  // the chunk's check sum no longer fits
    EXPECT_THROW(DecodePng(png), ImageError);
  }
  // An 8-bit grey image, written by Python so that the colour type is plain grey, damaged the same way.
  TempDir dir;
  // In raw each row starts with a filter byte of 0, which means that the pixels follow unfiltered.
  testenv::WriteFile(dir / "grey.py", R"(import sys, zlib, struct
w = h = 64
raw = b''.join(b'\0' + bytes((x * 4 + y) & 255 for x in range(w)) for y in range(h))
def chunk(t, d): return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d))
open(sys.argv[1], 'wb').write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 0, 0, 0, 0)) +
                              chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b''))
)");
  ASSERT_EQ(testenv::RunCommand("python3 '" + (dir / "grey.py").string() + "' '" + (dir / "grey.png").string() + "'"),
            0);
  std::string grey;
  grey = ReadFileBytes(dir / "grey.png", 1 << 20);
  // The undamaged file must decode first, so that the error below can be put down to the changed
  // byte.
  ASSERT_EQ(DecodePng(grey).Format(), PixelFormat::Indexed8);
  const size_t idat = grey.find("IDAT");
  grey[idat + 4 + 10] = char(grey[idat + 4 + 10] ^ 0x55);
  EXPECT_THROW(DecodePng(grey), ImageError);
}

namespace {

// Appends the low byte first and drops what lies above 16 bits. Le32 relies on this order to write
// the low half before the high half.
void Le16(std::string& out, uint32_t v) { out += {char(v & 0xFF), char((v >> 8) & 0xFF)}; }
void Le32(std::string& out, uint32_t v) { Le16(out, v & 0xFFFF), Le16(out, v >> 16); }

// A BMP file with a 40-byte header: `extra` (bit-field masks) and the palette (0xRRGGBB entries)
// follow the header, then the pixel data.
std::string BmpFile(int width, int height, int bpp, uint32_t compression, const std::vector<uint32_t>& palette,
                    const std::string& data, const std::string& extra = {}) {
  std::string header;
  Le32(header, 40);
  Le32(header, uint32_t(width));
  // A negative height becomes its two's complement here, the form in which BMP marks rows stored
  // from the top down.
  Le32(header, uint32_t(height));
  Le16(header, 1);
  Le16(header, uint32_t(bpp));
  Le32(header, compression);
  Le32(header, uint32_t(data.size()));
  Le32(header, 2835), Le32(header, 2835);
  Le32(header, uint32_t(palette.size()));
  Le32(header, 0);
  std::string colours;
  // Written low byte first, 0xRRGGBB becomes blue, green, red and a zero, the order of a BMP
  // palette entry.
  for (uint32_t c : palette) Le32(colours, c & 0xFFFFFF);
  // The pixels start after all the other parts: sixteen palette entries give 14 + 40 + 64 = 118,
  // three masks without a palette 14 + 40 + 12 = 66.
  const uint32_t offset = uint32_t(14 + header.size() + extra.size() + colours.size());
  std::string file = "BM";
  Le32(file, uint32_t(offset + data.size()));
  Le32(file, 0);
  Le32(file, offset);
  return file + header + extra + colours + data;
}

// Taking int spares the callers a cast for values above 127; char(v) keeps the low 8 bits.
std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(char(v));
  return s;
}

// All sixteen colours differ, so a wrong index shows as a wrong colour.
const std::vector<uint32_t> kSixteenColours = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x00FFFF,
                                               0xFF00FF, 0x808080, 0x800000, 0x008000, 0x000080, 0x808000,
                                               0x008080, 0x800080, 0xC0C0C0, 0xFFFFFF};

}  // namespace

// Every form of BMP file that Windows writes decodes to the pixels ImageMagick reads from it:
// run-length coded 8- and 4-bit pictures (runs, stored stretches with their padding, moves, rows and
// the picture ended early), bit-field masks of 16 and 32 bits, and rows stored from the top down.
TEST(BmpCodec, EveryWindowsFormReadsAsImageMagickReadsIt) {
  ASSERT_TRUE(testenv::HaveJudge("convert")) << "scripts/setup installs imagemagick";
  TempDir dir;
  struct Case {
    const char* name;
    std::string file;
  };
  std::vector<Case> cases;
  // RLE8, 9 x 5, bottom row first: a run and a stored stretch of odd length (one byte of padding);
  // a run that spills past the row's end; a move 3 right and 1 down; a stored stretch of even length;
  // the row ended early; the picture ended before its top row.
  cases.push_back({"rle8", BmpFile(9, 5, 8, 1, kSixteenColours, Bytes({4,  1, 0,  3,  5,  6,  7, 0,  0,  //
                                                                       12, 2, 0,  0,                     //
                                                                       0,  2, 3,  1,  2,  9,  0, 0,      //
                                                                       0,  4, 10, 11, 12, 13, 3, 14, 0, 1}))});
  // RLE4, 11 x 4: runs of two alternating indexes (odd and even lengths), stored stretches of 3
  // indexes (2 bytes, no padding) and of 5 (3 bytes, one of padding), a move, and the end.
  cases.push_back(
      {"rle4", BmpFile(11, 4, 4, 2, kSixteenColours, Bytes({5,  0x12, 0,    3,    0x34, 0x50, 3, 0xFF, 0, 0,  //
                                                            0,  5,    0x6A, 0xBC, 0xD0, 0,    6, 0x79, 0, 0,  //
                                                            0,  2,    4,    0,    4,    0x8E, 0, 0,           //
                                                            11, 0xC3, 0,    1}))});
  // 16 bits of 5-6-5 masks and 32 bits of masks in another order than the plain one.
  {
    // The masks are passed as extra, which puts them between the header and the pixels, where a
    // reader looks for them with compression 3.
    std::string masks, data;
    for (uint32_t m : {0xF800u, 0x07E0u, 0x001Fu}) Le32(masks, m);
    for (int y = 0; y < 3; ++y) {
      // The values stay inside their masks: red reaches 28 of 31, green 44 of 63, and blue runs
      // from 31 down to 7. Five pixels take 10 bytes, so one more 16-bit zero fills the row to 12.
      for (int x = 0; x < 5; ++x) Le16(data, uint32_t((x * 7 << 11) | ((y * 20 + x) << 5) | (31 - x * 6)));
      Le16(data, 0);  // rows of 4-byte multiples
    }
    cases.push_back({"bitfields16", BmpFile(5, 3, 16, 3, {}, data, masks)});
  }
  {
    std::string masks, data;
    // Red, green and blue sit in the second, third and fourth byte, so a decoder that ignores the
    // masks mixes up the channels. The lowest byte belongs to no mask and stays 0.
    for (uint32_t m : {0x0000FF00u, 0x00FF0000u, 0xFF000000u}) Le32(masks, m);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 4; ++x) Le32(data, uint32_t((x * 60) << 8 | (y * 100) << 16 | uint32_t(200 - x * 40) << 24));
    cases.push_back({"bitfields32", BmpFile(4, 3, 32, 3, {}, data, masks)});
  }
  // 24 bits stored from the top row down (a negative height).
  {
    std::string data;
    for (int y = 0; y < 3; ++y) {
      // The bytes go in as blue, green, red. Five pixels make 15 bytes, and the single zero after
      // the loop pads the row to 16.
      for (int x = 0; x < 5; ++x) data += Bytes({x * 50, y * 120, 255 - x * 50});
      data += Bytes({0});
    }
    cases.push_back({"topdown24", BmpFile(5, -3, 24, 0, {}, data)});
  }
  // RLE8 as ImageMagick itself writes it.
  {
    const auto made = dir / "made.bmp";
    ASSERT_EQ(testenv::RunCommand("convert -size 40x12 gradient:red-blue -colors 7 -type Palette -compress RLE 'BMP3:" +
                                  made.string() + "'"),
              0);
    const std::string bytes = testenv::ReadFile(made);
    // The compression field takes bytes 30 to 33, so the file must have at least 34 before byte 30
    // is read.
    ASSERT_GE(bytes.size(), 34u);
    // If ImageMagick had chosen another form, this case would no longer test run-length coding, so
    // the form is checked.
    EXPECT_EQ(uint8_t(bytes[30]), 1) << "ImageMagick wrote no RLE8";
    cases.push_back({"rle8_by_imagemagick", bytes});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto file = dir / (std::string(c.name) + ".bmp");
    testenv::WriteFile(file, c.file);
    Bitmap ours;
    // The assignment sits inside the macro so that a refused file is reported under the name of
    // its case.
    ASSERT_NO_THROW(ours = DecodeBmp(c.file));
    // Our decoded picture is held against ImageMagick's reading of the same bytes. Pixels that the
    // file leaves unset are compared too, so both readers must fill them alike or agree that they
    // are transparent.
    ExpectOutsideReadsSame(ours, file, dir);
  }
}
