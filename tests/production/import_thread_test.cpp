// The import of images, SWF movies and videos as book pages, without any window: sizes, copies,
// the table of contents, cancel, and a broken file in the middle of a list.
#include <gtest/gtest.h>

#include <atomic>

#include "image_compare.h"
#include "judges.h"
#include "model/AppMessages.h"
#include "model/GDIUtils.h"
#include "model/MBook.h"
#include "model/MPageElements.h"
#include "model/NymLog.h"
#include "model/QBProjects.h"
#include "model/SWFStreamReader.h"
#include "model/uPathGetter.h"
#include "oriented_pictures.h"
#include "platform/files.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/image_file.h"
#include "platform/graphics/jpeg_codec.h"
#include "platform/graphics/tiff_codec.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/ui_services.h"
#include "production/ImportThread.h"
#include "production/TocFile.h"
#include "test_env.h"

namespace fs = std::filesystem;

namespace {

std::string S(const fs::path& p) { return platform::FromNativePath(p, '\\'); }
fs::path N(const std::string& s) { return platform::ToNativePath(s); }

// Stands in for the hidden movie window: writes a black picture of the movie window's size, or,
// when it does not work, nothing.
class FakeCapture : public ISWFCapture {
 public:
  std::vector<std::string> loaded;
  bool works = true;
  void LoadMovie(const std::string& Path) override { loaded.push_back(Path); }
  bool CaptureFrame(const std::string& ImageFile, int) override {
    if (!works) return false;
    platform::Bitmap bitmap(353, 297, platform::PixelFormat::Bgr24);
    SaveGPImage(bitmap, ImageFile);
    return true;
  }
};

class ImportThreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testenv::HaveTool("ffmpeg"));
    InitializePathGetter();
    InitializeAppLog();
    book_.Chapters().Add();
  }
  void TearDown() override { platform::DeleteTree(testenv::Home() / "Temp"); }

  fs::path Make(const std::string& name, const std::string& lavfi, const std::string& extra = "-frames:v 1") {
    const fs::path file = dir_ / name;
    EXPECT_EQ(
        0, testenv::RunCommand("ffmpeg -v error -y -f lavfi -i " + lavfi + " " + extra + " '" + file.string() + "'"));
    return file;
  }

  // Runs the worker over the files; the main-window handler may act on each imported page.
  void Run(const std::vector<fs::path>& files, std::function<void(int)> onPage = {}) {
    std::vector<std::string> list;
    for (const auto& f : files) list.push_back(S(f));
    platform::MessageReceiver dialog([&](int message, intptr_t w, intptr_t) -> intptr_t {
      if (message == WM_IMPORT_FILE_PROGRESS) progress_.push_back(static_cast<int>(w));
      if (message == WM_IMPORT_FILES_DONE) ++done_;
      return 0;
    });
    platform::MessageReceiver mainWnd([&](int message, intptr_t w, intptr_t) -> intptr_t {
      if (message == WM_PAGE_IMPORTED) {
        announced_.push_back(reinterpret_cast<const char*>(w));
        if (onPage) onPage(static_cast<int>(announced_.size()));
      }
      return 0;
    });
    thread_ = std::make_unique<TImportThread>(dialog.Target(), mainWnd.Target(), list, project_, book_);
    thread_->HideForm = &capture_;
    thread_->Resume();
    platform::JoinProcessingMessages(*thread_);
  }

  TMPages& Pages() { return static_cast<TMChapter*>(book_.Chapters().GetItem(0))->Pages(); }
  TMPage& Page(int i) { return *static_cast<TMPage*>(Pages().GetItem(i)); }
  TBasicVisualPageFileElement& Element(int i) {
    return *static_cast<TBasicVisualPageFileElement*>(Page(i).elem().GetItem(0));
  }
  platform::ImageSize SizeOf(const std::string& file) { return GetImageSize(file); }

  testenv::TempDir dir_;
  platform::ScriptedUi ui_;
  platform::ScopedUi scoped_{ui_};
  TQBProject project_;
  TMBook book_;
  FakeCapture capture_;
  std::unique_ptr<TImportThread> thread_;
  std::vector<int> progress_;
  std::vector<std::string> announced_;
  int done_ = 0;
};

TEST_F(ImportThreadTest, FirstBitmapSetsThePageSizeAndTheTableOfContents) {
  Run({Make("photo.bmp", "color=c=red:s=1200x900")});
  ASSERT_EQ(1, Pages().Count());
  EXPECT_EQ(800, project_.pagewidth);
  EXPECT_EQ(600, project_.pageheight);
  EXPECT_EQ(800, book_.pagewidth);
  EXPECT_EQ(600, book_.pageheight);
  const auto& el = Element(0);
  EXPECT_EQ(1, el.priority);
  EXPECT_EQ((std::vector<int>{0, 0, 800, 600}), (std::vector<int>{el.left, el.top, el.width, el.height}));
  EXPECT_NEAR(800.0 / 1200, el.scaleX, 1e-12);
  const std::string src = el.Getsrc();
  EXPECT_EQ(".jpg", platform::ExtractFileExt(src));
  EXPECT_EQ(0u, platform::ExtractFileName(src).rfind("photo_{", 0));
  EXPECT_EQ(0, testenv::RunCommand("djpeg '" + N(src).string() + "' > /dev/null"));
  EXPECT_EQ((platform::ImageSize{1200, 900}), SizeOf(src));
  const auto toc = ReadTocFile(WorkTocFile());
  ASSERT_EQ(1u, toc.size());
  EXPECT_EQ(1, toc[0].page);
  EXPECT_EQ("photo", toc[0].title);
  EXPECT_TRUE(fs::exists(N(Page(0).photoviewthumb)));
  EXPECT_TRUE(fs::exists(N(Page(0).pagethumb)));
  EXPECT_TRUE(fs::exists(N(Page(0).mobilefile1)));
  EXPECT_EQ((std::vector<int>{0}), progress_);
  EXPECT_EQ(1, done_);
  ASSERT_EQ(1u, announced_.size());
  EXPECT_EQ(src, announced_[0]);
}

TEST_F(ImportThreadTest, SmallImagesAreEnlargedAndGifsCopiedAsTheyAre) {
  const fs::path png = Make("small.png", "color=c=blue:s=300x200");
  const fs::path gif = Make("anim.gif", "testsrc=s=320x240:d=1", "-frames:v 3");
  Run({png, gif});
  ASSERT_EQ(2, Pages().Count());
  EXPECT_EQ((platform::ImageSize{800, 533}), SizeOf(Element(0).Getsrc()));
  EXPECT_EQ(testenv::ReadFile(gif), testenv::ReadFile(N(Element(1).Getsrc())));
  EXPECT_EQ(21, Element(1).priority);
  EXPECT_EQ("thumb_1.png", platform::ExtractFileName(Page(1).pagethumb));
  EXPECT_EQ("thumb_0001.gif", platform::ExtractFileName(Page(1).photoviewthumb));
  EXPECT_EQ("page0002_i1.gif", platform::ExtractFileName(Page(1).mobilefile1));
}

// Movies cannot be played here: without a renderer the page's pictures are plain and blank, of the
// movie's stage size, and never a picture of a movie window with its notes about the file.
TEST_F(ImportThreadTest, SwfPageGetsTheFrameTheMovieWindowDraws) {
  const fs::path swf = dir_ / "movie.swf";
  WriteMinimalSWF(swf.string(), TSWFMovieOptions{.Width = 640, .Height = 480, .FrameCount = 12});
  Run({swf});
  ASSERT_EQ(1, Pages().Count());
  EXPECT_EQ(capture_.loaded, (std::vector<std::string>{"None.swf", Element(0).Getsrc()}));
  const std::string picture = platform::ChangeFileExt(Element(0).Getsrc(), ".jpg");
  const platform::Bitmap image = platform::LoadImageFile(N(picture));
  EXPECT_EQ((platform::ImageSize{353, 297}), (platform::ImageSize{image.Width(), image.Height()}));
  EXPECT_LE(platform::RedOf(image.GetPixel(100, 100)), 5);
  EXPECT_EQ(std::string::npos,
            testenv::ReadFile(testenv::Home() / "Log" / "log1.txt").find("its page gets a blank picture"));
}

TEST_F(ImportThreadTest, SwfPageGetsABlankPictureOfTheStageSizeWhenNoRendererExists) {
  const fs::path swf = dir_ / "movie.swf";
  WriteMinimalSWF(swf.string(), TSWFMovieOptions{.Width = 640, .Height = 480, .FrameCount = 12});
  capture_.works = false;  // the movie window could not draw the movie
  Run({swf});
  ASSERT_EQ(1, Pages().Count());
  EXPECT_EQ(capture_.loaded.size(), 2u);
  const std::string picture = platform::ChangeFileExt(Element(0).Getsrc(), ".jpg");
  const platform::Bitmap image = platform::LoadImageFile(N(picture));
  ASSERT_EQ((platform::ImageSize{640, 480}), (platform::ImageSize{image.Width(), image.Height()}));
  for (int y = 0; y < image.Height(); y += 7)
    for (int x = 0; x < image.Width(); x += 7) ASSERT_GE(platform::RedOf(image.GetPixel(x, y)), 250) << x << "," << y;
  for (const std::string& derived : {Page(0).photoviewthumb, Page(0).mobilefile1, Page(0).mobilefile2}) {
    if (!fs::exists(N(derived))) continue;
    const platform::Bitmap small = platform::LoadImageFile(N(derived));
    for (int y = 0; y < small.Height(); y += 3)
      for (int x = 0; x < small.Width(); x += 3) ASSERT_GE(platform::GreenOf(small.GetPixel(x, y)), 250) << derived;
  }
  EXPECT_EQ(".jpg", platform::ExtractFileExt(Page(0).photoviewthumb));
  EXPECT_EQ(640, Element(0).orgwd);
  EXPECT_EQ(800, project_.pagewidth);
  const std::string log = testenv::ReadFile(testenv::Home() / "Log" / "log1.txt");
  EXPECT_NE(std::string::npos, log.find("Failed to register s2i module."));
  EXPECT_NE(std::string::npos, log.find("its page gets a blank picture")) << log;
}

TEST_F(ImportThreadTest, VideosOfEveryKindGiveAFrame) {
  Run({Make("clip.mp4", "testsrc=s=320x240:d=1", "-pix_fmt yuv420p"),
       Make("clip.mov", "testsrc=s=320x240:d=1", "-pix_fmt yuv420p")});
  ASSERT_EQ(2, Pages().Count());
  for (int i = 0; i < 2; ++i) {
    auto* video = dynamic_cast<TMVid*>(&Element(i));
    ASSERT_NE(nullptr, video);
    EXPECT_EQ(320, video->orgwd);
    EXPECT_EQ((platform::ImageSize{320, 240}), SizeOf(video->preview));
    EXPECT_EQ(video->preview, Page(i).print);
  }
}

// The reader plays videos in a browser: an FLV becomes an MP4 (H.264) at import, judged by ffprobe;
// one ffmpeg cannot read is refused with a message that says so, and leaves no page and no file.
TEST_F(ImportThreadTest, FlvVideosBecomeMp4OrAreRefused) {
  ASSERT_TRUE(testenv::HaveTool("ffprobe")) << "scripts/setup installs ffmpeg, which brings ffprobe";
  const fs::path flv = Make("clip.flv", "testsrc=s=320x240:d=1", "-c:v flv1");
  const fs::path broken = dir_ / "broken.flv";
  testenv::WriteFile(broken, std::string("FLV\x01\x05", 5) + "no video follows");
  Run({flv, broken});
  ASSERT_EQ(1, Pages().Count());
  auto* video = dynamic_cast<TMVid*>(&Element(0));
  ASSERT_NE(nullptr, video);
  EXPECT_EQ(".mp4", platform::ExtractFileExt(video->Getsrc()));
  EXPECT_EQ(320, video->orgwd);
  EXPECT_EQ((platform::ImageSize{320, 240}), SizeOf(video->preview));
  std::string probe;
  ASSERT_EQ(0, testenv::RunCommand("ffprobe -v error -show_entries format=format_name:stream=codec_name -of csv=p=0 '" +
                                       N(video->Getsrc()).string() + "'",
                                   &probe));
  EXPECT_NE(std::string::npos, probe.find("h264")) << probe;
  EXPECT_NE(std::string::npos, probe.find("mp4")) << probe;
  // The FLV copy is gone; of the broken file nothing stays.
  for (const platform::FolderEntry& entry : platform::ListFolder(N(GetWorkPagesPath(true))))
    EXPECT_NE(".flv", platform::ExtractFileExt(entry.name)) << entry.name;
  ASSERT_FALSE(ui_.Messages().empty());
  EXPECT_NE(std::string::npos, ui_.Messages().back().text.find("broken.flv"));
  EXPECT_NE(std::string::npos, ui_.Messages().back().text.find("could not be converted to MP4"))
      << ui_.Messages().back().text;
  EXPECT_EQ(1, thread_->ImportedCount());
}

TEST_F(ImportThreadTest, CancelDuringTheSecondFileKeepsTwoPages) {
  const fs::path a = Make("a.png", "color=c=red:s=900x900");
  Run({a, a, a}, [&](int count) {
    if (count == 2) thread_->Terminate();
  });
  EXPECT_EQ(2, Pages().Count());
  EXPECT_EQ((std::vector<int>{0}), progress_);
  EXPECT_EQ(1, done_);
  EXPECT_EQ(2u, ReadTocFile(WorkTocFile()).size());
}

TEST_F(ImportThreadTest, BrokenImageIsReportedAndLeavesNoTrace) {
  const fs::path good = Make("good.png", "color=c=red:s=900x600");
  const fs::path bad = dir_ / "bad.png";
  testenv::WriteFile(bad, std::string("\x89PNG\r\n\x1a\n", 8) + "not really a picture");
  const auto pagesBefore = platform::ListFolder(N(GetWorkPagesPath(true)));
  Run({good, bad, good});
  EXPECT_EQ(1, Pages().Count());
  EXPECT_EQ(1, thread_->ImportedCount());
  ASSERT_FALSE(ui_.Messages().empty());
  EXPECT_NE(std::string::npos, ui_.Messages().back().text.find("bad.png"));
  EXPECT_EQ(1u, ReadTocFile(WorkTocFile()).size());
  EXPECT_EQ(1, done_);
  // Only the first file's copy and thumbnail remain in the pages folder.
  EXPECT_EQ(2u, platform::ListFolder(N(GetWorkPagesPath(true))).size());
}

TEST_F(ImportThreadTest, IndexNamesNeverOverwriteFilesOfPagesAlreadyThere) {
  // A loaded project numbers its thumbnails from 1: page 1 already owns thumb_0001.png.
  project_.pagewidth = 800, project_.pageheight = 600;
  Pages().Add();
  fs::create_directories(N(GetWorkPagesPath(true)));
  const fs::path taken = N(GetWorkPagesPath(true) + "thumb_0001.png");
  testenv::WriteFile(taken, "page one");
  Run({Make("b.png", "color=c=red:s=900x600")});
  ASSERT_EQ(2, Pages().Count());
  EXPECT_EQ("thumb_0002.png", platform::ExtractFileName(Page(1).photoviewthumb));
  EXPECT_EQ("page one", testenv::ReadFile(taken));
}

// A photograph the camera stored on its side (EXIF Orientation 6) and a TIFF scan stored the other
// way round (Orientation 8) become upright pages: the book's page size, the element, the working copy
// and the pictures made of it are the way up ImageMagick's -auto-orient shows the files.
TEST_F(ImportThreadTest, PicturesAreImportedTheWayUpTheirFilesSay) {
  ASSERT_TRUE(testenv::HaveJudge("convert") && testenv::HaveJudge("tiffset")) << "scripts/setup installs them";
  // Four quarters of plainly different colours: a picture turned any other way, or blank, is far off.
  const auto quarters = [](int w, int h) {
    platform::Bitmap b(w, h, platform::PixelFormat::Bgr24);
    const uint32_t colours[4] = {0xFFD02020u, 0xFF20B040u, 0xFF2040D0u, 0xFFE0D030u};
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) b.SetPixel(x, y, colours[(x * 2 / w) + 2 * (y * 2 / h)]);
    return b;
  };
  const fs::path photo = dir_ / "portrait.jpg", scan = dir_ / "scan.tif";
  testenv::WriteFile(photo, testenv::JpegWithExif(platform::EncodeJpeg(quarters(1200, 900), 95),
                                                  testenv::ExifOrientationTiff(6, false)));
  testenv::WriteFile(scan, platform::EncodeTiff(quarters(1000, 840)));
  const testenv::JudgeResult set = testenv::RunJudge({"tiffset", "-s", "274", "8", scan.string()});
  ASSERT_EQ(set.exitCode, 0) << set.Output();
  Run({photo, scan});
  ASSERT_EQ(2, Pages().Count());
  EXPECT_EQ(600, project_.pagewidth);  // from the upright 900 x 1200
  EXPECT_EQ(800, project_.pageheight);
  const fs::path files[2] = {photo, scan};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(files[i].filename().string());
    const platform::Bitmap theirs = testenv::AutoOriented(files[i]);
    ASSERT_LT(theirs.Width(), theirs.Height()) << "ImageMagick shows a portrait picture";
    const platform::ImageSize upright{theirs.Width(), theirs.Height()};
    const auto& el = Element(i);
    EXPECT_EQ(upright, (platform::ImageSize{el.orgwd, el.orght}));
    EXPECT_LT(el.width, el.height);
    // The working copy keeps the size (within 800 to 2000 pixels), upright.
    const platform::Bitmap copy = platform::LoadImageFile(N(el.Getsrc()));
    EXPECT_EQ(upright, (platform::ImageSize{copy.Width(), copy.Height()}));
    EXPECT_GE(testenv::Psnr(copy.ConvertTo(platform::PixelFormat::Bgr24), theirs), 30.0);
    EXPECT_EQ(FitSize(upright.width, upright.height, 200, 200), SizeOf(Page(i).photoviewthumb));
  }
}

}  // namespace
