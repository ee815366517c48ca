// Moving, deleting and renumbering pages: cell i stays page i, and no page file is ever lost.
#include "ui/logic/PageStripLogic.h"

#include <gtest/gtest.h>

#include <set>

#include "model/MBook.h"
#include "model/uPathGetter.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "production/TocFile.h"
#include "program_folder.h"
#include "test_env.h"
#include "ui/logic/WorkFolder.h"

namespace fs = std::filesystem;

namespace {

struct Fixture {
  TMBook book;
  TMPages* pages;
  Fixture() {
    logictest::MakeProgramFolder();
    ResetWorkFolder();
    pages = &book.Chapters().Add()->Pages();
  }
  // A page whose files hold its own tag, named as the importers name them for page `n`.
  TMPage* Add(const std::string& tag, int n) {
    TMPage* page = pages->Add();
    char four[16];
    std::snprintf(four, sizeof four, "%04d", n + 1);
    page->pagethumb = GetWorkThumbnailsPath(true) + "thumb_" + std::to_string(n) + ".png";
    page->photoviewthumb = GetWorkPagesPath(true) + "thumb_" + four + ".jpg";
    page->mobilefile1 = GetWorkMobilePath(true) + "page" + four + "_i1.jpg";
    page->mobilefile2 = GetWorkMobilePath(true) + "page" + four + "_i2.jpg";
    page->searchtxt = tag;
    for (const std::string* f : {&page->pagethumb, &page->photoviewthumb, &page->mobilefile1, &page->mobilefile2})
      testenv::WriteFile(platform::ToNativePath(*f), tag + " " + platform::ExtractFileName(*f).substr(0, 6));
    return page;
  }
  std::string Tags() const {
    std::string out;
    for (int i = 0; i < pages->Count(); ++i) out += pages->GetItem(i)->searchtxt;
    return out;
  }
};

std::string Content(const std::string& stored) { return testenv::ReadFile(platform::ToNativePath(stored)); }

}  // namespace

TEST(PageStrip, Captions) { EXPECT_EQ(PageCaption(5), "Page 5"); }

TEST(PageStrip, MoveSelectedPages) {
  const struct {
    std::vector<int> selected;
    int target;
    bool moved;
    const char* order;
  } cases[] = {
      {{1, 2}, 0, true, "BCAD"}, {{3}, 0, true, "DABC"},  {{0}, 4, true, "BCDA"},    {{1}, 1, false, "ABCD"},
      {{}, 0, false, "ABCD"},    {{1}, 5, false, "ABCD"}, {{2, 1}, 0, true, "BCAD"}, {{4}, 0, false, "ABCD"},
  };
  for (const auto& c : cases) {
    Fixture f;
    for (const char* t : {"A", "B", "C", "D"}) f.pages->Add()->searchtxt = t;
    EXPECT_EQ(MoveSelectedPages(*f.pages, c.selected, c.target), c.moved) << c.order;
    EXPECT_EQ(f.Tags(), c.order);
  }
}

TEST(PageStrip, DeleteRemovesTheRightPagesAndTheirFiles) {
  Fixture f;
  std::vector<std::string> files;
  for (int i = 0; i < 4; ++i) {
    TMPage* p = f.Add(std::string(1, char('A' + i)), i);
    if (i == 0 || i == 2) files.insert(files.end(), {p->pagethumb, p->photoviewthumb, p->mobilefile1, p->mobilefile2});
  }
  EXPECT_EQ(DeleteSelectedPages(*f.pages, {0, 2}), (std::vector<int>{2, 0}));
  EXPECT_EQ(f.Tags(), "BD");
  for (const auto& file : files) EXPECT_FALSE(fs::exists(platform::ToNativePath(file))) << file;
  EXPECT_EQ(CurrentPageAfterDelete(3, 2), 1);
  EXPECT_EQ(CurrentPageAfterDelete(0, 0), -1);
}

TEST(PageStrip, AMissingThumbnailGivesAPlaceholder) {
  Fixture f;
  TMPage* p = f.Add("A", 0);
  EXPECT_EQ(PageCellPicture(*f.pages, 0), p->photoviewthumb);
  fs::remove(platform::ToNativePath(p->photoviewthumb));
  EXPECT_EQ(PageCellPicture(*f.pages, 0), "");
}

TEST(PageStrip, RenumberAfterReorderLosesNoFile) {
  const struct {
    std::vector<int> selected;
    int target;
  } moves[] = {{{1}, 0}, {{3}, 0}, {{0}, 4}, {{1, 2}, 0}, {{0, 3}, 2}};
  for (const auto& move : moves) {
    Fixture f;
    for (int i = 0; i < 4; ++i) f.Add(std::string(1, char('A' + i)), i);
    ASSERT_TRUE(MoveSelectedPages(*f.pages, move.selected, move.target));
    RenumberPageFiles(*f.pages);
    std::set<std::string> seen;
    for (int i = 0; i < 4; ++i) {
      TMPage& p = *f.pages->GetItem(i);
      char four[16];
      std::snprintf(four, sizeof four, "%04d", i + 1);
      EXPECT_EQ(platform::ExtractFileName(p.pagethumb), "thumb_" + std::to_string(i) + ".png");
      EXPECT_EQ(platform::ExtractFileName(p.mobilefile1), std::string("page") + four + "_i1.jpg");
      EXPECT_EQ(platform::ExtractFileName(p.mobilefile2), std::string("page") + four + "_i2.jpg");
      // Each file still holds its own page's content.
      EXPECT_EQ(Content(p.pagethumb).substr(0, 1), p.searchtxt);
      EXPECT_EQ(Content(p.mobilefile1).substr(0, 1), p.searchtxt);
      EXPECT_EQ(Content(p.mobilefile2).substr(0, 1), p.searchtxt);
      seen.insert(Content(p.pagethumb));
    }
    EXPECT_EQ(seen.size(), 4u);
    // No stray file left in the folders.
    size_t n = 0;
    for (auto& e : fs::directory_iterator(platform::ToNativePath(GetWorkMobilePath(true)))) n += e.is_regular_file();
    EXPECT_EQ(n, 8u);
  }
}

// Links, bookmarks and the contents lead to the same pages after pages were moved or deleted: each
// target is checked by the tag of the page it leads to, before and after.
TEST(PageStrip, LinksBookmarksAndContentsFollowTheirPages) {
  const struct {
    bool remove;
    std::vector<int> selected;
    int target;
    const char* order;
    const char* bookmarkTag;  // where the bookmark on page "C" leads afterwards
  } cases[] = {
      {false, {4}, 0, "EABCD", "C"},
      {false, {0, 1}, 5, "CDEAB", "C"},
      {false, {2}, 4, "ABDCE", "C"},
      {true, {1}, 0, "ACDE", "C"},
      {true, {2, 3}, 0, "ABE", "E"},    // the bookmark's page is gone: the next page
                                        // takes its place
      {true, {2, 3, 4}, 0, "AB", "B"},  // no page after it: the last page
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.order);
    Fixture f;
    for (const char* t : {"A", "B", "C", "D", "E"}) f.pages->Add()->searchtxt = t;
    // A leads to C and E, D leads to B, E to a web page.
    auto link = [&](int from, const std::string& page) { f.pages->GetItem(from)->links().Add()->page = page; };
    link(0, "3");
    link(0, "5");
    link(3, "2");
    link(4, "");
    f.book.bookmarks().Add()->page = 2;  // counted from 0: page "C"
    WriteTocFile(WorkTocFile(), {{3, "C", {{5, "E", {}}}}, {2, "B", {}}});

    const auto tagAt = [&](int32_t number) {
      return number >= 1 && number <= f.pages->Count() ? f.pages->GetItem(number - 1)->searchtxt : std::string("?");
    };
    const TPageRenumbering r = c.remove ? RenumberingForDelete(f.book, *f.pages, c.selected)
                                        : RenumberingForMove(f.book, *f.pages, c.selected, c.target);
    if (c.remove)
      DeleteSelectedPages(*f.pages, c.selected);
    else
      ASSERT_TRUE(MoveSelectedPages(*f.pages, c.selected, c.target));
    FollowPageTargets(f.book, r);
    ASSERT_EQ(f.Tags(), c.order);

    // Every link left leads to the page it led to; links to deleted pages are gone.
    std::string links;
    for (int i = 0; i < f.pages->Count(); ++i)
      for (int l = 0; l < f.pages->GetItem(i)->links().Count(); ++l) {
        const std::string& page = f.pages->GetItem(i)->links().GetItem(l)->page;
        links += f.pages->GetItem(i)->searchtxt + ">" + (page.empty() ? "web" : tagAt(std::stoi(page))) + " ";
      }
    std::string expected;
    const std::string order = c.order;
    for (char from : order)
      for (const char* to : from == 'A'   ? std::vector<const char*>{"C", "E"}
                            : from == 'D' ? std::vector<const char*>{"B"}
                            : from == 'E' ? std::vector<const char*>{"web"}
                                          : std::vector<const char*>{})
        if (std::string(to) == "web" || order.find(to) != std::string::npos)
          expected += std::string(1, from) + ">" + to + " ";
    EXPECT_EQ(links, expected);

    EXPECT_EQ(tagAt(f.book.bookmarks().GetItem(0)->page + 1), c.bookmarkTag);
    const std::vector<TTocEntry> toc = ReadTocFile(WorkTocFile());
    ASSERT_EQ(toc.size(), 2u);
    ASSERT_EQ(toc[0].children.size(), 1u);
    // The contents by the bookmark's rule: a deleted page's place goes to the next page left, or the last.
    const auto kept = [&](char tag) {
      for (char t = tag; t <= 'E'; ++t)
        if (order.find(t) != std::string::npos) return std::string(1, t);
      return order.substr(order.size() - 1);
    };
    EXPECT_EQ(tagAt(toc[0].page), c.bookmarkTag);
    EXPECT_EQ(tagAt(toc[1].page), kept('B'));
    EXPECT_EQ(tagAt(toc[0].children[0].page), kept('E'));
  }
}
