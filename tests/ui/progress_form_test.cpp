// The "Progress" dialog of the other-file import on the offscreen platform: an SWF page made through
// the hidden movie window (a blank stage without Ruffle; with it, frame 10 of the movie), and a cancel
// during the second of three files.
#include <gtest/gtest.h>

#include <QDialog>
#include <QProgressBar>
#include <cstdlib>
#include <thread>

#include "model/AppMessages.h"
#include "model/MBook.h"
#include "model/MPageElements.h"
#include "model/NymLog.h"
#include "model/QBProjects.h"
#include "model/SWFStreamReader.h"
#include "model/uPathGetter.h"
#include "platform/files.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/image_file.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/ui_services.h"
#include "qt/ShockwaveEx.h"
#include "qt/SkinWidgets.h"
#include "qt/WebMovieHost.h"
#include "qt_test_app.h"
#include "swf_builder.h"
#include "test_env.h"
#include "ui/frmProgress.h"
#include "ui/frmSWFHide.h"

namespace fs = std::filesystem;

namespace {

std::string S(const fs::path& p) { return platform::FromNativePath(p, '\\'); }

class ProgressFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    StageSkinIntoHome();
    InitializePathGetter();
    InitializeAppLog();
    book_.Chapters().Add();
  }
  void TearDown() override { platform::DeleteTree(testenv::Home() / "Temp"); }
  int Pages() { return static_cast<TMChapter*>(book_.Chapters().GetItem(0))->Pages().Count(); }
  // Ruffle beside the program.
  static void StageRuffle() {
    fs::create_directories(testenv::Home() / "res");
    fs::copy(testenv::StageDir() / "res/ruffle", testenv::Home() / "res/ruffle",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  }
  // Ruffle beside the program and a movie of a green rectangle on a white stage of 400 x 300.
  fs::path RuffleAndMovie() {
    StageRuffle();
    const fs::path swf = dir_ / "shape.swf";
    testenv::WriteFile(swf, testswf::RectangleMovie(400, 300, {100, 50, 200, 150}, 32, 160, 64));
    return swf;
  }
  // The movie window waits for the player as long as this test waits for anything: a machine under
  // full load can starve Ruffle for longer than the program's own minute. True once it was told.
  static std::shared_ptr<bool> BoundTheMovieWindow() {
    auto bounded = std::make_shared<bool>(false);
    WhenModal<TProgressForm>([bounded](TProgressForm&) {
      for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* hidden = qobject_cast<TSWFHideForm*>(window)) {
          hidden->WaitMilliseconds = static_cast<int>(testenv::WaitTimeLeft().count());
          *bounded = true;
        }
    });
    return bounded;
  }

  testenv::TempDir dir_;
  platform::ScriptedUi ui_;
  platform::ScopedUi scoped_{ui_};
  TQBProject project_;
  TMBook book_;
};

TEST_F(ProgressFormTest, SwfPageIsCapturedThroughTheHiddenMovieWindow) {
  const fs::path swf = dir_ / "movie.swf";
  WriteMinimalSWF(swf.string(), TSWFMovieOptions{.Width = 640, .Height = 480, .FrameCount = 12});
  int announced = 0;
  platform::MessageReceiver mainWnd([&](int message, intptr_t, intptr_t) -> intptr_t {
    if (message == WM_PAGE_IMPORTED) ++announced;
    return 0;
  });
  EXPECT_EQ(1, ShowProgressForm(mainWnd.Target(), {S(swf)}, project_, book_));
  ASSERT_EQ(1, Pages());
  EXPECT_EQ(1, announced);
  const auto* page = static_cast<TMPage*>(static_cast<TMChapter*>(book_.Chapters().GetItem(0))->Pages().GetItem(0));
  EXPECT_TRUE(fs::exists(platform::ToNativePath(page->photoviewthumb)));
  EXPECT_NE(std::string::npos,
            testenv::ReadFile(testenv::Home() / "Log" / "log1.txt").find("Failed to register s2i module."));
}

// The page picture of an SWF is frame 10 of the movie (counted from 1: GotoFrame(9)) as Ruffle draws
// it, or the last frame of a shorter movie: each frame of these movies shows a rectangle of its own
// place and colour.
TEST_F(ProgressFormTest, SwfPagePictureIsFrameTenOfTheMovie) {
  ASSERT_TRUE(fs::exists(testenv::StageDir() / "res/ruffle/ruffle.js")) << "the build stages Ruffle";
  StageRuffle();
  const auto near = [](uint32_t argb, uint32_t rgb) {
    for (int shift : {0, 8, 16})
      if (std::abs(int((argb >> shift) & 0xFF) - int((rgb >> shift) & 0xFF)) > 30) return false;
    return true;
  };
  struct Case {
    const char* name;
    int frames, shown;
  };
  int pages = 0;
  for (const Case c : {Case{"twelve frames", 12, 9}, Case{"five frames", 5, 4}}) {
    SCOPED_TRACE(c.name);
    // Frame k: a 20 x 100 rectangle at x = 10 + 30 k.
    std::vector<testswf::Box> boxes;
    for (int k = 0; k < c.frames; ++k) boxes.push_back({10 + 30 * k, 50, 20, 100});
    const fs::path swf = dir_ / (std::string(c.name) + ".swf");
    testenv::WriteFile(swf, testswf::FramesMovie(400, 200, boxes));
    platform::MessageReceiver mainWnd([&](int, intptr_t, intptr_t) -> intptr_t { return 0; });
    const auto bounded = BoundTheMovieWindow();
    EXPECT_EQ(1, ShowProgressForm(mainWnd.Target(), {S(swf)}, project_, book_));
    EXPECT_TRUE(*bounded) << "no movie window was open while the dialog ran";
    ASSERT_EQ(++pages, Pages());
    const auto* page =
        static_cast<TMPage*>(static_cast<TMChapter*>(book_.Chapters().GetItem(0))->Pages().GetItem(pages - 1));
    const auto* element = static_cast<const TBasicVisualPageFileElement*>(page->elem().GetItem(0));
    const std::string log = testenv::ReadFile(testenv::Home() / "Log" / "log1.txt");
    EXPECT_EQ(std::string::npos, log.find("its page gets a blank picture")) << log;
    EXPECT_EQ(std::string::npos, log.find("cannot be shown")) << log;

    const platform::Bitmap picture =
        platform::LoadImageFile(platform::ToNativePath(platform::ChangeFileExt(element->Getsrc(), ".jpg")));
    ASSERT_EQ(picture.Width(), 400);
    ASSERT_EQ(picture.Height(), 200);
    const uint32_t red = uint32_t(c.shown * 255 / (c.frames - 1));
    const uint32_t colour = red << 16 | 64 << 8 | (255 - red);
    for (int k = 0; k < c.frames; ++k) {
      const uint32_t pixel = picture.GetPixel(20 + 30 * k, 100);
      if (k == c.shown)
        EXPECT_TRUE(near(pixel, colour)) << "frame " << k << ": " << std::hex << pixel;
      else
        EXPECT_TRUE(near(pixel, 0xFFFFFF)) << "frame " << k << ": " << std::hex << pixel;
    }
  }
}

// The import asks for frame 10 counted from 1, the control's GotoFrame counts from 0: movies of 10
// frames and more show their tenth frame (index 9), shorter ones their last.
TEST_F(ProgressFormTest, TheFrameAskedForCrossesToTheControlCountedFromZero) {
  auto form = TBaseForm::Create<TSWFHideForm>();
  struct Case {
    int frames, asked, index;
  };
  for (const Case c :
       {Case{12, 10, 9}, Case{11, 10, 9}, Case{10, 10, 9}, Case{5, 10, 4}, Case{1, 10, 0}, Case{12, 1, 0}}) {
    SCOPED_TRACE(std::to_string(c.frames) + " frames, frame " + std::to_string(c.asked));
    const fs::path swf = dir_ / ("frames" + std::to_string(c.frames) + ".swf");
    WriteMinimalSWF(swf.string(), TSWFMovieOptions{.Width = 64, .Height = 48, .FrameCount = uint16_t(c.frames)});
    form->LoadMovie(S(swf));
    ASSERT_EQ(form->SWF->TotalFrames(), c.frames);
    form->ShowFrame(c.asked);
    EXPECT_EQ(form->SWF->CurrentFrame(), c.index);
  }
}

// In the program the web engine runs already (the window's own pages) when an import worker asks the
// hidden movie window for a picture: waiting for the movie must not hold up the engine's load.
TEST_F(ProgressFormTest, AWorkersCaptureWaitsWithoutHoldingUpTheWebEngine) {
  TWebMovieHost windowPage;
  bool shown = false;
  windowPage.OnPageLoaded = [&](bool) { shown = true; };
  windowPage.ShowHtml("<p>the window's page</p>", QUrl(QStringLiteral("about:blank")));
  ASSERT_TRUE(RunEventsUntil([&] { return shown; }, "a first page of the web engine"));
  const fs::path swf = RuffleAndMovie();
  auto form = TBaseForm::Create<TSWFHideForm>();
  form->show();
  form->WaitMilliseconds = static_cast<int>(testenv::WaitTimeLeft().count());
  const fs::path picture = dir_ / "frame.bmp";
  // The worker runs while a dialog's loop runs, as the import's progress dialog does.
  QDialog progress;
  bool captured = false;
  std::thread worker([&] {
    form->Capture().LoadMovie(S(swf));
    captured = form->Capture().CaptureFrame(S(picture), 1);
    QMetaObject::invokeMethod(
        &progress, [&] { progress.accept(); }, Qt::QueuedConnection);
  });
  progress.exec();
  platform::JoinProcessingMessages(worker);
  EXPECT_TRUE(captured) << form->SWF->LoadError();
  ASSERT_TRUE(fs::exists(picture));
  const platform::Bitmap frame = platform::LoadImageFile(picture);
  EXPECT_EQ(frame.GetPixel(200, 125) & 0xFFFFFF, 0x20A040u) << std::hex << frame.GetPixel(200, 125);
}

TEST_F(ProgressFormTest, CancelDuringTheSecondOfThreeFilesKeepsTwoPages) {
  const fs::path png = dir_ / "a.png";
  ASSERT_EQ(0, testenv::RunCommand("ffmpeg -v error -y -f lavfi -i color=c=red:s=900x900 -frames:v 1 '" + png.string() +
                                   "'"));
  TProgressForm* form = nullptr;
  std::vector<int> values;
  WhenModal<TProgressForm>([&](TProgressForm& f) {
    form = &f;
    EXPECT_EQ(f.size(), QSize(393, 140));
    QObject::connect(f.PbProgress, &QProgressBar::valueChanged, &f, [&](int v) { values.push_back(v); });
  });
  int announced = 0;
  platform::MessageReceiver mainWnd([&](int message, intptr_t, intptr_t) -> intptr_t {
    if (message == WM_PAGE_IMPORTED && ++announced == 2) form->BtnCancel->click();
    return 0;
  });
  EXPECT_EQ(2, ShowProgressForm(mainWnd.Target(), {S(png), S(png), S(png)}, project_, book_));
  EXPECT_EQ(2, Pages());
  EXPECT_EQ((std::vector<int>{33}), values);
}

}  // namespace
