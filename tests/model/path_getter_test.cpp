#include <gtest/gtest.h>

#include <sys/stat.h>
#include <functional>

#include "model/uPathGetter.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/program_folder.h"
#include "platform/text.h"

namespace {

// Every getter with its relative form and its full form for a program in C:\Prog\ in normal mode.
struct Row {
  const char* name;
  std::function<std::string(bool)> get;
  const char* relative;
  const char* full;
};

const std::vector<Row>& Rows() {
  static const std::vector<Row> rows = {
      {"GetWorkFolder", GetWorkFolder, "Temp\\", "C:\\Prog\\Temp\\"},
      {"GetWorkFilesPath", GetWorkFilesPath, "\\", "C:\\Prog\\Temp\\files\\"},
      {"GetWorkResPath", GetWorkResPath, "res\\", "C:\\Prog\\Temp\\files\\res\\"},
      {"GetWorkPagesPath", GetWorkPagesPath, "res\\pages\\", "C:\\Prog\\Temp\\files\\res\\pages\\"},
      {"GetWorkThumbnailsPath", GetWorkThumbnailsPath, "res\\thumbnails\\", "C:\\Prog\\Temp\\files\\res\\thumbnails\\"},
      {"GetWorkToolbarPath", GetWorkToolbarPath, "res\\other\\", "C:\\Prog\\Temp\\files\\res\\other\\"},
      {"GetWorkPlayerSkinPath", GetWorkPlayerSkinPath, "res\\other\\", "C:\\Prog\\Temp\\files\\res\\other\\"},
      {"GetWorkNavBarPath", GetWorkNavBarPath, "res\\navbar\\", "C:\\Prog\\Temp\\files\\res\\navbar\\"},
      {"GetWorkNavBtnPath", GetWorkNavBtnPath, "res\\navbtn\\", "C:\\Prog\\Temp\\files\\res\\navbtn\\"},
      {"GetWorkLogoPath", GetWorkLogoPath, "res\\other\\", "C:\\Prog\\Temp\\files\\res\\other\\"},
      {"GetWorkBackgroundPath", GetWorkBackgroundPath, "res\\other\\", "C:\\Prog\\Temp\\files\\res\\other\\"},
      {"GetWorkSoundsPath", GetWorkSoundsPath, "res\\sounds\\", "C:\\Prog\\Temp\\files\\res\\sounds\\"},
      {"GetWorkThumbSWFPath", GetWorkThumbSWFPath, "res\\other\\", "C:\\Prog\\Temp\\files\\res\\other\\"},
      {"GetWorkJsPath", GetWorkJsPath, "js\\", "C:\\Prog\\Temp\\files\\js\\"},
      {"GetWorkLanguagesPath", GetWorkLanguagesPath, "res\\languages\\", "C:\\Prog\\Temp\\files\\res\\languages\\"},
      {"GetWorkFlagsPath", GetWorkFlagsPath, "res\\flags\\", "C:\\Prog\\Temp\\files\\res\\flags\\"},
      {"GetWorkDownloadsPath", GetWorkDownloadsPath, "res\\downloads\\", "C:\\Prog\\Temp\\files\\res\\downloads\\"},
      {"GetWorkMobilePath", GetWorkMobilePath, "res\\mobile\\", "C:\\Prog\\Temp\\files\\res\\mobile\\"},
      {"GetWorkMobileRootPath", GetWorkMobileRootPath, "mobile\\", "C:\\Prog\\Temp\\files\\mobile\\"},
      {"GetWorkMobileIndexHTML", GetWorkMobileIndexHTML, "mobile\\index.html",
       "C:\\Prog\\Temp\\files\\mobile\\index.html"},
      {"GetWorkTocPath", GetWorkTocPath, "res\\other\\", "C:\\Prog\\Temp\\files\\res\\other\\"},
      {"GetWorkTocXML", GetWorkTocXML, "res\\other\\toc.xml", "C:\\Prog\\Temp\\files\\res\\other\\toc.xml"},
      {"GetWorkSearchPath", GetWorkSearchPath, "res\\other\\", "C:\\Prog\\Temp\\files\\res\\other\\"},
      {"GetWorkSearchTxt", GetWorkSearchTxt, "res\\other\\search.txt", "C:\\Prog\\Temp\\files\\res\\other\\search.txt"},
      {"GetWorkNavBarInfoIni", GetWorkNavBarInfoIni, "res\\navbar\\info.ini",
       "C:\\Prog\\Temp\\files\\res\\navbar\\info.ini"},
      {"GetWorkNavBtnInfoIni", GetWorkNavBtnInfoIni, "res\\navbtn\\info.ini",
       "C:\\Prog\\Temp\\files\\res\\navbtn\\info.ini"},
      {"GetWorkMagSWF", GetWorkMagSWF, "res\\other\\mag.swf", "C:\\Prog\\Temp\\files\\res\\other\\mag.swf"},
      {"GetWorkInputPNG", GetWorkInputPNG, "res\\other\\input.png", "C:\\Prog\\Temp\\files\\res\\other\\input.png"},
      {"GetWorkExpressInstallSWF", GetWorkExpressInstallSWF, "js\\expressInstall.swf",
       "C:\\Prog\\Temp\\files\\js\\expressInstall.swf"},
      {"GetWorkSwfAddressJS", GetWorkSwfAddressJS, "js\\swfaddress.js", "C:\\Prog\\Temp\\files\\js\\swfaddress.js"},
      {"GetWorkSwfObjectJS", GetWorkSwfObjectJS, "js\\swfobject.js", "C:\\Prog\\Temp\\files\\js\\swfobject.js"},
      {"GetWorkFrameworkSWF", GetWorkFrameworkSWF, "files\\framework.swf", "C:\\Prog\\Temp\\files\\framework.swf"},
      {"GetWorkBookSWF", GetWorkBookSWF, "files\\book.swf", "C:\\Prog\\Temp\\files\\book.swf"},
      {"GetWorkPageEditorSWF", GetWorkPageEditorSWF, "PageEditor.swf", "C:\\Prog\\Temp\\PageEditor.swf"},
      {"GetWorkPageEditorSingleSWF", GetWorkPageEditorSingleSWF, "PageEditor_single.swf",
       "C:\\Prog\\Temp\\PageEditor_single.swf"},
      {"GetWorkIndexHTML", GetWorkIndexHTML, "index.html", "C:\\Prog\\Temp\\index.html"},
      {"GetResLayoutPath", GetResLayoutPath, "res\\layout\\", "C:\\Prog\\res\\layout\\"},
      {"GetResLayoutItemPath", [](bool a) { return GetResLayoutItemPath(a, "Classic"); }, "res\\layout\\Classic\\",
       "C:\\Prog\\res\\layout\\Classic\\"},
      {"GetResPreloaderPath", GetResPreloaderPath, "res\\preloader\\", "C:\\Prog\\res\\preloader\\"},
      {"GetResOtherPath", GetResOtherPath, "res\\other\\", "C:\\Prog\\res\\other\\"},
      {"GetResNavBarPath", GetResNavBarPath, "res\\navbar\\", "C:\\Prog\\res\\navbar\\"},
      {"GetResNavBtnPath", GetResNavBtnPath, "res\\navbtn\\", "C:\\Prog\\res\\navbtn\\"},
      {"GetResTemplatesPath", GetResTemplatesPath, "res\\templates\\", "C:\\Prog\\res\\templates\\"},
      {"GetResTemplatePath", [](bool a) { return GetResTemplatePath(a, "Blue Sky"); }, "res\\templates\\Blue Sky\\",
       "C:\\Prog\\res\\templates\\Blue Sky\\"},
      {"GetResElementsPath", GetResElementsPath, "res\\elements\\", "C:\\Prog\\res\\elements\\"},
      {"GetResEffectPath", GetResEffectPath, "res\\effect\\", "C:\\Prog\\res\\effect\\"},
      {"GetResThumbStylePath", GetResThumbStylePath, "res\\thumbstyle\\", "C:\\Prog\\res\\thumbstyle\\"},
      {"GetResLanguagesPath", GetResLanguagesPath, "res\\languages\\", "C:\\Prog\\res\\languages\\"},
      {"GetResFlagsPath", GetResFlagsPath, "res\\flags\\", "C:\\Prog\\res\\flags\\"},
      {"GetResMobileTemplatePath", GetResMobileTemplatePath, "mobile\\", "C:\\Prog\\res\\files\\mobile\\"},
      {"GetResCustomJPG", GetResCustomJPG, "res\\other\\custom.jpg", "C:\\Prog\\res\\other\\custom.jpg"},
      {"GetResFrameworkSWF", GetResFrameworkSWF, "res\\files\\framework.swf", "C:\\Prog\\res\\files\\framework.swf"},
      {"GetResBookSWF", GetResBookSWF, "res\\files\\book.swf", "C:\\Prog\\res\\files\\book.swf"},
      {"GetResPageEditorSWF", GetResPageEditorSWF, "res\\other\\PageEditor.swf",
       "C:\\Prog\\res\\other\\PageEditor.swf"},
      {"GetResNavBarInfoIni", [](bool a) { return GetResNavBarInfoIni(a, "dark"); }, "res\\navbar\\dark\\info.ini",
       "C:\\Prog\\res\\navbar\\dark\\info.ini"},
      {"GetResNavBtnInfoIni", [](bool a) { return GetResNavBtnInfoIni(a, "round"); }, "res\\navbtn\\round\\info.ini",
       "C:\\Prog\\res\\navbtn\\round\\info.ini"},
      {"GetResMagSWF", GetResMagSWF, "res\\other\\mag.swf", "C:\\Prog\\res\\other\\mag.swf"},
      {"GetAppIconPath", GetAppIconPath, "skin\\en\\ico\\qbm.ico", "C:\\Prog\\skin\\en\\ico\\qbm.ico"},
      {"GetResInputPNG", GetResInputPNG, "res\\other\\input.png", "C:\\Prog\\res\\other\\input.png"},
      {"GetResIndexHTML", GetResIndexHTML, "res\\files\\index.html", "C:\\Prog\\res\\files\\index.html"},
      {"GetResExpressInstallSWF", GetResExpressInstallSWF, "res\\files\\js\\expressInstall.swf",
       "C:\\Prog\\res\\files\\js\\expressInstall.swf"},
      {"GetResSwfAddressJS", GetResSwfAddressJS, "res\\files\\js\\swfaddress.js",
       "C:\\Prog\\res\\files\\js\\swfaddress.js"},
      {"GetResSwfObjectJS", GetResSwfObjectJS, "res\\files\\js\\swfobject.js",
       "C:\\Prog\\res\\files\\js\\swfobject.js"},
      {"GetResAppBundlePath", GetResAppBundlePath, "res\\files\\turnleaf.app\\",
       "C:\\Prog\\res\\files\\turnleaf.app\\"},
  };
  return rows;
}

class PathGetterTest : public ::testing::Test {
 protected:
  void SetUp() override { InitializePathGetter(); }
  void TearDown() override { InitializePathGetter(); }
};

}  // namespace

TEST_F(PathGetterTest, EveryGetterInBothModesWithAndWithoutApp) {
  const std::string guid = "{0A1B2C3D-0000-4000-8000-00AABBCCDDEE}";
  for (bool app : {false, true}) {
    // Normal mode: the program folder and its Temp\ folder.
    BaseFolder = "C:\\Prog\\";
    UseTempWorkFolder = false;
    PublishAsApp = app;
    for (const Row& row : Rows()) {
      EXPECT_EQ(row.get(false), row.relative) << row.name;
      EXPECT_EQ(row.get(true), row.full) << row.name << " app=" << app;
    }
    // Temporary mode: the system temporary folder and the GUID folder in it. With and without the
    // trailing separator on the name.
    for (const std::string& name : {guid, guid + "\\"}) {
      BaseFolder = "C:\\Tmp\\";
      WorkFolderName = name;
      UseTempWorkFolder = true;
      for (const Row& row : Rows()) {
        std::string expected = row.full;
        if (expected.rfind("C:\\Prog\\Temp\\", 0) == 0)
          expected = "C:\\Tmp\\" + guid + "\\" + expected.substr(13);
        else
          expected = "C:\\Tmp\\" + expected.substr(8);
        std::string relative = row.relative;
        if (std::string(row.name) == "GetWorkFolder") relative = guid + "\\";
        EXPECT_EQ(row.get(false), relative) << row.name;
        EXPECT_EQ(row.get(true), expected) << row.name << " app=" << app;
      }
    }
  }
}

TEST_F(PathGetterTest, BookFilesFolderFollowsAppPublishing) {
  PublishAsApp = false;
  EXPECT_EQ(GetBookFilesFolder("D:\\Out\\Book\\"), "D:\\Out\\Book\\files\\");
  EXPECT_EQ(GetBookFilesFolder("/home/u/out/"), "/home/u/out/files\\");
  PublishAsApp = true;
  EXPECT_EQ(GetBookFilesFolder("D:\\Out\\Book\\"), "D:\\Out\\Book\\");
  EXPECT_NE(GetWorkPagesPath(true).find("files\\"), std::string::npos);
}

TEST_F(PathGetterTest, FullFormsNameFilesOfTheProgramFolder) {
  // By default BaseFolder is the program folder, and every full form becomes a native path of it.
  const std::filesystem::path home = platform::ProgramFolder();
  EXPECT_EQ(platform::ToNativePath(GetWorkPagesPath(true) + "page1.jpg"), home / "Temp/files/res/pages/page1.jpg");
  EXPECT_EQ(platform::ToNativePath(GetResMobileTemplatePath(true)), home / "res/files/mobile/");
  FinalizePathGetter();
  EXPECT_EQ(platform::ToNativePath(GetWorkIndexHTML(true)), home / "Temp/index.html");  // filled again on use
}

TEST_F(PathGetterTest, TemporaryWorkFolderIsPrivateAndNew) {
  std::filesystem::path folder = EnterTempWorkFolderMode();
  EXPECT_TRUE(UseTempWorkFolder);
  EXPECT_EQ(WorkFolderName.size(), 38u);
  EXPECT_EQ(folder, platform::SystemTempFolder() / WorkFolderName);
  EXPECT_EQ(platform::ToNativePath(GetWorkFolder(true)), folder / "");
  struct stat info {};
  ASSERT_EQ(::lstat(folder.c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_TRUE(platform::ListFolder(folder).empty());

  std::filesystem::path second = EnterTempWorkFolderMode();
  EXPECT_NE(second, folder);
  EXPECT_TRUE(DeleteTempWorkFolder());
  EXPECT_FALSE(platform::DirectoryExists(second));
  std::filesystem::remove(folder);
}

TEST(PathText, WebAndWindowsForms) {
  EXPECT_EQ(ToWebPath("res\\pages\\page_0001.jpg"), "res/pages/page_0001.jpg");
  EXPECT_EQ(ToWebPath("C:\\a\\b.jpg"), "C:\\a\\b.jpg");
  EXPECT_EQ(ToWebPath("\\\\srv\\share\\b.jpg"), "\\\\srv\\share\\b.jpg");
  EXPECT_EQ(ToWindowsPath("res/other/"), "res\\other\\");
  EXPECT_TRUE(PathHasDrive("/home/u/x.jpg"));
  EXPECT_FALSE(PathHasDrive("res\\x.jpg"));
  EXPECT_EQ(StringReplaceAll("abc ABC abc", "abc", "x"), "x ABC x");
  EXPECT_EQ(WideStringReplaceAll("###Title### \xE6\x97\xA5", "###Title###", "Gr\xC3\xBC\xC3\x9F"),
            "Gr\xC3\xBC\xC3\x9F \xE6\x97\xA5");
}
