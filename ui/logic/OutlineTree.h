#pragma once
// The table of contents as the Design tab edits it: a tree of entries (title and 1-based page), filled
// from the working book's toc.xml, edited in place and handed to the rebuild, which writes toc.xml
// back from it. The Qt tree view shows this tree through a model and calls the operations below;
// every rule (where a new entry goes, what a cell edit stores, which keys the page cell takes) is here.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/PageRenumbering.h"
#include "production/TocFile.h"
#include "ui/logic/WorkingBook.h"

struct TOutlineNode {
  uint8_t kind = 1;  // the cell editor's kind: 1 is a one-line text box (the only kind made)
  std::string title;
  int32_t page = 0;  // counted from 1
  bool changed = false;
  bool expanded = false;
  TOutlineNode* parent = nullptr;
  std::vector<std::unique_ptr<TOutlineNode>> children;
};

// Where a new node goes: the parent (none: top level) and the row among its children.
struct TOutlinePlace {
  TOutlineNode* parent = nullptr;
  int row = 0;
};

// What reading toc.xml gave.
enum class TOutlineLoadState {
  Missing,   // no file: the tree is left as it is
  Complete,  // every entry read
  Damaged    // reading stopped at a bad entry (or the file is no XML): the entries before it only
};

struct TOutlineLoadResult {
  TOutlineLoadState state = TOutlineLoadState::Missing;
  std::vector<TTocEntry> entries;
  std::string error;  // for Damaged: what was wrong, for the log
};

// Reads toc.xml for the tree: the root's element children are the top-level entries, each with the
// attributes "page" (a whole number) and "value" (the title); their element children are their
// sub-entries. An entry without one of them, or with a page that is no whole number, ends the reading.
// Deeper than kMaxTocDepth levels, or more than kMaxOutlineEntries entries, counts as damaged too.
TOutlineLoadResult ReadOutlineFile(const std::filesystem::path& File);

constexpr int kMaxOutlineEntries = 100000;
constexpr int kMaxOutlineTitle = 1023;  // characters the cell editor takes

class TOutlineTree : public TOutlineSource {
 public:
  TOutlineTree() = default;
  TOutlineTree(const TOutlineTree&) = delete;
  TOutlineTree& operator=(const TOutlineTree&) = delete;

  int TopCount() const { return static_cast<int>(top_.size()); }
  TOutlineNode* Top(int row) const;
  // The children of a parent (none: the top level).
  const std::vector<std::unique_ptr<TOutlineNode>>& ChildrenOf(const TOutlineNode* parent) const;
  int Count() const;  // all nodes
  // The node's place among its parent's children (or among the top-level nodes); -1 when not in the tree.
  int RowOf(const TOutlineNode* node) const;

  // Replaces the whole tree by the entries, every node expanded. Complete false keeps the tree from
  // being written back: the rebuild then leaves toc.xml as it is (see ReadOutline).
  void Assign(const std::vector<TTocEntry>& Entries, bool Complete);
  void Clear();
  bool Complete() const { return complete_; }

  // The three buttons' places; none when the button does nothing (insert needs a focused node).
  TOutlinePlace PlaceForAdd() const;
  std::optional<TOutlinePlace> PlaceForInsert(const TOutlineNode* focused) const;
  std::optional<TOutlinePlace> PlaceForInsertSub(TOutlineNode* focused) const;
  // A new node at the place: page := preview page + 1 (the preview counts from 0), the title given.
  TOutlineNode* InsertNode(const TOutlinePlace& place, const std::string& title, int previewPage);
  // Deletes the node with its sub-nodes.
  void DeleteNode(TOutlineNode* node);
  // Of the selected nodes, those with no selected ancestor: deleting them deletes the rest.
  static std::vector<TOutlineNode*> TopmostOf(const std::vector<TOutlineNode*>& selected);

  // After pages were moved or deleted: every entry leads to the page it led to (or to the page that
  // took a deleted page's place).
  void RenumberPages(const TPageRenumbering& Renumbering);

  // TOutlineSource: the tree in tree order; false while the tree holds only part of a damaged file.
  bool ReadOutline(std::vector<TTocEntry>& Entries) const override;

 private:
  std::vector<std::unique_ptr<TOutlineNode>>& SiblingsOf(TOutlineNode* parent);
  std::vector<std::unique_ptr<TOutlineNode>> top_;
  bool complete_ = true;
};

// The cell editor's rules. Column 0 is the title, column 1 the page.
std::string OutlineCellText(const TOutlineNode& node, int column);
// Stores what the editor holds when editing ends. True when the node changed (it is then marked
// changed). A page text that is blank counts as 0; one that is no whole number is refused and the
// page stays. Titles are cut to kMaxOutlineTitle characters.
bool StoreOutlineCell(TOutlineNode& node, int column, const std::string& text);
// The page cell takes only Backspace, "." and the digits.
bool OutlinePageKeyAllowed(char32_t character);

// The working book's toc.xml read for the tree (Outline2VirtualTV's reading step).
TOutlineLoadResult ReadWorkOutline();
// Tells the user, and the log, that toc.xml is damaged: the tree shows the entries before the bad one,
// and the file stays as it is until the outline is loaded again.
void ReportDamagedOutline(const TOutlineLoadResult& result);
