#include <gtest/gtest.h>

#include "model/GDIUtils.h"
#include "model/NymLog.h"
#include "model/VideoUtils.h"
#include "platform/files.h"
#include "platform/graphics/image_file.h"
#include "test_env.h"

using platform::ImageSize;
using testenv::TempDir;

namespace {

// One solid colour per frame; frame 7 (Skip 5 + 2) is orange.
const uint32_t kFrameColours[10] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u, 0xFF00FFFFu,
                                    0xFFFF00FFu, 0xFFFF8000u, 0xFFFFFFFFu, 0xFF000000u, 0xFF0080FFu};

bool Near(uint32_t a, uint32_t b, int tolerance) {
  for (int s : {0, 8, 16})
    if (std::abs(int((a >> s) & 255) - int((b >> s) & 255)) > tolerance) return false;
  return true;
}

class VideoUtilsTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(testenv::HaveTool("ffmpeg")) << "ffmpeg is installed by scripts/setup";
    videos_ = new TempDir;
    for (int i = 0; i < 10; ++i) {
      std::string ppm = "P6\n64 48\n255\n";
      for (int p = 0; p < 64 * 48; ++p) {
        ppm.push_back(char(platform::RedOf(kFrameColours[i])));
        ppm.push_back(char(platform::GreenOf(kFrameColours[i])));
        ppm.push_back(char(platform::BlueOf(kFrameColours[i])));
      }
      testenv::WriteFile(*videos_ / ("f" + std::to_string(i) + ".ppm"), ppm);
    }
    const std::string folder = videos_->path().string();
    ASSERT_EQ(testenv::RunCommand("ffmpeg -nostdin -loglevel error -y -framerate 10 -i '" + folder +
                                  "/f%d.ppm' -c:v mpeg4 -q:v 1 -pix_fmt yuv420p '" + folder + "/ten.mp4'"),
              0);
    ASSERT_EQ(testenv::RunCommand("ffmpeg -nostdin -loglevel error -y -framerate 10 -i '" + folder +
                                  "/f%d.ppm' -c:v flv1 -q:v 1 '" + folder + "/ten.flv'"),
              0);
    ASSERT_EQ(testenv::RunCommand("ffmpeg -nostdin -loglevel error -y -f lavfi -i sine=frequency=440:duration=1 '" +
                                  folder + "/audio.mp4'"),
              0);
  }
  static void TearDownTestSuite() {
    delete videos_;
    videos_ = nullptr;
  }
  void SetUp() override { InitializeAppLog(); }
  void TearDown() override { FinalizeAppLog(); }

  static std::string Video(const std::string& name) { return (*videos_ / name).string(); }
  std::string Out(const std::string& name) { return (out_ / name).string(); }
  static std::string LogText() { return testenv::ReadFile(testenv::Home() / "Log" / "log1.txt"); }

  static TempDir* videos_;
  TempDir out_;
};

TempDir* VideoUtilsTest::videos_ = nullptr;

TEST_F(VideoUtilsTest, FrameSizeFallsBackToFourByThree) {
  EXPECT_EQ(GetVideoSize(Video("ten.mp4")), (ImageSize{64, 48}));
  EXPECT_EQ(GetVideoSize(Video("ten.flv")), (ImageSize{64, 48}));
  EXPECT_EQ(GetVideoSize(Video("missing.mp4")), (ImageSize{4, 3}));
  EXPECT_EQ(GetVideoSize(Video("audio.mp4")), (ImageSize{4, 3}));
}

TEST_F(VideoUtilsTest, SavesTheSeventhFrameForSkipFive) {
  for (const char* video : {"ten.mp4", "ten.flv"}) {
    const std::string target = Out(std::string(video) + ".png");
    ASSERT_TRUE(SaveVideoFrame(Video(video), target, 5)) << video;
    const platform::Bitmap frame = platform::LoadImageFile(target);
    EXPECT_EQ(frame.Width(), 64);
    EXPECT_TRUE(Near(frame.GetPixel(32, 24), kFrameColours[6], 24))
        << video << std::hex << " " << frame.GetPixel(32, 24);
  }
  // Skip 0 gives the second frame; a negative skip the first.
  ASSERT_TRUE(SaveVideoFrame(Video("ten.mp4"), Out("second.bmp"), 0));
  EXPECT_TRUE(Near(platform::LoadImageFile(Out("second.bmp")).GetPixel(5, 5), kFrameColours[1], 24));
  ASSERT_TRUE(SaveVideoFrame(Video("ten.mp4"), Out("first.png"), -3));
  EXPECT_TRUE(Near(platform::LoadImageFile(Out("first.png")).GetPixel(5, 5), kFrameColours[0], 24));
}

TEST_F(VideoUtilsTest, JpegTargetLeavesNeighboursAlone) {
  platform::WriteFileBytes(out_ / "still.bmp", "not mine");
  ASSERT_TRUE(SaveVideoFrame(Video("ten.mp4"), Out("still.jpg"), 5));
  std::string out;
  EXPECT_EQ(testenv::RunCommand("identify -format '%m %wx%h' '" + Out("still.jpg") + "'", &out), 0);
  EXPECT_EQ(out, "JPEG 64x48");
  EXPECT_EQ(platform::ReadFileBytes(out_ / "still.bmp"), "not mine");
  EXPECT_EQ(platform::ListFolder(out_.path()).size(), 2u);  // no temporary bitmap left behind
}

TEST_F(VideoUtilsTest, FailuresAreReportedAsFailures) {
  EXPECT_FALSE(SaveVideoFrame(Video("ten.mp4"), Out("late.png"), 9));  // needs frame 11 of 10
  EXPECT_FALSE(platform::FileExists(out_ / "late.png"));
  EXPECT_FALSE(SaveVideoFrame(Video("audio.mp4"), Out("audio.png"), 5));
  EXPECT_FALSE(SaveVideoFrame(Video("f0.ppm"), Out("x.png"), 5));    // not a Flash video name
  EXPECT_FALSE(SaveVideoFrame(Video("ten.mp4"), Out("x.tiff"), 5));  // no encoder for the target
  EXPECT_FALSE(platform::FileExists(out_ / "x.tiff"));
  EXPECT_EQ(platform::ListFolder(out_.path()).size(), 0u);
  EXPECT_FALSE(SaveVideoFrame(Video("missing.mp4"), Out("m.png"), 5));
  EXPECT_NE(LogText().find("  [Error]: ***File load error: "), std::string::npos) << LogText();
  EXPECT_TRUE(IsFlashVideoFile("a.F4V"));
  EXPECT_FALSE(IsFlashVideoFile("a.mov"));
}

// A decoder whose libraries cannot be loaded.
class NoLibraries : public TVideoDecoder {
 public:
  bool LoadLibraries() override { return false; }
  bool Open(const std::string&) override { return true; }
  int VideoStreamCount() override { return 1; }
  ImageSize FrameSize() override { return {320, 240}; }
  bool DecodeNextFrame() override { return true; }
  bool CopyFrame(platform::Bitmap&) override { return true; }
  std::string LastError() override { return "libavcodec.so.59 missing"; }
};

TEST_F(VideoUtilsTest, MissingLibrariesAreLogged) {
  NoLibraries decoder;
  EXPECT_FALSE(SaveVideoFrame(Video("ten.mp4"), Out("n.png"), 5, decoder));
  EXPECT_NE(LogText().find("[Error]: Failded to load video lib, msg:libavcodec.so.59 missing"), std::string::npos);
  EXPECT_EQ(GetVideoSize(Video("ten.mp4"), decoder), (ImageSize{4, 3}));
}

}  // namespace
