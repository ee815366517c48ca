// JPEG 2000 as an image file type: while registered, JP2 files and bare codestreams coded by
// opj_compress load through the image loader like any other picture, with their pixels; before and
// after, the loader does not know them.
#include <gtest/gtest.h>

#include <lcms2.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <optional>

#include "pdf/codecs/jpx/Jpeg2000Codec.h"
#include "pdf/render/color/VellixColorManagement.h"
#include "pdf/render/image/Jpeg2000ImageFormat.h"
#include "platform/errors.h"
#include "platform/graphics/image_file.h"
#include "platform/graphics/image_formats.h"
#include "platform/graphics/png_codec.h"
#include "tests/support/judges.h"
#include "tests/support/test_env.h"

namespace fs = std::filesystem;

TEST(Jpeg2000ImageFormat, LoadsWhileRegistered) {
  ASSERT_TRUE(testenv::HaveJudge("opj_compress")) << "scripts/setup installs libopenjp2-tools";
  testenv::TempDir dir;
  // A 6 x 4 picture: red left half, blue right half, as a binary PPM.
  std::string ppm = "P6\n6 4\n255\n";
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) ppm += x < 3 ? std::string("\xE0\x10\x20", 3) : std::string("\x10\x30\xD0", 3);
  testenv::WriteFile(dir.path() / "in.ppm", ppm);
  for (const char* name : {"picture.jp2", "picture.j2k"}) {
    const testenv::JudgeResult run = testenv::RunJudge(
        {"opj_compress", "-i", (dir.path() / "in.ppm").string(), "-o", (dir.path() / name).string(), "-n", "1"});
    ASSERT_EQ(run.exitCode, 0) << run.Output();
  }

  const auto unknown = [&](const char* name) {
    try {
      platform::LoadImageFile(dir.path() / name);
      return false;
    } catch (const platform::ImageError&) {
      return true;
    }
  };
  EXPECT_TRUE(unknown("picture.jp2"));
  {
    const TJpeg2000ImageFormatRegistration registration;
    const auto formats = platform::RegisteredImageFormats();
    const auto jpeg2000 =
        std::find_if(formats.begin(), formats.end(), [](const auto& f) { return f.description == "JPEG 2000 Image"; });
    ASSERT_NE(jpeg2000, formats.end());
    EXPECT_EQ(jpeg2000->extensions, (std::vector<std::string>{"jp2", "j2k", "jpc"}));
    for (const char* name : {"picture.jp2", "picture.j2k"}) {
      SCOPED_TRACE(name);
      const platform::Bitmap picture = platform::LoadImageFile(dir.path() / name);
      ASSERT_EQ(picture.Width(), 6);
      ASSERT_EQ(picture.Height(), 4);
      EXPECT_EQ(picture.GetPixel(1, 2) & 0xFFFFFF, 0xE01020u);
      EXPECT_EQ(picture.GetPixel(5, 0) & 0xFFFFFF, 0x1030D0u);
      EXPECT_EQ(platform::ReadImageFileSize(dir.path() / name), (platform::ImageSize{6, 4}));
    }
    // Damaged data keeps the loader's error.
    testenv::WriteFile(dir.path() / "broken.jp2", testenv::ReadFile(dir.path() / "picture.jp2").substr(0, 40));
    EXPECT_TRUE(unknown("broken.jp2"));
  }
  EXPECT_TRUE(unknown("picture.jp2"));
}

namespace {

// A channel of a loaded picture as 8-bit levels: grey pictures have one, others red, green, blue.
int Level(const platform::Bitmap& picture, int x, int y, int channel) {
  const uint32_t argb = picture.GetPixel(x, y);
  return int((argb >> (16 - 8 * channel)) & 0xFF);
}

bool Grey(const platform::Bitmap& picture) {
  return picture.Format() == platform::PixelFormat::Indexed8 || picture.Format() == platform::PixelFormat::Mono1;
}

}  // namespace

// The corpus codestreams opened as image files look as opj_decompress -upsample (and mutool) shows
// them: subsampled components brought to the image area (p1_01.j2k, whose one component is
// subsampled 2x1, at 122x99), levels of other precisions scaled to bytes, signed samples lifted. A
// codestream of many components shows its first one, which opj_decompress writes as red. Pixels
// before a subsampled component's first sample (an image origin off its spacing) are 0 there; here
// they repeat the first sample.
TEST(Jpeg2000ImageFormat, CorpusCodestreamsLookAsOpjDecompressShowsThem) {
  ASSERT_TRUE(testenv::HaveJudge("opj_decompress")) << "scripts/setup installs libopenjp2-tools";
  ASSERT_TRUE(fs::exists(testenv::CorpusDir() / "MANIFEST.tsv")) << "the corpus is missing";
  const TJpeg2000ImageFormatRegistration registration;
  testenv::TempDir dir;
  int compared = 0;
  bool p1Compared = false;
  for (const auto& entry : fs::directory_iterator(testenv::CorpusDir() / "jpx")) {
    if (entry.path().extension() != ".j2k") continue;
    const std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    const fs::path png = dir.path() / (entry.path().stem().string() + ".png");
    const testenv::JudgeResult run =
        testenv::RunJudge({"opj_decompress", "-i", entry.path().string(), "-o", png.string(), "-upsample"});
    if (run.exitCode != 0 || !fs::exists(png)) continue;
    const platform::Bitmap theirs = platform::DecodeImage(testenv::ReadFile(png));
    const platform::Bitmap ours = platform::LoadImageFile(entry.path());
    ASSERT_EQ(ours.Width(), theirs.Width());
    ASSERT_EQ(ours.Height(), theirs.Height());
    // Where the first samples of the subsampled components lie.
    const std::string bytes = testenv::ReadFile(entry.path());
    const std::optional<jpx::Picture> info = jpx::Decode(bytes, jpx::Container::Codestream).picture;
    ASSERT_TRUE(info.has_value());
    int64_t leadX = 0, leadY = 0;
    for (const jpx::Component& c : info->components) {
      leadX = std::max(leadX, (info->x0 + c.dx - 1) / c.dx * c.dx - info->x0);
      leadY = std::max(leadY, (info->y0 + c.dy - 1) / c.dy * c.dy - info->y0);
    }
    p1Compared = p1Compared || (name == "p1_01.j2k" && ours.Width() == 122 && ours.Height() == 99);
    // Both scale samples of other precisions to bytes, rounding apart by a level at most.
    const int channels = Grey(ours) ? 1 : 3;
    int worst = 0;
    size_t differing = 0;
    for (int y = int(leadY); y < ours.Height(); ++y)
      for (int x = int(leadX); x < ours.Width(); ++x)
        for (int c = 0; c < channels; ++c) {
          const int a = Level(ours, x, y, c);
          const int b = Level(theirs, x, y, Grey(theirs) ? 0 : c);
          worst = std::max(worst, std::abs(a - b));
          differing += a != b;
        }
    EXPECT_LE(worst, 1) << differing << " levels differ";
    ++compared;
  }
  EXPECT_GE(compared, 13);
  EXPECT_TRUE(p1Compared) << "p1_01.j2k was not compared at the size of its image area";
}

namespace {

std::string Be16(int v) { return {char(v >> 8), char(v)}; }
std::string Be32(uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }
std::string Box(const char* type, const std::string& payload) {
  return Be32(uint32_t(8 + payload.size())) + type + payload;
}

// The profile's bytes; the profile is closed.
std::string ProfileBytes(cmsHPROFILE profile) {
  cmsUInt32Number size = 0;
  cmsSaveProfileToMem(profile, nullptr, &size);
  std::string bytes(size, '\0');
  cmsSaveProfileToMem(profile, bytes.data(), &size);
  cmsCloseProfile(profile);
  return bytes;
}

// A profile far from sRGB, so that a picture shown without it looks plainly wrong: linear curves,
// and for colour wide primaries.
std::string Profile(bool colour) {
  cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
  cmsCIExyY white;
  cmsWhitePointFromTemp(&white, 6504);
  cmsHPROFILE profile = nullptr;
  if (colour) {
    const cmsCIExyYTRIPLE primaries = {{0.7347, 0.2653, 1}, {0.1152, 0.8264, 1}, {0.1566, 0.0177, 1}};
    cmsToneCurve* curves[3] = {linear, linear, linear};
    profile = cmsCreateRGBProfile(&white, &primaries, curves);
  } else {
    profile = cmsCreateGrayProfile(cmsD50_xyY(), linear);
  }
  cmsFreeToneCurve(linear);
  return ProfileBytes(profile);
}

// A JP2 file around a codestream: an image header for its size and components, a colour box
// (enumerated colour space, or an ICC profile) and any further header boxes.
std::string Jp2File(const std::string& codestream, int width, int height, int components, int bits,
                    const std::string& colour, const std::string& moreBoxes = "") {
  const std::string header = Box("ihdr", Be32(uint32_t(height)) + Be32(uint32_t(width)) + Be16(components) +
                                             std::string{char(bits - 1), char(7), 0, 0}) +
                             Box("colr", colour) + moreBoxes;
  return Box("jP  ", "\x0D\x0A\x87\x0A") + Box("ftyp", "jp2 " + Be32(0) + "jp2 ") + Box("jp2h", header) +
         Box("jp2c", codestream);
}
std::string Enumerated(uint32_t space) { return std::string{char(1), 0, 0} + Be32(space); }
std::string Restricted(const std::string& profile) { return std::string{char(2), 0, 0} + profile; }
std::string AnyIcc(const std::string& profile) { return std::string{char(3), 0, 0} + profile; }

// The picture as opj_decompress shows it, through the PNG `png` it writes; an empty picture after a
// failure when it could not.
platform::Bitmap OpjDecompressed(const fs::path& file, const fs::path& png) {
  const testenv::JudgeResult run = testenv::RunJudge({"opj_decompress", "-i", file.string(), "-o", png.string()});
  EXPECT_EQ(run.exitCode, 0) << run.Output();
  return run.exitCode == 0 ? platform::DecodeImage(testenv::ReadFile(png)) : platform::Bitmap();
}

}  // namespace

// JP2 files whose colour box carries an ICC profile (colour and grey) show their colours through it,
// as opj_decompress shows them (it applies the profile with Little CMS too; the rendering intents may
// differ by a level or two).
TEST(Jpeg2000ImageFormat, IccProfilesOfJp2FilesApply) {
  ASSERT_TRUE(testenv::HaveJudge("opj_compress") && testenv::HaveJudge("opj_decompress"));
  const TJpeg2000ImageFormatRegistration registration;
  testenv::TempDir dir;
  for (const bool colour : {true, false}) {
    SCOPED_TRACE(colour ? "colour" : "grey");
    const int w = 48, h = 32, n = colour ? 3 : 1;
    std::string pnm = std::string(colour ? "P6" : "P5") + "\n48 32\n255\n";
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        for (int c = 0; c < n; ++c) pnm += char((x * 5 + y * 3 + c * 70) % 256);
    const fs::path in = dir.path() / (colour ? "in.ppm" : "in.pgm"), j2k = dir.path() / "in.j2k";
    testenv::WriteFile(in, pnm);
    const testenv::JudgeResult coded =
        testenv::RunJudge({"opj_compress", "-i", in.string(), "-o", j2k.string(), "-n", "1"});
    ASSERT_EQ(coded.exitCode, 0) << coded.Output();
    const fs::path jp2 = dir.path() / "profiled.jp2";
    testenv::WriteFile(jp2, Jp2File(testenv::ReadFile(j2k), w, h, n, 8, Restricted(Profile(colour))));
    const platform::Bitmap theirs = OpjDecompressed(jp2, dir.path() / "theirs.png");
    const platform::Bitmap ours = platform::LoadImageFile(jp2);
    ASSERT_EQ(ours.Width(), w);
    ASSERT_EQ(theirs.Width(), w);
    const std::string samples = pnm.substr(pnm.size() - size_t(w * h * n));
    int worst = 0, changed = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        for (int c = 0; c < 3; ++c) {
          const int a = Level(ours, x, y, c), b = Level(theirs, x, y, Grey(theirs) ? 0 : c);
          const int coded = uint8_t(samples[size_t((y * w + x) * n + (colour ? c : 0))]);
          worst = std::max(worst, std::abs(a - b));
          changed += std::abs(a - coded) > 8;
        }
    EXPECT_LE(worst, 2);
    EXPECT_GT(changed, w * h) << "the profile changed the colours";
  }
}

namespace {

// A codestream coded losslessly by opj_compress from raw 8-bit planes, one after the other.
std::string CodestreamOfPlanes(const fs::path& dir, int width, int height, int components, const std::string& planes) {
  const fs::path raw = dir / "planes.raw", j2k = dir / "planes.j2k";
  testenv::WriteFile(raw, planes);
  const std::string format =
      std::to_string(width) + "," + std::to_string(height) + "," + std::to_string(components) + ",8,u";
  const testenv::JudgeResult run =
      testenv::RunJudge({"opj_compress", "-i", raw.string(), "-o", j2k.string(), "-F", format, "-n", "2"});
  EXPECT_EQ(run.exitCode, 0) << run.Output();
  return testenv::ReadFile(j2k);
}

// A CMYK input profile of our own: a table from CMYK to L*a*b* whose colours differ plainly from the
// PDF library's own conversion; full ink of all four is black.
int CmykToLab(const cmsUInt16Number in[], cmsUInt16Number out[], void* toLab) {
  const double k = 1 - in[3] / 65535.0;
  const double rgb[3] = {(1 - in[0] / 65535.0) * k * 0.9 + 0.1 * k, (1 - in[1] / 65535.0) * k,
                         (1 - in[2] / 65535.0) * k * 0.8};
  cmsCIELab lab;
  cmsDoTransform(static_cast<cmsHTRANSFORM>(toLab), rgb, &lab, 1);
  cmsFloat2LabEncoded(out, &lab);
  return 1;
}

std::string CmykProfile() {
  cmsHPROFILE srgb = cmsCreate_sRGBProfile(), lab = cmsCreateLab4Profile(nullptr);
  cmsHTRANSFORM toLab = cmsCreateTransform(srgb, TYPE_RGB_DBL, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
  cmsCloseProfile(srgb);
  cmsCloseProfile(lab);
  cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
  cmsSetProfileVersion(profile, 2.1);
  cmsSetDeviceClass(profile, cmsSigInputClass);
  cmsSetColorSpace(profile, cmsSigCmykData);
  cmsSetPCS(profile, cmsSigLabData);
  cmsPipeline* table = cmsPipelineAlloc(nullptr, 4, 3);
  cmsStage* grid = cmsStageAllocCLut16bit(nullptr, 9, 4, 3, nullptr);
  cmsStageSampleCLut16bit(grid, CmykToLab, toLab, 0);
  cmsPipelineInsertStage(table, cmsAT_BEGIN, grid);
  cmsWriteTag(profile, cmsSigAToB0Tag, table);
  cmsWriteTag(profile, cmsSigMediaWhitePointTag, cmsD50_XYZ());
  cmsMLU* name = cmsMLUalloc(nullptr, 1);
  cmsMLUsetASCII(name, "en", "US", "CMYK of the test");
  cmsWriteTag(profile, cmsSigProfileDescriptionTag, name);
  cmsMLUfree(name);
  cmsPipelineFree(table);
  cmsDeleteTransform(toLab);
  return ProfileBytes(profile);
}

int Channel(uint32_t argb, int shift) { return int((argb >> shift) & 0xFF); }

// The largest difference of a level between two pictures of alpha: of alpha everywhere, of the colours
// where `theirs` is not wholly transparent.
int WorstWithAlpha(const platform::Bitmap& ours, const platform::Bitmap& theirs) {
  int worst = 0;
  for (int y = 0; y < ours.Height(); ++y)
    for (int x = 0; x < ours.Width(); ++x) {
      const uint32_t a = ours.GetPixel(x, y), b = theirs.GetPixel(x, y);
      worst = std::max(worst, std::abs(Channel(a, 24) - Channel(b, 24)));
      if (Channel(b, 24) > 0)
        for (int shift : {0, 8, 16}) worst = std::max(worst, std::abs(Channel(a, shift) - Channel(b, shift)));
    }
  return worst;
}

}  // namespace

// Four-component pictures as opj_decompress shows them: RGBA with and without a channel definition,
// and as a bare codestream, keep their alpha in alpha and their colours in red, green and blue.
TEST(Jpeg2000ImageFormat, FourComponentsAreColoursAndAlphaAsOpjDecompressShowsThem) {
  ASSERT_TRUE(testenv::HaveJudge("opj_compress") && testenv::HaveJudge("opj_decompress"));
  const TJpeg2000ImageFormatRegistration registration;
  testenv::TempDir dir;
  const int w = 24, h = 16;
  platform::Bitmap rgba(w, h, platform::PixelFormat::Argb32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      rgba.SetPixel(x, y,
                    platform::MakeArgb(uint8_t(40 + x * 9), uint8_t(x * 10), uint8_t(200 - y * 12), uint8_t(x * y)));
  testenv::WriteFile(dir.path() / "rgba.png", platform::EncodePng(rgba));
  const fs::path typed = dir.path() / "typed.jp2", bare = dir.path() / "bare.j2k";
  for (const fs::path& out : {typed, bare}) {
    const testenv::JudgeResult run =
        testenv::RunJudge({"opj_compress", "-i", (dir.path() / "rgba.png").string(), "-o", out.string(), "-n", "2"});
    ASSERT_EQ(run.exitCode, 0) << run.Output();
  }
  const fs::path untyped = dir.path() / "untyped.jp2";
  testenv::WriteFile(untyped, Jp2File(testenv::ReadFile(bare), w, h, 4, 8, Enumerated(16)));
  for (const fs::path& file : {typed, bare, untyped}) {
    SCOPED_TRACE(file.filename().string());
    const platform::Bitmap theirs = OpjDecompressed(file, dir.path() / (file.stem().string() + "_theirs.png"));
    const platform::Bitmap ours = platform::LoadImageFile(file);
    ASSERT_EQ(ours.Width(), w);
    ASSERT_EQ(theirs.Width(), w);
    ASSERT_EQ(ours.Format(), platform::PixelFormat::Argb32);
    EXPECT_EQ(WorstWithAlpha(ours, theirs), 0);
  }
}

// CMYK pictures become RGB: through the CMYK profile of the colour box that rules as ImageMagick applies
// it (with Little CMS) to the components opj_decompress decodes, and without a profile as the PDF
// library converts DeviceCMYK. Of several colour boxes the first one this reader can use rules: a
// profile of method 3 (which OpenJPEG passes by, taking a later enumerated CMYK box), or one after a
// vendor's colour box (method 4, which no reader of ours can use); an enumerated box first rules over a
// profile after it.
TEST(Jpeg2000ImageFormat, CmykBecomesRgbThroughItsProfileOrAsPdfCmyk) {
  ASSERT_TRUE(testenv::HaveJudge("opj_compress") && testenv::HaveJudge("opj_decompress") &&
              testenv::HaveJudge("convert"));
  const TJpeg2000ImageFormatRegistration registration;
  testenv::TempDir dir;
  const int w = 20, h = 12;
  std::string planes;
  for (int c = 0; c < 4; ++c)
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) planes += char(c == 3 ? (x * 7 + y * 3) % 160 : (x * 13 + y * 19 + c * 85) % 256);
  const std::string codestream = CodestreamOfPlanes(dir.path(), w, h, 4, planes);
  const fs::path plain = dir.path() / "cmyk.jp2";
  const fs::path profile = dir.path() / "cmyk.icc", srgb = dir.path() / "srgb.icc";
  testenv::WriteFile(profile, CmykProfile());
  testenv::WriteFile(srgb, ProfileBytes(cmsCreate_sRGBProfile()));
  testenv::WriteFile(plain, Jp2File(codestream, w, h, 4, 8, Enumerated(12)));

  // The components as opj_decompress decodes them: it keeps CMYK as it is only in TIFF files.
  const fs::path tif = dir.path() / "theirs.tif";
  const testenv::JudgeResult run = testenv::RunJudge({"opj_decompress", "-i", plain.string(), "-o", tif.string()});
  ASSERT_EQ(run.exitCode, 0) << run.Output();
  const testenv::JudgeResult cmyk = testenv::RunJudge({"convert", tif.string(), "-depth", "8", "cmyk:-"});
  ASSERT_EQ(cmyk.exitCode, 0);
  ASSERT_EQ(cmyk.out.size(), size_t(w * h * 4));
  const testenv::JudgeResult managed = testenv::RunJudge(
      {"convert", tif.string(), "-profile", profile.string(), "-profile", srgb.string(), "-depth", "8", "rgb:-"});
  ASSERT_EQ(managed.exitCode, 0);
  ASSERT_EQ(managed.out.size(), size_t(w * h * 3));

  const std::string icc = testenv::ReadFile(profile);
  const std::string vendor = std::string{char(4), 0, 0} + std::string(20, 'v');
  struct Case {
    const char* what;
    std::string first;  // the first colour box's contents
    std::string more;   // colour boxes after it
    bool throughProfile;
  };
  const Case cases[] = {
      {"enumerated CMYK", Enumerated(12), "", false},
      {"restricted profile", Restricted(icc), "", true},
      {"profile of method 3, then enumerated CMYK", AnyIcc(icc), Box("colr", Enumerated(12)), true},
      {"profile of method 3", AnyIcc(icc), "", true},
      {"vendor's colour space, then the profile", vendor, Box("colr", AnyIcc(icc)), true},
      {"enumerated CMYK, then the profile", Enumerated(12), Box("colr", AnyIcc(icc)), false},
  };
  TPDFSimpleColorManager manager;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const fs::path file = dir.path() / "boxes.jp2";
    testenv::WriteFile(file, Jp2File(codestream, w, h, 4, 8, k.first, k.more));
    const platform::Bitmap ours = platform::LoadImageFile(file);
    ASSERT_EQ(ours.Format(), platform::PixelFormat::Bgr24);
    int worst = 0, apart = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const size_t i = size_t(y * w + x);
        double c[4], rgb[3];
        for (int n = 0; n < 4; ++n) c[n] = uint8_t(cmyk.out[4 * i + size_t(n)]) / 255.0;
        manager.CMYKToRGB(c, rgb);
        for (int n = 0; n < 3; ++n) {
          const int pdf = int(std::lround(std::clamp(rgb[n], 0.0, 1.0) * 255));
          const int managedLevel = uint8_t(managed.out[3 * i + size_t(n)]);
          const int level = Channel(ours.GetPixel(x, y), 16 - 8 * n);
          worst = std::max(worst, std::abs(level - (k.throughProfile ? managedLevel : pdf)));
          apart += std::abs(pdf - managedLevel) > 16;
        }
      }
    EXPECT_LE(worst, k.throughProfile ? 3 : 1);
    EXPECT_GT(apart, w * h / 4) << "the profile should give other colours than the plain conversion";
  }
}

namespace {

// An RGB input ('scnr') profile as small as they come (278 bytes: colorants in s15Fixed16 and one
// shared gamma curve, no white point tag), with or without the PCS illuminant (D50) in its header.
using Colorants = std::array<std::array<int32_t, 3>, 3>;
std::string ScannerProfile(const Colorants& colorants, bool illuminant = true) {
  const auto s15 = [](double v) { return Be32(uint32_t(int32_t(std::lround(v * 65536)))); };
  const char* names[3] = {"rXYZ", "gXYZ", "bXYZ"};
  const uint32_t tags = 6, dataStart = 128 + 4 + 12 * tags;
  std::string table = Be32(tags), data;
  for (int i = 0; i < 3; ++i) {
    table += std::string(names[i]) + Be32(dataStart + uint32_t(data.size())) + Be32(20);
    data += "XYZ " + Be32(0);
    for (int32_t v : colorants[size_t(i)]) data += Be32(uint32_t(v));
  }
  const uint32_t curve = dataStart + uint32_t(data.size());
  data += "curv" + Be32(0) + Be32(1) + Be16(0x0233);  // gamma 2.2
  for (const char* name : {"rTRC", "gTRC", "bTRC"}) table += std::string(name) + Be32(curve) + Be32(14);
  const std::string body = table + data;
  std::string header = Be32(uint32_t(128 + body.size())) + "none" + Be32(0x02100000) + "scnrRGB XYZ " +
                       std::string(12, '\0') + "acsp" + std::string(24, '\0') + Be32(0);
  header += illuminant ? s15(0.9642) + s15(1.0) + s15(0.8249) : std::string(12, '\0');
  header.resize(128, '\0');
  return header + body;
}

// The colorants of sRGB adapted to D50, times `scale`, in s15Fixed16.
Colorants SrgbColorants(double scale) {
  const double xyz[3][3] = {{0.4361, 0.2225, 0.0139}, {0.3851, 0.7169, 0.0971}, {0.1431, 0.0606, 0.7141}};
  Colorants c{};
  for (size_t i = 0; i < 3; ++i)
    for (size_t k = 0; k < 3; ++k) c[i][k] = int32_t(std::lround(xyz[i][k] * scale * 65536));
  return c;
}

// A profile of that form whose colorants lie ten times beyond the PCS white: Little CMS's 8-bit
// matrix path overflows on it.
std::string SmallScannerProfile() { return ScannerProfile(SrgbColorants(10)); }

}  // namespace

// A 16-bit picture whose small scanner profile overflows Little CMS's fast 8-bit path: shown smooth,
// as opj_decompress shows it (it applies the profile at 16 bits), not with colours wrapped around.
TEST(Jpeg2000ImageFormat, AProfileTheFastPathWrapsIsAppliedExactly) {
  ASSERT_TRUE(testenv::HaveJudge("opj_compress") && testenv::HaveJudge("opj_decompress"));
  const TJpeg2000ImageFormatRegistration registration;
  testenv::TempDir dir;
  const std::string profile = SmallScannerProfile();
  ASSERT_EQ(profile.size(), 278u);
  const int w = 64, h = 24;
  std::string ppm = "P6\n64 24\n65535\n";
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) ppm += Be16((x * 1000 + y * 300 + c * 9000) % 65536);
  const fs::path in = dir.path() / "in.ppm", j2k = dir.path() / "in.j2k", jp2 = dir.path() / "scanned.jp2";
  testenv::WriteFile(in, ppm);
  const testenv::JudgeResult coded =
      testenv::RunJudge({"opj_compress", "-i", in.string(), "-o", j2k.string(), "-n", "2"});
  ASSERT_EQ(coded.exitCode, 0) << coded.Output();
  testenv::WriteFile(jp2, Jp2File(testenv::ReadFile(j2k), w, h, 3, 16, Restricted(profile)));
  const platform::Bitmap theirs = OpjDecompressed(jp2, dir.path() / "theirs.png");
  const platform::Bitmap ours = platform::LoadImageFile(jp2);
  ASSERT_EQ(ours.Width(), w);
  ASSERT_EQ(theirs.Width(), w);
  int worst = 0, changed = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) {
        const int a = Level(ours, x, y, c), b = Level(theirs, x, y, c);
        worst = std::max(worst, std::abs(a - b));
        changed += std::abs(a - ((x * 1000 + y * 300 + c * 9000) % 65536) / 257) > 8;
      }
  EXPECT_LE(worst, 6);
  EXPECT_GT(changed, w * h) << "the profile changed the colours";
}

// A colour box whose profile Little CMS cannot read: the picture shows its own values, and the skip is
// reported once for the log; a picture without a profile reports nothing.
TEST(Jpeg2000ImageFormat, AProfileThatCannotBeUsedIsSkippedAndReported) {
  ASSERT_TRUE(testenv::HaveJudge("opj_compress"));
  std::vector<std::string> reports;
  const TJpeg2000ImageFormatRegistration registration([&](const std::string& line) { reports.push_back(line); });
  testenv::TempDir dir;
  const int w = 16, h = 8;
  std::string planes;
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < w * h; ++i) planes += char((i * 7 + c * 60) % 256);
  const std::string codestream = CodestreamOfPlanes(dir.path(), w, h, 3, planes);
  const std::string garbage = Be32(200) + std::string(196, 'x');
  const fs::path profiled = dir.path() / "garbage.jp2", plain = dir.path() / "plain.jp2";
  testenv::WriteFile(profiled, Jp2File(codestream, w, h, 3, 8, Restricted(garbage)));
  testenv::WriteFile(plain, Jp2File(codestream, w, h, 3, 8, Enumerated(16)));

  const platform::Bitmap ours = platform::LoadImageFile(profiled);
  ASSERT_EQ(ours.Width(), w);
  for (int i = 0; i < w * h; ++i)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(Level(ours, i % w, i / w, c), uint8_t(planes[size_t(c * w * h + i)]));
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].find("ICC profile (200 bytes)"), std::string::npos) << reports[0];
  platform::LoadImageFile(plain);
  EXPECT_EQ(reports.size(), 1u);
}

namespace {

// RGB planes of many levels, coded losslessly: a picture shown with its own values is told from one
// shown through a profile, and from a blank one.
std::string RgbPlanes(int w, int h) {
  std::string planes;
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < w * h; ++i) planes += char((i * 7 + (i / w) * 11 + c * 60) % 256);
  return planes;
}

// The largest difference of a level between two pictures of the same size over red, green and blue.
int WorstColourLevel(const platform::Bitmap& ours, const platform::Bitmap& theirs) {
  EXPECT_EQ(ours.Width(), theirs.Width());
  EXPECT_EQ(ours.Height(), theirs.Height());
  if (ours.Width() != theirs.Width() || ours.Height() != theirs.Height()) return 255;
  int worst = 0;
  for (int y = 0; y < ours.Height(); ++y)
    for (int x = 0; x < ours.Width(); ++x)
      for (int c = 0; c < 3; ++c)
        worst = std::max(worst, std::abs(Level(ours, x, y, c) - Level(theirs, x, y, Grey(theirs) ? 0 : c)));
  return worst;
}

}  // namespace

// A colour box whose profile Little CMS takes but which describes no colours (the small scanner
// profile's form with red and blue zero and green at (-32768, 0, 0); or colorants that span the
// colours but no white point at all): skipped and reported, and the picture shows its own values as
// opj_decompress decodes them, not one solid colour.
TEST(Jpeg2000ImageFormat, AProfileThatDescribesNoColoursIsSkippedAndReported) {
  ASSERT_TRUE(testenv::HaveJudge("opj_compress") && testenv::HaveJudge("opj_decompress"));
  std::vector<std::string> reports;
  const TJpeg2000ImageFormatRegistration registration([&](const std::string& line) { reports.push_back(line); });
  testenv::TempDir dir;
  const int w = 24, h = 16;
  const std::string codestream = CodestreamOfPlanes(dir.path(), w, h, 3, RgbPlanes(w, h));
  const platform::Bitmap own = OpjDecompressed(dir.path() / "planes.j2k", dir.path() / "own.png");
  struct Case {
    const char* what;
    std::string profile;
  };
  const Case cases[] = {{"degenerate colorants", ScannerProfile({{{0, 0, 0}, {INT32_MIN, 0, 0}, {0, 0, 0}}})},
                        {"no white point", ScannerProfile(SrgbColorants(1), false)}};
  size_t reported = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(c.profile.size(), 278u);
    {
      // Little CMS takes the profile and makes a transform of it.
      cmsHPROFILE profile = cmsOpenProfileFromMem(c.profile.data(), cmsUInt32Number(c.profile.size()));
      ASSERT_NE(profile, nullptr);
      cmsHPROFILE srgb = cmsCreate_sRGBProfile();
      cmsHTRANSFORM transform = cmsCreateTransform(profile, TYPE_RGB_8, srgb, TYPE_RGB_8, INTENT_PERCEPTUAL, 0);
      EXPECT_NE(transform, nullptr);
      if (transform) cmsDeleteTransform(transform);
      cmsCloseProfile(srgb);
      cmsCloseProfile(profile);
    }
    const fs::path file = dir.path() / "scanned.jp2";
    testenv::WriteFile(file, Jp2File(codestream, w, h, 3, 8, Restricted(c.profile)));
    EXPECT_EQ(WorstColourLevel(platform::LoadImageFile(file), own), 0);
    ASSERT_EQ(reports.size(), ++reported);
    EXPECT_NE(reports.back().find("ICC profile (278 bytes)"), std::string::npos) << reports.back();
  }
}

namespace {

// A channel definition box: the channels in order, each of type 0 (a colour) for colours 1, 2, ...,
// then one of type 1 (opacity) of the whole picture (association 0).
std::string ColoursThenOpacity(int colours) {
  std::string entries = Be16(colours + 1);
  for (int i = 0; i < colours; ++i) entries += Be16(i) + Be16(0) + Be16(i + 1);
  return Box("cdef", entries + Be16(colours) + Be16(1) + Be16(0));
}

}  // namespace

// Opacity channels that the channel definition names are kept, as opj_decompress shows them: a grey
// picture's (channel 1) with its grey, and an RGB picture's with its colours through the profile of
// its colour box. Transparent where opj_decompress shows it transparent, its colours where it is not.
TEST(Jpeg2000ImageFormat, OpacityChannelsAreKept) {
  ASSERT_TRUE(testenv::HaveJudge("opj_compress") && testenv::HaveJudge("opj_decompress"));
  const TJpeg2000ImageFormatRegistration registration;
  testenv::TempDir dir;
  const int w = 24, h = 16;
  std::string grey, opacity;
  for (int i = 0; i < w * h; ++i) grey += char((i % w) * 10 + (i / w) * 3);
  for (int i = 0; i < w * h; ++i) opacity += char(i % w < 8 ? 0 : i % w < 16 ? 128 + i / w : 255);
  struct Case {
    const char* what;
    std::string planes;
    int colours;
    std::string colour;  // the colour box's contents
    int tolerance;       // profiles are applied with other rendering intents
  };
  const Case cases[] = {{"grey", grey + opacity, 1, Enumerated(17), 0},
                        {"profiled RGB", RgbPlanes(w, h) + opacity, 3, Restricted(Profile(true)), 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string codestream = CodestreamOfPlanes(dir.path(), w, h, c.colours + 1, c.planes);
    const fs::path file = dir.path() / "opacity.jp2";
    testenv::WriteFile(file, Jp2File(codestream, w, h, c.colours + 1, 8, c.colour, ColoursThenOpacity(c.colours)));
    const platform::Bitmap theirs = OpjDecompressed(file, dir.path() / "theirs.png");
    const platform::Bitmap ours = platform::LoadImageFile(file);
    ASSERT_EQ(ours.Format(), platform::PixelFormat::Argb32);
    ASSERT_EQ(ours.Width(), w);
    ASSERT_EQ(theirs.Width(), w);
    EXPECT_LE(WorstWithAlpha(ours, theirs), c.tolerance);
    int transparent = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) transparent += Channel(ours.GetPixel(x, y), 24) == 0;
    EXPECT_EQ(transparent, 8 * h);
  }
}
