#pragma once
// The PDF values of the library. Every object belongs to exactly one object store (TPDFStructure),
// which creates it through its factories and frees it; objects refer to each other by plain pointers
// and never own one another. A container counts as holding its members (a stream holds its
// dictionary), and the store frees nothing that a registered object still holds, so pointers between
// objects of one store never dangle. Containers take members of their own store only.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TPDFStructure;
class TPDFObjectStream;

// Kind tags: one ASCII letter per kind.
enum class TPDFKind : char {
  Boolean = 'B',
  Numeric = 'n',
  String = 's',
  Name = 'N',
  Array = 'A',
  Dictionary = 'D',
  Stream = 'S',
  IndRef = 'I',
  Null = '0',
};

class TPDFObject {
 public:
  virtual ~TPDFObject() = default;
  TPDFObject(const TPDFObject&) = delete;
  TPDFObject& operator=(const TPDFObject&) = delete;

  // The object's PDF text (replacing the contents of `text`).
  void WriteToString(std::string& text) const;
  std::string ToText() const;
  // Appends the PDF text; `depth` guards against containers that contain themselves.
  virtual void AppendText(std::string& out, int depth) const = 0;
  // Asks the owner to free this object (and, for a container, then its members); see TPDFStructure.
  void Release();
  // Adds the offset to the number of every reference reached through this object.
  virtual void OffsetObjectNumbers(int32_t offset);
  // True when this object holds `object` as a member.
  virtual bool HoldsObject(const TPDFObject* object) const;

  TPDFStructure& Owner() const { return *owner_; }
  TPDFKind Kind() const { return kind_; }
  char KindTag() const { return static_cast<char>(kind_); }
  bool IsIndirect() const { return indirect_; }
  int32_t ObjectNumber() const { return number_; }
  int32_t Generation() const { return generation_; }
  void SetIndirect(int32_t number, int32_t generation);

 protected:
  TPDFObject(TPDFStructure& owner, TPDFKind kind) : owner_(&owner), kind_(kind) {}
  // Members the object holds (for release bookkeeping).
  virtual void CollectMembers(std::vector<TPDFObject*>& out) const;

 private:
  friend class TPDFStructure;
  TPDFStructure* owner_;
  TPDFKind kind_;
  bool indirect_ = false;
  int32_t number_ = 0;
  int32_t generation_ = 0;
  size_t slot_ = 0;       // position in the store's registration order
  uint32_t holders_ = 0;  // how many container places (and outside holds) hold this object
};

class TPDFBoolean : public TPDFObject {
 public:
  TPDFBoolean(TPDFStructure& owner, bool value) : TPDFObject(owner, TPDFKind::Boolean), value_(value) {}
  bool GetValue() const { return value_; }
  void SetValue(bool value) { value_ = value; }
  void AppendText(std::string& out, int depth) const override;

 private:
  bool value_;
};

class TPDFNumeric : public TPDFObject {
 public:
  TPDFNumeric(TPDFStructure& owner, double value) : TPDFObject(owner, TPDFKind::Numeric), value_(value) {}
  double GetValue() const { return value_; }
  void SetValue(double value) { value_ = value; }
  // Rounded to the nearest integer, halves to even; clamped to the 32-bit range.
  int32_t GetInteger() const;
  void AppendText(std::string& out, int depth) const override;

 private:
  double value_;
};

class TPDFString : public TPDFObject {
 public:
  static constexpr uint8_t kLiteral = 0;
  static constexpr uint8_t kHexadecimal = 1;
  TPDFString(TPDFStructure& owner, std::string value, uint8_t form)
      : TPDFObject(owner, TPDFKind::String), value_(std::move(value)), form_(form) {}
  const std::string& GetValue() const { return value_; }
  void SetValue(std::string value) { value_ = std::move(value); }
  uint8_t GetForm() const { return form_; }
  void SetForm(uint8_t form) { form_ = form; }
  // The bytes read as a PDF text string.
  std::u16string GetUnicodeValue() const;
  std::string GetUTF8Value() const;
  void AppendText(std::string& out, int depth) const override;

 private:
  std::string value_;
  uint8_t form_;
};

class TPDFName : public TPDFObject {
 public:
  TPDFName(TPDFStructure& owner, std::string text) : TPDFObject(owner, TPDFKind::Name), text_(std::move(text)) {}
  // The name without "/", escapes decoded.
  const std::string& GetValue() const { return text_; }
  void SetValue(std::string text) { text_ = std::move(text); }
  bool IsShared() const { return shared_; }
  void AppendText(std::string& out, int depth) const override;

 private:
  friend class TPDFStructure;
  std::string text_;
  bool shared_ = false;
};

class TPDFArray : public TPDFObject {
 public:
  explicit TPDFArray(TPDFStructure& owner) : TPDFObject(owner, TPDFKind::Array) {}
  void Add(TPDFObject* object);
  void Insert(int32_t index, TPDFObject* object);
  int32_t GetCount() const { return static_cast<int32_t>(items_.size()); }
  TPDFObject* GetItem(int32_t index) const;
  // The item, a reference resolved.
  TPDFObject* GetItemResolved(int32_t index) const;
  void SetItem(int32_t index, TPDFObject* object);
  void Delete(int32_t index);
  void Remove(TPDFObject* object, bool byText);
  int32_t IndexOfText(const TPDFObject* object) const;
  bool IsAllNumeric() const;
  // Exactly `count` items, each a finite number (references resolved), copied into out; false
  // (out partly written) otherwise.
  bool GetFiniteNumbers(int32_t count, double* out) const;
  void Reserve(int32_t n);

  void AppendText(std::string& out, int depth) const override;
  void OffsetObjectNumbers(int32_t offset) override;
  bool HoldsObject(const TPDFObject* object) const override;

 protected:
  void CollectMembers(std::vector<TPDFObject*>& out) const override;

 private:
  std::vector<TPDFObject*> items_;
};

class TPDFDictionary : public TPDFObject {
 public:
  explicit TPDFDictionary(TPDFStructure& owner) : TPDFObject(owner, TPDFKind::Dictionary) {}
  // Stores the value under the store's shared key name; the dictionary itself as value is ignored.
  void SetValue(std::string_view key, TPDFObject* value);
  // Replaces key and value of the entry whose key text equals the key's text, else appends.
  void SetEntry(TPDFName* key, TPDFObject* value);
  int32_t IndexOfKey(std::string_view key) const;
  // The value or nullptr; with resolve, a reference is replaced by its target.
  TPDFObject* GetValue(std::string_view key, bool resolve = false) const;
  int32_t GetInteger(std::string_view key, int32_t defaultValue) const;
  std::string GetTypeName() const;
  int32_t GetCount() const { return static_cast<int32_t>(entries_.size()); }
  // Both nullptr outside the range.
  void GetEntry(int32_t index, TPDFName*& key, TPDFObject*& value) const;
  // Removes the entry without freeing anything.
  void Extract(std::string_view key);
  // Removes the entry; key and value stay registered (callers may still hold them).
  void Remove(std::string_view key);
  void Clear();
  // Takes over the entries of another dictionary (of another store: copies of them).
  void Assign(const TPDFDictionary& other);

  void AppendText(std::string& out, int depth) const override;
  void OffsetObjectNumbers(int32_t offset) override;
  bool HoldsObject(const TPDFObject* object) const override;

 protected:
  void CollectMembers(std::vector<TPDFObject*>& out) const override;

 private:
  std::vector<std::pair<TPDFName*, TPDFObject*>> entries_;
};

class TPDFStream : public TPDFObject {
 public:
  TPDFStream(TPDFStructure& owner, TPDFDictionary* dictionary, std::string data);
  TPDFDictionary* GetDictionary() const { return dictionary_; }
  // Uses the new dictionary (of this store); the old one is freed when nothing else holds it.
  void SetDictionary(TPDFDictionary* dictionary);
  // The raw (encoded) bytes.
  const std::string& GetData() const { return data_; }
  TPDFObjectStream* GetLinkedObject() const { return linked_; }
  void SetLinkedObject(TPDFObjectStream* linked) { linked_ = linked; }

  // The data after the /Filter chain; false (and empty data) when a filter failed.
  bool Decode(std::string& data) const;
  std::string Decode() const;
  std::u16string DecodeText() const;
  // Stores the raw bytes and keeps /Length equal to their count.
  void SetRawData(std::string data);
  // Stores new decoded data, Flate-compressed when asked; the former filters and their parameters go.
  void SetData(std::string_view data, bool compress);
  // Counts the replacements of the data or the dictionary: what keeps decoded data of the stream by its
  // object number compares it.
  uint32_t Revision() const { return revision_; }

  void AppendText(std::string& out, int depth) const override;
  void OffsetObjectNumbers(int32_t offset) override;
  bool HoldsObject(const TPDFObject* object) const override;

 protected:
  void CollectMembers(std::vector<TPDFObject*>& out) const override;

 private:
  friend class TPDFStructure;
  TPDFDictionary* dictionary_;
  std::string data_;
  TPDFObjectStream* linked_ = nullptr;
  uint32_t revision_ = 0;
};

class TPDFIndRef : public TPDFObject {
 public:
  TPDFIndRef(TPDFStructure& owner, int32_t number, int32_t generation)
      : TPDFObject(owner, TPDFKind::IndRef), refNumber_(number), refGeneration_(generation) {}
  int32_t GetNumber() const { return refNumber_; }
  int32_t GetGeneration() const { return refGeneration_; }
  void SetReference(int32_t number, int32_t generation) {
    refNumber_ = number;
    refGeneration_ = generation;
  }
  // The object the reference points to, through the owner's OnResolveReference; nullptr when none.
  TPDFObject* GetTarget() const;
  void AppendText(std::string& out, int depth) const override;
  void OffsetObjectNumbers(int32_t offset) override;

 private:
  int32_t refNumber_;
  int32_t refGeneration_;
};

class TPDFNull : public TPDFObject {
 public:
  explicit TPDFNull(TPDFStructure& owner) : TPDFObject(owner, TPDFKind::Null) {}
  void AppendText(std::string& out, int depth) const override;
};

// Casts that give nullptr for another kind (or nullptr).
template <typename T>
T* PDFCast(TPDFObject* object);
#define TL_PDF_CAST(Type, KindValue)                                                               \
  template <>                                                                                      \
  inline Type* PDFCast<Type>(TPDFObject * object) {                                                \
    return object && object->Kind() == TPDFKind::KindValue ? static_cast<Type*>(object) : nullptr; \
  }
TL_PDF_CAST(TPDFBoolean, Boolean)
TL_PDF_CAST(TPDFNumeric, Numeric)
TL_PDF_CAST(TPDFString, String)
TL_PDF_CAST(TPDFName, Name)
TL_PDF_CAST(TPDFArray, Array)
TL_PDF_CAST(TPDFDictionary, Dictionary)
TL_PDF_CAST(TPDFStream, Stream)
TL_PDF_CAST(TPDFIndRef, IndRef)
TL_PDF_CAST(TPDFNull, Null)
#undef TL_PDF_CAST

// A view of a four-number array as a rectangle (left <= right, bottom <= top). The array belongs to
// its store; the view must not outlive it.
class TPDFRectangle {
 public:
  explicit TPDFRectangle(TPDFArray* array);
  bool IsValid() const { return array_ != nullptr; }
  double Left() const { return Value(left_); }
  double Bottom() const { return Value(bottom_); }
  double Right() const { return Value(right_); }
  double Top() const { return Value(top_); }
  double Width() const { return Right() - Left(); }
  double Height() const { return Top() - Bottom(); }
  // 0 left, 1 top, 2 width, 3 height, 4 right, 5 bottom; any other code 0.
  double GetMeasure(int code) const;
  void SetLeft(double v) { Set(left_, v); }
  void SetBottom(double v) { Set(bottom_, v); }
  void SetRight(double v) { Set(right_, v); }
  void SetTop(double v) { Set(top_, v); }
  TPDFArray* Array() const { return array_; }

 private:
  static double Value(const TPDFNumeric* n) { return n ? n->GetValue() : 0; }
  static void Set(TPDFNumeric* n, double v) {
    if (n) n->SetValue(v);
  }
  TPDFArray* array_ = nullptr;
  TPDFNumeric* left_ = nullptr;
  TPDFNumeric* bottom_ = nullptr;
  TPDFNumeric* right_ = nullptr;
  TPDFNumeric* top_ = nullptr;
};
