// TJpeg2000Bitmap against pictures coded by opj_compress (and JP2 boxes written here around its
// codestreams where the tool has no option for them), and its saved files against opj_decompress.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

#include "pdf/codecs/jpx/Jpeg2000Codec.h"
#include "pdf/codecs/jpx/VellixJpeg2000Bitmap.h"
#include "pdf/core/objects/VellixStreams.h"
#include "platform/graphics/image_file.h"
#include "tests/support/judges.h"
#include "tests/support/test_env.h"

namespace fs = std::filesystem;

namespace {

std::string Be16(int v) { return {char(v >> 8), char(v)}; }
std::string Be32(uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }
std::string Box(const char* type, const std::string& payload) {
  return Be32(uint32_t(8 + payload.size())) + type + payload;
}

// A JP2 file around a codestream: signature, file type, header (image header, colour box
// with an enumerated colour space, optional channel definitions) and the codestream box.
std::string Jp2Around(const std::string& codestream, int width, int height, int components, uint32_t enumcs,
                      const std::vector<std::array<int, 3>>& channels = {}) {
  std::string header = Box("ihdr", Be32(uint32_t(height)) + Be32(uint32_t(width)) + Be16(components) +
                                       std::string{char(7), char(7), char(0), char(0)});
  header += Box("colr", std::string{char(1), char(0), char(0)} + Be32(enumcs));
  if (!channels.empty()) {
    std::string cdef = Be16(int(channels.size()));
    for (const auto& [channel, type, association] : channels) cdef += Be16(channel) + Be16(type) + Be16(association);
    header += Box("cdef", cdef);
  }
  return Box("jP  ", "\x0D\x0A\x87\x0A") + Box("ftyp", "jp2 " + Be32(0) + "jp2 ") + Box("jp2h", header) +
         Box("jp2c", codestream);
}

// opj_compress on a file written here; the coded bytes, or empty when the tool failed.
std::string OpjCompress(const fs::path& folder, const std::string& inputName, const std::string& inputBytes,
                        const std::string& outputName, std::vector<std::string> options = {}) {
  const fs::path in = folder / inputName, out = folder / outputName;
  testenv::WriteFile(in, inputBytes);
  // One resolution level: opj_compress refuses more than the tiny pictures here allow.
  std::vector<std::string> argv = {"opj_compress", "-i", in.string(), "-o", out.string(), "-n", "1"};
  argv.insert(argv.end(), options.begin(), options.end());
  const testenv::JudgeResult run = testenv::RunJudge(argv);
  if (run.exitCode != 0) return {};
  return testenv::ReadFile(out);
}

TJpeg2000Bitmap Load(const std::string& bytes) {
  TVellixMemoryStream stream(bytes);
  TJpeg2000Bitmap bitmap;
  bitmap.LoadFromStream(stream);
  return bitmap;
}

std::string Noise(size_t count, uint32_t seed) {
  std::mt19937 random(seed);
  std::string bytes(count, '\0');
  for (char& c : bytes) c = char(random());
  return bytes;
}

class Jpeg2000Bitmap : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(testenv::HaveJudge("opj_compress")); }
  testenv::TempDir dir_;
};

TEST_F(Jpeg2000Bitmap, RgbPictureLoadsAs24BitPixels) {
  const int w = 21, h = 9;
  const std::string rgb = Noise(size_t(w * h * 3), 1);
  const std::string jp2 = OpjCompress(dir_.path(), "rgb.ppm", "P6\n21 9\n255\n" + rgb, "rgb.jp2");
  const TJpeg2000Bitmap bitmap = Load(jp2);
  ASSERT_EQ(bitmap.Format(), platform::PixelFormat::Bgr24);
  ASSERT_EQ(bitmap.Width(), w);
  ASSERT_EQ(bitmap.Height(), h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = bitmap.Scanline(y) + x * 3;
      const char* s = rgb.data() + (y * w + x) * 3;
      ASSERT_EQ((std::array{p[2], p[1], p[0]}), (std::array{uint8_t(s[0]), uint8_t(s[1]), uint8_t(s[2])}))
          << x << "," << y;
    }
}

struct GreyCase {
  const char* name;
  std::string raw;     // big-endian samples of a 4 x 1 picture
  std::string format;  // opj_compress -F
  std::array<uint8_t, 4> expected;
};

TEST_F(Jpeg2000Bitmap, GreyPrecisionsAndSignsScaleToBytes) {
  const GreyCase cases[] = {
      // Rounded to the nearest level: 2048 of 4095 is 127.53.
      {"12-bit", Be16(0) + Be16(4095) + Be16(2048) + Be16(1), "4,1,1,12,u", {0, 255, 128, 0}},
      {"signed 8-bit", std::string{char(-128), char(127), char(0), char(-1)}, "4,1,1,8,s", {0, 255, 128, 127}},
      {"unsigned 8-bit", std::string{char(0), char(255), char(7), char(200)}, "4,1,1,8,u", {0, 255, 7, 200}},
  };
  for (const GreyCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string j2k = OpjCompress(dir_.path(), "grey.raw", c.raw, "grey.j2k", {"-F", c.format});
    ASSERT_EQ(j2k.substr(0, 4), "\xFF\x4F\xFF\x51");
    const TJpeg2000Bitmap bitmap = Load(j2k);
    ASSERT_EQ(bitmap.Format(), platform::PixelFormat::Indexed8);
    EXPECT_EQ(bitmap.GetPixel(0, 0), 0xFF000000u);
    EXPECT_EQ(bitmap.Palette()[255], 0xFFFFFFFFu);
    const uint8_t* row = bitmap.Scanline(0);
    EXPECT_EQ((std::array{row[0], row[1], row[2], row[3]}), c.expected);
  }
}

TEST_F(Jpeg2000Bitmap, AlphaChannelsFindTheirBytes) {
  // Grey and alpha: an 8-bit picture of the grey component alone.
  const std::string greyAlpha = std::string{char(10), char(255), char(20), char(0), char(30), char(128)};
  const std::string ga = OpjCompress(
      dir_.path(), "ga.pam",
      "P7\nWIDTH 3\nHEIGHT 1\nDEPTH 2\nMAXVAL 255\nTUPLTYPE GRAYSCALE_ALPHA\nENDHDR\n" + greyAlpha, "ga.jp2");
  const TJpeg2000Bitmap grey = Load(ga);
  ASSERT_EQ(grey.Format(), platform::PixelFormat::Indexed8);
  EXPECT_EQ((std::array{grey.Scanline(0)[0], grey.Scanline(0)[1], grey.Scanline(0)[2]}),
            (std::array<uint8_t, 3>{10, 20, 30}));

  // RGBA, the fourth channel defined as opacity: blue, green, red, alpha bytes.
  const std::string rgba = std::string{char(1), char(250), char(2), char(251), char(3), char(252), char(4), char(0)};
  const std::string j2k = OpjCompress(dir_.path(), "rgba.raw", rgba, "rgba.j2k", {"-F", "2,1,4,8,u"});
  const TJpeg2000Bitmap colour = Load(Jp2Around(j2k, 2, 1, 4, 16, {{0, 0, 1}, {1, 0, 2}, {2, 0, 3}, {3, 1, 0}}));
  ASSERT_EQ(colour.Format(), platform::PixelFormat::Argb32);
  const uint8_t* p = colour.Scanline(0);
  EXPECT_EQ((std::vector<uint8_t>(p, p + 8)), (std::vector<uint8_t>{3, 2, 1, 4, 252, 251, 250, 0}));
}

TEST_F(Jpeg2000Bitmap, FourUntypedComponentsFillPixelsFromTheTop) {
  // A CMYK-like codestream without JP2 boxes: components 0..3 land in bytes 3..0.
  const std::string raw = std::string{char(11)} + char(22) + char(33) + char(44);
  const TJpeg2000Bitmap bitmap = Load(OpjCompress(dir_.path(), "cmyk.raw", raw, "cmyk.j2k", {"-F", "1,1,4,8,u"}));
  ASSERT_EQ(bitmap.Format(), platform::PixelFormat::Argb32);
  const uint8_t* p = bitmap.Scanline(0);
  EXPECT_EQ((std::array{p[0], p[1], p[2], p[3]}), (std::array<uint8_t, 4>{44, 33, 22, 11}));
}

TEST_F(Jpeg2000Bitmap, SubsampledSyccTurnsIntoRgb) {
  const int w = 5, h = 3;
  const std::string j2k = OpjCompress(dir_.path(), "ycc.raw", Noise(27, 2), "ycc.j2k", {"-F", "5,3,3,8,u@1x1:2x2:2x2"});
  ASSERT_FALSE(j2k.empty());
  // The samples as the codec decodes them: luma 5 x 3, chroma 3 x 2.
  const jpx::DecodeResult samples = jpx::Decode(j2k, jpx::Container::Codestream);
  ASSERT_TRUE(samples.picture.has_value());
  const std::vector<jpx::Component>& c = samples.picture->components;
  ASSERT_EQ(c.size(), 3u);
  ASSERT_EQ((std::array{c[0].width, c[0].height, c[1].width, c[1].height, c[2].width, c[2].height}),
            (std::array{5, 3, 3, 2, 3, 2}));

  const TJpeg2000Bitmap bitmap = Load(Jp2Around(j2k, w, h, 3, 18));
  ASSERT_EQ(bitmap.Format(), platform::PixelFormat::Bgr24);
  auto byte = [](double v) { return uint8_t(std::clamp(std::nearbyint(v), 0.0, 255.0)); };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Chroma from the nearest sample above and to the left; luma from every row.
      const double Y = c[0].samples[size_t(y * w + x)];
      const double B = c[1].samples[size_t((y / 2) * 3 + x / 2)] - 128.0;
      const double R = c[2].samples[size_t((y / 2) * 3 + x / 2)] - 128.0;
      const uint8_t* p = bitmap.Scanline(y) + x * 3;
      EXPECT_EQ((std::array{p[0], p[1], p[2]}),
                (std::array{byte(Y + 1.772 * B), byte(Y - 0.34414 * B - 0.71414 * R), byte(Y + 1.402 * R)}))
          << x << "," << y;
    }
}

// Bare codestreams of luma and subsampled chroma, also with image origins off the chroma spacing,
// look as opj_decompress shows them. Where an odd origin leaves a first row or column before the
// first chroma sample, opj_decompress leaves it without chroma; ours repeats the first sample there.
TEST_F(Jpeg2000Bitmap, SubsampledLumaChromaCodestreamsMatchOpjDecompress) {
  ASSERT_TRUE(testenv::HaveJudge("opj_decompress"));
  struct Origin {
    std::string text;
    int x0, y0;
  };
  for (const Origin& origin : {Origin{"0,0", 0, 0}, Origin{"1,1", 1, 1}, Origin{"3,0", 3, 0}, Origin{"0,5", 0, 5}}) {
    SCOPED_TRACE(origin.text);
    const int firstX = origin.x0 % 2, firstY = origin.y0 % 2;
    const std::string j2k = OpjCompress(dir_.path(), "ycc.raw", Noise(300, 3), "ycc.j2k",
                                        {"-F", "9,7,3,8,u@1x1:2x2:2x2", "-d", origin.text});
    ASSERT_FALSE(j2k.empty());
    const fs::path ppm = dir_.path() / "ycc.png";
    const testenv::JudgeResult run =
        testenv::RunJudge({"opj_decompress", "-i", (dir_.path() / "ycc.j2k").string(), "-o", ppm.string()});
    ASSERT_EQ(run.exitCode, 0) << run.Output();
    const platform::Bitmap theirs = platform::DecodeImage(testenv::ReadFile(ppm));
    const TJpeg2000Bitmap ours = Load(j2k);
    ASSERT_EQ(ours.Format(), platform::PixelFormat::Bgr24);
    ASSERT_EQ(ours.Width(), theirs.Width());
    ASSERT_EQ(ours.Height(), theirs.Height());
    for (int y = firstY; y < ours.Height(); ++y)
      for (int x = firstX; x < ours.Width(); ++x) {
        const uint32_t a = ours.GetPixel(x, y), b = theirs.GetPixel(x, y);
        for (int shift : {0, 8, 16})
          ASSERT_LE(std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)), 1) << x << "," << y;
      }
  }
}

TEST_F(Jpeg2000Bitmap, SrgbWithExtraComponentsKeepsItsColours) {
  const std::string raw = std::string{char(200), char(100), char(50), char(7), char(9)};
  const std::string j2k = OpjCompress(dir_.path(), "five.raw", raw, "five.j2k", {"-F", "1,1,5,8,u"});
  const TJpeg2000Bitmap bitmap = Load(Jp2Around(j2k, 1, 1, 5, 16));
  ASSERT_EQ(bitmap.Format(), platform::PixelFormat::Bgr24);
  const uint8_t* p = bitmap.Scanline(0);
  EXPECT_EQ((std::array{p[2], p[1], p[0]}), (std::array<uint8_t, 3>{200, 100, 50}));
}

// CIE L*a*b* pictures become sRGB as opj_decompress (Little CMS, D50 Lab, perceptual) makes them: with
// the colour box's default ranges, with ranges and offsets of its own, and at 12 bits.
TEST_F(Jpeg2000Bitmap, CieLabPicturesMatchOpjDecompress) {
  ASSERT_TRUE(testenv::HaveJudge("opj_decompress"));
  struct LabCase {
    const char* name;
    int bits;
    std::string parameters;  // range and offset of L*, a*, b* and the illuminant; empty: the defaults
  };
  const std::string d50 = Be32(0x00443530);
  const std::vector<LabCase> cases = {
      {"defaults", 8, ""},
      {"own ranges", 8, Be32(100) + Be32(0) + Be32(180) + Be32(140) + Be32(160) + Be32(100) + d50},
      {"12 bits", 12, ""},
  };
  for (const LabCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Planar samples: L* runs down the rows, a* and b* across the columns in opposite directions.
    const int max = (1 << c.bits) - 1;
    std::string raw;
    auto put = [&](int v) {
      if (c.bits > 8) raw += char(v >> 8);
      raw += char(v & 0xFF);
    };
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) put(max * (y + 4) / 20);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) put(max * x / 15);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) put(max * (15 - x) / 15);
    const std::string j2k =
        OpjCompress(dir_.path(), "lab.raw", raw, "lab.j2k", {"-F", "16,16,3," + std::to_string(c.bits) + ",u"});
    ASSERT_FALSE(j2k.empty());
    std::string jp2 = Jp2Around(j2k, 16, 16, 3, 14);
    if (!c.parameters.empty()) {
      // The colour box grows by its parameters; so do the header box around it and the box's length.
      const size_t colr = jp2.find("colr");
      ASSERT_NE(colr, std::string::npos);
      jp2.insert(colr + 4 + 7, c.parameters);
      const size_t grown = c.parameters.size();
      auto addLength = [&](size_t at) {
        uint32_t length = 0;
        for (int i = 0; i < 4; ++i) length = (length << 8) | uint8_t(jp2[at + size_t(i)]);
        jp2.replace(at, 4, Be32(uint32_t(length + grown)));
      };
      addLength(colr - 4);
      addLength(jp2.find("jp2h") - 4);
    }
    const fs::path file = dir_.path() / "lab.jp2", png = dir_.path() / "lab.png";
    testenv::WriteFile(file, jp2);
    const testenv::JudgeResult run = testenv::RunJudge({"opj_decompress", "-i", file.string(), "-o", png.string()});
    ASSERT_EQ(run.exitCode, 0) << run.Output();
    const platform::Bitmap theirs =
        platform::DecodeImage(testenv::ReadFile(png)).ConvertTo(platform::PixelFormat::Bgr24);
    const TJpeg2000Bitmap ours = Load(jp2);
    ASSERT_EQ(ours.Format(), platform::PixelFormat::Bgr24);
    ASSERT_EQ(ours.Width(), 16);
    ASSERT_EQ(ours.Height(), 16);
    int worst = 0, plain = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        const uint32_t a = ours.GetPixel(x, y), b = theirs.GetPixel(x, y);
        for (int shift : {0, 8, 16})
          worst = std::max(worst, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
        // The samples read as RGB would be far off.
        plain = std::max(plain, std::abs(int(theirs.GetPixel(x, y) & 0xFF) - int(uint8_t(raw[size_t(y * 16 + x)]))));
      }
    EXPECT_LE(worst, 2);
    EXPECT_GT(plain, 30);
  }
}

TEST_F(Jpeg2000Bitmap, ChannelDefinitionWithBlueFirstKeepsColours) {
  // The codestream holds blue, green, red; the channel definition box says so.
  const std::string j2k =
      OpjCompress(dir_.path(), "bgr.raw", std::string{char(30), char(20), char(10)}, "bgr.j2k", {"-F", "1,1,3,8,u"});
  const TJpeg2000Bitmap bitmap = Load(Jp2Around(j2k, 1, 1, 3, 16, {{0, 0, 3}, {1, 0, 2}, {2, 0, 1}}));
  ASSERT_EQ(bitmap.Format(), platform::PixelFormat::Bgr24);
  EXPECT_EQ(bitmap.GetPixel(0, 0), platform::MakeArgb(255, 10, 20, 30));
}

TEST_F(Jpeg2000Bitmap, OnlyJpeg2000SignaturesAreTaken) {
  const std::string png =
      platform::EncodeImage(platform::Bitmap(2, 2, platform::PixelFormat::Bgr24), platform::ImageFormat::Png);
  for (const std::string& bytes : {png, std::string("\x00\x00\x00\x0C\x6A\x50\x20", 7), std::string()}) {
    TVellixMemoryStream stream("xy" + bytes);
    stream.SetPosition(2);
    TJpeg2000Bitmap bitmap;
    try {
      bitmap.LoadFromStream(stream);
      ADD_FAILURE() << "loaded";
    } catch (const EJpeg2000Error& e) {
      EXPECT_STREQ(e.what(), "Unknown JPEG 2000 file type");
    }
    EXPECT_EQ(stream.GetPosition(), 2);
  }
}

TEST_F(Jpeg2000Bitmap, DamagedDataFailsAndKeepsTheBitmap) {
  const std::string j2k = OpjCompress(dir_.path(), "n.raw", Noise(64 * 64, 5), "n.j2k", {"-F", "64,64,1,8,u"});
  ASSERT_GT(j2k.size(), 200u);
  TJpeg2000Bitmap bitmap;
  static_cast<platform::Bitmap&>(bitmap) = platform::Bitmap(3, 2, platform::PixelFormat::Bgr24);
  for (const std::string& damaged : {j2k.substr(0, 40), j2k.substr(0, 8) + std::string(200, '\xFF')}) {
    TVellixMemoryStream stream(damaged);
    try {
      bitmap.LoadFromStream(stream);
      ADD_FAILURE() << "loaded";
    } catch (const EJpeg2000Error& e) {
      EXPECT_STREQ(e.what(), "JPEG 2000 image decoding failed");
    }
    EXPECT_EQ(bitmap.Width(), 3);
    EXPECT_EQ(bitmap.Format(), platform::PixelFormat::Bgr24);
  }
}

// Damaged files either load or raise the decoding error; nothing else (the sanitizers watch).
TEST_F(Jpeg2000Bitmap, ScrambledFilesFailCleanly) {
  TJpeg2000Bitmap source;
  static_cast<platform::Bitmap&>(source) = platform::Bitmap(40, 30, platform::PixelFormat::Bgr24);
  std::mt19937 random(77);
  for (size_t i = 0; i < source.DataSize(); ++i) source.Data()[i] = uint8_t(i * 7 + (i / 120) * 13);
  TVellixMemoryStream saved;
  source.SaveToStream(saved);
  const std::string jp2 = saved.DataString();
  const std::string j2k = jp2.substr(jp2.find("jp2c") + 4);
  int loaded = 0;
  for (int round = 0; round < 150; ++round) {
    std::string bytes = round % 2 ? jp2 : j2k;
    const int changes = 1 + int(random() % 6);
    for (int c = 0; c < changes; ++c) bytes[8 + random() % (bytes.size() - 8)] = char(random());
    if (round % 5 == 0) bytes.resize(8 + random() % (bytes.size() - 8));
    try {
      Load(bytes);
      ++loaded;
    } catch (const EJpeg2000Error& e) {
      EXPECT_STREQ(e.what(), "JPEG 2000 image decoding failed");
    }
  }
  EXPECT_GT(loaded, 0);
}

TJpeg2000Bitmap NoisePicture(int w, int h, platform::PixelFormat format, uint32_t seed) {
  TJpeg2000Bitmap bitmap;
  static_cast<platform::Bitmap&>(bitmap) = platform::Bitmap(w, h, format);
  const std::string noise = Noise(bitmap.DataSize(), seed);
  std::copy(noise.begin(), noise.end(), bitmap.Data());
  return bitmap;
}

std::string Save(const TJpeg2000Bitmap& bitmap) {
  TVellixMemoryStream stream;
  bitmap.SaveToStream(stream);
  return stream.DataString();
}

TEST_F(Jpeg2000Bitmap, LosslessSaveLoadsBackTheSamePixels) {
  for (auto format : {platform::PixelFormat::Bgr24, platform::PixelFormat::Argb32}) {
    TJpeg2000Bitmap bitmap = NoisePicture(37, 23, format, 6);
    bitmap.lossless = true;
    const std::string jp2 = Save(bitmap);
    ASSERT_EQ(jp2.substr(0, 8), std::string("\x00\x00\x00\x0C\x6A\x50\x20\x20", 8));
    const TJpeg2000Bitmap back = Load(jp2);
    EXPECT_TRUE(static_cast<const platform::Bitmap&>(back) == static_cast<const platform::Bitmap&>(bitmap));
  }
}

// A small picture needs fewer resolution levels than six; opj_decompress opens what was saved.
TEST_F(Jpeg2000Bitmap, SmallSavedPicturesOpenInOpjDecompress) {
  ASSERT_TRUE(testenv::HaveJudge("opj_decompress"));
  for (bool lossless : {true, false}) {
    for (int side : {16, 1, 3}) {
      SCOPED_TRACE(std::to_string(side) + (lossless ? " lossless" : " quality 80"));
      TJpeg2000Bitmap bitmap = NoisePicture(side, side, platform::PixelFormat::Bgr24, 7);
      bitmap.lossless = lossless;
      const fs::path jp2 = dir_ / "small.jp2", png = dir_ / "small.png";
      testenv::WriteFile(jp2, Save(bitmap));
      fs::remove(png);
      const testenv::JudgeResult run = testenv::RunJudge({"opj_decompress", "-i", jp2.string(), "-o", png.string()});
      ASSERT_EQ(run.exitCode, 0) << run.Output();
      const platform::Bitmap opened = platform::LoadImageFile(png).ConvertTo(platform::PixelFormat::Bgr24);
      ASSERT_EQ(opened.Width(), side);
      ASSERT_EQ(opened.Height(), side);
      if (lossless) {
        EXPECT_TRUE(opened == static_cast<const platform::Bitmap&>(bitmap));
      }
    }
  }
}

TEST_F(Jpeg2000Bitmap, QualitySetsTheTargetSize) {
  TJpeg2000Bitmap bitmap = NoisePicture(128, 128, platform::PixelFormat::Bgr24, 8);
  const double samples = 128.0 * 128.0 * 3;
  for (int quality : {100, 80}) {
    bitmap.quality = uint8_t(quality);
    // About 100 / (115 - quality)^2 bytes per sample, 550 bytes and 142 per component beyond the first.
    const double target = samples * 100.0 / ((115.0 - quality) * (115.0 - quality)) + 550 + 284;
    EXPECT_NEAR(samples / bitmap.SaveRate(), target, 1.0);
    const double size = double(Save(bitmap).size());
    EXPECT_LE(size, target * 1.05) << quality;
    EXPECT_GE(size, target * 0.75) << quality;
  }
  bitmap.lossless = true;
  EXPECT_EQ(bitmap.SaveRate(), 0.0f);
}

TEST_F(Jpeg2000Bitmap, EmptyBitmapCannotBeSaved) {
  TJpeg2000Bitmap bitmap;
  TVellixMemoryStream stream;
  try {
    bitmap.SaveToStream(stream);
    ADD_FAILURE() << "saved";
  } catch (const EJpeg2000Error& e) {
    EXPECT_STREQ(e.what(), "Failed to create JPEG 2000 image struct for saving");
  }
  EXPECT_EQ(stream.GetSize(), 0);
}

}  // namespace
