#pragma once
// The object store: creates, registers, holds and frees every PDF object of one document, shares the
// key names of frequently used dictionary keys, keeps the number format of written objects, parses
// PDF text into objects, and carries the two events through which its document resolves references
// and numbers new indirect objects.
//
// Ownership: the store owns every object (unique_ptr per registration slot). Each object knows its slot
// and how many container places hold it, so releasing is constant time: an object is freed only when no
// registered object (and no outside holder, see HoldObject) holds it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "pdf/core/objects/PDFObjects.h"
#include "pdf/core/objects/VellixFlate.h"

// (store, object number, generation) -> the indirect object, loaded when needed; nullptr when none.
using TPDFResolveReferenceEvent = std::function<TPDFObject*(TPDFStructure& sender, int32_t number, int32_t generation)>;
// (store, object) -> makes the object a new indirect object of the document; sets its number and generation.
using TPDFNumberObjectEvent =
    std::function<void(TPDFStructure& sender, TPDFObject* object, int32_t& number, int32_t& generation)>;

class TPDFStructure {
 public:
  // The nesting depth of arrays and dictionaries that the parser reads and the writer writes.
  static constexpr int kMaxNesting = 256;
  // The 31 key names that every store shares, in bracketed form.
  static constexpr std::string_view kCommonNames =
      "[MediaBox][Length][CropBox][Type][Subtype][Name][Pages][Page][Parent][Font][Contents][BaseFont][PDF]"
      "[Text][ImageB][ImageC][ImageI][Resources][ProcSet][ExtGState][Type1][TrueType][WinAnsiEncoding]"
      "[Filter][FlateDecode][Annot][URI][Goto][XYZ][Wemb][Vellix]";

  TPDFStructure();
  virtual ~TPDFStructure();
  TPDFStructure(const TPDFStructure&) = delete;
  TPDFStructure& operator=(const TPDFStructure&) = delete;

  // Frees every object and resets the number format; the events stay.
  void Clear();
  void Reserve(int32_t n);
  int32_t GetObjectCount();
  // Registered objects in registration order; nullptr outside the range.
  TPDFObject* GetObject(int32_t index);
  int32_t GetSpareCount() const { return capacity_ - static_cast<int32_t>(slots_.size()); }
  // True when the object (a live pointer) is registered in this store.
  bool IsRegistered(const TPDFObject* object) const;
  // Counts the changes that can give an object's address or indirect number to another object (a
  // free, a renumbering, a clear): what caches keyed by either compare.
  uint64_t Changes() const { return changes_; }

  // Frees the object unless it is a shared name or something still holds it. True when freed.
  bool ReleaseObject(TPDFObject* object);
  // An outside holder (such as the document's table of indirect objects) keeps the object alive.
  void HoldObject(TPDFObject* object);
  void UnholdObject(TPDFObject* object);

  TPDFName* FindName(std::string_view text);
  TPDFName* GetCommonName(std::string_view text);
  static bool IsCommonName(std::string_view text);
  // The registered object last made indirect with this number, or nullptr.
  TPDFObject* FindIndirectObject(int32_t number) const;

  TPDFBoolean* NewBoolean(bool value);
  TPDFNumeric* NewNumeric(double value);
  TPDFString* NewString(std::string bytes, uint8_t form = TPDFString::kLiteral);
  TPDFName* NewName(std::string text);
  TPDFNull* NewNull();
  TPDFIndRef* NewIndRef(int32_t number, int32_t generation);
  TPDFDictionary* NewDictionary();
  TPDFArray* NewArray();
  TPDFArray* NewArrayOf(const std::vector<TPDFObject*>& objects);
  TPDFArray* NewIntegerArray(const std::vector<int32_t>& values);
  TPDFArray* NewRealArray(const std::vector<double>& values);
  TPDFStream* NewStream(std::string_view data, bool compress);
  TPDFStream* NewStreamOf(std::string data, TPDFDictionary* dictionary);
  // A copy, in this store, of an object of any store (references keep their numbers).
  TPDFObject* CopyObject(const TPDFObject* source);

  // Parsing of PDF text.
  TPDFObject* ParseObject(std::string_view text);
  // `used`: bytes consumed, leading white space and comments included. Never nullptr: a registered
  // null object when nothing could be parsed.
  TPDFObject* ParseObjectEx(std::string_view text, size_t& used);
  std::string UnescapeLiteralString(std::string_view text) const;
  std::string DecodeHexString(std::string_view text) const;

  const std::string& GetNumberFormat() const { return numberFormat_; }
  int32_t GetDecimals() const { return decimals_; }
  void SetNumberFormat(std::string format, int32_t decimals);
  uint8_t GetLineMode() const { return lineMode_; }
  // The most bytes one decoding filter of this store's streams may produce.
  size_t GetDecodeLimit() const { return decodeLimit_; }
  void SetDecodeLimit(size_t limit) { decodeLimit_ = limit; }

  TPDFResolveReferenceEvent OnResolveReference;
  TPDFNumberObjectEvent OnNumberObject;

 private:
  friend class TPDFObject;
  friend class TPDFArray;
  friend class TPDFDictionary;
  friend class TPDFStream;

  template <typename T, typename... Args>
  T* Make(Args&&... args);
  void AddObject(std::unique_ptr<TPDFObject> object);
  void ReserveSlots();
  void Compact();
  // Member bookkeeping of containers.
  bool Accepts(const TPDFObject* member) const;
  static void Hold(TPDFObject* member) { ++member->holders_; }
  static void Drop(TPDFObject* member) {
    if (member->holders_ > 0) --member->holders_;
  }
  // Frees the object and then, in turn, its members that nothing holds any more (indirect objects
  // excepted: their document decides about them).
  void ReleaseTree(TPDFObject* root);
  void Free(TPDFObject* object);
  void NoteIndirect(TPDFObject* object, int32_t oldNumber);
  TPDFObject* CopyInto(const TPDFObject* source, int depth);

  std::vector<std::unique_ptr<TPDFObject>> slots_;
  size_t freedSlots_ = 0;
  int32_t capacity_ = 0;
  std::unordered_map<std::string, TPDFName*> commonNames_;
  std::unordered_map<int32_t, TPDFObject*> indirect_;
  std::string numberFormat_ = "0.0000";
  int32_t decimals_ = 4;
  uint8_t lineMode_ = 1;
  size_t decodeLimit_ = kVellixDecodeLimit;
  bool clearing_ = false;
  uint64_t changes_ = 0;
};
