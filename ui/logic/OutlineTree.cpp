#include "ui/logic/OutlineTree.h"

#include <algorithm>
#include <set>
#include <stdexcept>

#include "model/NymLog.h"
#include "model/NymUtils.h"
#include "model/UILang.h"
#include "platform/files.h"
#include "platform/text.h"
#include "platform/ui_services.h"
#include "platform/xml.h"

namespace {

struct TReadLimits {
  int count = 0;
};

// Reads the element children of a node into entries; throws std::runtime_error at the first bad
// entry, leaving the entries read before it in place.
void ReadEntries(platform::XmlNode node, std::vector<TTocEntry>& entries, int depth, TReadLimits& limits) {
  for (platform::XmlNode child : node.ChildElements()) {
    if (depth > kMaxTocDepth) throw std::runtime_error("entries nested deeper than " + std::to_string(kMaxTocDepth));
    if (++limits.count > kMaxOutlineEntries)
      throw std::runtime_error("more than " + std::to_string(kMaxOutlineEntries) + " entries");
    if (!child.HasAttribute("page") || !child.HasAttribute("value"))
      throw std::runtime_error("entry \"" + child.Name() + "\" lacks \"page\" or \"value\"");
    int page = 0;
    const std::string pageText = child.Attribute("page");
    if (!TryParseInt(pageText, page)) throw std::runtime_error("\"" + pageText + "\" is not a valid integer value");
    TTocEntry& entry = entries.emplace_back();
    entry.page = page;
    entry.title = child.Attribute("value");
    ReadEntries(child, entry.children, depth + 1, limits);
  }
}

void AddEntries(const std::vector<TTocEntry>& entries, TOutlineNode* parent,
                std::vector<std::unique_ptr<TOutlineNode>>& siblings) {
  for (const TTocEntry& entry : entries) {
    auto node = std::make_unique<TOutlineNode>();
    node->title = entry.title;
    node->page = entry.page;
    node->parent = parent;
    node->expanded = true;
    AddEntries(entry.children, node.get(), node->children);
    siblings.push_back(std::move(node));
  }
}

void RenumberNodes(const std::vector<std::unique_ptr<TOutlineNode>>& nodes, const TPageRenumbering& renumbering) {
  for (const auto& node : nodes) {
    node->page = renumbering.Nearest(node->page);
    RenumberNodes(node->children, renumbering);
  }
}

void CollectEntries(const std::vector<std::unique_ptr<TOutlineNode>>& nodes, std::vector<TTocEntry>& entries) {
  for (const auto& node : nodes) {
    TTocEntry& entry = entries.emplace_back();
    entry.page = node->page;
    entry.title = node->title;
    CollectEntries(node->children, entry.children);
  }
}

int CountNodes(const std::vector<std::unique_ptr<TOutlineNode>>& nodes) {
  int count = 0;
  for (const auto& node : nodes) count += 1 + CountNodes(node->children);
  return count;
}

// The first characters of a UTF-8 text, at most count of them.
std::string FirstCharacters(const std::string& text, int count) {
  size_t at = 0;
  for (int n = 0; n < count && at < text.size(); ++n) {
    ++at;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
  }
  return text.substr(0, at);
}

}  // namespace

TOutlineLoadResult ReadOutlineFile(const std::filesystem::path& File) {
  TOutlineLoadResult result;
  if (!platform::FileExists(File)) return result;
  result.state = TOutlineLoadState::Complete;
  try {
    const platform::XmlDocument doc = platform::XmlDocument::LoadFromFile(File);
    TReadLimits limits;
    ReadEntries(doc.Root(), result.entries, 1, limits);
  } catch (const std::exception& error) {
    result.state = TOutlineLoadState::Damaged;
    result.error = error.what();
  }
  return result;
}

TOutlineNode* TOutlineTree::Top(int row) const {
  return row >= 0 && row < TopCount() ? top_[static_cast<size_t>(row)].get() : nullptr;
}

const std::vector<std::unique_ptr<TOutlineNode>>& TOutlineTree::ChildrenOf(const TOutlineNode* parent) const {
  return parent ? parent->children : top_;
}

std::vector<std::unique_ptr<TOutlineNode>>& TOutlineTree::SiblingsOf(TOutlineNode* parent) {
  return parent ? parent->children : top_;
}

int TOutlineTree::Count() const { return CountNodes(top_); }

void TOutlineTree::Assign(const std::vector<TTocEntry>& Entries, bool Complete) {
  top_.clear();
  AddEntries(Entries, nullptr, top_);
  complete_ = Complete;
}

void TOutlineTree::Clear() {
  top_.clear();
  complete_ = true;
}

int TOutlineTree::RowOf(const TOutlineNode* node) const {
  if (!node) return -1;
  const auto& siblings = ChildrenOf(node->parent);
  for (size_t i = 0; i < siblings.size(); ++i)
    if (siblings[i].get() == node) return static_cast<int>(i);
  return -1;
}

TOutlinePlace TOutlineTree::PlaceForAdd() const { return {nullptr, TopCount()}; }

std::optional<TOutlinePlace> TOutlineTree::PlaceForInsert(const TOutlineNode* focused) const {
  const int row = RowOf(focused);
  if (row < 0) return std::nullopt;
  return TOutlinePlace{focused->parent, row + 1};
}

std::optional<TOutlinePlace> TOutlineTree::PlaceForInsertSub(TOutlineNode* focused) const {
  if (RowOf(focused) < 0) return std::nullopt;
  return TOutlinePlace{focused, static_cast<int>(focused->children.size())};
}

TOutlineNode* TOutlineTree::InsertNode(const TOutlinePlace& place, const std::string& title, int previewPage) {
  auto& siblings = SiblingsOf(place.parent);
  const int row = std::clamp(place.row, 0, static_cast<int>(siblings.size()));
  auto node = std::make_unique<TOutlineNode>();
  node->title = title;
  node->page = previewPage + 1;
  node->parent = place.parent;
  TOutlineNode* made = node.get();
  siblings.insert(siblings.begin() + row, std::move(node));
  return made;
}

void TOutlineTree::DeleteNode(TOutlineNode* node) {
  if (!node) return;
  auto& siblings = SiblingsOf(node->parent);
  auto at = std::find_if(siblings.begin(), siblings.end(), [node](const auto& item) { return item.get() == node; });
  if (at != siblings.end()) siblings.erase(at);
}

std::vector<TOutlineNode*> TOutlineTree::TopmostOf(const std::vector<TOutlineNode*>& selected) {
  const std::set<const TOutlineNode*> chosen(selected.begin(), selected.end());
  std::vector<TOutlineNode*> out;
  for (TOutlineNode* node : selected) {
    bool covered = false;
    for (const TOutlineNode* up = node ? node->parent : nullptr; up && !covered; up = up->parent)
      covered = chosen.count(up) > 0;
    if (node && !covered && std::find(out.begin(), out.end(), node) == out.end()) out.push_back(node);
  }
  return out;
}

void TOutlineTree::RenumberPages(const TPageRenumbering& Renumbering) { RenumberNodes(top_, Renumbering); }

bool TOutlineTree::ReadOutline(std::vector<TTocEntry>& Entries) const {
  Entries.clear();
  CollectEntries(top_, Entries);
  return complete_;
}

std::string OutlineCellText(const TOutlineNode& node, int column) {
  return column == 0 ? node.title : std::to_string(node.page);
}

bool StoreOutlineCell(TOutlineNode& node, int column, const std::string& text) {
  if (column == 0) {
    const std::string title = FirstCharacters(text, kMaxOutlineTitle);
    if (title == node.title) return false;
    node.title = title;
    node.changed = true;
    return true;
  }
  std::string number = platform::Trim(text);
  if (number.empty()) number = "0";
  int page = 0;
  if (!TryParseInt(number, page) || page == node.page) return false;
  node.page = page;
  node.changed = true;
  return true;
}

bool OutlinePageKeyAllowed(char32_t character) {
  return character == U'\b' || character == U'.' || (character >= U'0' && character <= U'9');
}

TOutlineLoadResult ReadWorkOutline() { return ReadOutlineFile(WorkTocFile()); }

void ReportDamagedOutline(const TOutlineLoadResult& result) {
  WriteLog("[Outline2VirtualTV]: Error: " + result.error + "; " + std::to_string(result.entries.size()) +
           " top-level entries shown, toc.xml kept");
  platform::Ui().ShowMessage(GetLangConstant("LANG_TOC_DAMAGED"), GetLangConstant("LANG_INFO"),
                             platform::MessageButtons::Ok, platform::MessageIcon::Information);
}
