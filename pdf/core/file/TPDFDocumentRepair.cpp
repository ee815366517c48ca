// Reading a damaged file: the cross-reference checked against the file, read again with its offsets
// moved, or rebuilt from the objects a scan finds; the trailer, catalog and information dictionary
// recovered; object streams indexed; and, when the page tree reaches no page, the file's pages
// collected into a new one. The file bytes are never changed; what is mended lives in the document
// and is written out clean by a save.
#include <algorithm>
#include <climits>
#include <unordered_map>
#include <unordered_set>

#include "pdf/core/file/TPDFDocument.h"
#include "pdf/core/file/TPDFReaderRecords.h"
#include "pdf/core/page/TPDFPageTree.h"

namespace {

// How far from its written offset an object's header is looked for when the offsets seem moved.
constexpr int64_t kShiftWindow = 1 << 16;
// Keys a page takes from its ancestors.
constexpr std::string_view kInheritedKeys[] = {"Resources", "MediaBox", "CropBox", "Rotate"};
constexpr int kMaxParentDepth = 64;
constexpr size_t kEntryTableStart = 1000;

void StripTrailer(TPDFDictionary* trailer) {
  for (std::string_view key : {"Prev", "Type", "W", "Index", "Length", "Filter", "DecodeParms", "XRefStm"})
    trailer->Remove(key);
}

}  // namespace

bool TPDFDocument::Repaired() const { return !repairNotes_.empty() || (pageTree_ && pageTree_->MendedPages() > 0); }

std::string TPDFDocument::RepairNote() const {
  std::string note;
  for (const std::string& n : repairNotes_) note += (note.empty() ? "" : "; ") + n;
  if (pageTree_ && pageTree_->MendedPages() > 0)
    note += (note.empty() ? "" : "; ") + std::to_string(pageTree_->MendedPages()) +
            " lost page(s) of the page tree replaced by blank pages";
  return note;
}

void TPDFDocument::NoteRepair(const std::string& note) { repairNotes_.push_back(note); }

bool TPDFDocument::XRefFitsFile() const {
  const std::string_view bytes = fileBytes_;
  int32_t inUse = 0;
  for (int32_t i = 0; i < entryCount_; ++i) {
    const TPDFXRefEntry& e = entries_[static_cast<size_t>(i)];
    if (!e.inUse) continue;
    ++inUse;
    if (!e.compressed && !ObjectHeaderAt(bytes, e.offset, e.number, e.generation)) return false;
  }
  return inUse > 0;
}

bool TPDFDocument::AdoptReading(const TPDFXRefReading& reading) {
  trailer_ = store_->NewDictionary();
  trailerTaken_ = false;
  seenNumbers_.Clear();
  entries_.assign(kEntryTableStart, TPDFXRefEntry());
  entryCount_ = 0;
  sectionOffsets_ = reading.sections;
  for (const TPDFReadEntry& e : reading.entries) OnEntry(e.number, e.value1, e.kind, e.value2);
  for (const std::string& t : reading.trailers) OnTrailer(t);
  entries_.resize(static_cast<size_t>(entryCount_));
  if (!trailer_->GetValue("Root")) return false;
  BuildIndirectObjects();
  return true;
}

bool TPDFDocument::ReadMovedXRef() {
  const std::string_view bytes = fileBytes_;
  // Cheap first: the cross-reference is intact but sits elsewhere than startxref says, or every offset
  // of the file moved by the same amount (a line inserted before the objects, bytes lost).
  if (startXRef_ < 0) startXRef_ = FindStartXRefValue(bytes);
  const int64_t written = startXRef_;
  const int64_t actual = FindLastXRefSection(bytes);
  struct Attempt {
    int64_t start, shift;
  };
  std::vector<Attempt> attempts;
  if (actual >= 0) {
    if (written > 0 && written != actual) attempts.push_back({written, actual - written});
    attempts.push_back({actual, 0});
  }
  for (size_t a = 0; a < attempts.size(); ++a) {
    const Attempt attempt = attempts[a];
    const TPDFXRefReading reading = ReadXRefShifted(bytes, attempt.start, attempt.shift);
    if (!reading.read || reading.trailers.empty()) continue;
    int64_t shift = attempt.shift;
    bool fits = EntriesFitFile(bytes, reading.entries);
    TPDFXRefReading moved;
    if (!fits && attempt.shift == 0) {
      // The section reads but its entries miss their objects by one amount: move them all.
      for (const TPDFReadEntry& e : reading.entries) {
        if (e.kind != 'n') continue;
        bool found = false;
        const int64_t d = FindHeaderShift(bytes, e.value1, e.number, e.value2, kShiftWindow, found);
        if (found && d != 0) {
          moved = ReadXRefShifted(bytes, attempt.start - d, d);
          if (moved.read && EntriesFitFile(bytes, moved.entries)) {
            fits = true;
            shift = d;
          }
        }
        break;
      }
    }
    if (!fits) continue;
    if (!AdoptReading(shift == attempt.shift ? reading : moved)) continue;
    if (shift != 0)
      NoteRepair("cross-reference read with every offset moved by " + std::to_string(shift) + " bytes");
    else if (written != actual)
      NoteRepair("cross-reference found at byte " + std::to_string(actual) + ", not where startxref points");
    return true;
  }
  return false;
}

bool TPDFDocument::RebuildFromScan() {
  const TPDFScanResult scan = ScanForObjects(fileBytes_);
  // The last definition of a number holds.
  std::unordered_map<int32_t, size_t> last;
  for (size_t i = 0; i < scan.objects.size(); ++i) last[scan.objects[i].number] = i;
  entries_.clear();
  entries_.reserve(last.size());
  for (size_t i = 0; i < scan.objects.size(); ++i) {
    const TPDFScannedObject& o = scan.objects[i];
    if (o.number <= 0 || last[o.number] != i) continue;
    TPDFXRefEntry e;
    e.number = o.number;
    e.generation = o.generation;
    e.offset = o.offset;
    e.inUse = 1;
    entries_.push_back(e);
    definedAt_[o.number] = o.offset;
  }
  entryCount_ = static_cast<int32_t>(entries_.size());
  scanned_ = scan.objects;

  // The trailer: the last one that names a catalog, else the last that reads at all.
  TPDFDictionary* chosen = nullptr;
  TPDFDictionary* readable = nullptr;
  for (size_t i = scan.trailers.size(); i-- > 0 && !chosen;) {
    auto* dictionary = PDFCast<TPDFDictionary>(store_->ParseObject(scan.trailers[i]));
    if (!dictionary) continue;
    if (!readable) readable = dictionary;
    if (auto* root = PDFCast<TPDFIndRef>(dictionary->GetValue("Root")); root && last.count(root->GetNumber()))
      chosen = dictionary;
  }
  if (!chosen) chosen = readable;
  const bool anyCatalog = std::any_of(scan.objects.begin(), scan.objects.end(),
                                      [](const TPDFScannedObject& o) { return o.catalog || o.objectStream; });
  if (entries_.empty() || (!chosen && !anyCatalog)) return false;
  trailer_ = chosen ? chosen : store_->NewDictionary();
  StripTrailer(trailer_);
  trailerTaken_ = true;
  BuildIndirectObjects();
  NoteRepair("cross-reference rebuilt from " + std::to_string(entryCount_) + " objects found in the file" +
             (chosen ? "" : " (no trailer)"));
  return true;
}

void TPDFDocument::IndexRepairedObjectStreams() {
  if (scanned_.empty()) return;
  std::unordered_map<int32_t, TPDFIndObj*> byNumber;
  for (const auto& indObj : indObjs_) byNumber[indObj->objectNumber] = indObj.get();
  bool added = false;
  for (const TPDFScannedObject& s : scanned_) {
    if (!s.objectStream) continue;
    TPDFIndObj* streamObj = FindIndObj(s.number);
    // Only the definition that holds; an older copy of the stream lists older objects.
    if (!streamObj || streamObj->compressed || streamObj->offset != s.offset) continue;
    TPDFObjectStream* os = ObjectStreamOf(*streamObj);
    if (!os) continue;
    const size_t pairs = std::min(os->offsets.size() / 2, static_cast<size_t>(std::max(0, os->N)));
    for (size_t k = 0; k < pairs; ++k) {
      const int64_t number = os->offsets[2 * k];
      if (number <= 0 || number > INT32_MAX || number == s.number) continue;
      const auto n = static_cast<int32_t>(number);
      // A later direct definition holds over this one; this one holds over earlier ones.
      auto at = definedAt_.find(n);
      if (at != definedAt_.end() && at->second > s.offset) continue;
      TPDFIndObj* indObj = nullptr;
      if (auto it = byNumber.find(n); it != byNumber.end()) {
        indObj = it->second;
        if (indObj->loaded) continue;
      } else {
        auto made = std::make_unique<TPDFIndObj>(*this);
        indObj = made.get();
        indObjs_.push_back(std::move(made));
        byNumber[n] = indObj;
        added = true;
      }
      indObj->objectNumber = n;
      indObj->generation = 0;
      indObj->offset = 0;
      indObj->length = 0;
      indObj->compressed = 1;
      indObj->decrypted = 1;
      indObj->objectStreamNumber = s.number;
      indObj->index = static_cast<int32_t>(k);
      definedAt_[n] = s.offset;
    }
  }
  if (added) RebuildIndex();
}

void TPDFDocument::RecoverCatalog() {
  if (scanned_.empty()) return;
  auto holds = [&](const TPDFScannedObject& s) {
    TPDFIndObj* indObj = FindIndObj(s.number);
    return indObj && !indObj->compressed && indObj->offset == s.offset ? indObj : nullptr;
  };
  if (!GetPagesRoot()) {
    auto isCatalog = [](TPDFObject* object) {
      auto* d = PDFCast<TPDFDictionary>(object);
      return d && d->GetTypeName() == "Catalog" && PDFCast<TPDFDictionary>(d->GetValue("Pages", true));
    };
    TPDFIndObj* found = nullptr;
    for (size_t i = scanned_.size(); i-- > 0 && !found;)
      if (scanned_[i].catalog)
        if (TPDFIndObj* indObj = holds(scanned_[i]); indObj && isCatalog(indObj->GetObject())) found = indObj;
    // A catalog inside an object stream.
    for (size_t i = indObjs_.size(); i-- > 0 && !found;)
      if (indObjs_[i]->compressed && isCatalog(indObjs_[i]->GetObject())) found = indObjs_[i].get();
    if (found) {
      trailer_->SetValue("Root", store_->NewIndRef(found->objectNumber, found->generation));
      NoteRepair("catalog found as object " + std::to_string(found->objectNumber));
    }
  }
  if (!PDFCast<TPDFDictionary>(trailer_->GetValue("Info", true))) {
    for (size_t i = scanned_.size(); i-- > 0;) {
      if (!scanned_[i].information) continue;
      TPDFIndObj* indObj = holds(scanned_[i]);
      if (!indObj || !PDFCast<TPDFDictionary>(indObj->GetObject())) continue;
      trailer_->SetValue("Info", store_->NewIndRef(indObj->objectNumber, indObj->generation));
      break;
    }
  }
}

TPDFDictionary* TPDFDocument::CollectPages() {
  // Every page object of the file in file order: direct objects by offset, those of object streams at
  // their stream's place.
  struct Found {
    int64_t order;
    TPDFIndObj* indObj;
  };
  std::vector<Found> pages;
  const std::string_view bytes = fileBytes_;
  for (const auto& owned : indObjs_) {
    TPDFIndObj* indObj = owned.get();
    int64_t order = 0;
    if (indObj->compressed) {
      TPDFIndObj* stream = FindIndObj(indObj->objectStreamNumber);
      order = (stream ? int64_t{stream->offset} : 0) * 65536 + indObj->index;
    } else {
      order = int64_t{indObj->offset} * 65536;
      // Objects whose text does not name a page are not parsed.
      if (indObj->offset <= 0 || static_cast<size_t>(indObj->offset) >= bytes.size()) continue;
      const std::string_view text =
          bytes.substr(static_cast<size_t>(indObj->offset),
                       std::min<size_t>(static_cast<size_t>(std::max(0, indObj->length)), 4096));
      if (text.find("/Page") == std::string_view::npos) continue;
    }
    auto* dictionary = PDFCast<TPDFDictionary>(indObj->GetObject());
    if (dictionary && dictionary->GetTypeName() == "Page") pages.push_back({order, indObj});
  }
  if (pages.empty()) return nullptr;
  std::stable_sort(pages.begin(), pages.end(), [](const Found& a, const Found& b) { return a.order < b.order; });

  TPDFDictionary* root = store_->NewDictionary();
  TPDFIndObj* rootObj = NewIndObj(root);
  TPDFIndRef* rootRef = store_->NewIndRef(rootObj->objectNumber, rootObj->generation);
  TPDFArray* kids = store_->NewArray();
  root->SetValue("Type", store_->NewName("Pages"));
  root->SetValue("Kids", kids);
  root->SetValue("Count", store_->NewNumeric(static_cast<double>(pages.size())));
  for (const Found& f : pages) {
    auto* page = PDFCast<TPDFDictionary>(f.indObj->GetObject());
    // What the page inherited from its old ancestors is written into it, as its new parent has none.
    for (std::string_view key : kInheritedKeys) {
      if (page->GetValue(key)) continue;
      std::unordered_set<const TPDFObject*> visited{page};
      auto* node = PDFCast<TPDFDictionary>(page->GetValue("Parent", true));
      for (int depth = 0; node && depth < kMaxParentDepth && visited.insert(node).second; ++depth) {
        if (TPDFObject* value = node->GetValue(key)) {
          page->SetValue(key, store_->CopyObject(value));
          break;
        }
        node = PDFCast<TPDFDictionary>(node->GetValue("Parent", true));
      }
    }
    page->SetValue("Parent", store_->CopyObject(rootRef));
    kids->Add(store_->NewIndRef(f.indObj->objectNumber, f.indObj->generation));
  }
  auto* catalog = PDFCast<TPDFDictionary>(trailer_->GetValue("Root", true));
  if (!catalog) {
    catalog = store_->NewDictionary();
    catalog->SetValue("Type", store_->NewName("Catalog"));
    TPDFIndObj* catalogObj = NewIndObj(catalog);
    trailer_->SetValue("Root", store_->NewIndRef(catalogObj->objectNumber, catalogObj->generation));
  }
  catalog->SetValue("Pages", rootRef);
  NoteRepair("page tree unusable: " + std::to_string(pages.size()) + " pages collected from the file");
  return root;
}
