// The background chooser over a small library made by the test: the cells of a category, what OK
// writes into the Project's background, and the dialog used as a person would.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include "model/NymLog.h"
#include "model/QBProjects.h"
#include "model/UILang.h"
#include "qt/SkinWidgets.h"
#include "qt_test_app.h"
#include "test_env.h"
#include "ui/frmViewBg.h"

namespace fs = std::filesystem;

namespace {

void Jpeg(const fs::path& file, int w = 64, int h = 48) {
  fs::create_directories(file.parent_path());
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(Qt::darkCyan);
  ASSERT_TRUE(image.save(QString::fromStdString(file.string()), "JPG"));
}

class BackgroundChooserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    StageSkinIntoHome();
    InitializeUILanguage(testenv::StageDir() / "UILanguages" / "UILangCFG.xml");
    InitializeAppLog();
    lib_ = testenv::Home() / "res" / "background";
    fs::remove_all(lib_);
    Jpeg(lib_ / "dynamic" / "waves.jpg");
    Jpeg(lib_ / "dynamic" / "waves_thumb.jpg", 16, 12);
    testenv::WriteFile(lib_ / "dynamic" / "waves.swf", "FWS");
    Jpeg(lib_ / "dynamic" / "orphan_thumb.jpg");  // no movie of its own
    Jpeg(lib_ / "static" / "tile_wood.jpg");
    Jpeg(lib_ / "static" / "paper.jpg");
    testenv::WriteFile(lib_ / "static" / "paper.ini", "[info]\nfilltype=center\nscale9grid=10,10,20,20\n");
    Jpeg(lib_ / "static" / "sky.jpg");
    Jpeg(lib_ / "static" / "sky_thumb.jpg", 16, 12);
    Jpeg(lib_ / "nature" / "leaf.jpg");
    testenv::WriteFile(lib_ / "nature" / "leaf.ini", "[info]\nfilltype=tile\n");
    fs::create_directories(lib_ / ".svn");
  }
  void TearDown() override { FinalizeUILanguage(); }
  std::string L(const std::string& rel) const { return BackgroundLibraryFolder() + rel; }
  fs::path lib_;
};

TEST_F(BackgroundChooserTest, CellsStandForPicturesAndShowTheirThumbnails) {
  const auto cells = ListBackgroundCategory(L("static/"));
  ASSERT_EQ(cells.size(), 3u);
  EXPECT_EQ(cells[0].caption, "paper");
  EXPECT_EQ(cells[1].caption, "sky");
  EXPECT_EQ(cells[1].file, L("static/sky.jpg"));
  EXPECT_EQ(cells[1].shown, L("static/sky_thumb.jpg"));
  EXPECT_EQ(cells[2].shown, L("static/tile_wood.jpg"));
  EXPECT_EQ(ExtraBackgroundCategories(BackgroundLibraryFolder(), "dynamic", "static"),
            std::vector<std::string>{"nature"});
}

TEST_F(BackgroundChooserTest, ChoiceSetsFileFillTypeAndNineGrid) {
  const struct {
    const char* cell;
    TBackgroundSheet sheet;
    const char* chosen;  // empty: nothing chosen
    const char* filltype;
    const char* grid;
  } cases[] = {
      {"static/tile_wood.jpg", TBackgroundSheet::Static, "static/tile_wood.jpg", "tile", "old"},
      {"static/paper.jpg", TBackgroundSheet::Static, "static/paper.jpg", "center", "10,10,20,20"},
      {"static/sky.jpg", TBackgroundSheet::Static, "static/sky.jpg", "stretch", "old"},
      {"static/sky_thumb.jpg", TBackgroundSheet::Static, "static/sky.jpg", "stretch", "old"},
      {"nature/leaf.jpg", TBackgroundSheet::Other, "nature/leaf.jpg", "stretch", ""},
      {"dynamic/waves.jpg", TBackgroundSheet::Dynamic, "dynamic/waves.swf", "stretch", "old"},
      {"dynamic/orphan_thumb.jpg", TBackgroundSheet::Dynamic, "", "", ""},
      {"static/gone.jpg", TBackgroundSheet::Static, "", "", ""},
  };
  for (const auto& c : cases) {
    const std::string chosen = ChosenBackgroundFile({L(c.cell), "", ""}, c.sheet);
    if (!*c.chosen) {
      EXPECT_EQ(chosen, "") << c.cell;
      continue;
    }
    ASSERT_EQ(chosen, L(c.chosen)) << c.cell;
    TQBProject project;
    project.background().scale9grid = "old";
    ApplyBackgroundChoice(project.background(), chosen, c.sheet);
    EXPECT_EQ(project.background().filename, L(c.chosen));
    EXPECT_EQ(project.background().filltype, c.filltype) << c.cell;
    EXPECT_EQ(project.background().scale9grid, c.grid) << c.cell;
  }
}

TEST_F(BackgroundChooserTest, DialogChoosesFromTheCategoryShown) {
  TQBProject project;
  project.background().filename = "before.jpg";
  QTimer::singleShot(0, [] {
    auto* f = qobject_cast<TViewBgForm*>(QApplication::activeModalWidget());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->lvDynamic->count(), 2);  // waves (through its thumbnail) and the orphan
    ASSERT_EQ(f->OtherButtons.size(), 1u);
    EXPECT_EQ(f->OtherButtons[0]->text(), "nature");
    EXPECT_EQ(f->OtherButtons[0]->x(), f->BtnStatic->x() + f->BtnStatic->width() + 5);
    f->BtnStatic->click();
    EXPECT_EQ(f->lvStatic->count(), 3);
    // Filled once per opening: a picture added now is not seen on the next click.
    Jpeg(testenv::Home() / "res" / "background" / "static" / "zz.jpg");
    f->BtnDynamic->click();
    f->BtnStatic->click();
    EXPECT_EQ(f->lvStatic->count(), 3);
    f->BtnOK->click();  // nothing selected: stays open
    EXPECT_TRUE(f->isVisible());
    f->lvStatic->setCurrentRow(0);  // paper
    f->BtnOK->click();
  });
  EXPECT_EQ(ChooseBackground(project), 1);
  EXPECT_EQ(project.background().filename, BackgroundLibraryFolder() + "static/paper.jpg");
  EXPECT_EQ(project.background().filltype, "center");

  QTimer::singleShot(0, [] {
    auto* f = qobject_cast<TViewBgForm*>(QApplication::activeModalWidget());
    ASSERT_NE(f, nullptr);
    f->lvDynamic->setCurrentRow(0);
    if (const char* shots = std::getenv("TL_SCREENSHOTS")) f->grab().save(QString::fromUtf8(shots) + "/background.png");
    f->BtnCancel->click();
  });
  EXPECT_EQ(ChooseBackground(project), 2);
  EXPECT_EQ(project.background().filename, BackgroundLibraryFolder() + "static/paper.jpg");
}

}  // namespace
