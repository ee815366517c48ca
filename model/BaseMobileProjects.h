#pragma once
// Base classes of the mobile properties model (the description of the HTML5 variant of a published
// book, `properties.xml`) and the rules of its XML: a value becomes a child element named after the
// property with the value in its attribute "value", except that "src", "scale", "ext" and "style",
// and every value of "bookBG" and "hardCover", are attributes of the object's own element, and a
// link's page is a child "page" with the attribute "id". Booleans "true"/"false", Cardinals signed.
// The model is written only; the mobile viewer reads the file.
#include <memory>
#include <string>

#include "model/PropertyTable.h"
#include "model/PropertyXml.h"
#include "platform/xml.h"

class TBasicMobileProject : public TReflectedObject {
 public:
  explicit TBasicMobileProject(TModelNode* owner) : TReflectedObject(owner) {}

  static const TPropertyTable& StaticTable();
  const TPropertyTable& Properties() const override { return StaticTable(); }
  const char* ClassName() const override { return "TBasicMobileProject"; }
  std::unique_ptr<TReflectedObject> NewInstance(TModelNode* owner) const override;

  // The element name of the object as a list item: the class name without its first letter, letter
  // case kept ("Tpage" gives "page", "TtocData" gives "tocData").
  std::string ElementName() const;

  void Assign(const TBasicMobileProject& source) { AssignFrom(source); }

  // Writes every property into the element. Raises std::runtime_error when the objects nest deeper
  // than any real table of contents (the walk is recursive).
  void SaveToXML(platform::XmlNode node) const override;
  // Nothing reads the mobile properties back: raises std::logic_error.
  void LoadFromXML(platform::XmlNode node, TXmlReadContext& context) override;
};

class TBasicMobileProjects : public TReflectedList {
 public:
  explicit TBasicMobileProjects(TModelNode* owner) : TReflectedList(owner) {}
  const char* ClassName() const override { return "TBasicMobileProjects"; }

  // A new item of the list's item class (owner: the list), appended.
  TBasicMobileProject* Add() { return static_cast<TBasicMobileProject*>(AddNew()); }
  TBasicMobileProject* GetItem(int index) const { return static_cast<TBasicMobileProject*>(Item(index)); }

  // One element per item, named after the item's ElementName.
  void SaveToXML(platform::XmlNode node) const override;
  void LoadFromXML(platform::XmlNode node, TXmlReadContext& context) override;
};

class TMobileXmlRules : public TPropertyXmlRules {
 public:
  TMobileXmlRules();
  void WriteValue(platform::XmlNode element, const TReflectedObject& object, const TPropertyInfo& property,
                  const std::string& text) const override;
};

const TMobileXmlRules& MobileXmlRules();
