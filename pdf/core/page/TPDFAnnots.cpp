#include "pdf/core/page/TPDFAnnots.h"

#include <algorithm>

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

bool TPDFAnnots::HasValue(int32_t key) const {
  auto has = [key](const auto& list) {
    return std::any_of(list.begin(), list.end(), [key](const auto& pair) { return pair.first == key; });
  };
  return has(numbers_) || has(integers_) || has(texts_);
}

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

void TPDFAnnots::SetMKRotation(int32_t index, int32_t value) {
  auto* mk = PDFCast<TPDFDictionary>(GetEntry(GetAnnotDictionary(index), "MK"));
  if (auto* r = PDFCast<TPDFNumeric>(GetEntry(mk, "R"))) r->SetValue(value);
}

void TPDFAnnots::ReadAnnotation(int32_t index) {
  ClearValues();
  TPDFDictionary* d = GetAnnotDictionary(index);
  if (!d) return;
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
    AddTextValue(101, AsciiToWide(subtype));
  }
  textString(102, d, "Contents");
  textString(103, d, "NM");
  textString(127, d, "Subj");
  if (auto* irt = PDFCast<TPDFIndRef>(d->GetValue("IRT"))) {
    const int32_t at = annotations_->IndexOfText(irt);
    AddIntegerValue(128, at + 1);
  }
  textString(104, d, "M");
  if (auto* rect = PDFCast<TPDFArray>(GetEntry(d, "Rect"))) {
    double v[4];
    for (int32_t i = 0; i < 4; ++i) v[i] = NumberOr0(rect->GetItemResolved(i));
    const double left = std::min(v[0], v[2]), right = std::max(v[0], v[2]);
    const double bottom = std::min(v[1], v[3]), top = std::max(v[1], v[3]);
    AddNumberValue(105, left);
    AddNumberValue(106, top);
    AddNumberValue(107, right - left);
    AddNumberValue(108, top - bottom);
  }
  if (auto* bs = PDFCast<TPDFDictionary>(GetEntry(d, "BS"))) {
    auto* w = PDFCast<TPDFNumeric>(GetEntry(bs, "W"));
    AddNumberValue(132, w ? w->GetValue() : 1.0);
  }
  if (auto* flags = PDFCast<TPDFNumeric>(GetEntry(d, "F"))) AddIntegerValue(109, flags->GetInteger());
  static constexpr std::string_view kNoTitle = "*Link*Popup*Movie*Widget*Screen*PrinterMark*TrapNet";
  if (kNoTitle.find("*" + subtype) == std::string_view::npos) textString(110, d, "T");
  ReadAction(PDFCast<TPDFDictionary>(GetEntry(d, "A")));
  ReadColor(d);
}

void TPDFAnnots::ReadAction(const TPDFDictionary* action) {
  auto* s = PDFCast<TPDFName>(GetEntry(action, "S"));
  if (!s) return;
  const std::string type = s->GetValue();
  AddTextValue(112, AsciiToWide(type));
  auto bytes = [&](int32_t key, const TPDFDictionary* from, std::string_view entry) {
    if (auto* str = PDFCast<TPDFString>(GetEntry(from, entry))) AddTextValue(key, AsciiToWide(str->GetValue()));
  };
  auto text = [&](int32_t key, const TPDFDictionary* from, std::string_view entry) {
    if (auto* str = PDFCast<TPDFString>(GetEntry(from, entry))) AddTextValue(key, str->GetUnicodeValue());
  };
  if (type == "URI") {
    bytes(111, action, "URI");
  } else if (type == "Launch") {
    bytes(113, PDFCast<TPDFDictionary>(GetEntry(action, "Win")), "F");
    auto* file = PDFCast<TPDFDictionary>(GetEntry(action, "F"));
    bytes(114, file, "F");
    text(129, file, "UF");
  } else if (type == "GoTo") {
    auto* dest = PDFCast<TPDFArray>(GetEntry(action, "D"));
    auto* page = dest ? PDFCast<TPDFIndRef>(dest->GetItem(0)) : nullptr;
    if (page && PageNumberLookup) AddIntegerValue(131, PageNumberLookup(page));
  } else if (type == "GoToR") {
    TPDFObject* f = GetEntry(action, "F");
    if (auto* file = PDFCast<TPDFDictionary>(f)) {
      bytes(115, file, "F");
      text(130, file, "UF");
    } else if (auto* name = PDFCast<TPDFString>(f)) {
      AddTextValue(115, AsciiToWide(name->GetValue()));
    }
    auto* dest = PDFCast<TPDFArray>(GetEntry(action, "D"));
    if (auto* first = dest ? PDFCast<TPDFNumeric>(dest->GetItemResolved(0)) : nullptr)
      AddIntegerValue(116, first->GetInteger() + 1);
  }
}

void TPDFAnnots::ReadColor(const TPDFDictionary* annotation) {
  auto* c = PDFCast<TPDFArray>(GetEntry(annotation, "C"));
  if (!c) return;
  auto component = [&](int32_t key, int32_t item) {
    if (auto* n = PDFCast<TPDFNumeric>(c->GetItemResolved(item))) AddNumberValue(key, n->GetValue());
  };
  switch (c->GetCount()) {
    case 1:
      AddTextValue(118, u"Gray");
      component(119, 0);
      break;
    case 3:
      AddTextValue(118, u"RGB");
      for (int32_t i = 0; i < 3; ++i) component(120 + i, i);
      break;
    case 4:
      AddTextValue(118, u"CMYK");
      for (int32_t i = 0; i < 4; ++i) component(123 + i, i);
      break;
    default: break;
  }
}
