#pragma once
// Base classes of the book's content model (book, chapters, pages, page elements, links,
// background, bookmarks) and the rules of its XML: Booleans "true"/"false", floats with ".",
// scalars as attributes in table order less a few default values, sub-objects and lists as child
// elements named after the property. The XML comes in two flavours: the project flavour (read back
// by this program) and the publish flavour for the book viewer (lists other than the bookmarks have
// no wrapper element, links are left out).
#include <atomic>
#include <memory>
#include <string>
#include <string_view>

#include "model/PropertyTable.h"
#include "model/PropertyXml.h"
#include "platform/xml.h"

// The model-wide flavour switch: false (project flavour) at start. The book document operations set
// it; page and fragment writers use whatever the last of them left.
extern std::atomic<bool> PublishFlavour;

// The flavour a write on this thread uses: the one fixed by the document operation in progress on
// this thread, else PublishFlavour.
bool CurrentPublishFlavour();

// Fixes the flavour of the writes on this thread for its lifetime (and sets PublishFlavour), so a
// document is written in one flavour even if another thread flips the switch meanwhile.
class TFlavourScope {
 public:
  explicit TFlavourScope(bool publish);
  ~TFlavourScope();
  TFlavourScope(const TFlavourScope&) = delete;
  TFlavourScope& operator=(const TFlavourScope&) = delete;

 private:
  int saved_;
};

// "TMLink" gives "link": without the first two characters when the name begins with "T", lower case.
std::string ElementNameFromClass(std::string_view className);

// The usual class boilerplate of a model class: its table, name and virtual constructor.
#define TL_MODEL_CLASS(Class)                                                       \
  static const TPropertyTable& StaticTable();                                       \
  const TPropertyTable& Properties() const override { return StaticTable(); }       \
  const char* ClassName() const override { return #Class; }                         \
  std::unique_ptr<TReflectedObject> NewInstance(TModelNode* owner) const override { \
    return std::make_unique<Class>(owner);                                          \
  }

class TMBasicObjects;

class TMBasicObject : public TReflectedObject {
 public:
  explicit TMBasicObject(TModelNode* owner) : TReflectedObject(owner) {}

  static const TPropertyTable& StaticTable();
  const TPropertyTable& Properties() const override { return StaticTable(); }
  const char* ClassName() const override { return "TMBasicObject"; }
  std::unique_ptr<TReflectedObject> NewInstance(TModelNode* owner) const override;

  // The element name used for an item of a list when the class is TMPage, TMImg or TMArea: at
  // creation the class name without its first two characters, lower case.
  std::string GetElementName() const;
  void SetElementName(std::string name);

  // Position in the owner taken as a list; -1 when the owner is no list or does not hold this object.
  int IndexInOwner() const;

  // Deep copy from an object of the same class.
  void Assign(const TMBasicObject& source) { AssignFrom(source); }

  void SaveToXML(platform::XmlNode node) const override;
  // Writes one Object or List property by the flavour rules.
  void SaveObjectProperty(platform::XmlNode node, const TPropertyInfo& property) const;
  // True for the values the writer leaves out (an empty password, zoominit 0.5, ...).
  static bool IsDefaultAttribute(std::string_view name, std::string_view value);
  static void WriteAttribute(platform::XmlNode node, std::string_view name, std::string_view value);

  // Reads attributes then child elements of the element into this object. A failed attribute writes
  // "Error on LoadXMLAttr:..." to the log and raises std::runtime_error, ending the load.
  void LoadFromXML(platform::XmlNode node);
  void LoadFromXML(platform::XmlNode node, TXmlReadContext& context) override;
  void LoadXMLAttributes(platform::XmlNode node);
  void LoadXMLChildren(platform::XmlNode node, TXmlReadContext& context);

  // The object written into a new element of that name, as compact XML; when the element got child
  // elements, the first child's XML instead.
  std::string ToXMLString(std::string_view elementName) const;

 private:
  std::string elementName_;
  bool elementNameSet_ = false;
};

class TMBasicObjects : public TReflectedList {
 public:
  explicit TMBasicObjects(TModelNode* owner) : TReflectedList(owner) {}
  const char* ClassName() const override { return "TMBasicObjects"; }

  TMBasicObject* Add() { return static_cast<TMBasicObject*>(AddNew()); }
  TMBasicObject* GetItem(int index) const { return static_cast<TMBasicObject*>(Item(index)); }

  // The list writer: one child element per item, named by the item's element name for TMPage,
  // TMImg and TMArea and by ElementNameFromClass otherwise.
  void SaveToXML(platform::XmlNode node) const override;
  // Frees all items, then makes one item of the item class per child element, whatever its name.
  void LoadFromXML(platform::XmlNode node, TXmlReadContext& context) override;
  void LoadFromXML(platform::XmlNode node) {
    TXmlReadContext context;
    LoadFromXML(node, context);
  }
  static bool UsesInstanceElementName(std::string_view className);
};

// Rules of the book XML; the model's classes use them through TMBasicObject::SaveToXML and LoadFromXML.
class TMBookXmlRules : public TPropertyXmlRules {
 public:
  bool SkipValue(const TReflectedObject&, const TPropertyInfo& property, const std::string& text) const override;
  void WriteList(platform::XmlNode element, const TReflectedObject& object, const TPropertyInfo& property,
                 const TReflectedList& list) const override;
  [[noreturn]] void AttributeFailed(const std::string& name, const std::string& text,
                                    const std::exception& error) const override;
  std::optional<TPropValue> ChildValue(const TPropertyInfo& property, const std::string& text) const override;
};

const TMBookXmlRules& BookXmlRules();

// Helper for the concrete classes: a typed item factory for a list.
template <class Item>
std::unique_ptr<TReflectedObject> MakeModelItem(TReflectedList* owner) {
  return std::make_unique<Item>(owner);
}
