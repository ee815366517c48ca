// The look editor's smaller groups and dialogs: hot keys, margins, the download dialog's Cancel,
// the navigation bar with its info.ini, the logo size and name, the sounds and the video skin.
#include <gtest/gtest.h>

#include "model/MBook.h"
#include "model/QBProjects.h"
#include "model/uPathGetter.h"
#include "program_folder.h"
#include "test_env.h"
#include "ui/logic/BookSettings.h"
#include "ui/logic/ButtonMarginRules.h"
#include "ui/logic/DownloadSettingRules.h"
#include "ui/logic/KeySettingRules.h"
#include "ui/logic/LookOptionRules.h"
#include "ui/logic/NavBarRules.h"

namespace fs = std::filesystem;

TEST(KeySettingRules, DefaultsResetAndStore) {
  TQBProject project;
  TQBButtons& b = project.navbtn();
  EXPECT_EQ(DefaultKeyCodes(), (TKeyCodes{37, 39, 36, 35, 122, 38, 40}));
  EXPECT_EQ(LoadKeyCodes(b), DefaultKeyCodes());
  b.keyprevpage = 0x12340041;  // only the low 16 bits are a key
  EXPECT_EQ(LoadKeyCodes(b)[0], 0x41);
  // Reset followed by Cancel: the edits change, the model does not.
  TKeyCodes edits = LoadKeyCodes(b);
  edits = DefaultKeyCodes();
  EXPECT_EQ(b.keyprevpage, 0x12340041);
  edits[4] = 70;
  StoreKeyCodes(edits, b);
  EXPECT_EQ(b.keyprevpage, 37);
  EXPECT_EQ(b.keyfullscreen, 70);
  for (const TKeySettingRow& row : KeySettingRows()) EXPECT_EQ(row.extended, std::string(row.edit) != "EdtFullscreen");
  EXPECT_EQ(KeyNote(KeySettingRows()[4]), "Default: F11 (122)");
}

TEST(ButtonMarginRules, PicturePositionsAndParsing) {
  TButtonMargins m{5, 8, 10, 7, 30, 12};
  const auto p = MarginPicturePositions(m, 431, 300, 40, 20);
  EXPECT_EQ(p[0], (TPoint2{5, 8}));
  EXPECT_EQ(p[1], (TPoint2{431 - 40 - 10, 8}));
  EXPECT_EQ(p[2], (TPoint2{7, 300 - 20 - 30}));
  EXPECT_EQ(p[3], (TPoint2{431 - 40 - 12, 300 - 20 - 30}));
  struct Case {
    const char* text;
    bool ok;
    int value;
  } cases[] = {{"30", true, 30}, {" 9999 ", true, 9999}, {"10000", false, 0},
               {"-1", false, 0}, {"3a", false, 0},       {"", false, 0}};
  for (const Case& c : cases) {
    int32_t v = -5;
    EXPECT_EQ(ParseMargin(c.text, v), c.ok) << c.text;
    EXPECT_EQ(MarginOfText(c.text), c.value) << c.text;
  }
}

TEST(DownloadSettingRules, CancelRestoresEveryEdit) {
  TMBook book;
  TMChapter& chapter = InitNewBook(book);
  for (int i = 0; i < 4; ++i) chapter.Pages().Add()->download = "res/downloads/page_" + std::to_string(i + 1) + ".pdf";
  book.download = "res/downloads/magazine.pdf";
  TDownloadSettings dialog(book);
  EXPECT_EQ(dialog.PageCount(), 4);
  EXPECT_EQ(dialog.SinglePage(3), "res/downloads/page_3.pdf");
  EXPECT_TRUE(dialog.SetSinglePage(3, "other.pdf"));
  dialog.SetAllPages("all.pdf");
  EXPECT_EQ(chapter.Pages().GetItem(2)->download, "other.pdf") << "edited in place";
  EXPECT_FALSE(dialog.SetSinglePage(5, "x.pdf"));
  EXPECT_EQ(dialog.SinglePage(0), "");
  dialog.Restore();
  TMChapter& after = *book.Chapters().GetItem(0);
  EXPECT_EQ(after.Pages().GetItem(2)->download, "res/downloads/page_3.pdf");
  EXPECT_EQ(book.download, "res/downloads/magazine.pdf");

  TMBook empty;
  InitNewBook(empty);
  TDownloadSettings none(empty);
  EXPECT_EQ(none.PageCount(), 0);
  EXPECT_EQ(none.SinglePage(1), "");
}

TEST(NavBarRules, InfoIniDefaultsAndHeightSource) {
  logictest::MakeProgramFolder();
  fs::create_directories(logictest::Program("res/navbar/bare"));
  testenv::WriteFile(logictest::Program("res/navbar/bare/thumb.bmp"), "BM");
  testenv::WriteFile(logictest::Program("res/navbar/bare/info.ini"), "[info]\nbackgroundrepeat=TRUE\ntop=t.png\n");
  const std::vector<TNavBarStyle> styles = NavBarStyles();
  ASSERT_EQ(styles.size(), 2u);

  TQBProject project;
  TNavBarControls c;
  c.CbxNavBarFile = "bare";
  c.rbNavBgFile = true;
  c.rbNavBgColor = false;
  c.edtNavBarHeight = 50;
  c.TbNavBgAlpha = 20;
  c.edtNavBarLeft = 3.6;
  WriteNavBarSettings(c, project);
  const TQBNavBar& bar = project.navbar();
  EXPECT_EQ(bar.alpha, 80);
  EXPECT_EQ(bar.height, 35) << "images: the style's height, 35 without the key";
  EXPECT_EQ(bar.topfile, "t.png");
  EXPECT_EQ(bar.bottomfile, "bottom.jpg");
  EXPECT_EQ(bar.scale9grid, "15,1,85,34");
  EXPECT_EQ(bar.anchors_bottom, "0, ph-h, pw, 0");
  EXPECT_TRUE(bar.backgroundrepeat);
  EXPECT_EQ(bar.left, 4);
  c.rbNavBgFile = false;
  c.rbNavBgColor = true;
  WriteNavBarSettings(c, project);
  EXPECT_EQ(bar.height, 50) << "colour: the spin edit's height";
  EXPECT_TRUE(c.HeightEnabled());

  project.navbar().alpha = 100;
  project.navbar().name = "BARE";
  TNavBarControls loaded;
  LoadNavBarControls(project, loaded, styles);
  EXPECT_EQ(loaded.TbNavBgAlpha, 0);
  EXPECT_EQ(loaded.CbxNavBarFile, "bare");

  // A style folder without its picture stops the listing with the file error.
  fs::create_directories(logictest::Program("res/navbar/nothumb"));
  EXPECT_THROW(NavBarStyles(), std::exception);
  fs::remove_all(logictest::Program("res/navbar/nothumb"));
  fs::remove_all(logictest::Program("res/navbar/bare"));
}

TEST(LookOptionRules, LogoSizeAndName) {
  struct Case {
    int w, h, fw, fh;
  } cases[] = {{600, 200, 300, 100}, {120, 80, 120, 80}, {200, 900, 67, 300}, {0, 0, 0, 0}, {301, 301, 300, 300}};
  for (const Case& c : cases) {
    int w = c.w, h = c.h;
    FitLogoSize(w, h);
    EXPECT_EQ(w, c.fw) << c.w << "x" << c.h;
    EXPECT_EQ(h, c.fh) << c.w << "x" << c.h;
  }
  logictest::MakeProgramFolder();
  const fs::path picture = logictest::Program("logos/Brand.PNG");
  fs::create_directories(picture.parent_path());
  logictest::WritePicture(picture, 600, 200);
  int w = 0, h = 0;
  LogoFileSize(picture.string(), w, h);
  EXPECT_EQ(w, 300);
  EXPECT_EQ(h, 100);
  LogoFileSize(logictest::Program("logos/readme.txt").string(), w, h);
  EXPECT_EQ(w, 0);

  TQBProject project;
  TLogoControls c;
  c.CbxLogo = true;
  c.EdtLogoFile = "/home/me/Logo/Brand.PNG";
  c.EdtLogoWd = 0;  // the picture's own size
  c.EdtLogoHt = 100;
  c.position = "logo_right_top";
  WriteLogoSettings(c, project);
  EXPECT_EQ(project.logo().filename, "/home/me/Logo/Brand.PNG");
  EXPECT_EQ(project.logo().width, 0);
  EXPECT_EQ(project.logo().position, "logo_right_top");
  c.position.clear();
  WriteLogoSettings(c, project);
  EXPECT_EQ(project.logo().position, "logo_right_top") << "none checked: it stays";
  TLogoControls loaded;
  LoadLogoControls(project, loaded);
  EXPECT_EQ(loaded.EdtLogoURL, "http://");
}

TEST(LookOptionRules, VisibilitySoundAndVideoSkin) {
  TQBProject project;
  TButtonVisibility boxes = LoadButtonVisibility(project.navbtn());
  EXPECT_FALSE(boxes[4]) << "Download starts hidden";
  boxes[4] = true;
  boxes[15] = false;
  StoreButtonVisibility(boxes, project.navbtn());
  EXPECT_TRUE(project.navbtn().download);
  EXPECT_FALSE(project.navbtn().usekey);

  TMBook book;
  InitNewBook(book);
  WriteBackgroundSound(false, "a.mp3", project, book);
  EXPECT_EQ(book.Chapters().GetItem(0)->bgsound, "");
  EXPECT_FALSE(project.bgsound);
  WriteBackgroundSound(true, "a.mp3", project, book);
  EXPECT_EQ(book.Chapters().GetItem(0)->bgsound, "a.mp3");

  struct Case {
    int position;
    int64_t value;
  } cases[] = {{0, 0xFF123456},  {255, 0x00123456}, {127, 0x80123456},
               {51, 0xCC123456}, {-4, 0xFF123456},  {300, 0x00123456}};
  for (const Case& c : cases) {
    EXPECT_EQ(VideoSkinColor(0x123456, c.position), c.value) << c.position;
    EXPECT_EQ(VideoSkinColor(0x123456, c.position) >> 32, 0) << "the alpha stays inside its byte";
  }
  WriteVideoPlayer("01", 0x333333, 51, project);
  uint32_t rgb = 0;
  int position = 0;
  LoadVideoPlayer(project, rgb, position);
  EXPECT_EQ(rgb, 0x333333u);
  EXPECT_EQ(position, 51);
  EXPECT_EQ(project.videoskincolor, TQBProject().videoskincolor) << "the default skin colour round-trips";
}
