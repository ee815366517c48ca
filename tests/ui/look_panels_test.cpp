// The navigation bar, button, logo, sound and video player groups offscreen: a change of a control
// reaches the model and marks the project, loading marks nothing, and the groups look right.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>

#include <QAction>
#include <QListWidget>
#include <QStackedWidget>

#include "model/MBook.h"
#include "model/NymLog.h"
#include "model/QBProjects.h"
#include "model/UILang.h"
#include "model/uPathGetter.h"
#include "platform/ui_services.h"
#include "qt_test_app.h"
#include "test_env.h"
#include "ui/ColorEdit.h"
#include "ui/LookEditor.h"
#include "ui/LookPanels.h"
#include "ui/ThemeLists.h"
#include "ui/logic/BookSettings.h"
#include "ui/logic/ThemeRules.h"

namespace fs = std::filesystem;

namespace {

class LookPanelsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    StageSkinIntoHome();
    InitializeUILanguage(testenv::StageDir() / "UILanguages" / "UILangCFG.xml");
    InitializeAppLog();
    const fs::path res = testenv::Home() / "res";
    if (!fs::exists(res / "navbar"))
      fs::copy(testenv::StageDir() / "res", res, fs::copy_options::recursive | fs::copy_options::skip_existing);
    InitializePathGetter();
    InitNewBook(book_);
    editor_ = std::make_unique<TLookEditor>();
    editor_->Project = [this]() -> TQBProject& { return project_; };
    editor_->Book = [this]() -> TMBook& { return book_; };
    editor_->SetModifiedAndStale = [this] { ++changes_; };
    editor_->DesignTabActive = [] { return true; };
    editor_->HintSwitchedOff = [] { return true; };
    editor_->FillPictureLists();
    changes_ = 0;
    editor_->LoadLookControls();
  }
  TQBProject project_;
  TMBook book_;
  int changes_ = 0;
  std::unique_ptr<TLookEditor> editor_;
};

}  // namespace

TEST_F(LookPanelsTest, LoadingMarksNothingAndChangesReachTheModel) {
  TLookPanels& p = *editor_->Panels;
  EXPECT_EQ(changes_, 0);
  ASSERT_GE(p.CbxNavBarFile->count(), 1);

  p.rbNavBgFile->setChecked(true);
  p.TbNavBgAlpha->setValue(20);
  EXPECT_EQ(project_.navbar().alpha, 80);
  EXPECT_EQ(p.LbNavBgAlphaValue->text(), QStringLiteral("20%"));
  EXPECT_EQ(project_.navbar().height, 35);
  p.rbNavBgColor->setChecked(true);
  p.edtNavBarHeight->setValue(52);
  EXPECT_EQ(project_.navbar().height, 52);
  EXPECT_TRUE(p.edtNavBarHeight->isEnabled());

  p.VisibleBoxes[4]->setChecked(true);
  EXPECT_TRUE(project_.navbtn().download);

  p.CbxLogo->setChecked(true);
  p.EdtLogoFile->setText(QStringLiteral("/srv/Logos/Brand.PNG"));
  emit p.EdtLogoFile->textEdited(p.EdtLogoFile->text());
  p.RbLogoRightTop->setChecked(true);
  EXPECT_EQ(project_.logo().filename, "/srv/Logos/Brand.PNG");
  EXPECT_EQ(project_.logo().position, "logo_right_top");

  p.EdtBackgroundFile->setText(QStringLiteral("music.mp3"));
  p.CbxBackgroundSound->setChecked(!p.CbxBackgroundSound->isChecked());
  p.CbxBackgroundSound->setChecked(true);
  EXPECT_EQ(book_.Chapters().GetItem(0)->bgsound, "music.mp3");
  p.CbxPageSound->setChecked(false);
  EXPECT_FALSE(book_.pagesounds);

  const int before = changes_;
  p.TbSkinAlpha->setValue(0);
  EXPECT_EQ(uint64_t(project_.videoskincolor) >> 24, 0xFFu);
  EXPECT_GT(changes_, before) << "the video skin marks the project";
  EXPECT_GT(changes_, 8);

  // Loaded again from the model: the controls show what was stored, and nothing is marked.
  changes_ = 0;
  editor_->LoadLookControls();
  EXPECT_EQ(changes_, 0);
  EXPECT_EQ(p.TbNavBgAlpha->value(), 20);
  EXPECT_TRUE(p.VisibleBoxes[4]->isChecked());
  EXPECT_TRUE(p.RbLogoRightTop->isChecked());
  EXPECT_EQ(p.TbSkinAlpha->value(), 0);
}

// Pictures to look at, not a check: run by the ui_screenshots target, never by ctest.
TEST_F(LookPanelsTest, DISABLED_Screenshot) {
  const char* shots = std::getenv("TL_SCREENSHOTS");
  ASSERT_TRUE(shots) << "TL_SCREENSHOTS names the folder for the pictures: build the ui_screenshots target";
  editor_->BtnCustomizeClick();
  editor_->gbCustom->CollapseAll();
  for (const char* group : {"GNavBar", "GButtonSettings", "GSound", "GOtherSettings"})
    editor_->gbCustom->SetOpen(group, true);
  editor_->resize(380, 1900);
  editor_->show();
  QApplication::processEvents();
  editor_->grab().save(QString::fromUtf8(shots) + "/panels.png");
}

TEST_F(LookPanelsTest, ThemePictureAppliesTheThemeAndRebuilds) {
  TThemeLists& t = *editor_->Themes;
  ASSERT_GT(t.PVTheme->count(), 0);
  int applied = 0;
  t.ApplyChange = [&] { ++applied; };
  project_.SetProjectFile("/srv/books/open.vq");
  project_.title().value = "Kept title";
  const auto found = t.PVTheme->findItems(QStringLiteral("ocean01"), Qt::MatchExactly);
  ASSERT_EQ(found.size(), 1);
  changes_ = 0;
  t.PVTheme->setCurrentItem(found[0]);
  EXPECT_EQ(applied, 1);
  EXPECT_GT(changes_, 0);
  EXPECT_EQ(project_.ProjectFile(), "/srv/books/open.vq");
  EXPECT_EQ(project_.title().value, "Kept title");
  TQBProject ocean;
  ocean.LoadFromFile(testenv::StageDir() / "res" / "templates" / "theme" / "ocean01.xml");
  EXPECT_EQ(project_.navbar().color, ocean.navbar().color);
  // A chosen preloader picture names its movie.
  const auto tunnel = t.PVPreloader->findItems(QStringLiteral("tunnel"), Qt::MatchExactly);
  ASSERT_EQ(tunnel.size(), 1);
  t.PVPreloader->setCurrentItem(tunnel[0]);
  EXPECT_EQ(project_.preloader().filename, "tunnel.swf");
  if (const char* shots = std::getenv("TL_SCREENSHOTS")) {
    editor_->resize(380, 700);
    editor_->show();
    QApplication::processEvents();
    editor_->grab().save(QString::fromUtf8(shots) + "/themes.png");
  }
}

TEST_F(LookPanelsTest, ThumbnailStylesAndTheSizeMenu) {
  TThemeLists& t = *editor_->Themes;
  // The thumbnail styles fill their group, each named with its extension; choosing one changes nothing.
  EXPECT_EQ(editor_->gbCustom->Group("GThumbnail"), t.pvThumbStyle);
  const std::vector<TPictureItem> styles = ThumbStylePictures();
  ASSERT_GT(styles.size(), 0u);
  ASSERT_EQ(t.pvThumbStyle->count(), int(styles.size()));
  EXPECT_TRUE(t.pvThumbStyle->item(0)->text().endsWith(QStringLiteral(".jpg")));
  changes_ = 0;
  t.pvThumbStyle->setCurrentRow(0);
  EXPECT_EQ(changes_, 0);

  // The size menu sizes the theme pictures on the theme sheet, the layout pictures elsewhere.
  struct Case {
    bool themeSheet;
    QAction* action;
    QListWidget* list;
    int size;
  };
  const Case cases[] = {
      {true, t.mi240x180, t.PVTheme, 240},
      {true, t.mi120x90, t.PVTheme, 120},
      {false, t.mi240x180, t.pvButtonLayout, 220},
      {false, t.mi120x90, t.pvButtonLayout, 115},
  };
  EXPECT_EQ(t.mi120x90->text(), QStringLiteral("120x120"));
  EXPECT_EQ(t.mi240x180->text(), QStringLiteral("240x240"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.themeSheet ? "theme sheet" : "advanced settings");
    if (c.themeSheet)
      editor_->BtnBackCategoryClick();
    else
      editor_->BtnCustomizeClick();
    const QSize other = (c.list == t.PVTheme ? t.pvButtonLayout : t.PVTheme)->iconSize();
    c.action->trigger();
    EXPECT_EQ(c.list->iconSize(), QSize(c.size, c.size));
    EXPECT_EQ((c.list == t.PVTheme ? t.pvButtonLayout : t.PVTheme)->iconSize(), other);
  }
  EXPECT_EQ(changes_, 0);

  if (const char* shots = std::getenv("TL_SCREENSHOTS")) {
    editor_->BtnCustomizeClick();
    editor_->gbCustom->CollapseAll();
    editor_->gbCustom->SetOpen("GThumbnail", true);
    editor_->gbCustom->SetOpen("GButtonLayout", true);
    editor_->resize(380, 700);
    editor_->show();
    QApplication::processEvents();
    editor_->grab().save(QString::fromUtf8(shots) + "/thumbstyles.png");
  }
}

TEST_F(LookPanelsTest, PictureListsFillThePageEditorsPalettesToo) {
  std::vector<std::string> order;
  editor_->FillEffectList = [&] { order.push_back("effects"); };
  editor_->FillClipartCategories = [&] { order.push_back("clipart"); };
  editor_->FillPictureLists();
  EXPECT_EQ(order, (std::vector<std::string>{"effects", "clipart"}));
  int shownWidth = 0, shownHeight = 0;
  editor_->ShowStageSizeOn = [&](int w, int h) {
    shownWidth = w;
    shownHeight = h;
  };
  project_.swfwd = 1024;
  project_.swfht = 700;
  InitDesignPanels(*editor_, project_, "1");
  EXPECT_EQ(shownWidth, 1024);
  EXPECT_EQ(shownHeight, 700);
}
