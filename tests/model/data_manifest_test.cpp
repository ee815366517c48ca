// The data files the programs read beside themselves (res/, skin/, UILanguages/) are staged in the
// folder of the binaries by the build. These tests check the staged tree: every file the programs
// name is there, every XML file parses (ours and xmllint), every movie has a stage size, the
// pictures are what outside readers accept, and the templates carry every field that is filled in.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "model/LibraryFiles.h"
#include "model/SWFStreamReader.h"
#include "platform/graphics/image_file.h"
#include "platform/ini_file.h"
#include "platform/xml.h"
#include "test_env.h"

namespace fs = std::filesystem;

namespace {

fs::path Stage() { return testenv::StageDir(); }

std::vector<fs::path> FilesUnder(const std::string& tree, const std::string& ext = "") {
  std::vector<fs::path> files;
  const fs::path root = Stage() / tree;
  if (!fs::is_directory(root)) return files;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file() && (ext.empty() || e.path().extension() == ext)) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<fs::path> AllDataFiles(const std::string& ext) {
  std::vector<fs::path> all;
  for (const char* tree : {"res", "skin", "UILanguages"}) {
    auto part = FilesUnder(tree, ext);
    all.insert(all.end(), part.begin(), part.end());
  }
  return all;
}

// Layout templates are XML text stored under a movie's name; the viewer reads them as text.
bool IsLayoutTemplate(const fs::path& file) {
  return file.filename() == "toolbar.swf" && file.parent_path().parent_path().filename() == "layout";
}

// Every file and folder the programs open from their installation folder.
const char* const kManifest[] = {
    // viewer, HTML page and its helpers, copied into every working book
    "res/files/framework.swf",
    "res/files/book.swf",
    "res/files/index.html",
    "res/files/js/expressInstall.swf",
    "res/files/js/swfaddress.js",
    "res/files/js/swfobject.js",
    "res/files/mobile/index.html",
    "res/files/turnleaf.app/Contents/Info.plist",
    "res/files/turnleaf.app/Contents/Resources",
    // the web reader the published pages load (its modules bundled into one script) and the page editor
    "res/viewer/reader.js",
    "res/viewer/viewer.css",
    "res/editor/index.html",
    "res/editor/pageeditor.js",
    // single files of the book and the editors
    "res/other/PageEditor.swf",
    "res/other/PageEditor_single.swf",
    "res/other/mag.swf",
    "res/other/videoskin.swf",
    "res/other/loading.swf",
    "res/other/input.png",
    "res/other/custom.jpg",
    // layouts, navigation bar and button styles
    "res/layout/layout1/toolbar.swf",
    "res/layout/layout1/thumb.jpg",
    "res/navbar/flat/info.ini",
    "res/navbar/flat/thumb.bmp",
    "res/navbar/flat/top.jpg",
    "res/navbar/flat/bottom.jpg",
    "res/navbtn/flat/info.ini",
    "res/navbtn/flat/thumb.jpg",
    // themes (the default theme and the four feature themes) and the libraries of the look editor
    "res/templates/theme/classic01.xml",
    "res/templates/theme/classic01.jpg",
    "res/templates/feature/landscape.xml",
    "res/templates/feature/hardpage.xml",
    "res/templates/feature/rightToleft.xml",
    "res/templates/feature/openbook.xml",
    "res/preloader/tunnel.svg",
    "res/preloader/tunnel.jpg",
    "res/elements/funny",
    "res/effect",
    "res/thumbstyle",
    "res/background/static",
    "res/background/dynamic",
    // reader languages and flags
    "res/languages/langcfg.xml",
    "res/languages/en/toolbar.xml",
    "res/languages/en/magazine.xml",
    "res/languages/en/bookmarkbox.xml",
    "res/languages/en/bookmarks.xml",
    "res/languages/en/thumbnails.xml",
    "res/languages/en/download.xml",
    "res/languages/en/toc.xml",
    "res/languages/en/share.xml",
    "res/languages/en/searchbox.xml",
    "res/languages/en/print.xml",
    "res/languages/en/zoom.xml",
    "res/languages/en/slideshow.xml",
    "res/languages/en/password.xml",
    "res/langcode.xml",
    "res/flags/en.png",
    "res/flags/none.png",
    // dialog skin, icons and pictures
    "skin/en/common/qbm.ico",
    "skin/en/ico/qbm.ico",
    "skin/en/common/LeftT.bmp",
    "skin/en/common/LeftM.bmp",
    "skin/en/common/LeftB.bmp",
    "skin/en/common/TopM.bmp",
    "skin/en/common/BottomM.bmp",
    "skin/en/common/RightT.bmp",
    "skin/en/common/RightM.bmp",
    "skin/en/common/RightB.bmp",
    "skin/en/common/btnClose_up.bmp",
    "skin/en/common/btnClose_down.bmp",
    "skin/en/common/btnClose_hot.bmp",
    "skin/en/common/btnCommon_up.bmp",
    "skin/en/common/btnCommon_down.bmp",
    "skin/en/common/btnCommon_hot.bmp",
    "skin/en/other/about.jpg",
    "skin/en/other/btnmargin.png",
    // UI language
    "UILanguages/UILangCFG.xml",
};

TEST(DataManifest, EveryFileTheProgramsReadIsStaged) {
  for (const char* path : kManifest) EXPECT_TRUE(fs::exists(Stage() / path)) << path;
}

TEST(DataManifest, EveryXmlFileParsesHereAndInXmllint) {
  ASSERT_TRUE(testenv::HaveTool("xmllint"));
  std::vector<fs::path> files = AllDataFiles(".xml");
  for (const auto& f : AllDataFiles(".swf"))
    if (IsLayoutTemplate(f)) files.push_back(f);
  files.push_back(Stage() / "res/files/turnleaf.app/Contents/Info.plist");
  ASSERT_GE(files.size(), 25u);
  for (const auto& file : files) {
    EXPECT_NO_THROW(platform::XmlDocument::LoadFromFile(file)) << file;
    std::string out;
    EXPECT_EQ(testenv::RunCommand("xmllint --noout --nonet '" + file.string() + "' 2>&1", &out), 0) << file << out;
  }
}

TEST(DataManifest, EveryMovieHasAStageSize) {
  int movies = 0;
  for (const auto& file : AllDataFiles(".swf")) {
    if (IsLayoutTemplate(file)) continue;
    int w = 0, h = 0;
    ASSERT_TRUE(GetSWFSize(file.string(), w, h)) << file;
    EXPECT_GT(w, 0) << file;
    EXPECT_GT(h, 0) << file;
    TSWFStreamReader reader(file.string());
    EXPECT_GT(reader.FrameCount(), 0) << file;
    ++movies;
  }
  // The viewer, editor and skin movies; the libraries hold pictures (below).
  EXPECT_GE(movies, 8);
}

// Every picture of a palette (clipart, effects, preloaders, moving backgrounds) stands for an SVG
// picture with a stage size, and no library holds a movie any more.
TEST(DataManifest, EveryLibraryEntryIsAPicture) {
  int entries = 0;
  for (const char* folder : {"res/elements", "res/effect", "res/preloader", "res/background/dynamic"}) {
    for (const auto& entry : fs::recursive_directory_iterator(Stage() / folder)) {
      const fs::path file = entry.path();
      EXPECT_NE(file.extension(), ".swf") << file;
      if (file.extension() != ".jpg" || file.stem().string().ends_with("_thumb")) continue;
      const fs::path picture = fs::path(file).replace_extension(".svg");
      int w = 0, h = 0;
      EXPECT_TRUE(GetSVGSize(picture.string(), w, h)) << picture;
      ++entries;
    }
  }
  EXPECT_GE(entries, 10);
}

TEST(DataManifest, PicturesReadInOutsideToolsAndHaveTheirSizes) {
  ASSERT_TRUE(testenv::HaveTool("identify"));
  ASSERT_TRUE(testenv::HaveTool("pngcheck"));
  ASSERT_TRUE(testenv::HaveTool("djpeg"));
  for (const auto& f : AllDataFiles(".png")) {
    std::string out;
    EXPECT_EQ(testenv::RunCommand("pngcheck -q '" + f.string() + "' 2>&1", &out), 0) << f << out;
  }
  for (const auto& f : AllDataFiles(".jpg")) {
    std::string out;
    EXPECT_EQ(testenv::RunCommand("djpeg -outfile /dev/null '" + f.string() + "' 2>&1", &out), 0) << f << out;
  }
  for (const auto& f : AllDataFiles(".bmp")) EXPECT_NO_THROW(platform::LoadImageFile(f)) << f;
  for (const char* ico : {"skin/en/common/qbm.ico", "skin/en/ico/qbm.ico"}) {
    std::string out;
    EXPECT_EQ(testenv::RunCommand("identify '" + (Stage() / ico).string() + "' 2>&1", &out), 0) << out;
    EXPECT_NE(out.find("32x32"), std::string::npos) << out;
    EXPECT_NE(out.find("16x16"), std::string::npos) << out;
  }

  // The dialog frame: the top bar is 29 pixels high, the bottom bar 44, the edges 8 wide.
  struct Piece {
    const char* name;
    int w, h;
  };
  const Piece frame[] = {{"LeftT", 8, 29},         {"TopM", 64, 29},       {"RightT", 8, 29},   {"LeftM", 8, 32},
                         {"RightM", 8, 32},        {"LeftB", 8, 44},       {"BottomM", 64, 44}, {"RightB", 8, 44},
                         {"btnCommon_up", 70, 23}, {"btnClose_up", 24, 23}};
  for (const Piece& p : frame) {
    const auto size = platform::ReadImageFileSize(Stage() / "skin/en/common" / (std::string(p.name) + ".bmp"));
    EXPECT_EQ(size, (platform::ImageSize{p.w, p.h})) << p.name;
  }
  // Button bitmaps show their transparent colour in the corners: olive for command buttons,
  // fuchsia for the close button.
  for (const char* state : {"up", "down", "hot"}) {
    const auto common =
        platform::LoadImageFile(Stage() / "skin/en/common" / (std::string("btnCommon_") + state + ".bmp"));
    EXPECT_EQ(common.GetPixel(0, 0) & 0xFFFFFF, 0x808000u) << state;
    const auto close =
        platform::LoadImageFile(Stage() / "skin/en/common" / (std::string("btnClose_") + state + ".bmp"));
    EXPECT_EQ(close.GetPixel(0, 0) & 0xFFFFFF, 0xFF00FFu) << state;
  }
  EXPECT_EQ(platform::ReadImageFileSize(Stage() / "skin/en/other/about.jpg"), (platform::ImageSize{586, 343}));
}

TEST(DataManifest, PageTemplatesCarryEveryPlaceholder) {
  const std::string index = testenv::ReadFile(Stage() / "res/files/index.html");
  for (const char* field : {"###Title###", "###Keywords###", "###Description###", "###Generator###", "###HomePage###",
                            "###WMODE###", "charset=utf-8", "UA-xxxx-yy", "<!-- ga -->", "<!-- ga end -->",
                            "files/viewer/reader.js", "files/res/other/bookstart.js"})
    EXPECT_NE(index.find(field), std::string::npos) << field;
  EXPECT_LT(index.find("<!-- ga -->"), index.find("UA-xxxx-yy"));
  EXPECT_LT(index.find("UA-xxxx-yy"), index.find("<!-- ga end -->"));
  const std::string mobile = testenv::ReadFile(Stage() / "res/files/mobile/index.html");
  EXPECT_NE(mobile.find("###Title###"), std::string::npos);
  EXPECT_NE(mobile.find("charset=utf-8"), std::string::npos);
  EXPECT_NE(mobile.find("../viewer/reader.js"), std::string::npos);
}

TEST(DataManifest, LayoutTemplateHasEveryBlockAndField) {
  const std::string t = testenv::ReadFile(Stage() / "res/layout/layout1/toolbar.swf");
  const char* blocks[] = {"topbar",    "bottombar", "searchbox", "firstpage",  "lastpage",       "previouse",
                          "next",      "play",      "stop",      "fullscreen", "exitfullscreen", "music",
                          "mute",      "print",     "download",  "zoomin",     "zoomout",        "toc",
                          "thumbnail", "bookmarks", "search",    "share",      "title",          "pagenum",
                          "language",  "logo",      "zoombar"};
  std::set<std::string> inner;
  for (const char* b : blocks) {
    const std::string start = std::string("<!-- ") + b + " -->", end = std::string("<!-- ") + b + " end -->";
    const size_t s = t.find(start), e = t.find(end);
    ASSERT_NE(s, std::string::npos) << b;
    ASSERT_NE(e, std::string::npos) << b;
    ASSERT_LT(s, e) << b;
    const std::string text = t.substr(s + start.size(), e - s - start.size());
    // A block whose text equals another's would be filled by the other's values.
    EXPECT_TRUE(inner.insert(text).second) << b;
    const std::string name(b);
    if (name == "title") {
      EXPECT_NE(text.find("###value###"), std::string::npos);
    }
    if (name == "logo") {
      EXPECT_NE(text.find("###anchors###"), std::string::npos);
    }
    if (name == "zoombar") {
      EXPECT_NE(text.find("###magazine_top###"), std::string::npos);
    }
    if (name != "topbar" && name != "bottombar" && name != "zoombar") {
      EXPECT_NE(text.find("###btnheight###"), std::string::npos) << b;
    }
  }
  for (const char* b : {"firstpage", "share", "search"}) {
    const std::string start = std::string("<!-- ") + b + " -->";
    const std::string text = t.substr(t.find(start), 200);
    for (const char* f : {"###btnimg###", "###btnwidth###", "visible=\"true\""})
      EXPECT_NE(text.find(f), std::string::npos) << b << " " << f;
  }
  for (const char* m : {"###margin_lt_x###", "###margin_lt_y###", "###margin_lb_x###", "###margin_lb_y###",
                        "###margin_rt_x###", "###margin_rb_x###"})
    EXPECT_NE(t.find(m), std::string::npos) << m;
}

TEST(DataManifest, StylesNameFilesThatExist) {
  const fs::path btn = Stage() / "res/navbtn/flat";
  platform::IniFile ini(btn / "info.ini");
  EXPECT_EQ(ini.ReadString("info", "height", ""), "30");
  for (const char* key :
       {"firstpage", "lastpage", "previous", "next", "play", "stop", "fullscreen", "exitfullscreen", "music", "mute",
        "print", "download", "zoomin", "zoomout", "toc", "thumbnail", "bookmarks", "search", "share"}) {
    const std::string file = ini.ReadString("info", key, "");
    ASSERT_FALSE(file.empty()) << key;
    EXPECT_TRUE(fs::exists(btn / file)) << key;
    EXPECT_EQ(platform::ReadImageFileSize(btn / file), (platform::ImageSize{30, 30})) << key;
  }
  const fs::path bar = Stage() / "res/navbar/flat";
  platform::IniFile barIni(bar / "info.ini");
  for (const char* key : {"top", "bottom"}) EXPECT_TRUE(fs::exists(bar / barIni.ReadString("info", key, "x"))) << key;
  EXPECT_EQ(barIni.ReadString("info", "scale9grid", ""), "15,1,85,34");
}

TEST(DataManifest, ThemesAreCompleteSettingsFiles) {
  for (const auto& file : FilesUnder("res/templates", ".xml")) {
    const auto doc = platform::XmlDocument::LoadFromFile(file);
    const auto root = doc.Root();
    EXPECT_EQ(root.Name(), "project") << file;
    const auto children = root.ChildElements();
    ASSERT_EQ(children.size(), 75u) << file;
    EXPECT_EQ(children.front().Name(), "booksizetype");
    EXPECT_EQ(children.back().Name(), "settings");
    EXPECT_EQ(root.FindChild("navbtn").ChildElements().size(), 33u) << file;
    EXPECT_EQ(root.FindChild("navbar").ChildElements().size(), 17u) << file;
    EXPECT_EQ(root.FindChild("background").ChildElements().size(), 16u) << file;
    const std::string name = root.FindChild("templatename").Text();
    EXPECT_EQ(name, file.stem().string()) << file;
    // The picture of the theme lies beside it.
    EXPECT_TRUE(fs::exists(fs::path(file).replace_extension(".jpg"))) << file;
  }
  const auto classic = platform::XmlDocument::LoadFromFile(Stage() / "res/templates/theme/classic01.xml");
  const std::string layout = classic.Root().FindChild("layoutfile").Text();
  EXPECT_EQ(layout, "res\\layout\\layout1\\toolbar.swf");
  // The theme names its preloader as the look settings do ("tunnel.swf"); the animation is the picture.
  const fs::path preloader = classic.Root().FindChild("preloader").FindChild("filename").Text();
  EXPECT_TRUE(fs::exists(Stage() / "res/preloader" / fs::path(preloader).replace_extension(".svg"))) << preloader;
}

TEST(DataManifest, ReaderLanguagesAndCodes) {
  const auto files = FilesUnder("res/languages/en", ".xml");
  EXPECT_EQ(files.size(), 13u);
  for (const auto& f : files) {
    const auto doc = platform::XmlDocument::LoadFromFile(f);
    EXPECT_EQ(doc.Root().Attribute("id"), "en") << f;
    for (const auto& text : doc.Root().ChildElements()) EXPECT_FALSE(text.Attribute("name").empty()) << f;
  }
  const auto magazine = platform::XmlDocument::LoadFromFile(Stage() / "res/languages/en/magazine.xml");
  bool named = false;
  for (const auto& text : magazine.Root().ChildElements())
    named = named || text.Attribute("name") == "LNG_LANGUAGE_NAME";
  EXPECT_TRUE(named);
  const auto codes = platform::XmlDocument::LoadFromFile(Stage() / "res/langcode.xml");
  ASSERT_GT(codes.Root().ChildElements().size(), 5u);
  for (const auto& c : codes.Root().ChildElements()) {
    EXPECT_FALSE(c.Text().empty());
    EXPECT_FALSE(c.Attribute("name").empty()) << c.Text();
  }
}

TEST(DataManifest, UiLanguageHasEveryKeyAndForm) {
  const auto index = platform::XmlDocument::LoadFromFile(Stage() / "UILanguages/UILangCFG.xml");
  const std::string id = index.Root().Attribute("default");
  std::string file;
  for (const auto& c : index.Root().ChildElements())
    if (c.Attribute("id") == id) {
      file = c.Text();
      break;
    }
  ASSERT_FALSE(file.empty());
  const auto lang = platform::XmlDocument::LoadFromFile(Stage() / "UILanguages" / file);
  ASSERT_EQ(lang.Root().Name(), "Language");
  const auto constants = lang.Root().FindChild("Constants");
  ASSERT_TRUE(lang.Root().FindChild("Images"));
  struct Key {
    const char* name;
    const char* placeholders;
  };
  const Key keys[] = {{"LANG_INFO", ""},
                      {"LANG_WARNING", ""},
                      {"LANG_ERROR", ""},
                      {"LANG_PROCESS_SPLITE", "%d%d"},
                      {"LANG_PROCESS_IMAGE", "%d%d"},
                      {"LANG_PROCESS_SWF", "%d%d"},
                      {"LANG_NOTEXIST", "%s"},
                      {"LANG_PUBLISH_EXIST", "%s"},
                      {"LANG_SHOWHTMLCODE", ""},
                      {"LANG_HIDEHTMLCODE", ""},
                      {"LANG_INVALID_FILE", ""},
                      {"LANG_PATH_NOTEXIST", "%s"},
                      {"LANG_MULTI_PDF", ""},
                      {"LANG_IMPORT_FILE", ""},
                      {"LANG_PROJ_MODIFIED", "%s"},
                      {"LANG_PROJ_MODIFIED2", ""},
                      {"LANG_UNTITLED", ""},
                      {"LANG_REPLACE", ""},
                      {"LANG_TEMPLATE_EXIST", "%s"},
                      {"LANG_BOOKMARK_UNTITLED", ""},
                      {"LANG_INPUT_NUMBER", ""},
                      {"LANG_CANT_FULLSCREEN", ""},
                      {"LANG_APPLY_CHANGE", ""},
                      {"LANG_HINT_SHOW", ""},
                      {"LANG_LANG_MODIFIED", "%s"},
                      {"LANG_DELETE_BASE_LANG", ""},
                      {"LANG_DELETE_LANG_COMFIRM", "%s"},
                      {"LANG_LANG_EXIST", "%s"},
                      {"LANG_FLAG_EXIST", "%s"},
                      {"LANG_DOWNLOAD_FAILED", ""},
                      {"LANG_VERSION_VALID", "%s"}};
  for (const Key& k : keys) {
    const std::string text = constants.FindChild(k.name).Text();
    EXPECT_FALSE(text.empty()) << k.name;
    // The placeholders in order, and no other "%" a format would trip over.
    std::string found;
    for (size_t i = 0; i + 1 < text.size(); ++i)
      if (text[i] == '%') found += text.substr(i, 2), ++i;
    EXPECT_EQ(found, k.placeholders) << k.name << ": " << text;
  }
  const auto forms = lang.Root().FindChild("Forms");
  for (const char* form : {"TMainForm",       "TAboutForm",          "TWaitForm",       "TImportForm",
                           "TProgressForm",   "TLoadProjectForm",    "TSWFHideForm",    "TPublishForm",
                           "TPublishEndForm", "TSaveAsTemplateForm", "TBookSizeForm",   "TUpdateForm",
                           "TViewBgForm",     "TKeySettingForm",     "TBtnMarginsForm", "TDownloadSettingForm",
                           "TAddTextForm",    "TAddLinkForm",        "TAddImgForm",     "TAddSWFForm",
                           "TAddAreaForm",    "TAddVideoForm",       "TAddSndForm",     "TAddYTBForm",
                           "TAddLangForm",    "TViewFlagForm"})
    EXPECT_TRUE(forms.FindChild(form)) << form;
  // Dialogs keep their title bar, centre and command bar panels.
  const auto publishEnd = forms.FindChild("TPublishEndForm");
  EXPECT_EQ(publishEnd.FindChild("pnlB").FindChild("btnCancel").Attribute("Caption"), "Close");
  // Controls inside a group box are named inside it, so the translation reaches them.
  EXPECT_EQ(publishEnd.FindChild("pnlCenter").FindChild("gbNext").FindChild("BtnShowHTMLCode").Attribute("Caption"),
            "Show HTML Code");
  const auto main = forms.FindChild("TMainForm");
  EXPECT_EQ(main.FindChild("BtnAddFile").Attribute("Caption"), "Add File");
  EXPECT_EQ(main.FindChild("CbxUseSysDefault").Attribute("Caption"),
            "Use the language of operating system as default language");
}

}  // namespace
