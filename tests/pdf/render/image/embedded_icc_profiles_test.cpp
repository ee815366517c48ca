// Profiles carried inside JPEG and JP2 files: ImageMagick writes the JPEG ones, the JP2 boxes are
// laid out here.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "judges.h"
#include "pdf/render/image/EmbeddedIccProfiles.h"
#include "test_env.h"

namespace {

const std::filesystem::path kProfile = "/usr/share/color/icc/ghostscript/a98.icc";

std::string Be32(uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }

std::string Jp2Box(const std::string& type, const std::string& contents) {
  return Be32(uint32_t(8 + contents.size())) + type + contents;
}

TEST(EmbeddedIccProfiles, JpegProfileAsImageMagickWroteIt) {
  ASSERT_TRUE(testenv::HaveJudge("convert")) << "ImageMagick is missing";
  ASSERT_TRUE(std::filesystem::exists(kProfile)) << "Ghostscript's profiles are missing";
  testenv::TempDir dir;
  const testenv::JudgeResult made = testenv::RunJudge(
      {"convert", "-size", "8x8", "gradient:red-blue", "-profile", kProfile.string(), (dir / "a.jpg").string()});
  ASSERT_EQ(made.exitCode, 0) << made.Output();
  const std::string jpeg = testenv::ReadFile(dir / "a.jpg");
  EXPECT_EQ(JpegIccProfile(jpeg), testenv::ReadFile(kProfile));
}

TEST(EmbeddedIccProfiles, JpegChunksAreJoinedInTheirOrder) {
  auto app2 = [](int number, int count, const std::string& data) {
    const std::string body = std::string("ICC_PROFILE\0", 12) + char(number) + char(count) + data;
    const size_t length = body.size() + 2;
    return std::string("\xFF\xE2", 2) + char(length >> 8) + char(length & 0xFF) + body;
  };
  const std::string soi("\xFF\xD8", 2), sos("\xFF\xDA\x00\x02", 4);
  EXPECT_EQ(JpegIccProfile(soi + app2(2, 2, "world") + app2(1, 2, "hello ") + sos), "hello world");
  EXPECT_EQ(JpegIccProfile(soi + app2(1, 2, "hello ") + sos), "") << "a chunk missing";
  EXPECT_EQ(JpegIccProfile(soi + app2(0, 1, "x") + sos), "") << "chunk number 0";
  EXPECT_EQ(JpegIccProfile(soi + app2(1, 1, "x").substr(0, 10)), "") << "cut inside the segment";
  EXPECT_EQ(JpegIccProfile(soi + sos + app2(1, 1, "late")), "") << "after the picture data";
  EXPECT_EQ(JpegIccProfile("not a jpeg"), "");
}

// The colour box that rules is the first one a reader can use: an enumerated colour space it knows, or
// a profile (restricted, method 2, or any, method 3).
TEST(EmbeddedIccProfiles, Jp2ProfileFromTheFirstUsableColourBox) {
  const std::string signature = Jp2Box("jP  ", "\x0D\x0A\x87\x0A");
  const std::string ftyp = Jp2Box("ftyp", "jp2 " + Be32(0) + "jp2 ");
  const std::string ihdr = Jp2Box("ihdr", std::string(14, '\0'));
  const std::string profile = "profile bytes" + std::string(128, 'p');
  const std::string withProfile = Jp2Box("colr", std::string("\x02\x00\x00", 3) + profile);
  const std::string anyProfile = Jp2Box("colr", std::string("\x03\x00\x00", 3) + profile);
  const std::string enumerated = Jp2Box("colr", std::string("\x01\x00\x00", 3) + Be32(16));
  const std::string unknownSpace = Jp2Box("colr", std::string("\x01\x00\x00", 3) + Be32(21));
  const std::string vendor = Jp2Box("colr", std::string("\x04\x00\x00", 3) + std::string(20, 'v'));
  const std::string shortProfile = Jp2Box("colr", std::string("\x02\x00\x00", 3) + "too short");
  const std::string codestream = Jp2Box("jp2c", "\xFF\x4F\xFF\x51");
  const auto file = [&](const std::string& boxes) {
    return signature + ftyp + Jp2Box("jp2h", ihdr + boxes) + codestream;
  };
  EXPECT_EQ(Jp2IccProfile(file(withProfile)), profile);
  EXPECT_EQ(Jp2IccProfile(file(anyProfile + enumerated)), profile);
  EXPECT_EQ(Jp2IccProfile(file(enumerated + withProfile)), "");
  EXPECT_EQ(Jp2IccProfile(file(unknownSpace + withProfile)), profile);
  EXPECT_EQ(Jp2IccProfile(file(vendor + anyProfile)), profile);
  EXPECT_EQ(Jp2IccProfile(file(shortProfile + enumerated)), "");
  EXPECT_EQ(Jp2IccProfile(file("")), "");
  std::string damaged = signature + ftyp + Jp2Box("jp2h", ihdr + withProfile);
  damaged[signature.size() + ftyp.size() + 2] = 0x7F;  // the header box longer than the file
  EXPECT_EQ(Jp2IccProfile(damaged), "");
  EXPECT_EQ(Jp2IccProfile("\xFF\x4F\xFF\x51"), "") << "a bare codestream";
}

}  // namespace
