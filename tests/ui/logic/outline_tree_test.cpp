// The outline tree without Qt: toc.xml read into the tree and written back by the rebuild, the
// buttons' places, the cell editor's rules, and a damaged toc.xml that must survive byte for byte.
#include "ui/logic/OutlineTree.h"

#include <gtest/gtest.h>

#include "platform/ui_services.h"
#include "production/TocFile.h"
#include "program_folder.h"
#include "test_env.h"
#include "ui/logic/WorkingBook.h"

namespace fs = std::filesystem;

namespace {

std::vector<TTocEntry> SampleEntries() {
  return {{1, "Cover", {}},
          {3, "Part \"one\" & <two>", {{4, "Chapter 1", {{5, "Section 1.1", {}}}}, {9, "Chapter 2", {}}}},
          {12, "Ümlaut ☃ index", {}}};
}

TEST(OutlineTree, TocFileRoundTripThroughTheTreeIsByteIdentical) {
  logictest::MakeProgramFolder();
  const fs::path toc = WorkTocFile();
  WriteTocFile(toc, SampleEntries());
  const std::string written = testenv::ReadFile(toc);

  const TOutlineLoadResult read = ReadWorkOutline();
  ASSERT_EQ(read.state, TOutlineLoadState::Complete) << read.error;
  TOutlineTree tree;
  tree.Assign(read.entries, true);
  EXPECT_EQ(tree.Count(), 6);
  EXPECT_TRUE(tree.Top(1)->expanded);

  fs::remove(toc);
  WriteTocXml(&tree);
  EXPECT_EQ(testenv::ReadFile(toc), written);
  EXPECT_TRUE(logictest::XmlLintAccepts(toc));
}

TEST(OutlineTree, DamagedEntriesKeepTheLoadedPartAndTheFile) {
  // Each file goes bad at its third top-level entry (or inside the second).
  const struct {
    const char* name;
    const char* xml;
    size_t topLoaded;
  } cases[] = {
      {"page no number", R"(<toc><item page="1" value="a"/><item page="2" value="b"/><item page="x" value="c"/></toc>)",
       2},
      {"page a dot", R"(<toc><item page="1" value="a"/><item page="2" value="b"/><item page="." value="c"/></toc>)", 2},
      {"value missing", R"(<toc><item page="1" value="a"/><item page="2" value="b"/><item page="3"/></toc>)", 2},
      {"page missing", R"(<toc><item page="1" value="a"/><item page="2" value="b"><item value="b1"/></item></toc>)", 2},
      {"no XML", "<toc><item page=\"1\" value=\"a\"/>", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    logictest::MakeProgramFolder();
    const fs::path toc = WorkTocFile();
    fs::create_directories(toc.parent_path());
    testenv::WriteFile(toc, c.xml);

    platform::ScriptedUi ui;
    platform::ScopedUi scoped(ui);
    const TOutlineLoadResult read = ReadWorkOutline();
    ASSERT_EQ(read.state, TOutlineLoadState::Damaged);
    EXPECT_EQ(read.entries.size(), c.topLoaded);
    TOutlineTree tree;
    tree.Assign(read.entries, false);
    ReportDamagedOutline(read);
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_NE(logictest::LogText().find("[Outline2VirtualTV]: Error:"), std::string::npos);

    // An edit of the loaded part does not make it the whole outline.
    tree.InsertNode(tree.PlaceForAdd(), "added", 0);
    WriteTocXml(&tree);
    EXPECT_EQ(testenv::ReadFile(toc), c.xml);
  }
}

TEST(OutlineTree, MissingFileLeavesTheTree) {
  logictest::MakeProgramFolder();
  EXPECT_EQ(ReadWorkOutline().state, TOutlineLoadState::Missing);
}

TEST(OutlineTree, TooDeepIsDamagedNotACrash) {
  logictest::MakeProgramFolder();
  std::string xml = "<toc>";
  for (int i = 0; i < 200; ++i) xml += "<item page=\"1\" value=\"x\">";
  for (int i = 0; i < 200; ++i) xml += "</item>";
  xml += "</toc>";
  const fs::path toc = WorkTocFile();
  fs::create_directories(toc.parent_path());
  testenv::WriteFile(toc, xml);
  const TOutlineLoadResult read = ReadWorkOutline();
  EXPECT_EQ(read.state, TOutlineLoadState::Damaged);
  EXPECT_EQ(read.entries.size(), 1u);
}

TEST(OutlineTree, ButtonsPlaceNewEntries) {
  TOutlineTree tree;
  tree.Assign(SampleEntries(), true);
  TOutlineNode* part = tree.Top(1);
  TOutlineNode* chapter1 = part->children[0].get();

  // Insert and insert-sub do nothing without a focused node; add always works.
  EXPECT_FALSE(tree.PlaceForInsert(nullptr).has_value());
  EXPECT_FALSE(tree.PlaceForInsertSub(nullptr).has_value());

  TOutlineNode* added = tree.InsertNode(tree.PlaceForAdd(), "Untitled", 6);
  EXPECT_EQ(tree.RowOf(added), 3);
  EXPECT_EQ(added->page, 7);  // the preview counts from 0, entries from 1
  EXPECT_EQ(added->kind, 1);

  TOutlineNode* after = tree.InsertNode(*tree.PlaceForInsert(chapter1), "after", 0);
  EXPECT_EQ(after->parent, part);
  EXPECT_EQ(tree.RowOf(after), 1);
  EXPECT_EQ(part->children[2]->title, "Chapter 2");

  TOutlineNode* sub = tree.InsertNode(*tree.PlaceForInsertSub(chapter1), "sub", 1);
  EXPECT_EQ(sub->parent, chapter1);
  EXPECT_EQ(tree.RowOf(sub), 1);
  EXPECT_EQ(sub->page, 2);
}

TEST(OutlineTree, DeletingANodeTakesItsSubEntries) {
  TOutlineTree tree;
  tree.Assign(SampleEntries(), true);
  TOutlineNode* part = tree.Top(1);
  TOutlineNode* section = part->children[0]->children[0].get();
  // A selected node inside a selected node is deleted with it, not twice.
  const std::vector<TOutlineNode*> topmost = TOutlineTree::TopmostOf({section, part});
  ASSERT_EQ(topmost.size(), 1u);
  EXPECT_EQ(topmost[0], part);
  tree.DeleteNode(part);
  EXPECT_EQ(tree.Count(), 2);
  std::vector<TTocEntry> entries;
  EXPECT_TRUE(tree.ReadOutline(entries));
  EXPECT_EQ(entries[1].title, "Ümlaut ☃ index");
}

TEST(OutlineTree, CellEditorStoresOnlyRealChanges) {
  const struct {
    int column;
    const char* text;
    bool stored;
    int page;
    const char* title;
  } cases[] = {
      {1, "", true, 0, "t"},    // a cleared page cell stores page 0
      {1, "  ", true, 0, "t"},  // blank counts as empty
      {1, "7", false, 7, "t"},  // the same page is no change
      {1, "12", true, 12, "t"},
      {1, ".", false, 7, "t"},  // the filter lets "." through; it is refused, the page stays
      {1, "1.5", false, 7, "t"},
      {0, "t", false, 7, "t"},  // the same title is no change
      {0, "new", true, 7, "new"},
      {0, "", true, 7, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("column ") + std::to_string(c.column) + " '" + c.text + "'");
    TOutlineNode node;
    node.title = "t";
    node.page = 7;
    EXPECT_EQ(StoreOutlineCell(node, c.column, c.text), c.stored);
    EXPECT_EQ(node.changed, c.stored);
    EXPECT_EQ(node.page, c.page);
    EXPECT_EQ(node.title, c.title);
  }
}

TEST(OutlineTree, CellTextsAndTitleLimit) {
  TOutlineNode node;
  node.title = "Title";
  node.page = 42;
  EXPECT_EQ(OutlineCellText(node, 0), "Title");
  EXPECT_EQ(OutlineCellText(node, 1), "42");
  std::string longTitle;
  for (int i = 0; i < 1100; ++i) longTitle += "é";
  StoreOutlineCell(node, 0, longTitle);
  EXPECT_EQ(node.title.size(), 2u * kMaxOutlineTitle);  // characters, not bytes
}

TEST(OutlineTree, PageKeyFilter) {
  for (char32_t allowed : {U'\b', U'.', U'0', U'5', U'9'}) EXPECT_TRUE(OutlinePageKeyAllowed(allowed));
  for (char32_t refused : {U'a', U'-', U',', U' ', U'+', U'٣'}) EXPECT_FALSE(OutlinePageKeyAllowed(refused));
}

}  // namespace
