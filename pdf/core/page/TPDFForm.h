#pragma once
// Reader of a document's interactive form: the AcroForm dictionary and the tree of its fields, listed
// parents before their kids in document order. It only reads, apart from the entries it adds when
// missing (/CO, /DR) and the font entries of AddFontResource.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TPDFStructure;
class TPDFObject;
class TPDFArray;
class TPDFDictionary;
class TPDFIndRef;
class TPDFFont;
class TPDFForm;

// Resolves a reference; when none is set, a reference resolves itself through its store.
using TPDFResolveCallback = std::function<TPDFObject*(TPDFIndRef* reference)>;

class TPDFField {
 public:
  // Field kinds.
  static constexpr uint8_t kUnknown = 0, kText = 1, kPushButton = 2, kCheckBox = 3, kRadioButton = 4, kChoice = 5,
                           kSignature = 6, kNode = 7;

  TPDFField() = default;
  // Reads the kind, the rectangle and the name of the field dictionary.
  void Read(TPDFDictionary* fieldDictionary);
  // The entry of the dictionary, else of its nearest ancestor through /Parent; nullptr when none.
  TPDFObject* InheritedEntry(TPDFDictionary* from, std::string_view name) const;
  // 0..7, computed once.
  uint8_t Kind();
  TPDFObject* Resolve(TPDFIndRef* reference) const;

  TPDFStructure* store = nullptr;
  TPDFDictionary* dictionary = nullptr;
  double left = 0, top = 0, width = 0, height = 0;
  std::u16string name;
  bool hasKids = false;
  TPDFResolveCallback resolve;
  TPDFForm* form = nullptr;
  TPDFField* parent = nullptr;
  TPDFIndRef* reference = nullptr;

 private:
  TPDFObject* ResolveObject(TPDFObject* object) const;
  uint8_t kind_ = 0;
  bool kindKnown_ = false;
};

class TPDFForm {
 public:
  TPDFForm() = default;
  TPDFForm(const TPDFForm&) = delete;
  TPDFForm& operator=(const TPDFForm&) = delete;

  void Read(TPDFDictionary* acroForm);
  // Registers the font in /DR /Font and gives the form a default /DA when it has none; the result is
  // the number of entries of /DR /Font.
  int32_t AddFontResource(TPDFFont* font);
  TPDFObject* Resolve(TPDFIndRef* reference) const;

  int32_t FieldCount() const { return static_cast<int32_t>(fields.size()); }
  TPDFField* Field(int32_t index) const {
    return index >= 0 && index < FieldCount() ? fields[static_cast<size_t>(index)].get() : nullptr;
  }

  // Set by the document; the reader itself calls neither.
  std::function<void(TPDFObject* object)> numberObject;
  std::function<TPDFIndRef*(int32_t fontNumber)> fontReference;

  TPDFResolveCallback resolve;
  TPDFStructure* store = nullptr;
  TPDFDictionary* acroForm = nullptr;
  std::vector<std::unique_ptr<TPDFField>> fields;
  TPDFArray* fieldsArray = nullptr;
  TPDFArray* CO = nullptr;
  TPDFDictionary* DR = nullptr;

 private:
  TPDFObject* ResolveObject(TPDFObject* object) const;
};
