// Images in ICC-based colour spaces look as Poppler (built with Little CMS) draws them: the profile converts the
// samples, and the alternate space stands in only when the profile cannot be used. JPEG 2000 files with
// their own colour box look as opj_decompress shows them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../graphics/ReferenceRender.h"
#include "../render_test_objects.h"
#include "judges.h"
#include "pdf/render/graphics/TPDFPinxel.h"
#include "pdf/render/image/VellixImageDecoder.h"
#include "pdf_builder.h"
#include "platform/graphics/image_file.h"
#include "test_env.h"

namespace {

// Ghostscript's profiles: a wide-gamut RGB space and a press CMYK space, far from the device spaces.
const std::filesystem::path kProfiles = "/usr/share/color/icc/ghostscript";

// Samples of a 16 x 16 picture: every component runs through its range along its own direction.
std::string Samples(int components) {
  std::string out;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      for (int k = 0; k < components; ++k) {
        const int v = k % 2 == 0 ? x * 17 : y * 17;
        out += char((k >= 2 ? 255 - v : v) & 0xFF);
      }
  return out;
}

struct IccCase {
  const char* name;
  std::string profile;  // file name under kProfiles, or "damaged"
  int components;
  std::string alternate;
  bool indexed;
};

std::vector<IccCase> IccCases() {
  return {
      {"Rgb", "a98.icc", 3, "/DeviceRGB", false},
      {"Cmyk", "default_cmyk.icc", 4, "/DeviceCMYK", false},
      {"Grey", "sgray.icc", 1, "/DeviceGray", false},
      {"IndexedOverRgb", "a98.icc", 3, "/DeviceRGB", true},
      {"DamagedProfileFallsBackToTheAlternate", "damaged", 3, "/DeviceRGB", false},
  };
}

class IccImages : public ::testing::TestWithParam<IccCase> {};

TEST_P(IccImages, MatchPdftoppm) {
  ASSERT_TRUE(testenv::HaveJudge("pdftoppm")) << "pdftoppm is missing";
  const IccCase& c = GetParam();
  std::string profile(400, '\x5A');
  if (c.profile != "damaged") {
    ASSERT_TRUE(std::filesystem::exists(kProfiles / c.profile)) << "Ghostscript's profiles are missing";
    profile = testenv::ReadFile(kProfiles / c.profile);
  }
  const std::string profileDictionary =
      "/N " + std::to_string(c.components) + " /Alternate " + c.alternate + " /Filter /ASCIIHexDecode";
  std::string space = "[/ICCBased 6 0 R]";
  std::string samples = Samples(c.components);
  if (c.indexed) {
    // A palette of 256 entries, indexed by a diagonal ramp.
    const std::string palette = Samples(c.components).substr(0, 256 * size_t(c.components));
    space = "[/Indexed [/ICCBased 6 0 R] 255 <" + testpdf::HexData(palette) + "]";
    samples.clear();
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) samples += char((x * 16 + y * 7) & 0xFF);
  }
  const std::string image =
      "/Type /XObject /Subtype /Image /Filter /ASCIIHexDecode /Width 16 /Height 16 "
      "/BitsPerComponent 8 /ColorSpace " +
      space;
  reference::PdfPage page;
  // Four device pixels a sample, so most pixels lie inside a sample's square.
  page.size = 80;
  page.content = "q 64 0 0 64 8 8 cm /Im0 Do Q";
  page.resources = "/XObject << /Im0 5 0 R >>";
  page.objects = {testpdf::StreamBody(testpdf::HexData(samples), image),
                  testpdf::StreamBody(testpdf::HexData(profile), profileDictionary)};
  const platform::Bitmap theirs = reference::RenderWithPdftoppm(page, false);
  ASSERT_FALSE(theirs.Empty());

  rendertest::Objects objects;
  objects.Stream("<< " + profileDictionary + " >>", testpdf::HexData(profile), 6);
  TPDFStream* stream = objects.Stream("<< " + image + " >>", testpdf::HexData(samples), 5);
  TPDFImageDecoder decoder;
  decoder.LoadImageObject(stream);
  ASSERT_TRUE(decoder.Decoded()) << decoder.ErrorText();
  platform::Bitmap ours(80, 80, platform::PixelFormat::Bgr24);
  ours.Fill(0xFFFFFFFF);
  {
    TPDFPinxel canvas;
    TGDIPlusSettings settings;
    settings.flags[0] = false;
    canvas.AttachCanvas(ours, settings);
    ASSERT_TRUE(decoder.DrawToCanvas(canvas, {64, 0, 0, 64, 8, 8}, 0)) << decoder.ErrorText();
  }
  // Little CMS here and in Poppler; a few levels apart where their CMYK tables interpolate differently.
  const reference::InsideComparison inside = reference::CompareInside(ours, theirs, 3);
  EXPECT_GT(inside.inside, 1000);
  EXPECT_EQ(inside.differing, 0) << inside.firstDifference;

  // The profile matters: the same page in the alternate space is far from both.
  if (c.profile != "damaged") {
    reference::PdfPage plain = page;
    std::string& body = plain.objects[0];
    const std::string from = "[/ICCBased 6 0 R]";
    body.replace(body.find(from), from.size(), c.alternate);
    const platform::Bitmap alternate = reference::RenderWithPdftoppm(plain, false);
    ASSERT_FALSE(alternate.Empty());
    EXPECT_GT(reference::CompareInside(alternate, theirs, 2).differing, inside.inside / 4)
        << "the profile changes too little to tell";
  }
}

INSTANTIATE_TEST_SUITE_P(Profiles, IccImages, ::testing::ValuesIn(IccCases()),
                         [](const auto& info) { return std::string(info.param.name); });

std::string Be32(uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }
std::string Box(const char* type, const std::string& payload) {
  return Be32(uint32_t(8 + payload.size())) + type + payload;
}

// A JP2 file around an 8-bit codestream whose colour box holds the profile (method 2) or names CMYK.
std::string Jp2(const std::string& codestream, int width, int height, int components, const std::string& colr) {
  const std::string ihdr = Box("ihdr", Be32(uint32_t(height)) + Be32(uint32_t(width)) + char(0) + char(components) +
                                           std::string{char(7), char(7), char(0), char(0)});
  return Box("jP  ", "\x0D\x0A\x87\x0A") + Box("ftyp", "jp2 " + Be32(0) + "jp2 ") +
         Box("jp2h", ihdr + Box("colr", colr)) + Box("jp2c", codestream);
}

class OwnColoursOfJpx : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testenv::HaveJudge("opj_compress")) << "opj_compress is missing";
    ASSERT_TRUE(testenv::HaveJudge("opj_decompress")) << "opj_decompress is missing";
  }
  std::string Codestream(const std::string& samples, int components) {
    testenv::WriteFile(dir_ / "in.raw", samples);
    const std::string format = "16,16," + std::to_string(components) + ",8,u";
    const testenv::JudgeResult run = testenv::RunJudge(
        {"opj_compress", "-i", (dir_ / "in.raw").string(), "-o", (dir_ / "in.j2k").string(), "-n", "1", "-F", format});
    EXPECT_EQ(run.exitCode, 0) << run.Output();
    return testenv::ReadFile(dir_ / "in.j2k");
  }
  // The picture an image dictionary without a colour space gives.
  platform::Bitmap Decode(const std::string& jp2) {
    rendertest::Objects objects;
    TPDFStream* stream =
        objects.Stream("<< /Subtype /Image /Width 16 /Height 16 /BitsPerComponent 8 /Filter /JPXDecode >>", jp2, 5);
    TPDFImageDecoder decoder;
    decoder.LoadImageObject(stream);
    EXPECT_TRUE(decoder.Decoded()) << decoder.ErrorText();
    platform::Bitmap ours(16, 16, platform::PixelFormat::Bgr24);
    ours.Fill(0xFFFFFFFF);
    TPDFPinxel canvas;
    TGDIPlusSettings settings;
    settings.flags[0] = false;
    canvas.AttachCanvas(ours, settings);
    EXPECT_TRUE(decoder.DrawToCanvas(canvas, {16, 0, 0, -16, 0, 16}, 0)) << decoder.ErrorText();
    return ours;
  }
  testenv::TempDir dir_;
};

// opj_decompress applies a JP2 file's profile through Little CMS too.
TEST_F(OwnColoursOfJpx, ProfileOfTheColourBoxApplies) {
  ASSERT_TRUE(std::filesystem::exists(kProfiles / "a98.icc")) << "Ghostscript's profiles are missing";
  const std::string profile = testenv::ReadFile(kProfiles / "a98.icc");
  const std::string jp2 = Jp2(Codestream(Samples(3), 3), 16, 16, 3, std::string("\x02\x00\x00", 3) + profile);
  testenv::WriteFile(dir_ / "icc.jp2", jp2);
  const testenv::JudgeResult run =
      testenv::RunJudge({"opj_decompress", "-i", (dir_ / "icc.jp2").string(), "-o", (dir_ / "icc.png").string()});
  ASSERT_EQ(run.exitCode, 0) << run.Output();
  const platform::Bitmap theirs = platform::DecodeImage(testenv::ReadFile(dir_ / "icc.png"));
  const platform::Bitmap ours = Decode(jp2);
  EXPECT_GT(reference::Psnr(ours, theirs.ConvertTo(platform::PixelFormat::Bgr24)), 40.0);
}

// A CMYK colour box makes four components ink, drawn through the CMYK conversion, not RGB and alpha.
TEST_F(OwnColoursOfJpx, CmykColourBoxMeansInk) {
  const std::string jp2 =
      Jp2(Codestream(std::string(16 * 16 * 4, '\0'), 4), 16, 16, 4, std::string("\x01\x00\x00", 3) + Be32(12));
  const platform::Bitmap ours = Decode(jp2);
  EXPECT_EQ(ours.GetPixel(8, 8) & 0xFFFFFF, 0xFFFFFFu) << "no ink is white paper";
}

// Four components without a channel definition under enumerated sRGB: the first three are the
// colours, as opj_decompress shows them; the fourth says nothing without SMaskInData.
TEST_F(OwnColoursOfJpx, FourUntypedComponentsDrawTheirFirstThreeAsColours) {
  const std::string jp2 = Jp2(Codestream(Samples(4), 4), 16, 16, 4, std::string("\x01\x00\x00", 3) + Be32(16));
  testenv::WriteFile(dir_ / "rgbx.jp2", jp2);
  const testenv::JudgeResult run =
      testenv::RunJudge({"opj_decompress", "-i", (dir_ / "rgbx.jp2").string(), "-o", (dir_ / "rgbx.png").string()});
  ASSERT_EQ(run.exitCode, 0) << run.Output();
  const platform::Bitmap theirs = platform::DecodeImage(testenv::ReadFile(dir_ / "rgbx.png"));
  const platform::Bitmap ours = Decode(jp2);
  int worst = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      for (int shift : {0, 8, 16})
        worst = std::max(
            worst, std::abs(int((ours.GetPixel(x, y) >> shift) & 0xFF) - int((theirs.GetPixel(x, y) >> shift) & 0xFF)));
  EXPECT_LE(worst, 1);
}

}  // namespace
