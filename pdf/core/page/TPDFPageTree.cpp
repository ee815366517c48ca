#include "pdf/core/page/TPDFPageTree.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "pdf/core/objects/PDFObjects.h"
#include "pdf/core/objects/VellixFlate.h"
#include "pdf/core/objects/VellixStructure.h"
#include "pdf/core/page/TPDFFont.h"

namespace {

// Page lookups beyond this page number are answered but not cached, so that a hostile /Count
// cannot make the cache allocate for pages nobody visits.
constexpr int32_t kMaxCachedPages = 1 << 20;
// A caller asking for more new pages at once than any real document holds gets none.
constexpr int32_t kMaxNewPages = 1 << 20;

TPDFObject* Resolve(TPDFObject* object) {
  if (auto* ref = PDFCast<TPDFIndRef>(object)) return ref->GetTarget();
  return object;
}

double NumberOf(TPDFObject* object) {
  if (auto* n = PDFCast<TPDFNumeric>(Resolve(object))) return n->GetValue();
  return 0;
}

// Filters whose effect the stream decoding chain undoes; a stream with any other filter keeps its
// data as it is, since storing it again would change what it means.
bool DecodesFully(const TPDFStream* stream, std::string& data) {
  static const char* const kUndone[] = {"FlateDecode",    "Fl",  "ASCII85Decode",   "A85", "LZWDecode", "LZW",
                                        "ASCIIHexDecode", "AHx", "RunLengthDecode", "RL"};
  auto known = [](TPDFObject* o) {
    auto* name = PDFCast<TPDFName>(o);
    if (!name) return false;
    return std::any_of(std::begin(kUndone), std::end(kUndone), [&](const char* f) { return name->GetValue() == f; });
  };
  TPDFObject* filter = stream->GetDictionary()->GetValue("Filter", true);
  if (filter) {
    if (auto* array = PDFCast<TPDFArray>(filter)) {
      for (int32_t i = 0; i < array->GetCount(); ++i)
        if (!known(array->GetItem(i))) return false;
    } else if (!known(filter)) {
      return false;
    }
  }
  return stream->Decode(data);
}

const char* const kResourceCategories[] = {"Font",    "XObject",    "Properties", "ExtGState",
                                           "Shading", "ColorSpace", "Pattern"};

}  // namespace

TPDFPageTree::TPDFPageTree(TPDFDictionary* root, bool mendLostPages) : mendBrokenKids(mendLostPages) {
  painter_ = std::make_unique<TPDFPainter>(this);
  painter_->OnFlush = [this](TPDFPainter&) { FlushPainter(); };
  annotations_ = std::make_unique<TPDFAnnots>();
  annotations_->PageNumberLookup = [this](TPDFIndRef* reference) { return PageNumberOfReference(reference); };
  annotations_->DestinationLookup = [this](TPDFObject* destination) -> TPDFArray* {
    return OnResolveDestination ? OnResolveDestination(destination) : nullptr;
  };
  if (root) {
    store_ = &root->Owner();
    root_ = root;
    painter_->SetPrecision(store_->GetDecimals());
    SelectPage(1);
  } else {
    painter_->SetPrecision(4);
  }
}

TPDFPageTree::~TPDFPageTree() = default;

int32_t TPDFPageTree::GetPageCount() {
  int32_t count = 0;
  if (root_) {
    if (auto* n = PDFCast<TPDFNumeric>(root_->GetValue("Count", true))) count = std::max(n->GetInteger(), 0);
    // /Count is the file's word. A count beyond the number of objects cannot be true (each page is an
    // object), so then the pages that the tree really holds are counted instead.
    if (count > 0 && PageCountLimit) {
      const int32_t limit = std::max(PageCountLimit(), 0);
      if (count > limit) {
        if (walkedForCount_ != count) {
          walkedCount_ = CountReachablePages(limit);
          walkedForCount_ = count;
        }
        count = walkedCount_;
      }
    }
  }
  pageCount_ = count;
  if (pageCache_.size() > static_cast<size_t>(count)) pageCache_.resize(static_cast<size_t>(count));
  return count;
}

int32_t TPDFPageTree::CountReachablePages(int32_t limit) { return CountPagesUnder(root_, limit, mendBrokenKids); }

bool TPDFPageTree::IsLostPage(TPDFObject* item, TPDFObject* target) const {
  return mendBrokenKids && PDFCast<TPDFIndRef>(item) && !PDFCast<TPDFDictionary>(target);
}

TPDFDictionary* TPDFPageTree::MendLostPage(TPDFArray* kids, int32_t slot, TPDFDictionary* parent) {
  if (!store_) return nullptr;
  TPDFDictionary* page = store_->NewDictionary();
  page->SetValue("Type", store_->NewName("Page"));
  if (parent && parent->IsIndirect())
    page->SetValue("Parent", store_->NewIndRef(parent->ObjectNumber(), parent->Generation()));
  page->SetValue("MediaBox", store_->NewArrayOf({store_->NewNumeric(0), store_->NewNumeric(0), store_->NewNumeric(612),
                                                 store_->NewNumeric(792)}));
  TPDFIndRef* reference = NumberNewObject(page);
  if (!reference) return nullptr;
  kids->SetItem(slot, reference);
  NoteReference(reference);
  ++mendedPages_;
  return page;
}

void TPDFPageTree::MendLostPages() {
  if (!root_ || !mendBrokenKids || CountPagesUnder(root_, INT32_MAX, true) == CountPagesUnder(root_, INT32_MAX, false))
    return;
  const int32_t count = GetPageCount();
  for (int32_t page = 1; page <= count; ++page) GetPageDictionary(page);
}

int32_t TPDFPageTree::CountPagesUnder(TPDFDictionary* root, int32_t limit, bool countLost) {
  if (!root) return 0;
  int32_t pages = 0;
  std::unordered_set<const TPDFObject*> entered{root};
  std::vector<TPDFArray*> pending;
  if (auto* kids = PDFCast<TPDFArray>(root->GetValue("Kids", true))) pending.push_back(kids);
  while (!pending.empty() && pages < limit) {
    TPDFArray* kids = pending.back();
    pending.pop_back();
    if (!entered.insert(kids).second) continue;
    for (int32_t i = 0; i < kids->GetCount() && pages < limit; ++i) {
      TPDFObject* item = kids->GetItem(i);
      TPDFObject* target = Resolve(item);
      if (countLost && PDFCast<TPDFIndRef>(item) && !PDFCast<TPDFDictionary>(target)) {
        ++pages;
        continue;
      }
      auto* node = PDFCast<TPDFDictionary>(target);
      if (!node || !entered.insert(node).second) continue;
      if (node->GetTypeName() == "Page") {
        ++pages;
      } else if (auto* more = PDFCast<TPDFArray>(node->GetValue("Kids", true))) {
        pending.push_back(more);
      }
    }
  }
  return pages;
}

void TPDFPageTree::NoteReference(TPDFObject* item) {
  lastReference_ = PDFCast<TPDFIndRef>(item);
  if (lastReference_) {
    lastRefNumber = static_cast<uint32_t>(lastReference_->GetNumber());
    lastRefGeneration = static_cast<uint32_t>(lastReference_->GetGeneration());
  }
}

// The walk does not come back to siblings after a descent, so it needs no stack: it runs over one
// /Kids array at a time. Nodes already entered are not entered again.
TPDFDictionary* TPDFPageTree::WalkToPage(int32_t pageNumber, InsertionPoint* insertion) {
  std::unordered_set<const TPDFObject*> entered{root_};
  TPDFDictionary* node = root_;
  TPDFArray* kids = PDFCast<TPDFArray>(root_->GetValue("Kids", true));
  int64_t running = 0;
  while (kids && entered.insert(kids).second) {
    TPDFArray* next = nullptr;
    for (int32_t i = 0; i < kids->GetCount() && !next; ++i) {
      TPDFObject* item = kids->GetItem(i);
      if (!PDFCast<TPDFIndRef>(item)) continue;
      NoteReference(item);
      TPDFObject* target = Resolve(item);
      if (IsLostPage(item, target)) {
        if (running + 1 == pageNumber) {
          TPDFDictionary* page = MendLostPage(kids, i, node);
          if (page && insertion) {
            insertion->kids = kids;
            insertion->slot = i + 1;
            insertion->parent = node;
          }
          return page;
        }
        ++running;
        continue;
      }
      auto* dict = PDFCast<TPDFDictionary>(target);
      if (!dict) continue;
      const std::string type = dict->GetTypeName();
      if (type == "Pages") {
        const int64_t count = dict->GetInteger("Count", 0);
        if (count + running < pageNumber) {
          running += count;
          continue;
        }
        auto* sub = PDFCast<TPDFArray>(dict->GetValue("Kids", true));
        if (!sub || entered.count(dict) || entered.count(sub)) continue;
        entered.insert(dict);
        lastParent_ = dict;
        node = dict;
        next = sub;
      } else if (type == "Page") {
        if (running + 1 == pageNumber) {
          if (insertion) {
            insertion->kids = kids;
            insertion->slot = i + 1;
            auto* parent = PDFCast<TPDFDictionary>(dict->GetValue("Parent", true));
            insertion->parent = parent ? parent : node;
          }
          return dict;
        }
        ++running;
      }
    }
    kids = next;
  }
  return nullptr;
}

TPDFDictionary* TPDFPageTree::GetPageDictionary(int32_t pageNumber) {
  if (!root_ || pageNumber < 1 || pageNumber > GetPageCount()) return nullptr;
  lastParent_ = root_;
  TPDFDictionary* result = nullptr;
  auto* kids = PDFCast<TPDFArray>(root_->GetValue("Kids", true));
  if (kids && kids->GetCount() == pageCount_) {
    TPDFObject* item = kids->GetItem(pageNumber - 1);
    NoteReference(item);
    auto* dict = PDFCast<TPDFDictionary>(Resolve(item));
    if (dict && dict->GetTypeName() == "Page") result = dict;
  }
  if (!result) result = WalkToPage(pageNumber, nullptr);
  if (pageNumber <= kMaxCachedPages) {
    if (pageCache_.size() < static_cast<size_t>(pageNumber)) pageCache_.resize(static_cast<size_t>(pageNumber));
    pageCache_[static_cast<size_t>(pageNumber) - 1] = result;
  }
  return result;
}

TPDFIndRef* TPDFPageTree::NumberNewObject(TPDFObject* object) {
  if (!store_ || !store_->OnNumberObject) return nullptr;
  int32_t number = 0, generation = 0;
  store_->OnNumberObject(*store_, object, number, generation);
  return store_->NewIndRef(number, generation);
}

TPDFStream* TPDFPageTree::NewMarkedStream() {
  TPDFStream* stream = store_->NewStream("", false);
  stream->GetDictionary()->SetValue("LC", store_->GetCommonName("Wemb"));
  return stream;
}

bool TPDFPageTree::IsWritableContentStream(TPDFObject* object) const {
  auto* stream = PDFCast<TPDFStream>(object);
  if (!stream) return false;
  auto* marker = PDFCast<TPDFName>(stream->GetDictionary()->GetValue("LC", true));
  if (!marker || marker->GetValue() != "Wemb") return false;
  return sizeLimitLifted_ || stream->GetData().size() <= kWritableStreamLimit;
}

void TPDFPageTree::SelectPage(int32_t pageNumber) {
  widthKnown_ = false;
  heightKnown_ = false;
  if (!root_) return;
  if (pageNumber < 1 || pageNumber > GetPageCount()) pageNumber = currentPage_;
  TPDFDictionary* page = nullptr;
  if (pageNumber >= 1 && static_cast<size_t>(pageNumber) <= pageCache_.size())
    page = pageCache_[static_cast<size_t>(pageNumber) - 1];
  if (!page) page = GetPageDictionary(pageNumber);
  currentPageDict_ = page;
  contentStreams_.clear();
  currentStream_ = 0;
  if (!page) return;
  currentPage_ = pageNumber;

  if (auto* annots = PDFCast<TPDFArray>(page->GetValue("Annots", true)))
    annotations_->SetAnnotsArray(annots);
  else
    annotations_->Reset();

  TPDFObject* contents = page->GetValue("Contents");
  if (!contents) {
    TPDFStream* stream = NewMarkedStream();
    if (TPDFIndRef* ref = NumberNewObject(stream)) page->SetValue("Contents", store_->NewArrayOf({ref}));
  } else if (auto* ref = PDFCast<TPDFIndRef>(contents)) {
    if (!PDFCast<TPDFArray>(ref->GetTarget())) {
      // A single stream: the same reference, now as the first item of an array.
      page->SetValue("Contents", store_->NewArrayOf({ref}));
    }
  } else if (auto* inPlace = PDFCast<TPDFStream>(contents)) {
    // A stream written in place in the page becomes an object of its own, as the syntax wants it,
    // so that the page is written back readable.
    if (TPDFIndRef* made = NumberNewObject(inPlace)) page->SetValue("Contents", store_->NewArrayOf({made}));
  }
  auto* array = PDFCast<TPDFArray>(page->GetValue("Contents", true));
  if (array) {
    if (!IsWritableContentStream(array->GetItemResolved(array->GetCount() - 1))) {
      TPDFStream* stream = NewMarkedStream();
      if (TPDFIndRef* ref = NumberNewObject(stream)) array->Add(ref);
    }
    for (int32_t i = 0; i < array->GetCount(); ++i) {
      auto* stream = PDFCast<TPDFStream>(array->GetItemResolved(i));
      if (!stream) {
        if (auto* lost = PDFCast<TPDFIndRef>(array->GetItem(i))) replacedContents_[page].push_back(lost->GetNumber());
        TPDFStream* fresh = store_->NewStream("", false);
        TPDFIndRef* ref = NumberNewObject(fresh);
        if (!ref) continue;
        array->SetItem(i, ref);
        stream = fresh;
      }
      contentStreams_.push_back(stream);
    }
  }

  painter_->SetPrecision(store_->GetDecimals());
  painter_->OnFlush = nullptr;
  painter_->Reset();
  painter_->OnFlush = [this](TPDFPainter&) { FlushPainter(); };
  painter_->SetContent(contentStreams_.empty() ? std::string() : contentStreams_.back()->Decode());
  currentStream_ = static_cast<int32_t>(contentStreams_.size());
}

void TPDFPageTree::FlushPainter() {
  if (currentStream_ < 1 || currentStream_ > GetContentStreamCount()) return;
  contentStreams_[static_cast<size_t>(currentStream_) - 1]->SetData(painter_->GetContent(), false);
}

TPDFObject* TPDFPageTree::FindInheritedValue(TPDFDictionary* dict, std::string_view key) const {
  std::unordered_set<const TPDFDictionary*> seen;
  while (dict && seen.insert(dict).second) {
    if (TPDFObject* value = dict->GetValue(key)) return value;
    auto* parent = PDFCast<TPDFIndRef>(dict->GetValue("Parent"));
    dict = parent ? PDFCast<TPDFDictionary>(parent->GetTarget()) : nullptr;
  }
  return nullptr;
}

void TPDFPageTree::GetDefaultPageSize() {
  defaultWidth = 612;
  defaultHeight = 792;
  if (!root_) return;
  if (auto* box = PDFCast<TPDFArray>(root_->GetValue("MediaBox"))) {
    defaultWidth = std::fabs(NumberOf(box->GetItem(2)) - NumberOf(box->GetItem(0)));
    defaultHeight = std::fabs(NumberOf(box->GetItem(3)) - NumberOf(box->GetItem(1)));
  }
}

double TPDFPageTree::InheritedSize(bool width) {
  if (width && widthKnown_) return cachedWidth_;
  if (!width && heightKnown_) return cachedHeight_;
  if (!currentPageDict_) return 0;
  TPDFArray* box = nullptr;
  std::unordered_set<const TPDFDictionary*> seen;
  for (TPDFDictionary* d = currentPageDict_; d && seen.insert(d).second;
       d = PDFCast<TPDFDictionary>(d->GetValue("Parent", true))) {
    box = PDFCast<TPDFArray>(d->GetValue("MediaBox", true));
    if (box) break;
  }
  double w, h;
  if (box) {
    w = std::fabs(NumberOf(box->GetItem(2)) - NumberOf(box->GetItem(0)));
    h = std::fabs(NumberOf(box->GetItem(3)) - NumberOf(box->GetItem(1)));
  } else {
    GetDefaultPageSize();
    w = defaultWidth;
    h = defaultHeight;
    currentPageDict_->Remove("MediaBox");
    currentPageDict_->SetValue("MediaBox", store_->NewRealArray({0, 0, w, h}));
  }
  if (width) {
    cachedWidth_ = w;
    widthKnown_ = true;
    return w;
  }
  cachedHeight_ = h;
  heightKnown_ = true;
  return h;
}

double TPDFPageTree::GetPageWidth() { return InheritedSize(true); }
double TPDFPageTree::GetPageHeight() { return InheritedSize(false); }

double TPDFPageTree::GetPageBox(std::string_view boxName, int32_t code) {
  if (!currentPageDict_) return 0;
  auto inherited = [&](std::string_view name) { return Resolve(FindInheritedValue(currentPageDict_, name)); };
  TPDFObject* value = nullptr;
  if (boxName == "MediaBox") {
    value = inherited("MediaBox");
  } else {
    value = inherited(boxName);
    if (!value && boxName != "CropBox") value = inherited("CropBox");
    if (!value) value = inherited("MediaBox");
  }
  TPDFRectangle rect(PDFCast<TPDFArray>(value));
  return rect.IsValid() ? rect.GetMeasure(code) : 0;
}

// A box the page inherits, or one stored as a shared object, is copied into the page before it is
// changed, so that setting one page's box leaves the other pages as they were.
void TPDFPageTree::SetPageBox(std::string_view boxName, double left, double top, double width, double height) {
  if (!currentPageDict_ || boxName.empty()) return;
  TPDFObject* value = FindInheritedValue(currentPageDict_, boxName);
  auto* array = PDFCast<TPDFArray>(Resolve(value));
  TPDFArray* target = nullptr;
  if (array && TPDFRectangle(array).IsValid()) {
    if (value == array && currentPageDict_->GetValue(boxName) == value) {
      target = array;
    } else {
      target = PDFCast<TPDFArray>(store_->CopyObject(array));
      currentPageDict_->SetValue(boxName, target);
    }
  } else {
    target = store_->NewIntegerArray({0, 0, 0, 0});
    currentPageDict_->SetValue(boxName, target);
  }
  TPDFRectangle rect(target);
  rect.SetLeft(left);
  rect.SetTop(top);
  rect.SetRight(left + width);
  rect.SetBottom(top - height);
}

void TPDFPageTree::SetCropBox(double left, double top, double width, double height) {
  if (!currentPageDict_) return;
  currentPageDict_->SetValue("CropBox", store_->NewRealArray({left, top - height, left + width, top}));
}

// Resources inherited from any ancestor count as the page's own; a new empty dictionary is written
// into the page only when neither it nor an ancestor has a usable one.
TPDFDictionary* TPDFPageTree::GetResources() {
  if (!currentPageDict_) return nullptr;
  if (!currentPageDict_->GetValue("Resources")) GetPageDictionary(currentPage_);
  if (auto* found = PDFCast<TPDFDictionary>(Resolve(FindInheritedValue(currentPageDict_, "Resources")))) return found;
  currentPageDict_->Remove("Resources");
  TPDFDictionary* fresh = store_->NewDictionary();
  currentPageDict_->SetValue("Resources", fresh);
  return fresh;
}

TPDFDictionary* TPDFPageTree::MakeDictionaryEntry(TPDFDictionary* owner, std::string_view key) {
  if (auto* dict = PDFCast<TPDFDictionary>(owner->GetValue(key, true))) return dict;
  owner->Remove(key);
  TPDFDictionary* fresh = store_->NewDictionary();
  owner->SetValue(key, fresh);
  return fresh;
}

void TPDFPageTree::AddFontResource(TPDFFont* font) {
  if (!font || !font->reference) return;
  TPDFDictionary* resources = GetResources();
  if (!resources) return;
  TPDFDictionary* fonts = MakeDictionaryEntry(resources, "Font");
  TPDFObject* existing = fonts->GetValue(font->resourceName);
  auto newReference = [&] { return store_->NewIndRef(font->reference->GetNumber(), font->reference->GetGeneration()); };
  if (!existing) {
    fonts->SetValue(font->resourceName, newReference());
  } else if (auto* ref = PDFCast<TPDFIndRef>(existing)) {
    if (ref->GetNumber() != font->reference->GetNumber() || ref->GetGeneration() != font->reference->GetGeneration()) {
      fonts->Remove(font->resourceName);
      fonts->SetValue(font->resourceName, newReference());
    }
  }
}

std::string TPDFPageTree::GetContentText() const {
  if (currentStream_ < 1 || currentStream_ > GetContentStreamCount()) return {};
  return contentStreams_[static_cast<size_t>(currentStream_) - 1]->Decode();
}

void TPDFPageTree::SetContentText(std::string_view text) {
  if (currentStream_ < 1 || currentStream_ > GetContentStreamCount()) return;
  contentStreams_[static_cast<size_t>(currentStream_) - 1]->SetData(text, false);
}

// A stream whose filters cannot be undone would be lost by merging, so such a page is left as it is
// and the merge reports false.
bool TPDFPageTree::MergeContentStreams() {
  if (!currentPageDict_) return false;
  auto* contents = PDFCast<TPDFArray>(currentPageDict_->GetValue("Contents", true));
  if (!contents) return false;
  sizeLimitLifted_ = true;
  if (contentStreams_.empty()) return false;
  std::string text;
  for (TPDFStream* stream : contentStreams_) {
    std::string data;
    if (!DecodesFully(stream, data)) return false;
    text += ' ';
    text += data;
  }
  currentStream_ = 1;
  for (TPDFStream* stream : contentStreams_) stream->SetData("", false);
  TPDFStream* first = contentStreams_.front();
  first->SetData("q\n" + text + "\nQ\n", false);
  first->GetDictionary()->SetValue("LC", store_->GetCommonName("Wemb"));
  contentStreams_.resize(1);
  while (contents->GetCount() > 1) contents->Delete(contents->GetCount() - 1);
  // Later drawing continues the merged text rather than the former last stream's.
  painter_->SetContent(first->GetData());
  return true;
}

void TPDFPageTree::CompressContentStreams() {
  for (TPDFStream* stream : contentStreams_) {
    TPDFObject* filter = stream->GetDictionary()->GetValue("Filter");
    if (filter) {
      const std::string text = filter->ToText();
      if (text == "/FlateDecode" || text == "[ /FlateDecode ]") continue;
    }
    std::string data;
    if (!DecodesFully(stream, data)) continue;
    stream->SetData(data, true);
    // An empty stream still gets a complete zlib stream, which every reader accepts.
    if (data.empty()) stream->SetRawData(FlateCompressRaw("", 2));
  }
}

void TPDFPageTree::AddToCounts(TPDFDictionary* node, int32_t delta) {
  std::unordered_set<const TPDFDictionary*> seen;
  for (; node && seen.insert(node).second; node = PDFCast<TPDFDictionary>(node->GetValue("Parent", true))) {
    if (auto* count = PDFCast<TPDFNumeric>(node->GetValue("Count", true))) {
      if (delta < 0 && count->GetValue() <= 0) continue;
      count->SetValue(count->GetValue() + delta);
    } else if (delta > 0) {
      node->SetValue("Count", store_->NewNumeric(delta));
    }
  }
}

void TPDFPageTree::NewPages(int32_t position, int32_t count, double width, double height) {
  if (!root_ || !store_ || !store_->OnNumberObject || count < 1 || count > kMaxNewPages) return;
  const int32_t total = GetPageCount();
  InsertionPoint place;
  if (position == 1 || position == total + 1) {
    place.parent = root_;
    place.kids = PDFCast<TPDFArray>(root_->GetValue("Kids", true));
    if (!place.kids) return;
    place.slot = position == 1 ? 0 : place.kids->GetCount();
  } else {
    if (position - 1 < 1 || position - 1 > total) return;
    if (!WalkToPage(position - 1, &place) || !place.kids) return;
  }
  place.kids->Reserve(count);
  AddToCounts(place.parent, count);
  store_->Reserve(26 * count);
  const bool parentIndirect = place.parent->IsIndirect();
  std::vector<TPDFDictionary*> made;
  made.reserve(static_cast<size_t>(count));
  for (int32_t k = 0; k < count; ++k) {
    TPDFDictionary* page = store_->NewDictionary();
    page->SetValue("Type", store_->GetCommonName("Page"));
    if (parentIndirect)
      page->SetValue("Parent", store_->NewIndRef(place.parent->ObjectNumber(), place.parent->Generation()));
    page->SetValue("MediaBox", store_->NewRealArray({0, 0, width, height}));
    page->SetValue("CropBox", store_->NewRealArray({0, 0, width, height}));
    page->SetValue("Rotate", store_->NewNumeric(0));
    page->SetValue("Resources", store_->ParseObject("<< /ProcSet [ /PDF /Text /ImageB /ImageC /ImageI ] >>"));
    TPDFIndRef* ref = NumberNewObject(page);
    place.kids->Insert(place.slot++, ref);
    TPDFIndRef* streamRef = NumberNewObject(NewMarkedStream());
    page->SetValue("Contents", store_->NewArrayOf({streamRef}));
    made.push_back(page);
  }
  // Entries of the pages that now follow the new ones are looked up again when needed.
  const int64_t keep = std::min<int64_t>(position - 1, static_cast<int64_t>(pageCache_.size()));
  if (keep == position - 1 && position - 1 + count <= kMaxCachedPages) {
    pageCache_.resize(static_cast<size_t>(keep));
    pageCache_.insert(pageCache_.end(), made.begin(), made.end());
  } else {
    pageCache_.resize(static_cast<size_t>(std::max<int64_t>(keep, 0)));
  }
  SelectPage(position);
}

// Every page in document order with the reference that its parent's /Kids holds.
void TPDFPageTree::CollectPageRecords(std::vector<PageRecord>& records, int32_t total) {
  struct Frame {
    TPDFArray* kids;
    TPDFDictionary* parent;
    int32_t next;
  };
  std::unordered_set<const TPDFObject*> entered{root_};
  std::vector<Frame> stack;
  if (auto* kids = PDFCast<TPDFArray>(root_->GetValue("Kids", true)); kids && entered.insert(kids).second)
    stack.push_back({kids, root_, 0});
  while (!stack.empty() && static_cast<int32_t>(records.size()) < total) {
    Frame& frame = stack.back();
    if (frame.next >= frame.kids->GetCount()) {
      stack.pop_back();
      continue;
    }
    TPDFObject* item = frame.kids->GetItem(frame.next++);
    auto* dict = PDFCast<TPDFDictionary>(Resolve(item));
    if (!dict) continue;
    const std::string type = dict->GetTypeName();
    if (type == "Pages") {
      auto* kids = PDFCast<TPDFArray>(dict->GetValue("Kids", true));
      if (kids && entered.insert(dict).second && entered.insert(kids).second) stack.push_back({kids, dict, 0});
    } else if (type == "Page") {
      records.push_back({PDFCast<TPDFIndRef>(item), frame.parent});
    }
  }
}

void TPDFPageTree::CollectResourceValues(TPDFDictionary* resources, std::vector<TPDFObject*>& out) {
  if (!resources) return;
  for (const char* category : kResourceCategories) {
    auto* dict = PDFCast<TPDFDictionary>(resources->GetValue(category, true));
    if (!dict) continue;
    for (int32_t i = 0; i < dict->GetCount(); ++i) {
      TPDFName* key = nullptr;
      TPDFObject* value = nullptr;
      dict->GetEntry(i, key, value);
      if (TPDFObject* resolved = Resolve(value)) out.push_back(resolved);
    }
  }
}

// Keeps an object and what it draws with: a font's descriptor, and the resources of form XObjects,
// patterns and Type 3 fonts, however deep.
void TPDFPageTree::KeepWithDependents(TPDFObject* object) {
  std::vector<TPDFObject*> pending{object};
  while (!pending.empty()) {
    TPDFObject* current = pending.back();
    pending.pop_back();
    if (!current || !kept_.insert(current).second) continue;
    TPDFDictionary* dict = PDFCast<TPDFDictionary>(current);
    if (auto* stream = PDFCast<TPDFStream>(current)) dict = stream->GetDictionary();
    if (!dict) continue;
    if (dict->GetTypeName() == "Font")
      pending.push_back(PDFCast<TPDFDictionary>(dict->GetValue("FontDescriptor", true)));
    for (const char* key : {"Shading", "SMask", "Mask"})
      if (TPDFObject* v = dict->GetValue(key, true); PDFCast<TPDFStream>(v) || PDFCast<TPDFDictionary>(v))
        pending.push_back(v);
    CollectResourceValues(PDFCast<TPDFDictionary>(dict->GetValue("Resources", true)), pending);
  }
}

void TPDFPageTree::EmptyUnsharedResources(int32_t first, int32_t count) {
  kept_.clear();
  const int32_t total = GetPageCount();
  const int64_t last = static_cast<int64_t>(first) + count - 1;
  std::vector<TPDFObject*> values;
  for (int32_t page = 1; page <= total; ++page) {
    if (page >= first && page <= last) continue;
    SelectPage(page);
    if (currentPage_ != page || !currentPageDict_) continue;
    for (TPDFStream* stream : contentStreams_) kept_.insert(stream);
    values.clear();
    CollectResourceValues(GetResources(), values);
    for (TPDFObject* value : values) KeepWithDependents(value);
  }
  std::unordered_set<const TPDFObject*> range;
  std::vector<TPDFObject*> rangeOrder;
  for (int64_t page = first; page <= last; ++page) {
    SelectPage(static_cast<int32_t>(page));
    if (currentPage_ != page || !currentPageDict_) continue;
    values.clear();
    CollectResourceValues(GetResources(), values);
    for (TPDFObject* value : values) {
      if (!kept_.count(value) && range.insert(value).second) rangeOrder.push_back(value);
      if (auto* font = PDFCast<TPDFDictionary>(value); font && font->GetTypeName() == "Font")
        if (auto* descriptor = font->GetValue("FontDescriptor", true)) kept_.insert(descriptor);
    }
  }
  for (TPDFObject* value : rangeOrder)
    if (auto* stream = PDFCast<TPDFStream>(value); stream && !kept_.count(stream)) stream->SetData("123", false);
}

void TPDFPageTree::DeletePages(int32_t first, int32_t count) {
  if (!root_ || !store_) return;
  const int32_t total = GetPageCount();
  if (first < 1 || count < 1 || first > total) return;
  count = static_cast<int32_t>(std::min<int64_t>(count, static_cast<int64_t>(total) - first + 1));
  std::vector<PageRecord> records;
  CollectPageRecords(records, total);
  EmptyUnsharedResources(first, count);
  for (int32_t page = first; page < first + count; ++page) {
    SelectPage(page);
    if (currentPage_ != page || !currentPageDict_) continue;
    // A content stream that a remaining page also draws keeps its data.
    const bool shared =
        std::any_of(contentStreams_.begin(), contentStreams_.end(), [&](TPDFStream* s) { return kept_.count(s) > 0; });
    if (shared) continue;
    MergeContentStreams();
    if (!contentStreams_.empty()) contentStreams_.front()->SetData("", false);
  }
  for (int32_t index = first - 1; index < first - 1 + count && index < static_cast<int32_t>(records.size()); ++index) {
    const PageRecord& record = records[static_cast<size_t>(index)];
    if (!record.reference || !record.parent) continue;
    auto* kids = PDFCast<TPDFArray>(record.parent->GetValue("Kids", true));
    if (!kids) continue;
    int32_t at = -1;
    for (int32_t i = 0; i < kids->GetCount() && at < 0; ++i)
      if (kids->GetItem(i) == record.reference) at = i;
    if (at < 0) at = kids->IndexOfText(record.reference);
    if (at < 0) continue;
    kids->Delete(at);
    AddToCounts(record.parent, -1);
  }
  kept_.clear();
  if (pageCache_.size() > static_cast<size_t>(first - 1)) pageCache_.resize(static_cast<size_t>(first - 1));
}

void TPDFPageTree::AddLinkToWeb(const std::string& url, int32_t border, double left, double top, double width,
                                double height) {
  if (!currentPageDict_ || !store_ || !store_->OnNumberObject) return;
  auto* annots = PDFCast<TPDFArray>(currentPageDict_->GetValue("Annots", true));
  if (!annots) {
    currentPageDict_->Remove("Annots");
    annots = store_->NewArray();
    currentPageDict_->SetValue("Annots", annots);
    annotations_->SetAnnotsArray(annots);
  }
  TPDFDictionary* link = store_->NewDictionary();
  link->SetValue("Type", store_->GetCommonName("Annot"));
  link->SetValue("Subtype", store_->GetCommonName("Link"));
  link->SetValue("Rect", store_->NewRealArray({left, top, left + width, top - height}));
  link->SetValue("Border", store_->NewIntegerArray({0, 0, (border & 1) ? 1 : 0}));
  TPDFDictionary* action = store_->NewDictionary();
  action->SetValue("Type", store_->GetCommonName("Action"));
  action->SetValue("S", store_->GetCommonName("URI"));
  action->SetValue("URI", store_->NewString(url, TPDFString::kLiteral));
  link->SetValue("A", action);
  if (TPDFIndRef* ref = NumberNewObject(link)) annots->Add(ref);
}

TPDFIndRef* TPDFPageTree::GetPageReference(int32_t pageNumber) {
  const int32_t remembered = currentPage_;
  if (!GetPageDictionary(pageNumber)) return nullptr;
  TPDFIndRef* taken = lastReference_;
  if (remembered >= 1) GetPageDictionary(remembered);
  return taken;
}

std::vector<TPDFIndRef*> TPDFPageTree::PageReferences() {
  const int32_t remembered = currentPage_;
  const int32_t count = GetPageCount();
  std::vector<TPDFIndRef*> references;
  references.reserve(static_cast<size_t>(std::max(count, 0)));
  for (int32_t page = 1; page <= count; ++page) {
    if (!GetPageDictionary(page) || !lastReference_) break;
    references.push_back(lastReference_);
  }
  if (remembered >= 1) GetPageDictionary(remembered);
  return references;
}

int32_t TPDFPageTree::PageNumberOfReference(TPDFIndRef* reference) {
  if (!reference) return 0;
  if (root_) {
    auto* kids = PDFCast<TPDFArray>(root_->GetValue("Kids", true));
    if (kids && kids->GetCount() == GetPageCount()) {
      for (int32_t i = 0; i < kids->GetCount(); ++i) {
        auto* item = PDFCast<TPDFIndRef>(kids->GetItem(i));
        if (item && item->GetNumber() == reference->GetNumber() && item->GetGeneration() == reference->GetGeneration())
          return i + 1;
      }
    }
  }
  return OnFindPageNumber ? OnFindPageNumber(reference) : 0;
}

void TPDFPageTree::NotifyPageObject() {
  if (OnPageObjectNeeded) OnPageObjectNeeded(lastRefNumber, lastRefGeneration);
}
