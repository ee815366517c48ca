#pragma once
// Reads one annotation of the current page at a time into a small table of values addressed by key
// numbers 101 to 132 (see ReadAnnotation). The page tree points it at the current page's /Annots.
// Indexes are 0-based.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TPDFObject;
class TPDFArray;
class TPDFDictionary;
class TPDFIndRef;

// Whether the annotation brings a normal appearance to choose from: a stream, or appearance states.
// One that brings none (no /AP, no /N, an empty or a lost one) is drawn from its own entries.
bool HasNormalAppearance(const TPDFDictionary* annotation);

// Page reference -> page number (0 when not found).
using TPDFPageNumberLookup = std::function<int32_t(TPDFIndRef* reference)>;
// A destination that is not an explicit array (a name, a string, a dictionary) -> its destination
// array, nullptr when it names none.
using TPDFDestinationLookup = std::function<TPDFArray*(TPDFObject* destination)>;

class TPDFAnnots {
 public:
  TPDFAnnots() { Reset(); }

  void SetAnnotsArray(TPDFArray* array) { annotations_ = array; }
  TPDFArray* GetAnnotsArray() const { return annotations_; }
  void Reset();
  void ClearValues();
  int32_t Count() const;
  // Empties the values, then fills them from the annotation at Index.
  void ReadAnnotation(int32_t index);

  void AddNumberValue(int32_t key, double value) { numbers_.emplace_back(key, value); }
  void AddIntegerValue(int32_t key, int32_t value) { integers_.emplace_back(key, value); }
  void AddTextValue(int32_t key, std::u16string value) { texts_.emplace_back(key, std::move(value)); }
  double NumberValue(int32_t key) const;
  int32_t IntegerValue(int32_t key) const;
  std::u16string TextValue(int32_t key) const;
  bool HasValue(int32_t key) const;

  // The entry, resolved when it is a reference.
  static TPDFObject* GetEntry(const TPDFDictionary* dictionary, std::string_view name);
  TPDFDictionary* GetAnnotDictionary(int32_t index) const;
  TPDFObject* GetDest(int32_t index) const;
  TPDFArray* GetRect(int32_t index) const;
  int32_t GetMKRotation(int32_t index) const;
  void SetMKRotation(int32_t index, int32_t value);

  TPDFPageNumberLookup PageNumberLookup;
  TPDFDestinationLookup DestinationLookup;

 private:
  void ReadAction(const TPDFDictionary* action);
  void ReadColor(const TPDFDictionary* annotation);

  TPDFArray* annotations_ = nullptr;
  std::vector<std::pair<int32_t, double>> numbers_;
  std::vector<std::pair<int32_t, int32_t>> integers_;
  std::vector<std::pair<int32_t, std::u16string>> texts_;
};
