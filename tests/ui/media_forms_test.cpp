// The video, sound and YouTube dialogs on the offscreen platform: filled as a person would, with a
// clip and a sound made by ffmpeg, and the sound played through SDL's dummy driver (no sound card).
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <cstdlib>
#include <functional>

#include "model/NymLog.h"
#include "model/UILang.h"
#include "model/uPathGetter.h"
#include "platform/paths.h"
#include "platform/ui_services.h"
#include "qt/SkinWidgets.h"
#include "qt_test_app.h"
#include "test_env.h"
#include "ui/frmAddSnd.h"
#include "ui/frmAddVideo.h"
#include "ui/frmAddYTB.h"

namespace fs = std::filesystem;

namespace {

template <class Form>
void WhenShown(std::function<void(Form&)> fill, bool ok) {
  QTimer::singleShot(0, [fill, ok] {
    auto* form = qobject_cast<Form*>(QApplication::activeModalWidget());
    ASSERT_NE(form, nullptr);
    fill(*form);
    (ok ? form->BtnOK : form->BtnCancel)->click();
    if (form->isVisible()) QTimer::singleShot(0, form, [form] { form->BtnCancel->click(); });
  });
}

std::vector<fs::path> Jpegs(const fs::path& folder) {
  std::vector<fs::path> out;
  if (!fs::exists(folder)) return out;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() == ".jpg") out.push_back(entry.path());
  }
  return out;
}

class MediaFormsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    TestApp();
    StageSkinIntoHome();
    InitializeUILanguage(testenv::StageDir() / "UILanguages" / "UILangCFG.xml");
    InitializeAppLog();
    previous_ = platform::SetUi(&ui_);
  }
  void TearDown() override {
    platform::SetUi(previous_);
    FinalizeUILanguage();
  }
  testenv::TempDir dir_;
  platform::ScriptedUi ui_;
  platform::UiServices* previous_ = nullptr;
};

TEST_F(MediaFormsTest, VideoKeepsOnePreviewFramePerElement) {
  ASSERT_TRUE(testenv::HaveTool("ffmpeg") && testenv::HaveTool("djpeg")) << "ffmpeg and djpeg: run scripts/setup";
  const fs::path clip = dir_ / "clip.mp4";
  ASSERT_EQ(testenv::RunCommand("ffmpeg -v error -f lavfi -i testsrc=size=160x120:rate=10 -t 1 -pix_fmt yuv420p '" +
                                clip.string() + "'"),
            0);
  const fs::path pages = platform::ToNativePath(GetWorkPagesPath(true));
  fs::create_directories(pages);

  TMVid video(nullptr);
  std::vector<std::string> previews;
  for (int run = 0; run < 2; ++run) {
    WhenShown<TAddVideoForm>(
        [&clip, run](TAddVideoForm& f) {
          f.EdtFileName->setText(QString::fromStdString(clip.string()));
          f.EdtWd->setText("320");
          f.CbxLoop->setChecked(run == 1);
        },
        true);
    ASSERT_EQ(EditVideoElement(video), 1);
    previews.push_back(video.preview);
  }
  EXPECT_NE(previews[0], previews[1]);
  EXPECT_EQ(video.Getsrc(), clip.string());
  EXPECT_EQ(video.width, 320);
  EXPECT_TRUE(video.loop);
  const auto jpegs = Jpegs(pages);
  ASSERT_EQ(jpegs.size(), 1u);
  EXPECT_EQ(jpegs[0], platform::ToNativePath(video.preview));
  EXPECT_EQ(jpegs[0].filename().string().rfind("clip_{", 0), 0u) << jpegs[0];
  std::string size;
  ASSERT_EQ(testenv::RunCommand("djpeg -pnm '" + jpegs[0].string() + "' | head -c 20", &size), 0);
  EXPECT_NE(size.find("160 120"), std::string::npos) << size;
}

TEST_F(MediaFormsTest, SoundTrialPlaysToItsEndWithoutASoundCard) {
  ASSERT_TRUE(testenv::HaveTool("ffmpeg")) << "ffmpeg is missing: run scripts/setup";
  const fs::path sound = dir_ / "beep.wav";
  ASSERT_EQ(testenv::RunCommand("ffmpeg -v error -f lavfi -i sine=frequency=440:duration=0.4 '" + sound.string() + "'"),
            0);
  auto form = TBaseForm::Create<TAddSndForm>();
  form->LoadElement();
  form->show();
  EXPECT_FALSE(form->EdtFileName->isReadOnly() == false);
  form->EdtFileName->setText(QString::fromStdString(sound.string()));
  form->BtnPlay->click();
  ASSERT_TRUE(ui_.Messages().empty()) << ui_.Messages()[0].text;
  EXPECT_FALSE(form->BtnPlay->isEnabled());
  EXPECT_TRUE(form->BtnStop->isEnabled());
  EXPECT_TRUE(RunEventsUntil([&] { return form->BtnPlay->isEnabled(); }));
  EXPECT_FALSE(form->BtnStop->isEnabled());
}

TEST_F(MediaFormsTest, SoundPlayOfAMissingFileOnlyTellsSo) {
  auto form = TBaseForm::Create<TAddSndForm>();
  const std::string missing = (dir_ / "gone.mp3").string();
  form->EdtFileName->setText(QString::fromStdString(missing));
  form->BtnPlay->click();
  const auto shown = ui_.Messages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "\"" + missing + "\" do not exist.");
  EXPECT_TRUE(form->BtnPlay->isEnabled());
}

TEST_F(MediaFormsTest, SoundStoresRoundedDelayAndFade) {
  const fs::path sound = dir_ / "s.mp3";
  testenv::WriteFile(sound, "x");
  TMSnd snd(nullptr);
  WhenShown<TAddSndForm>(
      [&sound](TAddSndForm& f) {
        EXPECT_EQ(f.EdtFade->text(), "2000");
        f.EdtFileName->setText(QString::fromStdString(sound.string()));
        f.EdtDelay->setText("250.5");
        f.EdtFade->setText("99.7");
        f.CbxLoop->setChecked(false);
        f.CbxRestart->setChecked(true);
      },
      true);
  ASSERT_EQ(EditSoundElement(snd), 1);
  EXPECT_EQ(snd.delay, 250);
  EXPECT_EQ(snd.fade, 100);
  EXPECT_FALSE(snd.loop);
  EXPECT_TRUE(snd.restart);
  EXPECT_EQ(snd.Getsrc(), sound.string());
}

TEST_F(MediaFormsTest, YouTubeIdRoundTripsThroughTheDialog) {
  TMImg yt(nullptr);
  WhenShown<TAddYTBForm>(
      [](TAddYTBForm& f) {
        // A new element's field is empty, with a hint of what goes there.
        EXPECT_EQ(f.EdtFileName->text(), "");
        EXPECT_EQ(f.EdtFileName->placeholderText().toStdString(), kVideoIdHint);
        EXPECT_EQ(f.lbVideoId->text().toStdString(), YouTubePrefix());
        f.EdtFileName->setText("abc123?start=5");
        f.EdtTop->setText("40");
      },
      true);
  ASSERT_EQ(EditYouTubeElement(yt), 1);
  EXPECT_TRUE(yt.yt);
  EXPECT_EQ(yt.Getsrc(), YouTubePrefix() + "abc123?start=5&version=3");
  EXPECT_EQ(yt.top, 40);
  WhenShown<TAddYTBForm>([](TAddYTBForm& f) { EXPECT_EQ(f.EdtFileName->text(), "abc123?start=5"); }, false);
  EXPECT_EQ(EditYouTubeElement(yt), 2);
}

TEST_F(MediaFormsTest, CancelLeavesMediaElementsAsTheyWere) {
  const fs::path file = dir_ / "any.mp4";
  testenv::WriteFile(file, "x");
  auto fill = [&file](TElementForm& f) {
    if (f.EdtFileName) f.EdtFileName->setText(QString::fromStdString(file.string()));
    f.EdtLeft->setText("77");
  };
  TMVid video(nullptr);
  TMSnd sound(nullptr);
  TMImg yt(nullptr);
  WhenShown<TAddVideoForm>(fill, false);
  EXPECT_EQ(EditVideoElement(video), 2);
  WhenShown<TAddSndForm>([&file](TAddSndForm& f) { f.EdtFileName->setText(QString::fromStdString(file.string())); },
                         false);
  EXPECT_EQ(EditSoundElement(sound), 2);
  WhenShown<TAddYTBForm>(fill, false);
  EXPECT_EQ(EditYouTubeElement(yt), 2);
  EXPECT_EQ(video.left, 0);
  EXPECT_EQ(video.Getsrc(), "");
  EXPECT_EQ(sound.Getsrc(), "");
  EXPECT_EQ(yt.left, 0);
  EXPECT_FALSE(yt.yt);
}

// Pictures to look at, not a check: run by the ui_screenshots target, never by ctest.
TEST_F(MediaFormsTest, DISABLED_Screenshots) {
  const char* shots = std::getenv("TL_SCREENSHOTS");
  ASSERT_TRUE(shots) << "TL_SCREENSHOTS names the folder for the pictures: build the ui_screenshots target";
  auto video = TBaseForm::Create<TAddVideoForm>();
  auto sound = TBaseForm::Create<TAddSndForm>();
  auto yt = TBaseForm::Create<TAddYTBForm>();
  video->LoadElement();
  sound->LoadElement();
  yt->LoadElement();
  const std::pair<const char*, TBaseForm*> forms[] = {
      {"video", video.get()}, {"sound", sound.get()}, {"youtube", yt.get()}};
  for (auto [name, form] : forms) {
    form->show();
    form->grab().save(QString::fromUtf8(shots) + "/" + name + ".png");
  }
}

}  // namespace
