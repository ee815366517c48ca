// The library's pictures: the stage size of an SVG file, and the names earlier versions gave the
// library's movies, which now lead to the installed pictures of the same names.
#include <gtest/gtest.h>

#include <string>

#include "model/LibraryFiles.h"
#include "platform/paths.h"
#include "test_env.h"

namespace fs = std::filesystem;

namespace {

std::string Native(const fs::path& p) { return platform::FromNativePath(p); }

}  // namespace

TEST(LibraryFiles, SvgStageSize) {
  testenv::TempDir dir;
  struct Case {
    const char* text;
    bool ok;
    int w, h;
  };
  const Case cases[] = {
      {R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="80" viewBox="0 0 60 60"/>)", true, 100, 80},
      {R"(<svg xmlns="http://www.w3.org/2000/svg" width="120.4px" height=" 90 "/>)", true, 120, 90},
      // Without a usable width and height the view box gives the size.
      {R"(<svg xmlns="http://www.w3.org/2000/svg" width="100%" viewBox="0,0,400,500"/>)", true, 400, 500},
      {R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 400"/>)", false, 0, 0},
      {R"(<svg xmlns="http://www.w3.org/2000/svg" width="1e9" height="10"/>)", false, 0, 0},
      {R"(<svg xmlns="http://www.w3.org/2000/svg" width="-5" height="10"/>)", false, 0, 0},
      {R"(<html width="10" height="10"/>)", false, 0, 0},
      {R"(<svg width="10" height="10">)", false, 0, 0},  // not well-formed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const fs::path file = dir.path() / "a.svg";
    testenv::WriteFile(file, c.text);
    int w = -1, h = -1;
    EXPECT_EQ(c.ok, GetSVGSize(Native(file), w, h));
    EXPECT_EQ(c.w, w);
    EXPECT_EQ(c.h, h);
    EXPECT_EQ(c.ok, GetElementFileSize(Native(file), w, h));
  }
  int w = -1, h = -1;
  EXPECT_FALSE(GetSVGSize(Native(dir.path() / "missing.svg"), w, h));
  // A file far larger than any picture of ours is not read.
  const fs::path big = dir.path() / "big.svg";
  testenv::WriteFile(big, "<svg width=\"10\" height=\"10\">" + std::string(2 << 20, ' ') + "</svg>");
  EXPECT_FALSE(GetSVGSize(Native(big), w, h));
}

TEST(LibraryFiles, OldMovieNamesLeadToThePictures) {
  const fs::path res = testenv::Home() / "res";
  for (const char* file : {"elements/funny/smile.svg", "effect/snow.svg", "background/dynamic/waves.svg",
                           "preloader/tunnel.svg", "elements/funny/old.swf"})
    testenv::WriteFile(res / file, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1\" height=\"1\"/>");
  const std::string smile = Native(res / "elements/funny/smile.svg");
  const std::string snow = Native(res / "effect/snow.svg");
  const std::string waves = Native(res / "background/dynamic/waves.svg");
  struct Case {
    std::string stored, picture;
  };
  const Case cases[] = {
      // Saved on another machine, in either separator style, or relative to the program folder.
      {"C:\\Program Files\\Maker\\res\\elements\\funny\\smile.swf", smile},
      {"/opt/maker/res/elements/funny/SMILE.SWF", smile},
      {"res\\effect\\snow.swf", snow},
      {"D:\\x\\RES\\Background\\Dynamic\\waves.swf", waves},
      // Only library movies: other files, other folders and pictures the library lacks stay as they are.
      {"C:\\x\\res\\elements\\funny\\smile.jpg", ""},
      {"C:\\x\\res\\elements\\funny\\frown.swf", ""},
      {"C:\\x\\res\\other\\snow.swf", ""},
      {"C:\\x\\effect\\snow.swf", ""},
      {"C:\\x\\res\\background\\static\\waves.swf", ""},
      {"res\\elements\\..\\smile.swf", ""},
      {"smile.swf", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    EXPECT_EQ(c.picture, InstalledLibraryPicture(c.stored));
  }
  const std::string tunnel = Native(res / "preloader/tunnel.svg");
  EXPECT_EQ(tunnel, InstalledPreloaderPicture("tunnel.swf"));
  EXPECT_EQ(tunnel, InstalledPreloaderPicture("tunnel.svg"));
  EXPECT_EQ("", InstalledPreloaderPicture("dots.swf"));
  EXPECT_EQ("", InstalledPreloaderPicture("..\\preloader\\tunnel.swf"));
  EXPECT_EQ("", InstalledPreloaderPicture("tunnel.jpg"));
  EXPECT_EQ("", InstalledPreloaderPicture(""));
}
