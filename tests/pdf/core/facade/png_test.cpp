// The library's PNG writer judged by pngcheck and libpng, and its reader on files that ImageMagick
// makes in the kinds of libpng's test suite (grey at every depth, palette, alpha, 16-bit, interlaced).
#include <gtest/gtest.h>

#include <sstream>

#include <zlib.h>
#include "pdf/core/facade/TPNGReader.h"
#include "pdf/core/facade/TPNGWriter.h"
#include "pdf/core/objects/VellixFlate.h"
#include "pdf/core/objects/VellixStreams.h"

#include "judges.h"
#include "platform/graphics/png_codec.h"
#include "test_env.h"

namespace {

using platform::Bitmap;
using platform::MakeArgb;
using platform::PixelFormat;

Bitmap Gradient(int width, int height) {
  Bitmap b(width, height, PixelFormat::Bgr24);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      b.SetPixel(x, y,
                 MakeArgb(255, static_cast<uint8_t>(x * 7), static_cast<uint8_t>(y * 11), static_cast<uint8_t>(x + y)));
  return b;
}

std::string Write(const TPNGWriter& writer) {
  TVellixMemoryStream stream;
  EXPECT_TRUE(writer.SaveToStream(stream));
  return stream.TakeData();
}

TEST(PngWriter, PassesPngcheckWithResolutionProfileAndTransparency) {
  ASSERT_TRUE(testenv::HaveJudge("pngcheck"));
  testenv::TempDir dir;
  struct Case {
    int dpi;
    std::string perMetre;
  };
  // dpi * 10000 div 254 + 1 pixels per metre.
  for (const Case& c : {Case{96, "3780"}, Case{72, "2835"}, Case{200, "7875"}}) {
    TPNGWriter writer(Gradient(17, 9));
    writer.SetDPI(c.dpi);
    writer.SetICCProfile(std::string(300, 'p'));
    writer.SetTransparentColor(1, 2, 3);
    const std::string file = (dir / ("w" + std::to_string(c.dpi) + ".png")).string();
    testenv::WriteFile(file, Write(writer));
    const testenv::JudgeResult checked = testenv::RunJudge({"pngcheck", "-v", file});
    const std::string& out = checked.out;
    ASSERT_EQ(checked.exitCode, 0) << checked.Output();
    EXPECT_NE(out.find("17 x 9 image, 24-bit RGB, non-interlaced"), std::string::npos) << out;
    EXPECT_NE(out.find(c.perMetre + " pixels/meter"), std::string::npos) << out;
    EXPECT_NE(out.find("chunk iCCP"), std::string::npos) << out;
    EXPECT_NE(out.find("profile name = VLXProfile"), std::string::npos) << out;
    EXPECT_NE(out.find("chunk tRNS"), std::string::npos) << out;
    // libpng reads back the very pixels.
    const Bitmap back = platform::DecodePng(testenv::ReadFile(file));
    const Bitmap source = Gradient(17, 9);
    for (int y = 0; y < 9; ++y)
      for (int x = 0; x < 17; ++x) ASSERT_EQ(back.GetPixel(x, y) & 0xFFFFFF, source.GetPixel(x, y) & 0xFFFFFF);
  }
}

TEST(PngWriter, AlphaMaskOfAnotherSizeIsStretchedByNearestLowerSample) {
  ASSERT_TRUE(testenv::HaveJudge("pngcheck"));
  // A 2 x 2 mask over a 4 x 3 image: rows 0,1 -> mask row 0 (y*(2-1) div 2), row 2 -> mask row 1;
  // columns 0..2 -> mask column 0, column 3 -> mask column 1.
  Bitmap mask(2, 2, PixelFormat::Bgr24);
  mask.SetPixel(0, 0, MakeArgb(255, 0, 0, 10));
  mask.SetPixel(1, 0, MakeArgb(255, 0, 0, 20));
  mask.SetPixel(0, 1, MakeArgb(255, 0, 0, 30));
  mask.SetPixel(1, 1, MakeArgb(255, 0, 0, 40));
  for (bool invert : {false, true}) {
    TPNGWriter writer(Gradient(4, 3));
    writer.SetDPI(96);
    writer.SetAlphaMask(&mask, invert);
    const std::string bytes = Write(writer);
    testenv::TempDir dir;
    testenv::WriteFile(dir / "a.png", bytes);
    const testenv::JudgeResult checked = testenv::RunJudge({"pngcheck", "-v", (dir / "a.png").string()});
    const std::string& out = checked.out;
    ASSERT_EQ(checked.exitCode, 0) << checked.Output();
    EXPECT_NE(out.find("32-bit RGB+alpha"), std::string::npos) << out;
    const Bitmap back = platform::DecodePng(bytes);
    const int expected[3][4] = {{10, 10, 10, 20}, {10, 10, 10, 20}, {30, 30, 30, 40}};
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 4; ++x) {
        const int a = invert ? 255 - expected[y][x] : expected[y][x];
        EXPECT_EQ(platform::AlphaOf(back.GetPixel(x, y)), a) << x << "," << y;
      }
  }
}

// The payload of the file's one IDAT chunk.
std::string IdatOf(const std::string& png) {
  const size_t at = png.find("IDAT");
  if (at == std::string::npos || at < 4) return {};
  const auto* p = reinterpret_cast<const unsigned char*>(png.data() + at - 4);
  const size_t length = size_t(p[0]) << 24 | size_t(p[1]) << 16 | size_t(p[2]) << 8 | size_t(p[3]);
  return png.substr(at + 4, length);
}

// The bytes compressed at one zlib level in one call.
std::string ZlibAtLevel(const std::string& data, int level) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string out(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
                static_cast<uLong>(data.size()), level) != Z_OK)
    return {};
  out.resize(size);
  return out;
}

// Rows are converted and compressed one at a time: a 32-bit page (its alpha bytes ignored) gives the
// very file its 24-bit copy gives, and the picture data is what compressing all rows at once makes, at
// level 3, or level 1 for the fastest compression and for a thumbnail-size picture (up to 256 x 256).
TEST(PngWriter, RowsStreamedFromEitherLayoutMakeTheSameFile) {
  for (const int h : {97, 260}) {  // several deflate buffers of rows; a thumbnail and a larger picture
    const int w = 301;
    const bool thumbnail = w * h <= 256 * 256;
    const Bitmap rgb = Gradient(w, h);
    Bitmap argb = rgb.ConvertTo(PixelFormat::Argb32);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) argb.Scanline(y)[size_t(x) * 4 + 3] = static_cast<uint8_t>(x * 3 + y);
    std::string raw;
    for (int y = 0; y < h; ++y) {
      raw += '\0';
      for (int x = 0; x < w; ++x) {
        const uint32_t c = rgb.GetPixel(x, y);
        raw += static_cast<char>(platform::RedOf(c));
        raw += static_cast<char>(platform::GreenOf(c));
        raw += static_cast<char>(platform::BlueOf(c));
      }
    }
    for (bool fast : {false, true}) {
      SCOPED_TRACE(std::string(fast ? "fastest compression, " : "usual compression, ") + std::to_string(h) + " rows");
      TPNGWriter fromRgb(rgb), fromArgb(std::move(argb));
      argb = rgb.ConvertTo(PixelFormat::Argb32);
      fromRgb.SetFastCompression(fast);
      fromArgb.SetFastCompression(fast);
      fromRgb.SetDPI(150);
      fromArgb.SetDPI(150);
      const std::string a = Write(fromRgb), b = Write(fromArgb);
      EXPECT_EQ(a, b);
      EXPECT_EQ(IdatOf(a), ZlibAtLevel(raw, fast || thumbnail ? 1 : 3));
      const Bitmap back = platform::DecodePng(b);
      ASSERT_EQ(back.Width(), w);
      ASSERT_EQ(back.Height(), h);
      EXPECT_EQ(back.ConvertTo(PixelFormat::Bgr24), rgb);
    }
  }
}

TPNGReader Read(const std::string& bytes, bool scanOnly = false, bool reduce = false) {
  TVellixMemoryStream stream(bytes);
  TPNGReader reader;
  reader.chunkScanOnly = scanOnly;
  reader.reduceColor = reader.reduceAlpha = reduce;
  reader.LoadFromStream(stream);
  return reader;
}

// The colour samples of a direct (still filtered) reader output, with PNG predictors undone.
std::string DirectSamples(const TPNGReader& r, int colors) {
  TPDFFlateParms parms;
  parms.Predictor = 15;
  parms.Colors = colors;
  parms.BitsPerComponent = static_cast<int32_t>(r.bitDepth);
  parms.Columns = static_cast<int32_t>(r.width);
  return FlateDecompressPredictor(r.colorOutput, parms);
}

class PngReaderKinds : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(testenv::HaveJudge("convert")); }
  // Makes a PNG with ImageMagick from a small built-in picture. The last word of the options is the
  // output prefix that picks the PNG colour type.
  std::string Make(const std::string& name, const std::string& options) {
    const std::string file = (dir_ / name).string();
    EXPECT_EQ(Convert({"-size", "13x7", "gradient:red-blue"}, options, file).exitCode, 0);
    return testenv::ReadFile(file);
  }
  // convert with the leading arguments, the space-separated options, and the last option joined to the file.
  static testenv::JudgeResult Convert(std::vector<std::string> argv, const std::string& options,
                                      const std::string& file) {
    argv.insert(argv.begin(), "convert");
    std::istringstream words(options);
    std::string word, last;
    while (words >> word) {
      if (!last.empty()) argv.push_back(last);
      last = word;
    }
    argv.push_back(last + file);
    const testenv::JudgeResult r = testenv::RunJudge(argv);
    EXPECT_EQ(r.exitCode, 0) << r.Output();
    return r;
  }
  testenv::TempDir dir_;
};

TEST_F(PngReaderKinds, GreyAndPaletteAtEveryDepthAreKeptDirect) {
  struct Case {
    std::string options;  // ImageMagick options; the output prefix picks the PNG colour type
    std::string prefix;
    uint8_t colorType;
    uint32_t depth;
  };
  const std::string grey = "-colorspace gray -define png:color-type=0 ";
  for (const Case& c : {Case{grey + "-depth 8", "PNG:", 0, 8}, Case{grey + "-depth 16", "PNG:", 0, 16},
                        Case{grey + "-colors 2 -depth 1 -define png:bit-depth=1", "PNG:", 0, 1},
                        Case{grey + "-colors 4 -depth 2 -define png:bit-depth=2", "PNG:", 0, 2},
                        Case{grey + "-colors 16 -depth 4 -define png:bit-depth=4", "PNG:", 0, 4},
                        Case{"-colors 5 -define png:color-type=3", "PNG8:", 3, 8}}) {
    SCOPED_TRACE(c.options);
    const std::string png = Make("k.png", c.options + " -strip " + c.prefix);
    const TPNGReader r = Read(png);
    ASSERT_EQ(r.width, 13u);
    ASSERT_EQ(r.height, 7u);
    ASSERT_EQ(r.colorType, c.colorType);
    ASSERT_EQ(r.bitDepth, c.depth);
    EXPECT_EQ(r.direct, 1);
    EXPECT_EQ(r.colorOutput, r.imageData);
    EXPECT_EQ(r.outputBitDepth, c.depth);
    // The samples behind the data equal what libpng reads (grey levels or palette indexes).
    const std::string samples = DirectSamples(r, 1);
    const size_t rowBytes = (13 * c.depth + 7) / 8;
    ASSERT_EQ(samples.size(), rowBytes * 7);
    const platform::Bitmap ref = platform::DecodePng(png);
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < 13; ++x) {
        const size_t bit = static_cast<size_t>(x) * c.depth;
        unsigned v = uint8_t(samples[y * rowBytes + bit / 8]);
        if (c.depth < 8) v = (v >> (8 - c.depth - bit % 8)) & ((1u << c.depth) - 1);
        if (c.colorType == 3) {
          const uint32_t entry = r.palette.size() >= 3 * (v + 1)
                                     ? MakeArgb(255, uint8_t(r.palette[3 * v]), uint8_t(r.palette[3 * v + 1]),
                                                uint8_t(r.palette[3 * v + 2]))
                                     : 0;
          ASSERT_EQ(entry & 0xFFFFFF, ref.GetPixel(x, y) & 0xFFFFFF);
        } else {
          const unsigned level = c.depth == 16 ? v : v * 255 / ((1u << c.depth) - 1);
          ASSERT_EQ(level, platform::RedOf(ref.GetPixel(x, y))) << x << "," << y;
        }
      }
  }
}

TEST_F(PngReaderKinds, AlphaSixteenBitAndInterlacedDecodeToTheSamePixels) {
  // RGBA 8-bit, its interlaced twin, grey + alpha, 16-bit RGBA reduced to 8 bits.
  const std::string alpha = "-alpha set -channel A -evaluate set 60% +channel";
  const std::string rgba = Make("rgba.png", alpha + " -depth 8 -strip PNG32:");
  const std::string file = (dir_ / "i.png").string();
  ASSERT_EQ(Convert({(dir_ / "rgba.png").string()}, "-interlace PNG -strip PNG32:", file).exitCode, 0);
  const std::string interlaced = testenv::ReadFile(file);
  const std::string file16 = (dir_ / "s.png").string();
  ASSERT_EQ(Convert({"-size", "13x7", "gradient:red-blue"}, alpha + " -depth 16 -strip PNG64:", file16).exitCode, 0);
  const std::string sixteen = testenv::ReadFile(file16);
  const std::string fileGa = (dir_ / "ga.png").string();
  ASSERT_EQ(Convert({"-size", "13x7", "gradient:white-black"},
                    alpha + " -colorspace gray -define png:color-type=4 -depth 8 -strip PNG:", fileGa)
                .exitCode,
            0);
  const std::string greyAlpha = testenv::ReadFile(fileGa);

  const TPNGReader plain = Read(rgba);
  const TPNGReader twin = Read(interlaced);
  ASSERT_EQ(plain.colorType, 6);
  ASSERT_EQ(twin.interlaceMethod, 1);
  EXPECT_EQ(plain.direct, 0);
  EXPECT_EQ(FlateDecompressStr(twin.colorOutput), FlateDecompressStr(plain.colorOutput));
  EXPECT_EQ(FlateDecompressStr(twin.alphaOutput), FlateDecompressStr(plain.alphaOutput));

  for (const std::string* png : {&rgba, &interlaced, &sixteen, &greyAlpha}) {
    const TPNGReader r = Read(*png, false, true);
    const bool grey = r.colorType == 4;
    SCOPED_TRACE(std::to_string(r.colorType) + "/" + std::to_string(r.bitDepth) + "/" +
                 std::to_string(r.interlaceMethod));
    ASSERT_TRUE(r.colorType == 6 || grey);
    EXPECT_EQ(r.outputBitDepth, 8u);
    EXPECT_EQ(r.alphaBitDepth, 8u);
    const std::string color = FlateDecompressStr(r.colorOutput);
    const std::string a = FlateDecompressStr(r.alphaOutput);
    const size_t channels = grey ? 1 : 3;
    ASSERT_EQ(color.size(), 13u * 7 * channels);
    ASSERT_EQ(a.size(), 13u * 7);
    const platform::Bitmap ref = platform::DecodePng(*png);
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < 13; ++x) {
        const uint32_t p = ref.GetPixel(x, y);
        const size_t at = static_cast<size_t>(y * 13 + x);
        // 16-bit samples keep their high byte here; libpng's reduction rounds, so they may differ by one.
        const int slack = r.bitDepth == 16 ? 1 : 0;
        ASSERT_NEAR(uint8_t(a[at]), platform::AlphaOf(p), slack);
        ASSERT_NEAR(uint8_t(color[at * channels]), platform::RedOf(p), slack);
        if (!grey) {
          ASSERT_NEAR(uint8_t(color[at * 3 + 2]), platform::BlueOf(p), slack);
        }
      }
  }
}

// A PNG of chunks made by hand: signature, then (type, data) pairs with correct CRCs.
std::string Chunks(const std::vector<std::pair<std::string, std::string>>& chunks) {
  std::string out("\x89PNG\r\n\x1A\n", 8);
  for (const auto& [type, data] : chunks) {
    const uint32_t n = static_cast<uint32_t>(data.size());
    out += {char(n >> 24), char(n >> 16), char(n >> 8), char(n)};
    out += type + data;
    const uint32_t crc = PNGCRC32(type + data);
    out += {char(crc >> 24), char(crc >> 16), char(crc >> 8), char(crc)};
  }
  return out;
}

std::string Be32(uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }

TEST(PngReader, ChunkScanPositionsResolutionsAndBrokenFiles) {
  EXPECT_EQ(PNGCRC32("IEND"), 0xAE426082u);
  const std::string ihdr = Be32(2) + Be32(1) + std::string{8, 3, 0, 0, 0};
  const std::string idat = FlateCompressStr(std::string{0, 0, 1});
  const std::string file = Chunks(
      {{"IHDR", ihdr}, {"PLTE", std::string(6, 'p')}, {"tRNS", std::string(1, '\0')}, {"IDAT", idat}, {"IEND", ""}});
  const TPNGReader scan = Read(file, true);
  EXPECT_EQ(scan.paletteEntries, 2);
  EXPECT_EQ(scan.palettePosition, 8 + 25 + 8);
  EXPECT_EQ(scan.transparencyPosition, 8 + 25 + 18);
  EXPECT_EQ(scan.firstDataPosition, 8 + 25 + 18 + 13);
  EXPECT_TRUE(scan.imageData.empty());
  EXPECT_TRUE(scan.colorOutput.empty());

  // Resolutions: 3780 per metre is 96 dpi, 0 means 96, no unit keeps only the aspect ratio.
  struct Res {
    uint32_t x, y;
    uint8_t unit;
    uint32_t dpiX, dpiY;
  };
  for (const Res& c :
       {Res{3780, 3780, 1, 96, 96}, Res{0, 0, 1, 96, 96}, Res{2, 1, 0, 96, 48}, Res{7874, 3937, 1, 199, 99}}) {
    const TPNGReader r =
        Read(Chunks({{"IHDR", ihdr}, {"pHYs", Be32(c.x) + Be32(c.y) + char(c.unit)}, {"IEND", ""}}), true);
    EXPECT_EQ(r.xResolution, c.dpiX);
    EXPECT_EQ(r.yResolution, c.dpiY);
  }

  // Not IHDR first: nothing. No signature: nothing. A chunk longer than the file: reading ends there.
  EXPECT_EQ(Read(Chunks({{"PLTE", std::string(6, 'p')}, {"IHDR", ihdr}})).width, 0u);
  EXPECT_EQ(Read("GIF89a........").width, 0u);
  std::string cut = Chunks({{"IHDR", ihdr}, {"PLTE", std::string(6, 'p')}});
  cut.resize(cut.size() - 8);
  const TPNGReader r = Read(cut, true);
  EXPECT_EQ(r.width, 2u);
  EXPECT_TRUE(r.palette.empty());

  // A hostile size is refused before anything is allocated; short data decode as bytes of 255.
  const std::string huge = Be32(0x7FFFFFFF) + Be32(0x7FFFFFFF) + std::string{16, 6, 0, 0, 0};
  const TPNGReader hostile = Read(Chunks({{"IHDR", huge}, {"IDAT", idat}, {"IEND", ""}}));
  EXPECT_TRUE(hostile.colorOutput.empty());
  const std::string rgba = Be32(2) + Be32(2) + std::string{8, 6, 0, 0, 0};
  const TPNGReader shortData =
      Read(Chunks({{"IHDR", rgba}, {"IDAT", FlateCompressStr(std::string(9, '\0'))}, {"IEND", ""}}));
  const std::string color = FlateDecompressStr(shortData.colorOutput);
  ASSERT_EQ(color.size(), 12u);
  EXPECT_EQ(color.substr(0, 6), std::string(6, '\0'));
  EXPECT_EQ(color.substr(6), std::string(6, '\xFF'));
}

}  // namespace
