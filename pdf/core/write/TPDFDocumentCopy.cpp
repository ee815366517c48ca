// Copying pages from another document with every object they use, and the document's AcroForm.
//
// Values are copied object by object (not through their PDF text, which would round numbers to the
// store's decimals). Each reference of a copy is renumbered: a reference to a source page that is not
// copied becomes null (a link to it leads nowhere rather than to some other object of the copy), a
// copied page points to its new page, and any other object is copied once as a new indirect object of
// the target. The copy runs over a work list, not by
// recursion, so long chains and cycles of references end.
#include <algorithm>
#include <deque>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "pdf/core/file/TPDFDocument.h"
#include "pdf/core/objects/VellixNumberLists.h"
#include "pdf/core/page/TPDFForm.h"
#include "pdf/core/page/TPDFPageTree.h"

namespace {

class PageCopier {
 public:
  PageCopier(TPDFDocument& source, TPDFDocument& target) : source_(source), target_(target) {}

  void MapPage(int32_t sourceNumber, int32_t targetNumber) { map_[sourceNumber] = targetNumber; }
  void NoteNotCopied(int32_t sourceNumber) { notCopied_.insert(sourceNumber); }
  // The number of the first copied source object whose value was lost on reading; 0 when none.
  int32_t Damaged() const { return damaged_; }

  // A copy of the source value in the target's store with its references renumbered; objects it
  // refers to are copied when Finish runs.
  TPDFObject* Copy(TPDFObject* value) {
    if (IsNotCopiedPage(value)) return target_.Store().NewNull();
    TPDFObject* copy = target_.Store().CopyObject(value);
    Renumber(copy);
    return copy;
  }

  // Copies every object that the copies made so far refer to, and what those refer to in turn.
  void Finish() {
    while (!pending_.empty()) {
      const auto [sourceNumber, indObj] = pending_.front();
      pending_.pop_front();
      TPDFIndObj* sourceObj = source_.FindIndObj(sourceNumber);
      TPDFObject* value = nullptr;
      if (sourceObj) {
        // Values of an encrypted source are copied plain (the copy is written unencrypted).
        if (source_.EncryptionState() == 1 && !source_.FileKey().empty()) sourceObj->Decrypt();
        value = sourceObj->GetObject();
        if (sourceObj->damaged && damaged_ == 0) damaged_ = sourceNumber;
      }
      // A reference to an object the source does not have becomes a null object.
      indObj->SetObject(value ? Copy(value) : target_.Store().NewNull());
    }
  }

 private:
  void Renumber(TPDFObject* root) {
    std::vector<std::pair<TPDFObject*, int>> stack{{root, 0}};
    while (!stack.empty()) {
      auto [object, depth] = stack.back();
      stack.pop_back();
      if (!object || depth > TPDFStructure::kMaxNesting) continue;
      switch (object->Kind()) {
        case TPDFKind::IndRef: {
          auto* ref = static_cast<TPDFIndRef*>(object);
          ref->SetReference(TargetNumber(ref->GetNumber()), 0);
          break;
        }
        case TPDFKind::Array: {
          auto* array = static_cast<TPDFArray*>(object);
          for (int32_t i = 0; i < array->GetCount(); ++i) {
            if (IsNotCopiedPage(array->GetItem(i)))
              array->SetItem(i, target_.Store().NewNull());
            else
              stack.emplace_back(array->GetItem(i), depth + 1);
          }
          break;
        }
        case TPDFKind::Dictionary: {
          auto* dict = static_cast<TPDFDictionary*>(object);
          std::vector<std::string> toNull;
          for (int32_t i = 0; i < dict->GetCount(); ++i) {
            TPDFName* key = nullptr;
            TPDFObject* value = nullptr;
            dict->GetEntry(i, key, value);
            if (key && IsNotCopiedPage(value))
              toNull.push_back(key->GetValue());
            else
              stack.emplace_back(value, depth + 1);
          }
          for (const std::string& key : toNull) dict->SetValue(key, target_.Store().NewNull());
          break;
        }
        case TPDFKind::Stream:
          stack.emplace_back(static_cast<TPDFStream*>(object)->GetDictionary(), depth + 1);
          break;
        default:
          break;
      }
    }
  }

  bool IsNotCopiedPage(TPDFObject* value) const {
    auto* ref = PDFCast<TPDFIndRef>(value);
    return ref && notCopied_.count(ref->GetNumber()) != 0;
  }

  int32_t TargetNumber(int32_t sourceNumber) {
    if (auto it = map_.find(sourceNumber); it != map_.end()) return it->second;
    // The number is taken before the object is copied, so that a cycle back to it ends here.
    TPDFIndObj* placeholder = target_.NewIndObj(target_.Store().NewNull());
    map_[sourceNumber] = placeholder->objectNumber;
    pending_.emplace_back(sourceNumber, placeholder);
    return placeholder->objectNumber;
  }

  TPDFDocument& source_;
  TPDFDocument& target_;
  std::unordered_map<int32_t, int32_t> map_;
  std::unordered_set<int32_t> notCopied_;
  std::deque<std::pair<int32_t, TPDFIndObj*>> pending_;
  int32_t damaged_ = 0;
};

// Sets the page's own entry to the inherited value (a copy), or to the fallback when none is inherited.
// The fallback is made only when it is used: objects made for nothing would stay in the store until
// the document closes, one set for every copy of the page.
template <typename MakeFallback>
void MakeExplicit(TPDFPageTree& tree, TPDFDictionary* page, std::string_view key, MakeFallback fallback) {
  if (page->GetValue(key)) return;
  TPDFObject* inherited = tree.FindInheritedValue(page, key);
  TPDFStructure& store = page->Owner();
  page->SetValue(key, inherited ? store.CopyObject(inherited) : fallback());
}

}  // namespace

bool TPDFDocument::CopyPages(TPDFDocument& source, std::string_view range) {
  errorText_.clear();
  TPDFPageTree* sourceTree = source.PageTree();
  if (!sourceTree || !pageTree_ || &source == this) return false;
  const int32_t sourceCount = source.PageCount();
  const TVellixPageList pages = TextToPageList(range, 1, sourceCount, false, false, false, false, true);
  if (pages.empty() || !pageTree_->GetRoot()) return false;

  // Source page objects, in page order; a tree that ends before its /Count ends the list there.
  std::vector<TPDFIndRef*> sourceRefs = sourceTree->PageReferences();
  if (static_cast<int32_t>(sourceRefs.size()) > sourceCount) sourceRefs.resize(static_cast<size_t>(sourceCount));
  std::vector<int32_t> selected;
  for (int32_t page : pages)
    if (page >= 1 && page <= static_cast<int32_t>(sourceRefs.size())) selected.push_back(page);
  if (selected.empty()) return false;
  // A page whose content could not be read is not copied as an empty page.
  for (int32_t page : selected) {
    auto* dictionary = PDFCast<TPDFDictionary>(sourceRefs[static_cast<size_t>(page) - 1]->GetTarget());
    const std::vector<int32_t>* lost = dictionary ? sourceTree->ReplacedContents(dictionary) : nullptr;
    for (int32_t number : lost ? *lost : std::vector<int32_t>{}) {
      const TPDFIndObj* indObj = source.FindIndObj(number);
      if (indObj && indObj->damaged) {
        errorText_ = "damaged object " + std::to_string(number);
        return false;
      }
    }
  }

  const int32_t k = PageCount();
  const int32_t n = static_cast<int32_t>(selected.size());
  pageTree_->NewPages(k + 1, n, 612, 792);
  if (PageCount() != k + n) return false;
  // The last page before the new ones (the blank page of a new document) goes.
  int32_t base = k + 1;
  if (k >= 1) {
    pageTree_->DeletePages(k, 1);
    base = k;
  }

  PageCopier copier(source, *this);
  std::unordered_set<int32_t> selectedSet(selected.begin(), selected.end());
  std::vector<TPDFDictionary*> targetPages;
  for (int32_t i = 0; i < n; ++i) {
    TPDFIndRef* targetRef = pageTree_->GetPageReference(base + i);
    TPDFDictionary* targetPage = pageTree_->GetPageDictionary(base + i);
    if (!targetRef || !targetPage) return false;
    targetPages.push_back(targetPage);
    copier.MapPage(sourceRefs[static_cast<size_t>(selected[static_cast<size_t>(i)]) - 1]->GetNumber(),
                   targetRef->GetNumber());
  }
  for (int32_t page = 1; page <= static_cast<int32_t>(sourceRefs.size()); ++page)
    if (!selectedSet.count(page)) copier.NoteNotCopied(sourceRefs[static_cast<size_t>(page) - 1]->GetNumber());

  TPDFStructure& sourceStore = source.Store();
  for (int32_t i = 0; i < n; ++i) {
    const int32_t page = selected[static_cast<size_t>(i)];
    TPDFIndRef* ref = sourceRefs[static_cast<size_t>(page) - 1];
    if (source.EncryptionState() == 1 && !source.FileKey().empty())
      source.DecryptPageGraph(ref->GetNumber(), ref->GetGeneration());
    auto* sourcePage = PDFCast<TPDFDictionary>(ref->GetTarget());
    TPDFDictionary* targetPage = targetPages[static_cast<size_t>(i)];
    if (!sourcePage) continue;
    MakeExplicit(*sourceTree, sourcePage, "MediaBox", [&] { return sourceStore.ParseObject("[ 0 0 612 792 ]"); });
    MakeExplicit(*sourceTree, sourcePage, "CropBox",
                 [&] { return sourceStore.CopyObject(sourcePage->GetValue("MediaBox")); });
    MakeExplicit(*sourceTree, sourcePage, "Rotate", [&] { return sourceStore.NewNumeric(0); });
    MakeExplicit(*sourceTree, sourcePage, "Resources", [&] { return sourceStore.NewDictionary(); });
    // Every entry but Parent: the page keeps its place in this tree, and the source's tree nodes
    // would only be dead weight in the copy.
    for (int32_t e = 0; e < sourcePage->GetCount(); ++e) {
      TPDFName* key = nullptr;
      TPDFObject* value = nullptr;
      sourcePage->GetEntry(e, key, value);
      if (!key || !value || key->GetValue() == "Parent") continue;
      targetPage->SetValue(key->GetValue(), copier.Copy(value));
    }
  }

  if (source.ReadAcroForm() && source.AcroForm() && source.AcroForm()->acroForm) {
    NewAcroForm();
    auto* catalog = PDFCast<TPDFDictionary>(trailer_->GetValue("Root", true));
    auto* targetForm = catalog ? PDFCast<TPDFDictionary>(catalog->GetValue("AcroForm", true)) : nullptr;
    TPDFDictionary* sourceForm = source.AcroForm()->acroForm;
    if (targetForm) {
      for (int32_t e = 0; e < sourceForm->GetCount(); ++e) {
        TPDFName* key = nullptr;
        TPDFObject* value = nullptr;
        sourceForm->GetEntry(e, key, value);
        if (key && value) targetForm->SetValue(key->GetValue(), copier.Copy(value));
      }
    }
    ReadAcroForm();
  }
  copier.Finish();
  // A copied page would silently lose what the damaged object held (its text, say).
  if (copier.Damaged() != 0) {
    errorText_ = "damaged object " + std::to_string(copier.Damaged());
    return false;
  }
  // The page layer takes the copied contents and annotations of its current page afresh.
  pageTree_->SelectPage(std::max(1, base));
  return true;
}

bool TPDFDocument::ReadAcroForm() {
  if (acroFormRead_) return acroForm_ != nullptr;
  acroFormRead_ = 1;
  auto* catalog = PDFCast<TPDFDictionary>(trailer_->GetValue("Root", true));
  auto* dictionary = catalog ? PDFCast<TPDFDictionary>(catalog->GetValue("AcroForm", true)) : nullptr;
  if (dictionary) {
    auto form = std::make_unique<TPDFForm>();
    form->numberObject = [this](TPDFObject* object) {
      int32_t number = 0, generation = 0;
      if (store_->OnNumberObject) store_->OnNumberObject(*store_, object, number, generation);
    };
    form->fontReference = [this](int32_t index) { return AddFormFont(index); };
    acroForm_ = std::move(form);
    acroForm_->Read(dictionary);
  }
  return acroForm_ != nullptr;
}

void TPDFDocument::NewAcroForm() {
  acroFormRead_ = 0;
  TPDFDictionary* catalog = GetCatalog();
  if (catalog->GetValue("AcroForm")) return;
  TPDFDictionary* form = store_->NewDictionary();
  form->SetValue("Fields", store_->NewArray());
  catalog->SetValue("AcroForm", NewIndirect(form));
}
