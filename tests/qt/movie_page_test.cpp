// Which page stands for which movie: the viewer movie finds the reader beside its book or in the
// program's res/, the page-editor movies find the editor page, everything else is a blank stage; and
// the reader's start page names only escaped addresses.
#include <gtest/gtest.h>

#include "platform/paths.h"
#include "qt/MoviePage.h"
#include "test_env.h"

namespace fs = std::filesystem;

namespace {

void Reader(const fs::path& folder) {
  for (const char* name : {"reader.js", "viewer.css"}) testenv::WriteFile(folder / name, "//");
}

std::string Stored(const fs::path& path) { return platform::FromNativePath(path, '\\'); }

}  // namespace

TEST(MoviePage, EachMovieGetsItsPage) {
  testenv::TempDir dir;
  const fs::path res = dir / "res";
  const fs::path published = dir / "published/files";
  const fs::path working = dir / "Temp/files";
  Reader(published / "viewer");
  testenv::WriteFile(published / "book.swf", "FWS");
  testenv::WriteFile(working / "book.swf", "FWS");

  using K = TMoviePage::Kind;
  struct Case {
    std::string movie;
    K kind;
    fs::path book, reader, page;
  };
  // Without the program's reader and editor first, then with them.
  const Case before[] = {
      {Stored(published / "book.swf"), K::Viewer, published, published / "viewer", {}},
      {Stored(published / "BOOK.SWF"), K::Viewer, published, published / "viewer", {}},
      {Stored(working / "book.swf"), K::Stage, {}, {}, {}},
      {Stored(working / "PageEditor.swf"), K::Stage, {}, {}, {}},
      {Stored(dir / "clip.swf"), K::Stage, {}, {}, {}},
      {"None.swf", K::None, {}, {}, {}},
      {Stored(working / "none.swf"), K::None, {}, {}, {}},
      {"", K::None, {}, {}, {}},
  };
  for (const Case& c : before) {
    const TMoviePage page = ChooseMoviePage(c.movie, res);
    EXPECT_EQ(page.kind, c.kind) << c.movie;
    EXPECT_EQ(page.bookFolder, c.book) << c.movie;
    EXPECT_EQ(page.viewerFolder, c.reader) << c.movie;
  }

  Reader(res / "viewer");
  testenv::WriteFile(res / "editor/index.html", "<!DOCTYPE html>");
  const Case after[] = {
      {Stored(published / "book.swf"), K::Viewer, published, published / "viewer", {}},
      {Stored(working / "book.swf"), K::Viewer, working, res / "viewer", {}},
      {Stored(working / "PageEditor.swf"), K::Editor, {}, {}, res / "editor/index.html"},
      {Stored(working / "pageeditor_single.swf"), K::Editor, {}, {}, res / "editor/index.html"},
      {Stored(working / "PageEditor2.swf"), K::Stage, {}, {}, {}},
  };
  for (const Case& c : after) {
    const TMoviePage page = ChooseMoviePage(c.movie, res);
    EXPECT_EQ(page.kind, c.kind) << c.movie;
    EXPECT_EQ(page.bookFolder, c.book) << c.movie;
    EXPECT_EQ(page.viewerFolder, c.reader) << c.movie;
    EXPECT_EQ(page.page, c.page) << c.movie;
  }

  // With Ruffle beside the reader, every other movie is played by it.
  testenv::WriteFile(res / "ruffle/ruffle.js", "");
  for (const fs::path& movie : {dir / "clip.swf", working / "PageEditor2.swf"}) {
    const TMoviePage page = ChooseMoviePage(Stored(movie), res);
    EXPECT_EQ(page.kind, K::Movie) << movie;
    EXPECT_EQ(page.page, movie);
    EXPECT_EQ(page.ruffleFolder, res / "ruffle");
  }
  EXPECT_EQ(ChooseMoviePage(Stored(working / "PageEditor.swf"), res).kind, K::Editor);
  const std::string player = MoviePlayerHtml("turnleaf://v1/a%20b/\"x\"</script>.swf", 640, 480);
  EXPECT_NE(player.find("<script src=\"ruffle.js\"></script>"), std::string::npos);
  EXPECT_NE(player.find("\"640px\""), std::string::npos);
  EXPECT_EQ(player.find("\"x\"</script>"), std::string::npos) << "the address cannot end the script";
  EXPECT_NE(player.find("allowNetworking: \"none\""), std::string::npos);

  // A reader folder that lacks its script is no reader.
  fs::remove(published / "viewer/reader.js");
  EXPECT_EQ(ChooseMoviePage(Stored(published / "book.swf"), dir / "nowhere").kind, K::Stage);
}

TEST(MoviePage, AddressesInTheStartPageAreEscaped) {
  EXPECT_EQ(FileUrl("/tmp/a b/\"x\"#1%/Th\xC3\xA9<", true), "file:///tmp/a%20b/%22x%22%231%25/Th%C3%A9%3C/");
  EXPECT_EQ(FileUrl("/tmp/plain/viewer.js", false), "file:///tmp/plain/viewer.js");

  TMoviePage page;
  page.kind = TMoviePage::Kind::Viewer;
  page.viewerFolder = "/opt/turn leaf/\"res\"/viewer";
  const std::string html = ViewerHostHtml(page);
  EXPECT_NE(html.find("href=\"file:///opt/turn%20leaf/%22res%22/viewer/viewer.css\""), std::string::npos) << html;
  // The book's data comes before the reader starts.
  size_t at = 0;
  for (const char* script : {"\"res/other/bookdata.js\"", "/reader.js\""}) {
    const size_t next = html.find(script, at);
    ASSERT_NE(next, std::string::npos) << script;
    at = next;
  }
  EXPECT_NE(html.find("<div id=\"turnleaf\" data-base=\"\"></div>"), std::string::npos);
  // The full names of files in the book folder are made relative before the reader starts; a name
  // with "</script>" in it cannot end the inline script.
  page.bookFolder = "/w/Temp/files</script>";
  const std::string named = ViewerHostHtml(page);
  EXPECT_NE(named.find("'\\\\w\\\\Temp\\\\files\\u003C\\\\script>\\\\'"), std::string::npos) << named;
  EXPECT_NE(named.find("'/w/Temp/files\\u003C/script>/'"), std::string::npos) << named;
  EXPECT_EQ(named.find("</script>/"), std::string::npos);
  EXPECT_LT(named.find("d.book.split("), named.find("/reader.js"));
}
