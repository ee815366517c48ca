#pragma once
// Ordered tables of persistent properties, the reflection that drives creation, copying and the XML
// forms of the three object models (book content, look and settings, mobile properties).
//
// Every persistent class declares one table: its base class's table first, then its own entries. An
// entry names the property exactly as it is written in files, gives its kind and how to read and
// store it (a member pointer, or lambdas where a setter has side effects). Declaring a name the base
// already has replaces the base's entry in its position, so the name is never listed twice.
//
// The models derive their bases from TReflectedObject and TReflectedList; the generic copy lives
// here, the generic XML walk in PropertyXml.h, and each model adds its own rule set.
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/xml.h"

enum class TPropKind { Integer, Cardinal, Int64, Double, Boolean, Text, WideText, Object, List };

// A scalar property value; the alternative follows the kind (Text and WideText both hold UTF-8).
using TPropValue = std::variant<int32_t, uint32_t, int64_t, double, bool, std::string>;

class TReflectedObject;
class TReflectedList;

// A property that does not exist on a class, or a value of the wrong kind for it.
class EPropertyError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct TPropertyInfo {
  std::string name;
  TPropKind kind = TPropKind::Integer;
  // Scalars only.
  std::function<TPropValue(const TReflectedObject&)> get;
  std::function<void(TReflectedObject&, const TPropValue&)> set;
  // Object and List only: the sub-object or list the property holds (never null).
  std::function<TReflectedObject*(TReflectedObject&)> object;
  std::function<TReflectedList*(TReflectedObject&)> list;

  bool IsScalar() const { return kind != TPropKind::Object && kind != TPropKind::List; }
};

class TPropertyTable {
 public:
  TPropertyTable() = default;
  explicit TPropertyTable(std::vector<TPropertyInfo> entries) : entries_(std::move(entries)) {}
  const std::vector<TPropertyInfo>& Entries() const { return entries_; }
  // Looks a name up without regard to ASCII letter case; null when the class has no such property.
  const TPropertyInfo* Find(std::string_view name) const;
  // Exact (letter-case-sensitive) look-up.
  const TPropertyInfo* FindExact(std::string_view name) const;

 private:
  std::vector<TPropertyInfo> entries_;
};

// The most list items (pages, elements, links, URLs, bookmarks, settings entries) one document may
// hold: several times what a very large real book needs (five thousand pages with twenty-five links
// each take about 265,000), low enough that a hostile file cannot take gigabytes. Readers refuse more and the writers
// refuse to write more (CheckWritableDocument), so whatever the program saves it can open again.
// A variable only so that tests can try the bound without building millions of objects.
extern size_t gMaxXmlItems;

// Carried through one read of an XML tree: bounds the work a hostile file can cause.
struct TXmlReadContext {
  // Items that list readers may still create in this read.
  size_t itemsLeft = gMaxXmlItems;
  // Nesting of sub-objects and lists still allowed.
  int depthLeft = 64;
};

// Anything that can own a model object: an object or a list.
class TModelNode {
 public:
  virtual ~TModelNode() = default;
  // The class name as saved projects spell it ("TMPage", "TQBText"); it is data: element names and
  // several writing rules derive from it, so it must never change with the C++ type.
  virtual const char* ClassName() const = 0;
};

class TReflectedObject : public TModelNode {
 public:
  explicit TReflectedObject(TModelNode* owner) : Owner(owner) {}
  TReflectedObject(const TReflectedObject&) = delete;
  TReflectedObject& operator=(const TReflectedObject&) = delete;

  virtual const TPropertyTable& Properties() const = 0;
  // The virtual constructor: a new object of this object's own class, with its defaults.
  virtual std::unique_ptr<TReflectedObject> NewInstance(TModelNode* owner) const = 0;
  // Deep copy from an object of the same class (see AssignProperties).
  virtual void AssignFrom(const TReflectedObject& source);
  // Writes this object into an existing element, by its model's rules.
  virtual void SaveToXML(platform::XmlNode node) const = 0;
  // Reads this object from an element, by its model's rules.
  virtual void LoadFromXML(platform::XmlNode node, TXmlReadContext& context) = 0;

  // The object that created or adopted this one (not owned); null for a free-standing object.
  TModelNode* Owner = nullptr;
};

class TReflectedList : public TModelNode {
 public:
  using ItemFactory = std::function<std::unique_ptr<TReflectedObject>(TReflectedList* owner)>;

  explicit TReflectedList(TModelNode* owner) : Owner(owner) {}
  TReflectedList(const TReflectedList&) = delete;
  TReflectedList& operator=(const TReflectedList&) = delete;

  int Count() const { return static_cast<int>(items_.size()); }
  // The item at an index; raises std::out_of_range ("List index out of bounds (5)") outside 0..Count-1.
  TReflectedObject* Item(int index) const;
  // Creates an item of the item class (owner: this list), appends it and returns it.
  TReflectedObject* AddNew();
  // Appends an item made elsewhere and returns its index; the item's owner is left as it is.
  int AddItem(std::unique_ptr<TReflectedObject> item);
  // Inserts an item made elsewhere at an index (0..Count) and makes this list its owner.
  void Insert(int index, std::unique_ptr<TReflectedObject> item);
  // Frees the item at an index and removes it.
  virtual void Delete(int index);
  virtual void Exchange(int index1, int index2);
  // Takes the item out at `current` and puts it in at `target`.
  virtual void Move(int current, int target);
  // Frees every item.
  void Clear() { items_.clear(); }
  int IndexOf(const TReflectedObject* item) const;
  // Frees every item, then appends a copy of each source item made by that item's own class.
  virtual void AssignList(const TReflectedList& source);

  virtual void SaveToXML(platform::XmlNode node) const = 0;
  virtual void LoadFromXML(platform::XmlNode node, TXmlReadContext& context) = 0;

  // The object whose property the list is.
  TModelNode* Owner = nullptr;

 protected:
  // Each concrete list sets the class of the items that AddNew and the readers create.
  void SetItemClass(ItemFactory factory) { itemFactory_ = std::move(factory); }
  std::unique_ptr<TReflectedObject> NewItem() { return itemFactory_(this); }
  void CheckIndex(int index) const;

 private:
  std::vector<std::unique_ptr<TReflectedObject>> items_;
  ItemFactory itemFactory_;
};

// Copies every property of the destination's class from the source, by name: sub-objects are
// assigned into the destination's own sub-objects, lists are rebuilt with AssignList, scalars go
// through the destination's setters (so setters with side effects run). A property the source lacks
// raises EPropertyError.
void AssignProperties(TReflectedObject& destination, const TReflectedObject& source);

// Builds a class's table from its base's. Use inside the class (so lambdas may reach private members):
//   static const TPropertyTable table = TPropertyTableBuilder<TMLink>(&TMBasicObject::StaticTable())
//       .Integer("x", &TMLink::x) ... .Build();
template <class T>
class TPropertyTableBuilder {
 public:
  explicit TPropertyTableBuilder(const TPropertyTable* base = nullptr) {
    if (base) entries_ = base->Entries();
  }

  TPropertyTableBuilder& Integer(std::string name, int32_t T::*field) { return Field(name, TPropKind::Integer, field); }
  TPropertyTableBuilder& Cardinal(std::string name, uint32_t T::*field) {
    return Field(name, TPropKind::Cardinal, field);
  }
  TPropertyTableBuilder& Int64(std::string name, int64_t T::*field) { return Field(name, TPropKind::Int64, field); }
  TPropertyTableBuilder& Double(std::string name, double T::*field) { return Field(name, TPropKind::Double, field); }
  TPropertyTableBuilder& Boolean(std::string name, bool T::*field) { return Field(name, TPropKind::Boolean, field); }
  TPropertyTableBuilder& Text(std::string name, std::string T::*field) { return Field(name, TPropKind::Text, field); }
  TPropertyTableBuilder& WideText(std::string name, std::string T::*field) {
    return Field(name, TPropKind::WideText, field);
  }

  // A scalar read and stored through functions (a setter with side effects). V follows the kind.
  template <class V>
  TPropertyTableBuilder& Scalar(std::string name, TPropKind kind, std::function<V(const T&)> getter,
                                std::function<void(T&, V)> setter) {
    TPropertyInfo info;
    info.name = std::move(name);
    info.kind = kind;
    info.get = [getter](const TReflectedObject& o) { return TPropValue(getter(static_cast<const T&>(o))); };
    info.set = [setter, n = info.name](TReflectedObject& o, const TPropValue& v) {
      const V* value = std::get_if<V>(&v);
      if (!value) throw EPropertyError("Invalid property value for " + n);
      setter(static_cast<T&>(o), *value);
    };
    return Put(std::move(info));
  }

  // A sub-object property; `access` returns the object the property holds.
  template <class F>
  TPropertyTableBuilder& Object(std::string name, F access) {
    TPropertyInfo info;
    info.name = std::move(name);
    info.kind = TPropKind::Object;
    info.object = [access](TReflectedObject& o) -> TReflectedObject* { return access(static_cast<T&>(o)); };
    return Put(std::move(info));
  }

  // A list property; `access` returns the list the property holds.
  template <class F>
  TPropertyTableBuilder& List(std::string name, F access) {
    TPropertyInfo info;
    info.name = std::move(name);
    info.kind = TPropKind::List;
    info.list = [access](TReflectedObject& o) -> TReflectedList* { return access(static_cast<T&>(o)); };
    return Put(std::move(info));
  }

  TPropertyTable Build() { return TPropertyTable(std::move(entries_)); }

 private:
  template <class V>
  TPropertyTableBuilder& Field(std::string& name, TPropKind kind, V T::*field) {
    return Scalar<V>(
        std::move(name), kind, [field](const T& o) { return o.*field; },
        [field](T& o, V v) { o.*field = std::move(v); });
  }

  TPropertyTableBuilder& Put(TPropertyInfo info) {
    for (auto& entry : entries_) {
      if (entry.name == info.name) {  // redeclared: takes the base's place
        entry = std::move(info);
        return *this;
      }
    }
    entries_.push_back(std::move(info));
    return *this;
  }

  std::vector<TPropertyInfo> entries_;
};
