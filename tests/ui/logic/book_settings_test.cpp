// The book's settings from the look model, the defaults of a new book and look model, and "Apply to all".
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "model/MBook.h"
#include "model/QBProjects.h"
#include "program_folder.h"
#include "ui/logic/BookSettings.h"

namespace {

// Runs the functions that carry a project's settings into a book and compares the resulting fields
// with expected values. Tests that need pages get them here: InitNewBook gives the book one
// chapter and count pages are appended to it, so page j stands at position j in the strings Flags
// builds. Such a string shows one property of the whole book, which makes a rule about first and
// last pages easy to read.
TMPages& PagesOf(TMBook& book, int count) {
  TMChapter& chapter = InitNewBook(book);
  for (int j = 0; j < count; ++j) chapter.Pages().Add();
  return chapter.Pages();
}

// One letter per page: T/F for turningenabled or stiff.
template <class Get>
std::string Flags(TMPages& pages, Get get) {
  std::string out;
  for (int j = 0; j < pages.Count(); ++j) out += get(*pages.GetItem(j)) ? 'T' : 'F';
  return out;
}

// With canclose every page turns. Without it the second and second-to-last pages are set not
// turnable, the last is not written and the others are set turnable: six pages give F at indexes 1
// and 4 by rule, and at 5 only because it started so. With three pages index 1 is both second and
// second-to-last.
TEST(ApplyProjectToBook, TurningAndStartPage) {
  struct Row {
    bool canclose;
    int pages;
    int startpage;
    const char* turning;  // each page starts not turnable, so an unchanged page shows 'F'
  };
  for (const Row& row : {Row{true, 6, 1, "TTTTTT"}, Row{true, 1, 1, "T"}, Row{false, 6, 2, "TFTTFF"},
                         Row{false, 7, 2, "TFTTTFF"}, Row{false, 3, 2, "TFF"}, Row{false, 2, 7, "FF"}}) {
    TMBook book;
    // A value that none of the rules write, so the two-page row that still expects 7 proves
    // startpage was left alone.
    book.startpage = 7;
    TMPages& pages = PagesOf(book, row.pages);
    for (int j = 0; j < pages.Count(); ++j) pages.GetItem(j)->turningenabled = false;
    TQBProject project;
    project.canclose = row.canclose;
    ApplyProjectToBook(book, project);
    EXPECT_EQ(row.startpage, book.startpage) << row.pages;
    EXPECT_EQ(row.turning, Flags(pages, [](const TMPage& p) { return p.turningenabled; })) << row.pages;
  }
  // The page the rule leaves alone keeps a true value too.
  TMBook book;
  // These pages keep turningenabled as Add left it, so index 5 shows T here and F in the six-page
  // row above.
  TMPages& pages = PagesOf(book, 6);
  TQBProject project;
  project.canclose = false;
  ApplyProjectToBook(book, project);
  EXPECT_EQ("TFTTFT", Flags(pages, [](const TMPage& p) { return p.turningenabled; }));
}

// A hard cover makes index 1 and the last page stiff, and with an even count the second-to-last
// too: six pages give 1, 4 and 5, seven give 1 and 6. hardpage alone stiffens exactly the other
// pages, and both options together stiffen all.
TEST(ApplyProjectToBook, StiffPages) {
  struct Row {
    bool hardcover, hardpage;
    int pages;
    const char* stiff;
  };
  for (const Row& row : {Row{true, false, 6, "FTFFTT"}, Row{false, true, 7, "TFTTTTF"}, Row{true, false, 2, "TT"},
                         Row{true, true, 5, "TTTTT"}, Row{false, false, 4, "FFFF"}, Row{true, false, 7, "FTFFFFT"}}) {
    TMBook book;
    TMPages& pages = PagesOf(book, row.pages);
    // Each page starts with the opposite of what the options ask for, so the row without options
    // proves that stiff is cleared, not just left unset.
    for (int j = 0; j < pages.Count(); ++j) pages.GetItem(j)->stiff = !row.hardcover && !row.hardpage;
    TQBProject project;
    project.hardcover = row.hardcover;
    project.hardpage = row.hardpage;
    ApplyProjectToBook(book, project);
    EXPECT_EQ(row.stiff, Flags(pages, [](const TMPage& p) { return p.stiff; }))
        << row.hardcover << row.hardpage << " " << row.pages;
  }
}

TEST(ApplyProjectToBook, CopiedSettings) {
  logictest::MakeProgramFolder();
  TMBook book;
  TMPages& pages = PagesOf(book, 2);
  auto owned = std::make_unique<TMVid>(&pages.GetItem(1)->elem());
  // The raw pointer is taken before the move, because the page's element list owns the video
  // afterwards.
  TMVid* video = owned.get();
  pages.GetItem(1)->elem().AddItem(std::move(owned));
  TQBProject p;
  p.right2left = true;
  // With usepassword off the book must get an empty password even though one is filled in.
  p.usepassword = false;
  p.password = "secret";
  p.centercovor = false;
  p.zoomsnap = "0.5, 1, 3, 5";
  p.navbtn().zoombar = false;
  p.navbtn().usekey = false;
  p.videoskincolor = 0x11223344;
  p.margintop = 33;
  ApplyProjectToBook(book, p);
  EXPECT_FALSE(book.ltr);
  EXPECT_EQ("", book.password);
  EXPECT_FALSE(book.centercovers);
  // The zoom limit comes from the zoomsnap list, here its last and largest entry.
  EXPECT_EQ(5, book.zoommaxscale);
  EXPECT_EQ("0.5, 1, 3, 5", book.zoomsnap);
  EXPECT_FALSE(book.zoombar);
  EXPECT_EQ(33, book.margintop);
  for (int key : {book.keyfullscreen, book.keyprevpage, book.keynextpage, book.keyfirstpage, book.keylastpage,
                  book.keyzoomin, book.keyzoomout})
    EXPECT_EQ(0, key);
  EXPECT_EQ(0x11223344, video->guicolor);

  // The second call works on the same book, so it also shows that the emptied password and zeroed
  // keys come back.
  p.usepassword = true;
  p.navbtn().usekey = true;
  p.zoomsnap = "1,2,nonsense";
  ApplyProjectToBook(book, p);
  EXPECT_EQ("secret", book.password);
  EXPECT_EQ(122, book.keyfullscreen);
  EXPECT_EQ(40, book.keyzoomout);
  EXPECT_EQ(5, book.zoommaxscale);  // kept; the rest is still applied
}

// A picture is named by its path inside the book, not by the project's filename, and only a
// picture uses the project's anchors; the other kinds fill the page. The gradient lists color2
// before color. Alpha and scale9grid are copied in all three cases.
TEST(ApplyProjectToBook, BackgroundBox) {
  struct Row {
    bool usefile, usegradient;
    const char* background;
    const char* anchors;
  };
  for (const Row& row :
       {Row{true, false, "image(res/other/background.jpg)", "1,2,pw,ph"},
        Row{false, true, "gradient(radial,10066329,0)", "0,0,pw,ph"}, Row{false, false, "color(0)", "0,0,pw,ph"}}) {
    TMBook book;
    TQBProject p;
    p.background().usefile = row.usefile;
    p.background().usegradient = row.usegradient;
    p.background().gradienttype = "radial";
    p.background().color2 = 10066329;
    p.background().color = 0;
    p.background().filename = "/somewhere/pic.jpg";
    p.background().anchors = "1,2,pw,ph";
    p.background().alpha = 0.5;
    p.background().scale9grid = "1,1,2,2";
    ApplyProjectToBook(book, p);
    const TMBox& box = book.background().box();
    EXPECT_EQ(row.background, box.background);
    EXPECT_EQ(row.anchors, box.anchors);
    EXPECT_EQ(0.5, box.alpha);
    EXPECT_EQ("1,1,2,2", box.scale9grid);
  }
}

TEST(NewBookAndProject, Defaults) {
  TMBook book;
  InitNewBook(book);
  EXPECT_EQ(1, book.Chapters().Count());
  EXPECT_EQ("en", book.lang);
  EXPECT_EQ("res/other/search.txt", book.searchindex);
  EXPECT_EQ("res/languages/", book.langpath);
  EXPECT_NE(std::string::npos, book.plugins.find("javascript, keyboardnavigation, thumbnails"));
  // Two dots mean three parts, so the form of the version is checked and not its number.
  EXPECT_EQ(3, std::count(book.version.begin(), book.version.end(), '.') + 1);

  std::unique_ptr<TQBProject> project = std::make_unique<TQBProject>();
  project->title().value = "old";
  CreateNewProject(project);
  EXPECT_EQ(TQBProject().title().value, project->title().value);
  EXPECT_EQ("tunnel.swf", project->preloader().filename);
  EXPECT_EQ("res\\other\\toc.xml", project->toc().filename);
}

TEST(ApplyToAll, CopiesTheCurrentPage) {
  TMBook book;
  TMPages& pages = PagesOf(book, 3);
  TCurrentPage current;
  // The middle page is the source, so the copy has to reach a page before it and one after it.
  current.SetIndex(1);
  pages.GetItem(1)->bgcolor = 0x80112233;
  pages.GetItem(1)->foldfx = 0.9;
  pages.GetItem(1)->shadows = 0.1;
  EXPECT_TRUE(ApplyToAllPageBg(book, current));
  EXPECT_TRUE(ApplyToAllPageDividingLine(book, current));
  EXPECT_TRUE(ApplyToAllPageShadow(book, current));
  for (int j = 0; j < 3; ++j) {
    EXPECT_EQ(0x80112233, pages.GetItem(j)->bgcolor);
    EXPECT_EQ(0.9, pages.GetItem(j)->foldfx);
    EXPECT_EQ(0.1, pages.GetItem(j)->shadows);
  }
  // Index 3 is one past the last of three pages: there is no current page, and the copy reports
  // false.
  current.SetIndex(3);
  EXPECT_EQ(nullptr, current.GetCurrentPage(book));
  EXPECT_FALSE(ApplyToAllPageBg(book, current));
  current.ResetCurrentPage();
  EXPECT_EQ(pages.GetItem(0), current.GetCurrentPage(book));
}

}  // namespace
