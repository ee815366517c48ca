// The main settings, background and zoom controls' rules: the loaders and writers are each other's
// inverse over every shipped theme, and the background and size rules hold at their edges.
#include "ui/logic/MainSettingRules.h"

#include <gtest/gtest.h>

#include "model/MBook.h"
#include "model/QBProjects.h"
#include "model/uPathGetter.h"
#include "platform/errors.h"
#include "program_folder.h"
#include "test_env.h"

namespace fs = std::filesystem;

namespace {

void LoadAll(TMBook& book, TQBProject& project, TMainSettingControls& c, TZoomControls& z) {
  LoadTitleControls(project, c);
  LoadBackgroundControls(project, c);
  LoadMainSettingControls(project, c);
  LoadPaginationControls(project, c);
  LoadZoomControls(book, project, z);
  StoreAutoPlayControls(c, project);
  LoadReflectionControls(project, c);
}

std::vector<fs::path> ShippedThemes() {
  std::vector<fs::path> out;
  for (const char* folder : {"res/templates/theme", "res/templates/feature"})
    for (const auto& entry : fs::directory_iterator(testenv::SourceDir() / folder))
      if (entry.path().extension() == ".xml") out.push_back(entry.path());
  return out;
}

TEST(MainSettingRules, EveryShippedThemeSurvivesLoadingAndWritingBack) {
  const std::vector<fs::path> themes = ShippedThemes();
  ASSERT_GE(themes.size(), 7u);
  for (const fs::path& theme : themes) {
    SCOPED_TRACE(theme.filename().string());
    const std::string original = testenv::ReadFile(theme);
    TQBProject project;
    project.LoadFromFile(theme);
    ASSERT_EQ(project.SaveToXMLText(), original) << "the model itself does not round-trip";
    TMBook book;
    TMainSettingControls c;
    TZoomControls z;
    LoadAll(book, project, c, z);
    // Every control's change handler, as if each had fired without a change.
    for (const char* sender : {"", "EdtTitle", "tbBgAlpha", "CbxBgFillType", "rbBgFile", "TbReflectionAlpha"}) {
      WriteMainSettings(c, sender, project);
      WriteZoomSettings(z, book, project);
    }
    EXPECT_EQ(project.SaveToXMLText(), original);
  }
}

TEST(MainSettingRules, ChangedControlsReachTheModel) {
  TQBProject project;
  TMBook book;
  TMainSettingControls c;
  TZoomControls z;
  LoadAll(book, project, c, z);
  c.EdtTitle = "Title";
  c.CeTitle = 0x0000FF;  // Windows red
  c.CbxTitleSize = "24";
  c.EdtMarginLeft = 2.5;  // halves to even
  c.EdtMarginTop = 3.5;
  c.CbxShowArrow = false;
  c.TbReflectionAlpha = 70;
  c.EdtPWStartPage = 4.4;
  c.CbxFullscreenOpened = true;
  WriteMainSettings(c, "EdtTitle", project);
  EXPECT_EQ(project.title().value, "Title");
  EXPECT_EQ(project.title().color, 0xFF0000u);
  EXPECT_EQ(project.title().size, 24);
  EXPECT_EQ(project.marginleft, 2);
  EXPECT_EQ(project.margintop, 4);
  EXPECT_TRUE(project.handcursor);
  EXPECT_DOUBLE_EQ(project.reflectionalpha, 0.3);
  EXPECT_EQ(project.pwstart, 4);
  EXPECT_TRUE(project.fullscreenopened);
}

TEST(MainSettingRules, SizeThatIsNoNumberLeavesTheModelUnchanged) {
  for (const char* field : {"title", "pagination"}) {
    SCOPED_TRACE(field);
    TQBProject project;
    TMBook book;
    TMainSettingControls c;
    TZoomControls z;
    LoadAll(book, project, c, z);
    const std::string before = project.SaveToXMLText();
    c.EdtTitle = "changed";
    c.EdtMarginBottom = 1;
    c.rbBgFile = true;
    (std::string(field) == "title" ? c.CbxTitleSize : c.CbxPageNumSize) = "1x";
    EXPECT_THROW(WriteMainSettings(c, "", project), platform::ConvertError);
    EXPECT_EQ(project.SaveToXMLText(), before);
  }
}

TEST(MainSettingRules, BackgroundAlphaTrack) {
  const struct {
    int position;
    double alpha;
    const char* label;
  } cases[] = {{3, 0.7, "30%"}, {0, 1, "0%"}, {10, 0, "100%"}, {5, 0.5, "50%"}};
  for (const auto& c : cases) {
    TQBProject project;
    TMainSettingControls controls;
    TMBook book;
    TZoomControls z;
    LoadAll(book, project, controls, z);
    controls.rbBgFile = true;
    controls.tbBgAlpha = c.position;
    WriteMainSettings(controls, "tbBgAlpha", project);
    EXPECT_DOUBLE_EQ(project.background().alpha, c.alpha);
    EXPECT_EQ(controls.lbBgAlpha, c.label);
    // Another control's change leaves the alpha alone.
    project.background().alpha = 0.25;
    WriteMainSettings(controls, "EdtTitle", project);
    EXPECT_DOUBLE_EQ(project.background().alpha, 0.25);
  }
  EXPECT_EQ(BgAlphaPosition(0.7, 10), 3);
}

TEST(MainSettingRules, BackgroundFillTypes) {
  logictest::MakeProgramFolder();
  const fs::path picture = testenv::Home() / "pic.png";
  logictest::WritePicture(picture, 64, 48);
  const struct {
    const char* fill;
    bool repeat;
    const char* anchors;
    const char* scale9;
    int width, height;
  } cases[] = {
      {"Tile", true, "0,0,pw,ph", "", 0, 0},
      {"Stretch", false, "0,0,pw,ph", "1,2,3,4", 0, 0},  // keeps scale9grid
      {"Center", false, "(pw-w)/2, (ph-h)/2", "", 64, 48},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fill);
    TQBProject project;
    project.background().scale9grid = "1,2,3,4";
    TMainSettingControls controls;
    LoadTitleControls(project, controls);
    LoadPaginationControls(project, controls);
    controls.rbBgFile = true;
    controls.EdtBgFile = picture.string();
    controls.CbxBgFillType = c.fill;
    WriteMainSettings(controls, "CbxBgFillType", project);
    const TQBBackground& bg = project.background();
    EXPECT_TRUE(bg.usefile);
    EXPECT_EQ(bg.filltype, c.fill);
    EXPECT_EQ(bg.backgroundrepeat, c.repeat);
    EXPECT_EQ(bg.anchors, c.anchors);
    EXPECT_EQ(bg.scale9grid, c.scale9);
    EXPECT_EQ(bg.width, c.width);
    EXPECT_EQ(bg.height, c.height);
    EXPECT_EQ(bg.filename, picture.string());
    EXPECT_EQ(bg.filenamesrc, "");  // only a change of the file box itself sets it
  }
}

TEST(MainSettingRules, UnreadableCentredPictureChangesNothing) {
  logictest::MakeProgramFolder();
  const fs::path broken = testenv::Home() / "broken.png";
  testenv::WriteFile(broken, "\x89PNG\r\n\x1a\n not really");
  TQBProject project;
  TMainSettingControls c;
  LoadTitleControls(project, c);
  LoadPaginationControls(project, c);
  const std::string before = project.SaveToXMLText();
  c.EdtTitle = "changed";
  c.rbBgFile = true;
  c.EdtBgFile = broken.string();
  c.CbxBgFillType = "Center";
  EXPECT_ANY_THROW(WriteMainSettings(c, "EdtBgFile", project));
  EXPECT_EQ(project.SaveToXMLText(), before);
}

TEST(MainSettingRules, FileBoxSetsSourceNameOtherControlsKeepIt) {
  TQBProject project;
  TMainSettingControls c;
  LoadTitleControls(project, c);
  LoadPaginationControls(project, c);
  c.rbBgFile = true;
  c.CbxBgFillType = "Stretch";
  c.EdtBgFile = "/pictures/a.jpg";
  WriteMainSettings(c, "EdtBgFile", project);
  EXPECT_EQ(project.background().filenamesrc, "/pictures/a.jpg");
  c.EdtBgFile = "/pictures/b.jpg";
  WriteMainSettings(c, "EdtTitle", project);
  EXPECT_EQ(project.background().filename, "/pictures/b.jpg");
  EXPECT_EQ(project.background().filenamesrc, "/pictures/a.jpg");
  // A stored fill type keeps its letter case when the box shows the same type.
  project.background().filltype = "stretch";
  WriteMainSettings(c, "", project);
  EXPECT_EQ(project.background().filltype, "stretch");
}

TEST(MainSettingRules, GradientTypesKeepTheirSpelling) {
  const struct {
    const char* stored;
    const char* box;
    const char* written;
  } cases[] = {{"linear-horziontal", "linear-h", "linear-horziontal"},
               {"linear-vertical", "linear-v", "linear-vertical"},
               {"radial", "radial", "radial"},
               {"anything", "radial", "radial"}};
  for (const auto& c : cases) {
    EXPECT_EQ(GradientBoxText(c.stored), c.box);
    EXPECT_EQ(GradientTypeOfBox(c.box), c.written);
  }
}

TEST(MainSettingRules, RelativeBackgroundNameGetsTheProgramFolder) {
  logictest::MakeProgramFolder();
  TQBProject project;
  project.background().filename = "res\\background\\static\\a.jpg";
  TMainSettingControls c;
  LoadBackgroundControls(project, c);
  EXPECT_EQ(project.background().filename, BaseFolder + "res\\background\\static\\a.jpg");
  EXPECT_EQ(c.EdtBgFile, project.background().filename);
  project.background().filename = "/abs/b.jpg";
  LoadBackgroundControls(project, c);
  EXPECT_EQ(project.background().filename, "/abs/b.jpg");
}

TEST(MainSettingRules, ZoomControls) {
  TMBook book;
  TQBProject project;
  TZoomControls z;
  z.CbxZoomInStart = false;
  z.EdtZoom = 2.25;
  z.RbZoomAuto = true;
  z.CbxWheelZoom = true;
  z.EdtZoomStep = "0.5, 1, 3, 5";
  z.EdtZoomMin = 0.35;
  z.CbxDZoom = true;
  z.RbAutoFix = false;
  WriteZoomSettings(z, book, project);
  EXPECT_TRUE(book.zoomliquidscaling);
  EXPECT_DOUBLE_EQ(book.zoominit, 0.5);  // "Zoom in start" off: whatever the box shows
  EXPECT_TRUE(book.autoMove);
  EXPECT_TRUE(book.zoomwheel);
  EXPECT_EQ(project.zoomsnap, "0.5, 1, 3, 5");
  EXPECT_DOUBLE_EQ(project.zoomminscale, 0.35);
  EXPECT_TRUE(project.zoomdoubleclick);
  EXPECT_FALSE(project.useminfixzoom);
  z.CbxZoomInStart = true;
  WriteZoomSettings(z, book, project);
  EXPECT_DOUBLE_EQ(book.zoominit, 2.25);
  EXPECT_FALSE(book.zoomliquidscaling);
  TZoomControls back;
  LoadZoomControls(book, project, back);
  EXPECT_TRUE(back.CbxZoomInStart);
  EXPECT_DOUBLE_EQ(back.EdtZoom, 2.25);
  EXPECT_EQ(back.EdtZoomStep, z.EdtZoomStep);
  EXPECT_FALSE(back.RbAutoFix);
}

TEST(MainSettingRules, ZoomStepKeys) {
  for (char32_t allowed : {U'\b', U',', U'.', U'0', U'9'}) EXPECT_TRUE(ZoomStepKeyAllowed(allowed));
  for (char32_t refused : {U' ', U'a', U'-', U';'}) EXPECT_FALSE(ZoomStepKeyAllowed(refused));
}

}  // namespace
