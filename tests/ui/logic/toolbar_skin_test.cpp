// The toolbar skin filled from the look model: the whole layout1 template against a file written by
// hand, then the single rules on small templates.
#include <gtest/gtest.h>

#include "model/GDIUtils.h"
#include "model/QBProjects.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "program_folder.h"
#include "test_env.h"
#include "ui/logic/ToolbarSkin.h"

namespace fs = std::filesystem;
using logictest::Work;

namespace {

std::string Native(const fs::path& p) { return platform::FromNativePath(p); }

// The template put where ApplyLayout puts it, filled, and read back.
std::string BuildFrom(const std::string& templ, const TQBProject& project) {
  const fs::path file = Work("res/other/toolbar.swf");
  testenv::WriteFile(file, templ);
  BuildToolbarSkin(Native(file), project);
  return testenv::ReadFile(file);
}

void UseFlatStyles(TQBProject& p) {
  p.navbtn().name = "flat";
  p.navbar().name = "flat";
  p.navbar().topfile = "top.jpg";
  p.navbar().bottomfile = "bottom.jpg";
}

TEST(ToolbarSkin, Layout1MatchesTheFileWrittenByHand) {
  logictest::MakeProgramFolder();
  testenv::TempDir temp;
  logictest::WritePicture(temp / "brand.png", 400, 100);

  TQBProject p;
  UseFlatStyles(p);
  p.navbar().usetop = true;
  p.navbar().usebottom = false;
  p.navbar().usefile = true;
  p.navbar().height = 35;
  p.navbar().alpha = 35;
  p.navbar().left = 5;
  p.navbar().right = 7;
  p.title().value = "A & <B>";
  p.title().size = 14;
  p.title().bold = true;
  p.title().url = "http://x.test/?a=1&b=2";
  p.pagination().usepagination = false;
  p.logo().usefile = true;
  p.logo().filename = Native(temp / "brand.png");
  p.logo().width = 100;
  p.logo().height = 50;
  p.logo().position = "logo_right_bottom";

  const std::string templ = testenv::ReadFile(logictest::Program("res/layout/layout1/toolbar.swf"));
  const std::string result = BuildFrom(templ, p);
  const std::string golden = testenv::ReadFile(testenv::SourceDir() / "tests/ui/logic/golden/toolbar_layout1.xml");
  EXPECT_EQ(golden, result);

  std::string lint;
  EXPECT_TRUE(logictest::XmlLintAccepts(Work("res/other/toolbar.swf"), &lint)) << lint;

  // The pictures the skin names are in the working book.
  EXPECT_TRUE(fs::exists(Work("res/navbar/top.jpg")));
  EXPECT_FALSE(fs::exists(Work("res/navbar/bottom.jpg")));
  for (const char* name :
       {"firstpage", "previous", "next", "lastpage", "play", "stop", "fullscreen", "exitfullscreen", "music", "mute",
        "print", "download", "zoomin", "zoomout", "toc", "thumbnail", "bookmarks", "search", "share"}) {
    EXPECT_TRUE(fs::exists(Work(std::string("res/navbtn/") + name + ".png"))) << name;
  }
  EXPECT_TRUE(fs::exists(Work("res/other/input.png")));
  const platform::ImageSize logo = GetImageSize(Native(Work("res/other/logo.png")));
  EXPECT_EQ(100, logo.width);
  EXPECT_EQ(25, logo.height);
}

// A logo size of 0 is the picture's own size, shrunk only into the book's stage; a typed size holds and
// one typed side gives the other by the picture's aspect.
TEST(ToolbarSkin, ALogoOfSizeZeroShowsAtItsOwnSize) {
  logictest::MakeProgramFolder();
  testenv::TempDir temp;
  logictest::WritePicture(temp / "small.png", 120, 60);
  logictest::WritePicture(temp / "wide.png", 1800, 300);
  const std::string block =
      "<s>\r\n<!-- logo --><logo image=\"###btnimg###\" width=\"###btnwidth###\" "
      "height=\"###btnheight###\"/><!-- logo end -->\r\n</s>\r\n";
  struct Row {
    const char* picture;
    int width, height;
    int shownWidth, shownHeight;
  };
  for (const Row& row :
       {Row{"small.png", 0, 0, 120, 60}, Row{"wide.png", 0, 0, 900, 150}, Row{"small.png", 80, 40, 80, 40},
        Row{"small.png", 0, 30, 60, 30}, Row{"small.png", 40, 0, 40, 20}}) {
    TQBProject p;
    p.swfwd = 900;
    p.swfht = 600;
    p.logo().usefile = true;
    p.logo().filename = Native(temp / row.picture);
    p.logo().width = row.width;
    p.logo().height = row.height;
    fs::remove(Work("res/other/logo.png"));
    const std::string out = BuildFrom(block, p);
    const std::string size =
        "width=\"" + std::to_string(row.shownWidth) + "\" height=\"" + std::to_string(row.shownHeight) + "\"";
    EXPECT_NE(std::string::npos, out.find(size)) << row.picture << " " << row.width << "x" << row.height << "\n" << out;
    const platform::ImageSize written = GetImageSize(Native(Work("res/other/logo.png")));
    EXPECT_LE(written.width, row.shownWidth) << row.picture;
    EXPECT_LE(written.height, row.shownHeight) << row.picture;
    EXPECT_GT(written.width, row.shownWidth / 2) << row.picture;
  }
}

// A template of one block; the bar drawn as a colour so no style is needed.
const char* kBar = "<s>\n<!-- topbar -->\n<box/>\n<!-- topbar end -->\n</s>\n";

TEST(ToolbarSkin, BarAlphaIsWrittenWithAPointWhateverTheLocale) {
  logictest::MakeProgramFolder();
  struct Row {
    int alpha;
    const char* text;
  };
  for (const Row& row :
       {Row{100, "alpha=\"1\""}, Row{80, "alpha=\"0.8\""}, Row{35, "alpha=\"0.35\""}, Row{7, "alpha=\"0.07\""}}) {
    TQBProject p;
    p.navbar().usefile = false;
    p.navbar().color = 3355443;
    p.navbar().alpha = row.alpha;
    const std::string out = BuildFrom(kBar, p);
    EXPECT_NE(std::string::npos, out.find(row.text)) << out;
    EXPECT_NE(std::string::npos, out.find("background=\"color(3355443)\"")) << out;
  }
}

TEST(ToolbarSkin, BarAnchorsGetTheMargins) {
  logictest::MakeProgramFolder();
  struct Row {
    const char* anchors;
    int left, right;
    const char* expected;
  };
  for (const Row& row : {Row{"0,0,pw", 0, 0, "0+0,0,pw-0"}, Row{"0, ph-h, pw, 0", 5, 7, "0+5, ph-h, pw-7, 0"},
                         Row{"0", 3, 4, "0+3"}, Row{"a,b,c,d,e", 1, 2, "a+1,b,c-2,d"}, Row{"0,,pw", 1, 2, "0+1,pw"}}) {
    TQBProject p;
    p.navbar().usefile = false;
    p.navbar().anchors_top = row.anchors;
    p.navbar().left = row.left;
    p.navbar().right = row.right;
    const std::string out = BuildFrom(kBar, p);
    EXPECT_NE(std::string::npos, out.find(std::string("anchors=\"") + row.expected + "\"")) << row.anchors << "\n"
                                                                                            << out;
  }
}

TEST(ToolbarSkin, BlockEdgeCases) {
  logictest::MakeProgramFolder();
  TQBProject p;
  // Top bar switched off: its markers stay with one line break between them.
  p.navbar().usetop = false;
  EXPECT_EQ("<s>\r\n<!-- topbar -->\r\n<!-- topbar end -->\r\n</s>\r\n", BuildFrom(kBar, p));

  // Logo markers missing: nothing changes; logo off: the block goes with its markers.
  const std::string noMarkers = "<s>\r\n<logo image=\"###btnimg###\"/>\r\n</s>\r\n";
  EXPECT_EQ(noMarkers, BuildFrom(noMarkers, p));
  p.logo().usefile = false;
  EXPECT_EQ("<s>\r\n\r\n</s>\r\n", BuildFrom("<s>\r\n<!-- logo --><logo/><!-- logo end -->\r\n</s>\r\n", p));

  // A marker pair in the wrong order marks no block.
  const std::string reversed = "<s><!-- title end -->###value###<!-- title --></s>\r\n";
  p.title().value = "T";
  EXPECT_EQ(reversed, BuildFrom(reversed, p));

  // Two button blocks with the same text: the first filling serves both.
  UseFlatStyles(p);
  p.navbtn().firstpage = true;
  p.navbtn().play = true;
  const std::string twins =
      "<s><!-- firstpage --><b i=\"###btnimg###\" visible=\"true\"/><!-- firstpage end -->"
      "<!-- play --><b i=\"###btnimg###\" visible=\"true\"/><!-- play end --></s>";
  EXPECT_EQ(
      "<s><!-- firstpage --><b i=\"res/navbtn/firstpage.png\" visible=\"true\"/><!-- firstpage end -->"
      "<!-- play --><b i=\"res/navbtn/firstpage.png\" visible=\"true\"/><!-- play end --></s>\r\n",
      BuildFrom(twins, p));

  // Page numbers switched off: the block is emptied, the markers stay.
  p.pagination().usepagination = false;
  EXPECT_EQ("<s><!-- pagenum --><!-- pagenum end --></s>\r\n",
            BuildFrom("<s><!-- pagenum --><p size=\"###size###\"/><!-- pagenum end --></s>", p));

  // Text before the first "<" (a byte-order mark, blanks) is dropped.
  EXPECT_EQ("<s/>\r\n", BuildFrom("\xEF\xBB\xBF  \n<s/>", p));
}

TEST(ToolbarSkin, ButtonSizeFromTheStyle) {
  logictest::MakeProgramFolder();
  const fs::path style = logictest::Program("res/navbtn/sizes");
  fs::create_directories(style);
  const std::string block = "<s><!-- next --><b w=\"###btnwidth###\" h=\"###btnheight###\"/><!-- next end --></s>";
  struct Row {
    const char* ini;
    const char* expected;
  };
  for (const Row& row : {Row{"[info]\nnextsize=40x32\n", "w=\"40\" h=\"32\""},
                         Row{"[info]\nwidth=33\nheight=31\nnextsize=0x0\n", "w=\"33\" h=\"31\""},
                         Row{"[info]\nwidth=33\nheight=31\n", "w=\"33\" h=\"31\""},
                         Row{"[info]\nnextsize=40x32x2\n", "w=\"30\" h=\"30\""}, Row{"", "w=\"30\" h=\"30\""}}) {
    testenv::WriteFile(style / "info.ini", row.ini);
    TQBProject p;
    p.navbtn().name = "sizes";
    const std::string out = BuildFrom(block, p);
    EXPECT_NE(std::string::npos, out.find(row.expected)) << row.ini << "\n" << out;
  }
  testenv::WriteFile(style / "info.ini", "[info]\nnextsize=40xab\n");
  TQBProject p;
  p.navbtn().name = "sizes";
  EXPECT_THROW(BuildFrom(block, p), platform::ConvertError);
}

TEST(ToolbarSkin, StyleNamesFromAProjectStayInTheirFolders) {
  logictest::MakeProgramFolder();
  fs::create_directories(logictest::Program("secret"));
  testenv::WriteFile(logictest::Program("secret/next.png"), "not for the book");
  testenv::WriteFile(logictest::Program("secret/info.ini"), "[info]\nnext=next.png\nheight=99\n");
  TQBProject p;
  p.navbtn().name = "../../secret";
  p.navbar().name = "flat";
  p.navbar().usefile = true;
  p.navbar().topfile = "../../../secret/next.png";
  const std::string out = BuildFrom(
      "<s><!-- topbar -->keep<!-- topbar end --><!-- next --><b i=\"###btnimg###\" h=\"###btnheight###\"/>"
      "<!-- next end --></s>",
      p);
  EXPECT_NE(std::string::npos, out.find("<!-- topbar -->keep<!-- topbar end -->")) << out;
  EXPECT_NE(std::string::npos, out.find("h=\"30\"")) << out;
  EXPECT_FALSE(fs::exists(Work("res/navbtn/next.png")));
  EXPECT_FALSE(fs::exists(Work("res/navbar/next.png")));
}

TEST(ToolbarSkin, TemplateEncodings) {
  EXPECT_EQ("<a>\xC3\xA9\xE2\x82\xAC</a>", DecodeLayoutTemplate("<a>\xC3\xA9\xE2\x82\xAC</a>"));
  EXPECT_EQ("<?xml version=\"1.0\" encoding=\"windows-1252\"?><a>\xC3\xA9\xE2\x82\xAC</a>",
            DecodeLayoutTemplate("<?xml version=\"1.0\" encoding=\"windows-1252\"?><a>\xE9\x80</a>"));
  try {
    DecodeLayoutTemplate("<?xml version=\"1.0\" encoding=\"UTF-16\"?><a/>");
    FAIL() << "UTF-16 accepted";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ("Unsupported character encoding \"UTF-16\", try using LoadFromFile", error.what());
  }
}

TEST(FitImageFile, ShrinksIntoTheBoxAndNeverEnlarges) {
  testenv::TempDir temp;
  struct Row {
    int w, h, boxW, boxH, expectW, expectH;
  };
  for (const Row& row : {Row{4000, 1000, 2048, 2048, 2048, 512}, Row{800, 600, 2048, 2048, 800, 600},
                         Row{400, 100, 100, 50, 100, 25}, Row{30, 30, 0, 0, 30, 30}}) {
    const fs::path source = temp / "source.jpg";
    const fs::path target = temp / "target.png";
    logictest::WritePicture(source, row.w, row.h);
    FitImageFile(Native(source), Native(target), row.boxW, row.boxH);
    const platform::ImageSize size = GetImageSize(Native(target));
    EXPECT_EQ(row.expectW, size.width) << row.w << "x" << row.h;
    EXPECT_EQ(row.expectH, size.height) << row.w << "x" << row.h;
  }
  // A picture that fits and keeps its format arrives unchanged.
  logictest::WritePicture(temp / "small.jpg", 800, 600);
  FitImageFile(Native(temp / "small.jpg"), Native(temp / "copy.JPG"), 2048, 2048);
  EXPECT_EQ(testenv::ReadFile(temp / "small.jpg"), testenv::ReadFile(temp / "copy.JPG"));
  logictest::WritePicture(temp / "wide.jpg", 4000, 1000);
  FitImageFile(Native(temp / "wide.jpg"), Native(temp / "fitted.jpg"), 2048, 2048);
  EXPECT_EQ(2048, GetImageSize(Native(temp / "fitted.jpg")).width);
}

}  // namespace
