// The working-book rebuild from a test program folder: every file it writes, checked with outside
// judges where one exists, and the rules for names and outlines that come from a project.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "judges.h"
#include "model/GDIUtils.h"
#include "model/MBook.h"
#include "model/QBProjects.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/xml.h"
#include "production/TocFile.h"
#include "program_folder.h"
#include "test_env.h"
#include "ui/logic/BookSettings.h"
#include "ui/logic/WorkingBook.h"

namespace fs = std::filesystem;
using logictest::Program;
using logictest::Work;

namespace {

// Gives a path in the string form that the model's file names use, so inputs and expected values
// are built the same way.
std::string Native(const fs::path& p) { return platform::FromNativePath(p); }

// An outline source with a fixed answer. It hands its entries over even when it reports false, so
// a caller has to go by the result and not by whether entries arrived.
class FixedOutline : public TOutlineSource {
 public:
  FixedOutline(std::vector<TTocEntry> entries, bool complete) : entries_(std::move(entries)), complete_(complete) {}
  bool ReadOutline(std::vector<TTocEntry>& Entries) const override {
    Entries = entries_;
    return complete_;
  }

 private:
  std::vector<TTocEntry> entries_;
  bool complete_;
};

// The starting point of the tests: a program folder, a book with one chapter of the given number
// of pages, and a new project. The outline and the callback for saving edited texts are left as
// TRebuildState sets them; a test that needs one assigns it.
struct Fixture {
  TMBook book;
  std::unique_ptr<TQBProject> project;
  TRebuildState state;

  // InitNewBook returns a chapter without pages, so the loop alone decides the page count.
  explicit Fixture(int pages = 4) {
    logictest::MakeProgramFolder();
    TMChapter& chapter = InitNewBook(book);
    for (int j = 0; j < pages; ++j) chapter.Pages().Add();
    CreateNewProject(project);
    project->navbtn().name = "flat";
    project->navbar().name = "flat";
    project->navbar().topfile = "top.jpg";
    project->navbar().bottomfile = "bottom.jpg";
    // The title holds characters that XML reserves. A writer that put it out unescaped would make
    // a file the outside judge rejects.
    project->title().value = "A & <B> \"quoted\"";
    // The flag is the check mark of the language: en goes into the book, de is listed but not
    // chosen.
    state.Languages = {{"en", true}, {"de", false}};
  }
};

// The book XML at the tail of mag.swf: ... XML, then its length as a big-endian 32-bit word.
std::string MagazineTailXml(const std::string& movie) {
  // Without four bytes for the length word, the pointer below would start before the data.
  if (movie.size() < 4) return "";
  // Read as unsigned bytes, because a plain char may be signed and a byte from 0x80 up would then
  // spoil the sum. The bytes 00 00 01 02 give 258, so the XML starts 262 bytes before the end of
  // the movie.
  const auto* end = reinterpret_cast<const unsigned char*>(movie.data() + movie.size() - 4);
  const uint32_t n = (uint32_t(end[0]) << 24) | (uint32_t(end[1]) << 16) | (uint32_t(end[2]) << 8) | end[3];
  // A length greater than what lies before the length word would make the start position wrap
  // around, so the tail counts as absent.
  if (n > movie.size() - 4) return "";
  return movie.substr(movie.size() - 4 - n, n);
}

TEST(WorkingBook, FullRebuildWritesValidFiles) {
  Fixture f;
  testenv::TempDir temp;
  // Much wider than the size limit, so the background has to be scaled down on its way into the
  // working book.
  logictest::WritePicture(temp / "wide.jpg", 4000, 1000);
  f.project->background().usefile = true;
  f.project->background().filename = Native(temp / "wide.jpg");
  // A nested entry together with reserved characters: the table of contents has to keep both the
  // levels and the exact text.
  const FixedOutline outline({{1, "Intro & <more>", {{2, "Part \"one\"", {}}}}, {3, "End", {}}}, true);
  f.state.Outline = &outline;

  // The order matters. The first two steps set the language list and the background in the book,
  // and the merge then writes the book into the tail of mag.swf, so a change made after it would
  // be missing there.
  PrepareBookLanguages(f.book, f.state);
  ApplyLayout(f.book, *f.project, f.state);
  MergeWorkingBook(f.book);

  EXPECT_EQ("en", f.book.lang);
  EXPECT_EQ("res\\layout\\layout1\\toolbar.swf", f.project->layoutfile);
  EXPECT_EQ("image(res/other/background.jpg)", f.book.background().box().background);
  const platform::ImageSize bg = GetImageSize(Native(Work("res/other/background.jpg")));
  // The width is brought down to 2048 and the height follows in proportion: 2048 / 4000 = 0.512,
  // and 1000 * 0.512 = 512.
  EXPECT_EQ(2048, bg.width);
  EXPECT_EQ(512, bg.height);
  EXPECT_TRUE(fs::exists(Work("res/other/videoskin.swf")));
  // The preloader ("tunnel.swf" as the look settings name it) is its animated picture, shown by the reader.
  EXPECT_EQ("tunnel.swf", f.project->preloader().filename);
  EXPECT_EQ(testenv::ReadFile(Program("res/preloader/tunnel.svg")), testenv::ReadFile(Work("res/other/preloader.svg")));
  EXPECT_TRUE(fs::exists(Work("res/flags/en.png")));
  EXPECT_TRUE(fs::exists(Work("res/languages/en/toolbar.xml")));
  // Compared after reading back, so the text must survive escaping on the way out and parsing on
  // the way in.
  EXPECT_EQ((std::vector<TTocEntry>{{1, "Intro & <more>", {{2, "Part \"one\"", {}}}}, {3, "End", {}}}),
            ReadTocFile(Work("res/other/toc.xml")));

  // The language list is the working book's; the installed one is never written.
  const platform::XmlDocument langs = platform::XmlDocument::LoadFromFile(Work("res/languages/langcfg.xml"));
  // Fatal, because the next lines index the second row. A row carries the language code as its
  // name attribute and the check mark as the text True or False.
  ASSERT_EQ(2u, langs.Root().ChildElements().size());
  EXPECT_EQ("de", langs.Root().ChildElements()[1].Attribute("name"));
  EXPECT_EQ("False", langs.Root().ChildElements()[1].Text());
  EXPECT_EQ(testenv::ReadFile(testenv::StageDir() / "res/languages/langcfg.xml"),
            testenv::ReadFile(Program("res/languages/langcfg.xml")));

  // mag.swf: the installed movie, then the tail whose XML parses and is this book.
  const std::string movie = testenv::ReadFile(Work("res/other/mag.swf"));
  const std::string installed = testenv::ReadFile(Program("res/other/mag.swf"));
  // Has to be strictly longer: with equal sizes the prefix check below would pass although no tail
  // was appended.
  ASSERT_GT(movie.size(), installed.size());
  EXPECT_EQ(installed, movie.substr(0, installed.size()));
  const std::string xml = MagazineTailXml(movie);
  ASSERT_FALSE(xml.empty());
  const platform::XmlDocument doc = platform::XmlDocument::Parse(xml, "mag.swf tail");
  EXPECT_EQ("book", doc.Root().Name());
  // The program's own parser could share a mistake with its writer, so the tail is also saved as a
  // file for the outside judge.
  testenv::WriteFile(temp / "tail.xml", xml);
  std::string tailLint;
  EXPECT_TRUE(logictest::XmlLintAccepts(temp / "tail.xml", &tailLint)) << tailLint;
  EXPECT_TRUE(fs::exists(Work("res/other/search.txt")));
  // The reader opened from disk gets the same book from its data script.
  const std::string script = testenv::ReadFile(Work("res/other/bookdata.js"));
  EXPECT_NE(std::string::npos, script.find("window.TurnleafBookData")) << script.substr(0, 200);
  EXPECT_NE(std::string::npos, script.find("<book")) << script.substr(0, 200);

  // Every XML file of the working book, the skin included, is well-formed.
  int checked = 0;
  for (const auto& entry : fs::recursive_directory_iterator(Work(""))) {
    const std::string ext = entry.path().extension().string();
    // toolbar.swf is picked by name because it holds XML text in spite of its extension.
    if (entry.path().filename() != "toolbar.swf" && ext != ".xml") continue;
    std::string lint;
    EXPECT_TRUE(logictest::XmlLintAccepts(entry.path(), &lint)) << entry.path() << "\n" << lint;
    ++checked;
  }
  // Keeps the loop from passing because it found hardly anything to check.
  EXPECT_GE(checked, 5);
}

// What the page editor added shows in the preview: pictures and videos picked from anywhere on the
// disk are copied into the working book and its XML names the copies; files already inside the
// working book, web addresses and missing files keep their names. The PDF's links, which the book
// XML leaves out, reach the reader through their own file.
TEST(WorkingBook, ElementFilesAndLinksReachTheReader) {
  Fixture f(2);
  testenv::TempDir temp;
  logictest::WritePicture(temp / "Photo.PNG", 40, 30);
  testenv::WriteFile(temp / "clip.mp4", "not really a video");
  // The second page, index 1. That index returns as 0001 in the names of the copied files and as
  // "index": 1 in links.json.
  TMPage& page = *f.book.Chapters().GetItem(0)->Pages().GetItem(1);
  // Generic, so pictures and videos share it. The source is set first because AddItem takes over
  // the element and leaves the pointer empty.
  const auto add = [&](auto element, const std::string& src) {
    element->Setsrc(src);
    page.elem().AddItem(std::move(element));
  };
  add(std::make_unique<TMImg>(&page.elem()), Native(Work("res/pages/page.jpg")));
  add(std::make_unique<TMImg>(&page.elem()), Native(temp / "Photo.PNG"));
  add(std::make_unique<TMVid>(&page.elem()), Native(temp / "clip.mp4"));
  add(std::make_unique<TMImg>(&page.elem()), "https://example.com/a.png");
  // No such file is written, so there is nothing to copy and the full path has to stay in the XML.
  add(std::make_unique<TMImg>(&page.elem()), Native(temp / "gone.png"));
  // Two opposite links: the first has a rectangle and a target page but an empty address, the
  // second has just an address. The second shows what unset fields become in the JSON, namely
  // zeros for the rectangle and for the page.
  TMLink& link = *page.links().Add();
  link.x = 10;
  link.y = 20;
  link.width = 30;
  link.height = 40;
  link.page = "1";
  link.urls().Add()->src = "";
  TMLink& web = *page.links().Add();
  // The quotes in the address must come out as \" in links.json, or the file would not be valid
  // JSON.
  web.urls().Add()->src = "https://example.com/\"q\"";

  ApplyLayout(f.book, *f.project, f.state);
  MergeWorkingBook(f.book);

  const std::string xml = MagazineTailXml(testenv::ReadFile(Work("res/other/mag.swf")));
  const platform::XmlDocument doc = platform::XmlDocument::Parse(xml, "mag.swf tail");
  std::vector<std::string> sources;
  // Walks book, chapter, page and element in turn. Children without a src are passed over, so
  // other nodes on a page do not disturb the list.
  for (const auto& chapter : doc.Root().ChildElements())
    for (const auto& p : chapter.ChildElements())
      for (const auto& e : p.ChildElements())
        if (!e.Attribute("src").empty()) sources.push_back(e.Attribute("src"));
  // The number in a copy's name is the element's position on its page, counted from 0. The first
  // picture stays where it is, so the copies begin at elem_1. The extension is put in lower case:
  // Photo.PNG becomes .png.
  EXPECT_EQ(sources, (std::vector<std::string>{Native(Work("res/pages/page.jpg")), "res/pages/edit_0001_elem_1.png",
                                               "res/pages/edit_0001_elem_2.mp4", "https://example.com/a.png",
                                               Native(temp / "gone.png")}));
  EXPECT_EQ(testenv::ReadFile(Work("res/pages/edit_0001_elem_1.png")), testenv::ReadFile(temp / "Photo.PNG"));
  EXPECT_EQ(testenv::ReadFile(Work("res/pages/edit_0001_elem_2.mp4")), "not really a video");
  // The model keeps the author's names.
  EXPECT_EQ(dynamic_cast<TMImg*>(page.elem().GetItem(1))->Getsrc(), Native(temp / "Photo.PNG"));

  EXPECT_TRUE(testenv::JsonValid(Work("res/other/links.json")));
  // The page without links gets no entry, so index 1 stands alone in the list. The page target,
  // the string "1" in the model, is written as a number.
  EXPECT_EQ(testenv::ReadFile(Work("res/other/links.json")),
            "{\"version\": 1, \"pages\": [\n{\"index\": 1, \"links\": [{\"x\": 10, \"y\": 20, \"width\": 30, "
            "\"height\": 40, \"page\": 1, \"url\": \"\"}, {\"x\": 0, \"y\": 0, \"width\": 0, \"height\": 0, "
            "\"page\": 0, \"url\": \"https://example.com/\\\"q\\\"\"}]}\n]}\n");
  const std::string script = testenv::ReadFile(Work("res/other/bookdata.js"));
  EXPECT_NE(std::string::npos, script.find("'res/other/links.json'"));
}

TEST(WorkingBook, LayoutNamesFromAProjectStayInTheLayoutFolder) {
  // Each name fails in its own way: climbing out at once, an absolute path, a folder that is not
  // installed, a start inside the layout folder that climbs out later, an existing file elsewhere,
  // and no name at all.
  for (const char* name : {"..\\..\\x\\toolbar.swf", "/etc/passwd", "res\\layout\\nothere\\toolbar.swf",
                           "res\\layout\\..\\..\\Temp\\files\\book.swf", "res\\other\\mag.swf", ""}) {
    // Built anew for each name, so the layout set in the pass before cannot satisfy the check.
    Fixture f;
    f.project->layoutfile = name;
    ApplyLayout(f.book, *f.project, f.state);
    EXPECT_EQ("res\\layout\\layout1\\toolbar.swf", f.project->layoutfile) << name;
    EXPECT_TRUE(logictest::XmlLintAccepts(Work("res/other/toolbar.swf"))) << name;
    // An empty name falls back to layout1 as well, but the log line is required just for a name
    // that was given.
    if (*name) {
      EXPECT_NE(std::string::npos, logictest::LogText().find("not found; using layout1")) << name;
    }
  }
  // An installed layout is used as named.
  Fixture f;
  fs::create_directories(Program("res/layout/mine"));
  testenv::WriteFile(Program("res/layout/mine/toolbar.swf"), "<skin name=\"mine\"/>");
  f.project->layoutfile = "res\\layout\\mine\\toolbar.swf";
  ApplyLayout(f.book, *f.project, f.state);
  EXPECT_EQ("res\\layout\\mine\\toolbar.swf", f.project->layoutfile);
  // The result ends in a line break that the installed file lacks, so the skin is written out as
  // text and not copied byte for byte. A byte comparison with the source would fail here.
  EXPECT_EQ("<skin name=\"mine\"/>\r\n", testenv::ReadFile(Work("res/other/toolbar.swf")));
}

TEST(WorkingBook, PreloaderNamesStayInThePreloaderFolder) {
  Fixture f;
  // The content serves as a marker: if a layout run let a preloader name reach this file, it would
  // no longer read "engine".
  testenv::WriteFile(Work("book.swf"), "engine");
  testenv::WriteFile(Program("secret.swf"), "secret");
  f.project->preloader().filename = "../secret.swf";
  ApplyLayout(f.book, *f.project, f.state);
  EXPECT_EQ("engine", testenv::ReadFile(Work("book.swf")));
  EXPECT_NE(std::string::npos, logictest::LogText().find("is not an installed preloader"));
  f.project->preloader().filename = "nothere.swf";  // missing: skipped
  ApplyLayout(f.book, *f.project, f.state);
  EXPECT_EQ("engine", testenv::ReadFile(Work("book.swf")));
}

TEST(WorkingBook, TocStaysWhenTheOutlineFailedPartWay) {
  Fixture f;
  // Two entries on disk against one in the broken outline, so writing the partial result would
  // show as a change in the file.
  WriteTocFile(Work("res/other/toc.xml"), {{1, "Good", {}}, {2, "Also good", {}}});
  const std::string before = testenv::ReadFile(Work("res/other/toc.xml"));
  const FixedOutline broken({{1, "Good", {}}}, false);
  f.state.Outline = &broken;
  ApplyLayout(f.book, *f.project, f.state);
  EXPECT_EQ(before, testenv::ReadFile(Work("res/other/toc.xml")));
  EXPECT_NE(std::string::npos, logictest::LogText().find("toc.xml kept"));
  // Nor may a partly written file stay behind under the .new name.
  EXPECT_FALSE(fs::exists(Work("res/other/toc.xml.new")));
}

TEST(WorkingBook, Languages) {
  Fixture f;
  // No language checked: every row False, no language in the book, empty folders.
  f.state.Languages = {{"en", false}, {"de", false}};
  PrepareBookLanguages(f.book, f.state);
  EXPECT_EQ("", f.book.lang);
  const platform::XmlDocument langs = platform::XmlDocument::LoadFromFile(Work("res/languages/langcfg.xml"));
  for (const platform::XmlNode& item : langs.Root().ChildElements()) EXPECT_EQ("False", item.Text());
  EXPECT_FALSE(fs::exists(Work("res/languages/en")));
  EXPECT_TRUE(fs::is_empty(Work("res/flags")));
  // A later layout run brings every installed language back; the book still lists none.
  ApplyLayout(f.book, *f.project, f.state);
  EXPECT_TRUE(fs::exists(Work("res/languages/en/toolbar.xml")));
  EXPECT_EQ("", f.book.lang);

  // A language without its own flag gets the installed "none.png" under its code; a code that is no
  // folder name is left out.
  fs::create_directories(Program("res/languages/xx"));
  testenv::WriteFile(Program("res/languages/xx/toolbar.xml"), "<toolbar/>");
  f.state.Languages = {{"en", true}, {"xx", true}, {"../../evil", true}};
  // The book stores the opposite of this flag, so true here has to give false in ignoresyslang
  // below.
  f.state.UseSystemLanguage = true;
  PrepareBookLanguages(f.book, f.state);
  // The accepted codes are joined by commas in the order of the list; the rejected one leaves no
  // gap.
  EXPECT_EQ("en,xx", f.book.lang);
  EXPECT_FALSE(f.book.ignoresyslang);
  EXPECT_EQ(testenv::ReadFile(Program("res/flags/none.png")), testenv::ReadFile(Work("res/flags/xx.png")));
  EXPECT_TRUE(fs::exists(Work("res/languages/xx/toolbar.xml")));

  // Saving the edited texts fails: nothing after it runs.
  f.state.SaveEditedLanguageTexts = [] { throw std::runtime_error("cannot write"); };
  f.state.Languages = {{"de", true}};
  EXPECT_THROW(PrepareBookLanguages(f.book, f.state), std::runtime_error);
  // de is now the one checked language, so finding it here would mean that the book was changed
  // before the callback threw.
  EXPECT_EQ("en,xx", f.book.lang);
}

TEST(WorkingBook, BackgroundAlreadyInTheWorkingBookIsLeftAlone) {
  Fixture f;
  // The picture lies at the very path the background is written to, so source and target are the
  // same file. From another place it would be reduced to 2048 wide, as in the full rebuild; the
  // 4000 still found afterwards shows that it was not rewritten.
  logictest::WritePicture(Work("res/other/background.jpg"), 4000, 1000);
  f.project->background().usefile = true;
  f.project->background().filename = Native(Work("res/other/background.jpg"));
  ApplyLayout(f.book, *f.project, f.state);
  EXPECT_EQ(4000, GetImageSize(Native(Work("res/other/background.jpg"))).width);
}

TEST(WorkingBook, BookmarkTypeAndDownload) {
  Fixture f;
  ApplyBookmarkType(f.book, true);
  EXPECT_EQ("tag", f.book.bookmarktype);
  EXPECT_NE(std::string::npos, f.book.plugins.find("keyboardnavigation, bookmarks, anchors, googleanalytics"));
  // Switching back has to replace the plugin names and not add to them: bookmarkbox stands where
  // "bookmarks, anchors" stood, between the same neighbours.
  ApplyBookmarkType(f.book, false);
  EXPECT_EQ("box", f.book.bookmarktype);
  EXPECT_NE(std::string::npos, f.book.plugins.find("keyboardnavigation, bookmarkbox, googleanalytics"));

  testenv::TempDir temp;
  testenv::WriteFile(temp / "doc.pdf", "%PDF-1.4\n");
  CopyDownloadPDF(f.book, Native(temp / "doc.pdf"));
  // The copy is called book.pdf whatever the source was called, and the book keeps its relative
  // path with backslashes.
  EXPECT_EQ("res\\downloads\\book.pdf", f.book.download);
  EXPECT_EQ("%PDF-1.4\n", testenv::ReadFile(Work("res/downloads/book.pdf")));
}

}  // namespace

namespace {

TEST(WorkingBook, EachCallerLeavesTheLanguagesItNeeds) {
  Fixture f;
  // de is installed here, so its absence after the project save means that it was left out for
  // being unchecked, not that it could not be copied.
  fs::create_directories(Program("res/languages/de"));
  testenv::WriteFile(Program("res/languages/de/toolbar.xml"), "<toolbar/>");
  RebuildWorkingBook(TRebuildCaller::ProjectSave, f.book, *f.project, f.state);
  EXPECT_TRUE(fs::exists(Work("res/languages/en/toolbar.xml")));
  EXPECT_FALSE(fs::exists(Work("res/languages/de")));
  EXPECT_FALSE(fs::exists(Work("res/other/mag.swf")));
  // The start of publishing needs more than a save: the installed languages come back, the
  // unchecked one included, and mag.swf is made. The list in the book stays "en", so the folders
  // on disk may hold more than the book names.
  RebuildWorkingBook(TRebuildCaller::PublishStart, f.book, *f.project, f.state);
  EXPECT_TRUE(fs::exists(Work("res/languages/de/toolbar.xml")));
  EXPECT_EQ("en", f.book.lang);
  EXPECT_TRUE(fs::exists(Work("res/other/mag.swf")));
}

TEST(WorkingBook, PreviewDisposeOnlyForAnExistingMovie) {
  Fixture f;
  // No file stands behind this name, so the request is empty and there is nothing to send.
  EXPECT_EQ("", PreviewDisposeRequest("None.swf"));
  testenv::WriteFile(Work("book.swf"), "movie");
  const std::string request = PreviewDisposeRequest(Native(Work("book.swf")));
  EXPECT_NE(std::string::npos, request.find("name=\"dispose\"")) << request;
}

TEST(ApplyToAll, LandscapeRedrawsTheThumbnails) {
  Fixture f(3);
  testenv::TempDir temp;
  logictest::WritePicture(temp / "large.jpg", 200, 100);
  // Wider than high, which makes the pages landscape. The 4:3 proportion returns in the thumbnail
  // size below.
  f.project->pagewidth = 400;
  f.project->pageheight = 300;
  TMPages& pages = f.book.Chapters().GetItem(0)->Pages();
  for (int j = 0; j < 3; ++j) {
    TMPage& page = *pages.GetItem(j);
    auto image = std::make_unique<TMImg>(&page.elem());
    image->left = 10;
    image->top = 20;
    image->width = 200;
    image->height = 100;
    page.elem().AddItem(std::move(image));
    page.mobilefile1 = Native(temp / "large.jpg");
    page.pagethumb = Native(temp / ("thumb" + std::to_string(j) + ".png"));
  }
  // The first page already has the value that is to be applied. It must be passed over: no call
  // for index 0 and no thumb0.png.
  pages.GetItem(0)->SetisSimplePage(true);
  TCurrentPage current;
  std::vector<int> refitted;
  // The callback sets the flag itself and notes the index, so the test sees exactly which pages
  // were handed to it.
  EXPECT_TRUE(ApplyToAllPageSimple(f.book, *f.project, current, [&](TMPage& page, bool value) {
    page.SetisSimplePage(value);
    refitted.push_back(page.IndexInOwner());
  }));
  EXPECT_EQ((std::vector<int>{1, 2}), refitted);
  EXPECT_TRUE(pages.GetItem(2)->GetisSimplePage());
  EXPECT_FALSE(fs::exists(temp / "thumb0.png"));
  const platform::ImageSize thumb = GetImageSize(Native(temp / "thumb2.png"));
  // The page of 400 by 300 at one fifth of its size: 80 by 60.
  EXPECT_EQ(80, thumb.width);
  EXPECT_EQ(60, thumb.height);
}

}  // namespace
