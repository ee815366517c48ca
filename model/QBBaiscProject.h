#pragma once
// Base classes of the look-and-settings model and the rules of its XML (the settings document, root
// "project"): every property is written as a child element named after it, in table order, none
// left out; Booleans "True"/"False"; Cardinals as their signed 32-bit value; floats with "." whatever
// the locale (readers take "." or ","). Reading applies attributes first, then child elements, names
// matched without regard to letter case; a child element's number that does not parse reads as 0,
// a Boolean other than "True"/"False" ends the load with "Invalid property element: <text>".
#include <memory>
#include <string>

#include "model/PropertyTable.h"
#include "model/PropertyXml.h"
#include "platform/xml.h"

class TQBBasicProject : public TReflectedObject {
 public:
  explicit TQBBasicProject(TModelNode* owner) : TReflectedObject(owner) {}

  static const TPropertyTable& StaticTable();
  const TPropertyTable& Properties() const override { return StaticTable(); }
  const char* ClassName() const override { return "TQBBasicProject"; }
  std::unique_ptr<TReflectedObject> NewInstance(TModelNode* owner) const override;

  // Deep copy from an object of the same class: part objects are filled, never replaced.
  void Assign(const TQBBasicProject& source) { AssignFrom(source); }

  void SaveToXML(platform::XmlNode node) const override;
  void LoadFromXML(platform::XmlNode node, TXmlReadContext& context) override;
};

// A list property of the look model. The model has none today; the generic code can hold one.
class TQBBasicProjects : public TReflectedList {
 public:
  explicit TQBBasicProjects(TModelNode* owner) : TReflectedList(owner) {}
  const char* ClassName() const override { return "TQBBasicProjects"; }

  TQBBasicProject* Add() { return static_cast<TQBBasicProject*>(AddNew()); }

  // One child element per item, named after the item's class name.
  void SaveToXML(platform::XmlNode node) const override;
  // Frees every item, then makes one item of the item class per child element, whatever its name.
  void LoadFromXML(platform::XmlNode node, TXmlReadContext& context) override;
};

class TQBProjectXmlRules : public TPropertyXmlRules {
 public:
  TQBProjectXmlRules();
  void WriteValue(platform::XmlNode element, const TReflectedObject& object, const TPropertyInfo& property,
                  const std::string& text) const override;
  // Cardinals are written signed, so an attribute may carry either form.
  TPropValue AttributeValue(const TPropertyInfo& property, const std::string& text) const override;
  std::optional<TPropValue> ChildValue(const TPropertyInfo& property, const std::string& text) const override;
};

const TQBProjectXmlRules& ProjectXmlRules();

// The generic routines of the model, for any object or list of it.
void SaveProjectObjectToXML(const TReflectedObject& object, platform::XmlNode node);
void LoadProjectObjectFromXML(TReflectedObject& object, platform::XmlNode node, TXmlReadContext& context);
void LoadProjectPropsFromAttributes(TReflectedObject& object, platform::XmlNode node);
void LoadProjectPropsFromChildren(TReflectedObject& object, platform::XmlNode node, TXmlReadContext& context);
void SaveProjectListToXML(const TReflectedList& list, platform::XmlNode node);
void LoadProjectListFromXML(TReflectedList& list, platform::XmlNode node, TXmlReadContext& context);
