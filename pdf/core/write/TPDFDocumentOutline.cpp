// Reading a document's navigation: the outline tree, named destinations (the catalog's Dests and the
// Dests name tree) and the position of a page in the page tree.
#include <algorithm>
#include <cstdint>
#include <unordered_set>

#include "pdf/core/file/TPDFDocument.h"
#include "pdf/core/page/TPDFPageTree.h"

namespace {

// Name trees and page trees deeper than this are not followed.
constexpr int kMaxTreeDepth = 64;

TPDFObject* Resolved(TPDFObject* object) {
  if (auto* ref = PDFCast<TPDFIndRef>(object)) return ref->GetTarget();
  return object;
}

TPDFDictionary* ItemDictionary(TPDFIndRef* item) { return item ? PDFCast<TPDFDictionary>(item->GetTarget()) : nullptr; }

TPDFIndRef* ReferenceEntry(TPDFIndRef* item, std::string_view key) {
  try {
    TPDFDictionary* dict = ItemDictionary(item);
    return dict ? PDFCast<TPDFIndRef>(dict->GetValue(key)) : nullptr;
  } catch (...) {
    return nullptr;
  }
}

TPDFObject* LookupNameTree(TPDFDictionary* node, const std::string& name, int depth) {
  std::unordered_set<const TPDFDictionary*> seen;
  while (node && depth < kMaxTreeDepth && seen.insert(node).second) {
    TPDFObject* kidsValue = node->GetValue("Kids");
    TPDFObject* namesValue = node->GetValue("Names");
    if ((kidsValue != nullptr) == (namesValue != nullptr)) return nullptr;
    if (auto* names = PDFCast<TPDFArray>(Resolved(namesValue))) {
      if (names->GetCount() < 2) return nullptr;
      TPDFObject* found = nullptr;
      for (int32_t i = 0; i + 1 < names->GetCount(); i += 2) {
        auto* key = PDFCast<TPDFString>(Resolved(names->GetItem(i)));
        if (key && key->GetValue() == name) found = names->GetItem(i + 1);
      }
      return found;
    }
    auto* kids = PDFCast<TPDFArray>(Resolved(kidsValue));
    if (!kids) return nullptr;
    TPDFDictionary* next = nullptr;
    for (int32_t i = 0; i < kids->GetCount() && !next; ++i) {
      auto* ref = PDFCast<TPDFIndRef>(kids->GetItem(i));
      auto* kid = ref ? PDFCast<TPDFDictionary>(ref->GetTarget()) : nullptr;
      if (!kid) continue;
      auto* limits = PDFCast<TPDFArray>(Resolved(kid->GetValue("Limits")));
      if (!limits || limits->GetCount() != 2) continue;
      auto* low = PDFCast<TPDFString>(Resolved(limits->GetItem(0)));
      auto* high = PDFCast<TPDFString>(Resolved(limits->GetItem(1)));
      if (low && high && low->GetValue() <= name && name <= high->GetValue()) next = kid;
    }
    node = next;
    ++depth;
  }
  return nullptr;
}

}  // namespace

TPDFObject* NameTreeLookup(TPDFDictionary* node, const std::string& name) {
  try {
    return LookupNameTree(node, name, 0);
  } catch (...) {
    return nullptr;
  }
}

TPDFIndRef* TPDFDocument::GetOutlines() {
  TPDFDictionary* catalog = GetCatalog();
  if (auto* ref = PDFCast<TPDFIndRef>(catalog->GetValue("Outlines"))) {
    auto* target = PDFCast<TPDFDictionary>(ref->GetTarget());
    const bool wrongType = target && target->GetValue("Type") && target->GetTypeName() != "Outlines";
    if (!wrongType) return ref;
  }
  TPDFIndRef* made = NewIndirect(store_->NewDictionary());
  catalog->SetValue("Outlines", made);
  return made;
}

TPDFIndRef* TPDFDocument::OutlineFirst() {
  try {
    return ReferenceEntry(GetOutlines(), "First");
  } catch (...) {
    return nullptr;
  }
}

TPDFIndRef* TPDFDocument::OutlineChild(TPDFIndRef* item) { return ReferenceEntry(item, "First"); }

TPDFIndRef* TPDFDocument::OutlineNext(TPDFIndRef* item) { return ReferenceEntry(item, "Next"); }

std::u16string TPDFDocument::OutlineTitle(TPDFIndRef* item) {
  try {
    TPDFDictionary* dict = ItemDictionary(item);
    auto* title = dict ? PDFCast<TPDFString>(dict->GetValue("Title", true)) : nullptr;
    return title ? title->GetUnicodeValue() : std::u16string();
  } catch (...) {
    return {};
  }
}

TPDFObject* TPDFDocument::OutlineDest(TPDFIndRef* item) {
  try {
    TPDFDictionary* dict = ItemDictionary(item);
    return dict ? dict->GetValue("Dest", true) : nullptr;
  } catch (...) {
    return nullptr;
  }
}

TPDFObject* TPDFDocument::OutlineAction(TPDFIndRef* item) {
  try {
    TPDFDictionary* dict = ItemDictionary(item);
    return dict ? PDFCast<TPDFDictionary>(dict->GetValue("A", true)) : nullptr;
  } catch (...) {
    return nullptr;
  }
}

int32_t TPDFDocument::OutlineTargetPage(TPDFIndRef* item) {
  try {
    if (TPDFObject* dest = OutlineDest(item)) return DestinationPage(dest);
    // Only a GoTo action leads to a page of this document; GoToR, URI and the others lead elsewhere.
    auto* action = PDFCast<TPDFDictionary>(OutlineAction(item));
    if (!action) return 0;
    auto* kind = PDFCast<TPDFName>(action->GetValue("S", true));
    if (!kind || kind->GetValue() != "GoTo") return 0;
    return DestinationPage(action->GetValue("D", true));
  } catch (...) {
    return 0;
  }
}

TPDFArray* TPDFDocument::DestinationArray(TPDFObject* destination) {
  destination = Resolved(destination);
  // A name or string names a destination; what it names may again be a dictionary with D.
  for (int hop = 0; hop < 4 && destination; ++hop) {
    if (auto* name = PDFCast<TPDFName>(destination)) {
      destination = Resolved(NamedDestination(name->GetValue()));
    } else if (auto* text = PDFCast<TPDFString>(destination)) {
      destination = Resolved(NamedDestination(text->GetValue()));
    } else if (auto* dict = PDFCast<TPDFDictionary>(destination)) {
      destination = Resolved(dict->GetValue("D"));
    } else {
      break;
    }
  }
  return PDFCast<TPDFArray>(destination);
}

int32_t TPDFDocument::DestinationPage(TPDFObject* destination) {
  TPDFArray* array = DestinationArray(destination);
  if (!array || array->GetCount() == 0) return 0;
  TPDFObject* first = array->GetItem(0);
  if (auto* ref = PDFCast<TPDFIndRef>(first)) {
    if (!PDFCast<TPDFDictionary>(ref->GetTarget())) return 0;
    return PagesBefore(ref) + 1;
  }
  // Destinations of other documents' pages count pages from 0.
  if (auto* number = PDFCast<TPDFNumeric>(first)) return PageNumberOfIndex(number->GetInteger());
  return 0;
}

int32_t TPDFDocument::PagesBefore(TPDFIndRef* page) {
  // The counts come from the file: they are summed in 64 bits and the result kept below the limit, so
  // that the page number (one more) fits.
  int64_t total = 0;
  std::unordered_set<int32_t> seen;
  TPDFIndRef* current = page;
  for (int depth = 0; current && depth < kMaxTreeDepth && seen.insert(current->GetNumber()).second; ++depth) {
    auto* dict = PDFCast<TPDFDictionary>(current->GetTarget());
    if (!dict) break;
    auto* parentRef = PDFCast<TPDFIndRef>(dict->GetValue("Parent"));
    auto* parent = parentRef ? PDFCast<TPDFDictionary>(parentRef->GetTarget()) : nullptr;
    auto* kids = parent ? PDFCast<TPDFArray>(parent->GetValue("Kids", true)) : nullptr;
    if (!kids) break;
    const std::string text = current->ToText();
    for (int32_t i = 0; i < kids->GetCount(); ++i) {
      TPDFObject* item = kids->GetItem(i);
      if (item->ToText() == text) break;
      auto* kid = PDFCast<TPDFIndRef>(item) ? PDFCast<TPDFDictionary>(Resolved(item)) : nullptr;
      if (!kid) continue;
      const std::string type = kid->GetTypeName();
      if (type == "Pages") {
        if (auto* count = PDFCast<TPDFNumeric>(kid->GetValue("Count", true))) total += std::max(0, count->GetInteger());
      } else if (type == "Page") {
        ++total;
      }
    }
    current = parentRef;
  }
  return static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX - 1));
}

std::vector<TPDFOutlineEntry> TPDFDocument::ReadOutlineTree(int32_t maxLevel, size_t maxItems) {
  std::vector<TPDFOutlineEntry> out;
  try {
    auto* catalog = PDFCast<TPDFDictionary>(trailer_->GetValue("Root", true));
    auto* root = catalog ? PDFCast<TPDFIndRef>(catalog->GetValue("Outlines")) : nullptr;
    std::unordered_set<int32_t> seen;
    if (root) seen.insert(root->GetNumber());
    // (item, level) pending, the next sibling of an item pushed before its first child.
    std::vector<std::pair<TPDFIndRef*, int32_t>> stack;
    if (TPDFIndRef* first = ReferenceEntry(root, "First")) stack.emplace_back(first, 1);
    while (!stack.empty() && out.size() < maxItems) {
      auto [item, level] = stack.back();
      stack.pop_back();
      if (!item || level > maxLevel || !seen.insert(item->GetNumber()).second) continue;
      if (!ItemDictionary(item)) continue;
      out.push_back({level, OutlineTitle(item), OutlineTargetPage(item)});
      stack.emplace_back(OutlineNext(item), level);
      stack.emplace_back(OutlineChild(item), level + 1);
    }
  } catch (...) {
  }
  return out;
}

TPDFDictionary* TPDFDocument::NamesEntry(std::string_view key) {
  auto* catalog = PDFCast<TPDFDictionary>(trailer_->GetValue("Root", true));
  auto* names = catalog ? PDFCast<TPDFDictionary>(catalog->GetValue("Names", true)) : nullptr;
  return names ? PDFCast<TPDFDictionary>(names->GetValue(key, true)) : nullptr;
}

TPDFObject* TPDFDocument::NamedDestination(const std::string& name) {
  try {
    auto* catalog = PDFCast<TPDFDictionary>(trailer_->GetValue("Root", true));
    if (auto* dests = catalog ? PDFCast<TPDFDictionary>(catalog->GetValue("Dests", true)) : nullptr)
      if (TPDFObject* value = dests->GetValue(name, true)) return value;
    return Resolved(NameTreeLookup(NamesEntry("Dests"), name));
  } catch (...) {
    return nullptr;
  }
}
