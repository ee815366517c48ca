// Moving, deleting and renumbering pages: cell i stays page i, and no page file is ever lost.
#include "ui/logic/PageStripLogic.h"

#include <gtest/gtest.h>

#include <set>

#include "model/MBook.h"
#include "model/uPathGetter.h"
#include "platform/files.h"
#include "platform/paths.h"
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
