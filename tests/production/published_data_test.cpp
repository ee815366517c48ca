// The viewer's data files: the book XML at the tail of mag.swf, search.txt, and the placeholders of
// the two index.html pages.
#include <gtest/gtest.h>

#include <sstream>

#include "model/MBook.h"
#include "model/NymLog.h"
#include "model/NymUtils.h"
#include "model/QBProjects.h"
#include "model/UILang.h"
#include "model/uPathGetter.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/program_folder.h"
#include "production/HtmlText.h"
#include "production/PublishedDataFiles.h"
#include "test_env.h"

namespace fs = std::filesystem;
using testenv::ReadFile;
using testenv::WriteFile;

namespace {

std::string S(const fs::path& p) { return platform::FromNativePath(p, '\\'); }

class PublishedDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializePathGetter();
    InitializeAppLog();
    fs::create_directories(testenv::Home() / "res" / "other");
    fs::copy_file(testenv::StageDir() / "res/other/mag.swf", testenv::Home() / "res/other/mag.swf",
                  fs::copy_options::overwrite_existing);
  }
  void TearDown() override {
    FinalizeUILanguage();
    platform::DeleteTree(testenv::Home() / "Temp");
  }
  std::string Log() const { return ReadFile(AppLog->FileName()); }
  // A UI language whose index chooses the identifier `id`.
  void UseLanguage(const std::string& id) {
    const fs::path folder = dir_ / "lang";
    WriteFile(folder / "UILangCFG.xml",
              "<UILanguages default=\"" + id + "\"><Language id=\"" + id + "\">L.xml</Language></UILanguages>");
    WriteFile(folder / "L.xml", "<Language><Constants/><Images/><Forms/></Language>");
    InitializeUILanguage(folder / "UILangCFG.xml");
  }
  testenv::TempDir dir_;
};

TEST_F(PublishedDataTest, MagazineGrowsByTheTailAndEndsWithTheBigEndianLength) {
  const std::string movie = ReadFile(testenv::Home() / "res/other/mag.swf");
  ASSERT_GE(movie.size(), 8u);
  std::string xml = "<book title=\"x\">";
  xml.resize(258, 'y');
  const std::string F = S(dir_.path()) + "\\out\\";
  ASSERT_TRUE(MergeMagazineXML(xml, F));
  const std::string merged = ReadFile(dir_ / "out/res/other/mag.swf");
  ASSERT_EQ(merged.size(), movie.size() + 20 + 258);
  EXPECT_EQ(merged.substr(0, movie.size()), movie);
  EXPECT_EQ(merged.substr(movie.size(), 16), MagazineTailHeader());
  EXPECT_EQ(merged.substr(movie.size() + 16, 258), xml);
  EXPECT_EQ(merged.substr(merged.size() - 4), std::string("\x00\x00\x01\x02", 4));

  // Merging again starts from the installed movie, not from the last result.
  ASSERT_TRUE(MergeMagazineXML("<book/>", F));
  EXPECT_EQ(ReadFile(dir_ / "out/res/other/mag.swf").size(), movie.size() + 20 + 7);

  // Without the installed movie: the caller hears of it, the log names both files, and no movie
  // without a book is left behind.
  fs::remove(testenv::Home() / "res/other/mag.swf");
  EXPECT_FALSE(MergeMagazineXML(xml, F));
  EXPECT_FALSE(fs::exists(dir_ / "out/res/other/mag.swf"));
  EXPECT_NE(Log().find("error in MergeMagazineXML: ToFile:" + platform::ToSlashes(F) +
                       "res/other/mag.swf\r\n FromFile:" + platform::ToSlashes(GetResMagSWF(true))),
            std::string::npos)
      << Log();

  TMBook book;
  TQBProject project;
  project.settings().genmobile = false;
  EXPECT_FALSE(CreatePublishMagXML(F, book, project));
}

TEST_F(PublishedDataTest, PublishedMagazineCarriesTheCopiedBackgroundSound) {
  TMBook book;
  book.title = "Sound";
  TMChapter* chapter = book.Chapters().Add();
  chapter->Pages().Add();
  WriteFile(dir_ / "music.ogg", "OGG");
  chapter->bgsound = S(dir_ / "music.ogg");
  TQBProject project;
  project.settings().genmobile = false;
  const std::string F = S(dir_.path()) + "\\out\\";
  ASSERT_TRUE(CreatePublishMagXML(F, book, project));
  EXPECT_EQ(ReadFile(dir_ / "out/res/sounds/bg.mp3"), "OGG");
  EXPECT_EQ(chapter->bgsound, S(dir_ / "music.ogg"));  // the caller's book is not changed

  TMBook copy;
  book.CopyTo(copy);
  copy.Chapters().GetItem(0)->bgsound = "res/sounds/bg.mp3";
  std::ostringstream expected;
  copy.SavePublishXML(expected);
  const std::string merged = ReadFile(dir_ / "out/res/other/mag.swf");
  const size_t n = expected.str().size();
  EXPECT_EQ(merged.substr(merged.size() - 4 - n, n), expected.str());
  EXPECT_NE(Log().find("start merge magazine files...."), std::string::npos);
  EXPECT_NE(Log().find("BasePath:" + platform::ToSlashes(F)), std::string::npos);
}

TEST_F(PublishedDataTest, SearchTextJoinsThePageTextsWithFormFeeds) {
  WriteFile(dir_ / "a.txt", "a\r\nb\r\n");
  WriteFile(dir_ / "mixed.txt", "x\ny\rz");
  WriteFile(dir_ / "bytes.txt", std::string("\xE6\x97\xA5 \xFF", 5));
  // A page text from an older import, with form feeds and other control characters in it.
  WriteFile(dir_ / "feeds.txt",
            "de\x0c"
            "fine\x01\x02 St\tetig\x0c\r\n");
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, bool>> pages;  // text file (empty: none), simple page
    std::string expected;
  };
  const Case cases[] = {
      {"two lines then no text", {{"a.txt", false}, {"", false}}, "a b  \f \f \r\n"},
      {"no texts at all", {{"", false}, {"missing.txt", false}, {"", false}}, "\f \f \f \r\n"},
      {"simple first page", {{"", true}, {"", false}}, "\f \f \f \f \r\n"},
      {"every break kind", {{"mixed.txt", false}}, "x y z  \f \r\n"},
      {"bytes pass through", {{"bytes.txt", false}}, std::string("\xE6\x97\xA5 \xFF  \f \r\n", 11)},
      {"a page keeps its own entry whatever its text holds",
       {{"feeds.txt", false}, {"a.txt", false}},
       "define St etig  \f a b  \f \r\n"},
      {"no pages", {}, "\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TMBook book;
    TMChapter* chapter = book.Chapters().Add();
    for (const auto& [text, simple] : c.pages) {
      TMPage* page = chapter->Pages().Add();
      if (!text.empty()) page->searchtxt = S(dir_ / text);
      page->SetisSimplePage(simple);
    }
    BuildSearchText(book);
    EXPECT_EQ(ReadFile(platform::ToNativePath(GetWorkSearchTxt(true))), c.expected);
  }
}

TEST_F(PublishedDataTest, IndexPlaceholdersAreFilledEscapedAndEndWithCrLf) {
  const std::string ga = "<!-- ga -->\n<script>gtag(\"config\", \"UA-xxxx-yy\");</script>\n<!-- ga end -->\n";
  const std::string base =
      "<title>###Title###</title>\n<meta content=\"###Keywords###|###Description###\">\n"
      "<meta name=\"generator\" content=\"###Generator###\">\n"
      "<meta charset=utf-8>\nwmode: \"###WMODE###\"\n";
  const std::string home = ProductHomePage();
  const std::string head = "<title>T</title>\r\n<meta content=\"k|d\">\r\n<meta name=\"generator\" content=\"" +
                           HtmlEscape(IndexGeneratorText()) + "\">\r\n";
  struct Case {
    const char* name;
    double alpha;
    std::string gaaccount;
    std::string text;
    bool shiftJis;
    std::string expected;
  };
  const std::string gaKept = "<!-- ga -->\r\n<script>gtag(\"config\", \"UA-xxxx-yy\");</script>\r\n<!-- ga end -->\r\n";
  const Case cases[] = {
      {"opaque, no account", 1, "", base + ga + "x" + ga, false,
       head + "<meta charset=utf-8>\r\nwmode: \"window\"\r\n\r\nx\r\n"},
      {"just below opaque, account", 0.99, "UA-123-4", base + ga, false,
       head + "<meta charset=utf-8>\r\nwmode: \"transparent\"\r\n<!-- ga -->\r\n<script>gtag(\"config\", "
              "\"UA-123-4\");</script>\r\n<!-- ga end -->\r\n"},
      {"transparent, blank account, no markers", 0, "   ", base + "UA-xxxx-yy", false,
       head + "<meta charset=utf-8>\r\nwmode: \"transparent\"\r\nUA-xxxx-yy\r\n"},
      {"markers in the wrong order", 1, "", base + "<!-- ga end --> a <!-- ga -->", false,
       head + "<meta charset=utf-8>\r\nwmode: \"window\"\r\n<!-- ga end --> a <!-- ga -->\r\n"},
      {"only the opening marker", 1, "", base + "<!-- ga -->\n", false,
       head + "<meta charset=utf-8>\r\nwmode: \"window\"\r\n<!-- ga -->\r\n"},
      {"Shift-JIS language", 1, "", base + "charset=utf-8", true,
       head + "<meta charset=Shift-Jis>\r\nwmode: \"window\"\r\ncharset=Shift-Jis\r\n"},
      {"account with markup", 1, "\"><script>x</script>", "id=UA-xxxx-yy", false,
       "id=&quot;&gt;&lt;script&gt;x&lt;/script&gt;\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TQBProject project;
    project.tag_title = "T";
    project.tag_keywords = "k";
    project.tag_description = "d";
    project.background().alpha = c.alpha;
    project.gaaccount = c.gaaccount;
    EXPECT_EQ(FillIndexText(c.text, project, c.shiftJis), c.expected);
  }
  TQBProject project;
  project.tag_title = "Tom & Jerry <3>";
  project.tag_description = "say \"hi\"";
  EXPECT_EQ(FillIndexText("<title>###Title###</title><a href=\"###HomePage###\" title=\"###Description###\">", project,
                          false),
            "<title>Tom &amp; Jerry &lt;3&gt;</title><a href=\"" + home + "\" title=\"say &quot;hi&quot;\">\r\n");
  // Values are put in once: placeholders written in the book's own texts stay as written.
  project.tag_title = "A ###Keywords### B ###Description###";
  project.tag_keywords = "secret ###Title###";
  project.tag_description = "UA-xxxx-yy charset=utf-8";
  project.gaaccount = "UA-1-2";
  EXPECT_EQ(
      FillIndexText("<title>###Title###</title>###Keywords###|###Description###|UA-xxxx-yy", project, true),
      "<title>A ###Keywords### B ###Description###</title>secret ###Title###|UA-xxxx-yy charset=utf-8|UA-1-2\r\n");
  EXPECT_EQ(IndexGeneratorText(), "[Vemra Pro version " +
                                      GetFileVersionText(platform::FromNativePath(platform::ExecutablePath()), true) +
                                      "] at " + home);
}

TEST_F(PublishedDataTest, PagesOfTheShiftJisLanguageAreShiftJisBytes) {
  const fs::path staged = testenv::StageDir() / "res/files";
  const std::string F = S(dir_.path()) + "\\files\\";
  fs::create_directories(dir_ / "files/mobile");
  fs::copy_file(staged / "index.html", dir_ / "index.html");
  fs::copy_file(staged / "mobile/index.html", dir_ / "files/mobile/index.html");
  ASSERT_TRUE(testenv::HaveTool("iconv")) << "iconv is missing";

  for (const std::string id : {"1", "3"}) {
    SCOPED_TRACE("language " + id);
    UseLanguage(id);
    EXPECT_EQ(UseShiftJisPages(), id == "3");
    TQBProject project;
    project.tag_title = "日本語 <b> & \xF0\x9F\x98\x80";
    const fs::path page = dir_ / ("index" + id + ".html");
    fs::copy_file(dir_ / "index.html", page);
    ASSERT_TRUE(FillIndexPlaceholders(S(page), S(page), project));
    fs::copy_file(dir_ / "files/mobile/index.html", dir_ / "files/mobile/index.bak",
                  fs::copy_options::overwrite_existing);
    ASSERT_TRUE(FillMobileIndexTitle(F, project));
    for (const fs::path& file : {page, dir_ / "files/mobile/index.html"}) {
      SCOPED_TRACE(file.filename().string());
      const std::string bytes = ReadFile(file);
      // The title as the page's own charset encodes it; the emoji, which Shift-JIS lacks, as a reference.
      const std::string title = id == "3" ? std::string("\x93\xFA\x96\x7B\x8C\xEA", 6) : "日本語";
      EXPECT_NE(bytes.find("<title>" + title + " &lt;b&gt; &amp; " + (id == "3" ? "&#128512;" : "\xF0\x9F\x98\x80") +
                           "</title>"),
                std::string::npos);
      EXPECT_EQ(bytes.find("charset=utf-8") == std::string::npos, id == "3");
      EXPECT_EQ(bytes.find("charset=Shift-Jis") != std::string::npos, id == "3");
      EXPECT_EQ(bytes.find("###Title###"), std::string::npos);
      if (id == "3") {
        EXPECT_EQ(testenv::RunCommand("iconv -f CP932 -t UTF-8 '" + file.string() + "' >/dev/null 2>&1"), 0);
      }
    }
    const std::string filled = ReadFile(page);
    EXPECT_EQ(filled.find("###"), std::string::npos);
    EXPECT_EQ(filled.find("<!-- ga -->"), std::string::npos);  // no account: the analytics block is gone
    EXPECT_EQ(filled.substr(filled.size() - 9), "</html>\r\n");
    EXPECT_EQ(filled.find("\n"), filled.find("\r\n") + 1);
    fs::copy_file(dir_ / "files/mobile/index.bak", dir_ / "files/mobile/index.html",
                  fs::copy_options::overwrite_existing);
  }
  // No template: nothing to fill and nothing written.
  TQBProject project;
  EXPECT_FALSE(FillIndexPlaceholders(S(dir_ / "none.html"), S(dir_ / "out.html"), project));
  EXPECT_FALSE(fs::exists(dir_ / "out.html"));
  EXPECT_FALSE(FillMobileIndexTitle(S(dir_.path()) + "\\nothing\\", project));
}

}  // namespace
