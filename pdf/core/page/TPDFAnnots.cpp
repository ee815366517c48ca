/*
 * Reads one annotation of an annotation array into three lists of key and value pairs, for
 * numbers, integers and texts, and answers queries from them. ReadAnnotation empties the lists,
 * then fills them from the dictionary, with ReadAction and ReadColor adding their parts, so the
 * value queries speak of the annotation read last. GetDest, GetRect and the rotation functions go
 * to the array by index and need no such read first. HasValue tells a key that was left out from a
 * stored zero or empty text.
 */
#include "pdf/core/page/TPDFAnnots.h"

#include <algorithm>

#include "pdf/core/objects/VellixNumberLists.h"
#include "pdf/core/page/TPDFAnnotKeys.h"

#include "pdf/core/objects/PDFObjects.h"
#include "pdf/core/objects/PDFTextStrings.h"

namespace {

double NumberOr0(TPDFObject* object) {
  if (auto* n = PDFCast<TPDFNumeric>(object)) return n->GetValue();
  return 0;
}

}  // namespace

void TPDFAnnots::Reset() {
  annotations_ = nullptr;
  ClearValues();
}

void TPDFAnnots::ClearValues() {
  numbers_.clear();
  integers_.clear();
  texts_.clear();
}

int32_t TPDFAnnots::Count() const { return annotations_ ? annotations_->GetCount() : 0; }

double TPDFAnnots::NumberValue(int32_t key) const {
  for (const auto& [k, v] : numbers_)
    if (k == key) return v;
  return 0;
}

int32_t TPDFAnnots::IntegerValue(int32_t key) const {
  for (const auto& [k, v] : integers_)
    if (k == key) return v;
  return 0;
}

std::u16string TPDFAnnots::TextValue(int32_t key) const {
  for (const auto& [k, v] : texts_)
    if (k == key) return v;
  return {};
}

// The normal appearance is either one stream or a dictionary of streams by state, as check boxes
// have; an empty dictionary counts as none.
bool HasNormalAppearance(const TPDFDictionary* annotation) {
  auto* ap = PDFCast<TPDFDictionary>(annotation->GetValue("AP", true));
  TPDFObject* n = ap ? ap->GetValue("N", true) : nullptr;
  if (PDFCast<TPDFStream>(n)) return true;
  auto* states = PDFCast<TPDFDictionary>(n);
  return states && states->GetCount() > 0;
}

bool TPDFAnnots::HasValue(int32_t key) const {
  auto has = [key](const auto& list) {
    return std::any_of(list.begin(), list.end(), [key](const auto& pair) { return pair.first == key; });
  };
  return has(numbers_) || has(integers_) || has(texts_);
}

// Accepts nullptr and passes it on, so lookups can be chained without a check at each step. The
// true argument follows a reference to its object.
TPDFObject* TPDFAnnots::GetEntry(const TPDFDictionary* dictionary, std::string_view name) {
  return dictionary ? dictionary->GetValue(name, true) : nullptr;
}

TPDFDictionary* TPDFAnnots::GetAnnotDictionary(int32_t index) const {
  if (!annotations_ || index < 0 || index >= annotations_->GetCount()) return nullptr;
  return PDFCast<TPDFDictionary>(annotations_->GetItemResolved(index));
}

TPDFObject* TPDFAnnots::GetDest(int32_t index) const { return GetEntry(GetAnnotDictionary(index), "Dest"); }

TPDFArray* TPDFAnnots::GetRect(int32_t index) const {
  return PDFCast<TPDFArray>(GetEntry(GetAnnotDictionary(index), "Rect"));
}

int32_t TPDFAnnots::GetMKRotation(int32_t index) const {
  auto* mk = PDFCast<TPDFDictionary>(GetEntry(GetAnnotDictionary(index), "MK"));
  if (auto* r = PDFCast<TPDFNumeric>(GetEntry(mk, "R"))) return r->GetInteger();
  return 0;
}

// Changes an existing number only; without MK or a numeric R nothing is written.
void TPDFAnnots::SetMKRotation(int32_t index, int32_t value) {
  auto* mk = PDFCast<TPDFDictionary>(GetEntry(GetAnnotDictionary(index), "MK"));
  if (auto* r = PDFCast<TPDFNumeric>(GetEntry(mk, "R"))) r->SetValue(value);
}

void TPDFAnnots::ReadAnnotation(int32_t index) {
  ClearValues();
  TPDFDictionary* d = GetAnnotDictionary(index);
  if (!d) return;
  // Type may be missing, but one that is present has to be the name Annot; otherwise the lists
  // stay empty.
  if (TPDFObject* type = GetEntry(d, "Type")) {
    auto* name = PDFCast<TPDFName>(type);
    if (!name || name->GetValue() != "Annot") return;
  }
  auto textString = [&](int32_t key, const TPDFDictionary* from, std::string_view entry) {
    if (auto* s = PDFCast<TPDFString>(GetEntry(from, entry))) AddTextValue(key, s->GetUnicodeValue());
  };

  std::string subtype;
  if (auto* name = PDFCast<TPDFName>(GetEntry(d, "Subtype"))) {
    subtype = name->GetValue();
    AddTextValue(TPDFAnnotKey::kSubtype, AsciiToWide(subtype));
  }
  textString(TPDFAnnotKey::kContents, d, "Contents");
  textString(TPDFAnnotKey::kName, d, "NM");
  textString(TPDFAnnotKey::kSubject, d, "Subj");
  // Fetched without following the reference, because the reference itself is looked up in the
  // array. Index 0 is stored as 1, which leaves 0 for none.
  if (auto* irt = PDFCast<TPDFIndRef>(d->GetValue("IRT"))) {
    const int32_t at = annotations_->IndexOfText(irt);
    AddIntegerValue(TPDFAnnotKey::kInReplyTo, at + 1);
  }
  textString(TPDFAnnotKey::kModified, d, "M");
  if (auto* rect = PDFCast<TPDFArray>(GetEntry(d, "Rect"))) {
    double v[4];
    for (int32_t i = 0; i < 4; ++i) v[i] = NumberOr0(rect->GetItemResolved(i));
    // The two corners may come in either order: 100 700 50 720 gives left 50, top 720, width 50
    // and height 20. The values are stored unconverted, with top as the larger y.
    const double left = std::min(v[0], v[2]), right = std::max(v[0], v[2]);
    const double bottom = std::min(v[1], v[3]), top = std::max(v[1], v[3]);
    AddNumberValue(TPDFAnnotKey::kLeft, left);
    AddNumberValue(TPDFAnnotKey::kTop, top);
    AddNumberValue(TPDFAnnotKey::kWidth, right - left);
    AddNumberValue(TPDFAnnotKey::kHeight, top - bottom);
  }
  if (auto* bs = PDFCast<TPDFDictionary>(GetEntry(d, "BS"))) {
    auto* w = PDFCast<TPDFNumeric>(GetEntry(bs, "W"));
    // A border style without a width means a width of 1, the PDF default; with no BS, no width is
    // stored.
    AddNumberValue(TPDFAnnotKey::kBorderWidth, w ? w->GetValue() : 1.0);
  }
  if (auto* flags = PDFCast<TPDFNumeric>(GetEntry(d, "F"))) AddIntegerValue(TPDFAnnotKey::kFlags, flags->GetInteger());
  // T is not read as a title for these subtypes; in a widget, for example, it names the form
  // field. The star ties the search to the start of a listed name.
  static constexpr std::string_view kNoTitle = "*Link*Popup*Movie*Widget*Screen*PrinterMark*TrapNet";
  if (kNoTitle.find("*" + subtype) == std::string_view::npos) textString(TPDFAnnotKey::kTitle, d, "T");
  ReadAction(PDFCast<TPDFDictionary>(GetEntry(d, "A")));
  ReadColor(d);
}

void TPDFAnnots::ReadAction(const TPDFDictionary* action) {
  auto* s = PDFCast<TPDFName>(GetEntry(action, "S"));
  if (!s) return;
  const std::string type = s->GetValue();
  AddTextValue(TPDFAnnotKey::kActionType, AsciiToWide(type));
  // For byte strings such as URI and F; the text helper below decodes Unicode text strings such as
  // UF.
  auto bytes = [&](int32_t key, const TPDFDictionary* from, std::string_view entry) {
    if (auto* str = PDFCast<TPDFString>(GetEntry(from, entry))) AddTextValue(key, AsciiToWide(str->GetValue()));
  };
  auto text = [&](int32_t key, const TPDFDictionary* from, std::string_view entry) {
    if (auto* str = PDFCast<TPDFString>(GetEntry(from, entry))) AddTextValue(key, str->GetUnicodeValue());
  };
  if (type == "URI") {
    bytes(TPDFAnnotKey::kURI, action, "URI");
  } else if (type == "Launch") {
    bytes(TPDFAnnotKey::kLaunchWindowsFile, PDFCast<TPDFDictionary>(GetEntry(action, "Win")), "F");
    auto* file = PDFCast<TPDFDictionary>(GetEntry(action, "F"));
    bytes(TPDFAnnotKey::kLaunchFile, file, "F");
    text(TPDFAnnotKey::kLaunchUnicodeFile, file, "UF");
  } else if (type == "GoTo") {
    // Named destinations (a string or a name, as TeX and office programs write them) lead through
    // the document's destination tables to an explicit array.
    TPDFObject* d = GetEntry(action, "D");
    auto* dest = PDFCast<TPDFArray>(d);
    if (!dest && d && DestinationLookup) dest = DestinationLookup(d);
    // GetItem leaves the page as a reference, which is what PageNumberLookup takes. Without a
    // reference or without that callback the key is left out.
    auto* page = dest ? PDFCast<TPDFIndRef>(dest->GetItem(0)) : nullptr;
    if (page && PageNumberLookup) AddIntegerValue(TPDFAnnotKey::kTargetPage, PageNumberLookup(page));
  } else if (type == "GoToR") {
    TPDFObject* f = GetEntry(action, "F");
    if (auto* file = PDFCast<TPDFDictionary>(f)) {
      bytes(TPDFAnnotKey::kRemoteFile, file, "F");
      text(TPDFAnnotKey::kRemoteUnicodeFile, file, "UF");
    } else if (auto* name = PDFCast<TPDFString>(f)) {
      AddTextValue(TPDFAnnotKey::kRemoteFile, AsciiToWide(name->GetValue()));
    }
    auto* dest = PDFCast<TPDFArray>(GetEntry(action, "D"));
    // Pages of another file are given by number, not by reference. A result of 0 from
    // PageNumberOfIndex stores nothing.
    if (auto* first = dest ? PDFCast<TPDFNumeric>(dest->GetItemResolved(0)) : nullptr)
      if (const int32_t page = PageNumberOfIndex(first->GetInteger())) AddIntegerValue(TPDFAnnotKey::kRemotePage, page);
  }
}

void TPDFAnnots::ReadColor(const TPDFDictionary* annotation) {
  auto* c = PDFCast<TPDFArray>(GetEntry(annotation, "C"));
  if (!c) return;
  auto component = [&](int32_t key, int32_t item) {
    if (auto* n = PDFCast<TPDFNumeric>(c->GetItemResolved(item))) AddNumberValue(key, n->GetValue());
  };
  // The number of components alone decides the colour space. Any other count, such as the empty
  // array of a transparent colour, stores nothing.
  switch (c->GetCount()) {
    case 1:
      AddTextValue(TPDFAnnotKey::kColorSpace, u"Gray");
      component(TPDFAnnotKey::kGray, 0);
      break;
    case 3:
      AddTextValue(TPDFAnnotKey::kColorSpace, u"RGB");
      // Relies on consecutive key numbers: kRed 120 plus 2 is kBlue 122, just as kCyan 123 plus 3
      // is kBlack 126 below.
      for (int32_t i = 0; i < 3; ++i) component(TPDFAnnotKey::kRed + i, i);
      break;
    case 4:
      AddTextValue(TPDFAnnotKey::kColorSpace, u"CMYK");
      for (int32_t i = 0; i < 4; ++i) component(TPDFAnnotKey::kCyan + i, i);
      break;
    default:
      break;
  }
}
