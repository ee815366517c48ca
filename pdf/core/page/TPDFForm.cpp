#include "pdf/core/page/TPDFForm.h"

#include <algorithm>
#include <unordered_set>

#include "pdf/core/objects/PDFObjects.h"
#include "pdf/core/objects/VellixStructure.h"
#include "pdf/core/page/TPDFFont.h"

namespace {

double NumberOr0(TPDFObject* object) {
  if (auto* n = PDFCast<TPDFNumeric>(object)) return n->GetValue();
  return 0;
}

}  // namespace

// ---- TPDFField ----

TPDFObject* TPDFField::Resolve(TPDFIndRef* ref) const {
  if (!ref) return nullptr;
  return resolve ? resolve(ref) : ref->GetTarget();
}

TPDFObject* TPDFField::ResolveObject(TPDFObject* object) const {
  if (auto* ref = PDFCast<TPDFIndRef>(object)) return Resolve(ref);
  return object;
}

TPDFObject* TPDFField::InheritedEntry(TPDFDictionary* from, std::string_view key) const {
  std::unordered_set<const TPDFDictionary*> seen;
  for (TPDFDictionary* d = from; d && seen.insert(d).second;
       d = PDFCast<TPDFDictionary>(ResolveObject(d->GetValue("Parent")))) {
    if (TPDFObject* value = d->GetValue(key)) return ResolveObject(value);
  }
  return nullptr;
}

void TPDFField::Read(TPDFDictionary* fieldDictionary) {
  dictionary = fieldDictionary;
  if (!dictionary) return;
  store = &dictionary->Owner();
  Kind();
  left = top = width = height = 0;
  if (auto* rect = PDFCast<TPDFArray>(ResolveObject(dictionary->GetValue("Rect")))) {
    double v[4];
    for (int32_t i = 0; i < 4; ++i) v[i] = NumberOr0(ResolveObject(rect->GetItem(i)));
    left = std::min(v[0], v[2]);
    top = std::max(v[1], v[3]);
    width = std::max(v[0], v[2]) - left;
    height = top - std::min(v[1], v[3]);
  }
  name.clear();
  if (auto* t = PDFCast<TPDFString>(ResolveObject(dictionary->GetValue("T")))) name = t->GetUnicodeValue();
}

// A check box whose widgets are its kids stays a check box: the kids mark it as having kids only.
uint8_t TPDFField::Kind() {
  if (!kindKnown_ && dictionary) {
    kindKnown_ = true;
    kind_ = kUnknown;
    if (auto* type = PDFCast<TPDFName>(InheritedEntry(dictionary, "FT"))) {
      const std::string& t = type->GetValue();
      if (t == "Tx") {
        kind_ = kText;
      } else if (t == "Ch") {
        kind_ = kChoice;
      } else if (t == "Sig") {
        kind_ = kSignature;
      } else if (t == "Btn") {
        auto* ff = PDFCast<TPDFNumeric>(InheritedEntry(dictionary, "Ff"));
        const int64_t flags = ff ? ff->GetInteger() : 0;
        if (flags & 65536) {
          kind_ = kPushButton;
        } else if (flags & 32768) {
          kind_ = kRadioButton;
        } else {
          kind_ = kCheckBox;
          if (dictionary->GetValue("Kids")) hasKids = true;
        }
      }
    }
  }
  if (kind_ == kUnknown && hasKids) return kNode;
  return kind_;
}

// ---- TPDFForm ----

TPDFObject* TPDFForm::Resolve(TPDFIndRef* ref) const {
  if (!ref) return nullptr;
  return resolve ? resolve(ref) : ref->GetTarget();
}

TPDFObject* TPDFForm::ResolveObject(TPDFObject* object) const {
  if (auto* ref = PDFCast<TPDFIndRef>(object)) return Resolve(ref);
  return object;
}

void TPDFForm::Read(TPDFDictionary* form) {
  acroForm = form;
  if (!acroForm) return;
  store = &acroForm->Owner();
  fieldsArray = PDFCast<TPDFArray>(ResolveObject(acroForm->GetValue("Fields")));
  if (fieldsArray) {
    fields.clear();
    // Depth first, parents before kids; a field dictionary reached a second time (a loop through
    // /Kids) is not added again.
    struct Pending {
      TPDFIndRef* reference;
      TPDFField* parent;
    };
    std::vector<Pending> stack;
    std::unordered_set<const TPDFObject*> seen;
    for (int32_t i = fieldsArray->GetCount() - 1; i >= 0; --i)
      if (auto* ref = PDFCast<TPDFIndRef>(fieldsArray->GetItem(i))) stack.push_back({ref, nullptr});
    while (!stack.empty()) {
      const Pending next = stack.back();
      stack.pop_back();
      auto* dict = PDFCast<TPDFDictionary>(Resolve(next.reference));
      if (!dict || !seen.insert(dict).second) continue;
      auto field = std::make_unique<TPDFField>();
      field->resolve = resolve;
      field->Read(dict);
      field->reference = next.reference;
      field->form = this;
      field->parent = next.parent;
      TPDFField* added = field.get();
      fields.push_back(std::move(field));
      const uint8_t kind = added->Kind();
      if (kind == TPDFField::kCheckBox || kind == TPDFField::kRadioButton) continue;
      auto* kids = PDFCast<TPDFArray>(ResolveObject(dict->GetValue("Kids")));
      if (!kids) continue;
      added->hasKids = true;
      for (int32_t i = kids->GetCount() - 1; i >= 0; --i)
        if (auto* ref = PDFCast<TPDFIndRef>(kids->GetItem(i))) stack.push_back({ref, added});
    }
  }
  if (!acroForm->GetValue("CO")) acroForm->SetValue("CO", store->NewArray());
  CO = PDFCast<TPDFArray>(ResolveObject(acroForm->GetValue("CO")));
  if (!acroForm->GetValue("DR")) acroForm->SetValue("DR", store->NewDictionary());
  DR = PDFCast<TPDFDictionary>(ResolveObject(acroForm->GetValue("DR")));
}

int32_t TPDFForm::AddFontResource(TPDFFont* font) {
  if (!acroForm || !store || !font) return 0;
  font->SetNameEntry(font->resourceName);
  auto dictionaryEntry = [&](TPDFDictionary* owner, std::string_view key) {
    if (auto* d = PDFCast<TPDFDictionary>(ResolveObject(owner->GetValue(key)))) return d;
    TPDFDictionary* fresh = store->NewDictionary();
    owner->SetValue(key, fresh);
    return fresh;
  };
  DR = dictionaryEntry(acroForm, "DR");
  TPDFDictionary* fonts = dictionaryEntry(DR, "Font");
  if (font->reference)
    fonts->SetValue(font->resourceName,
                    store->NewIndRef(font->reference->GetNumber(), font->reference->GetGeneration()));
  if (!acroForm->GetValue("DA"))
    acroForm->SetValue("DA", store->NewString("/" + font->resourceName + " 0 Tf 0 0 0 rg"));
  return fonts->GetCount();
}
