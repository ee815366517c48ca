/*
 * Ties the settings model to the generic property walk through one shared rule set. An object's
 * SaveToXML and LoadFromXML pass it, its element and the ProjectXmlRules instance on to
 * WriteProperties, ReadAttributes and ReadChildren, which call back into the rules for each
 * value's spelling. Lists recurse through their items' own SaveToXML and LoadFromXML, and one read
 * context travels down the whole load, so its item budget is shared by all levels. Attributes are
 * converted strictly, while numbers in child elements fall back to zero.
 */
#include "model/QBBaiscProject.h"

#include <cstdint>
#include <limits>

#include "platform/numbers.h"

using platform::XmlNode;

namespace {

// A decimal text as a 32-bit value: Integers in their own range; Cardinals also in the signed form
// the writer uses, so -3355444 gives 4291611852 back. Empty when the text is no such number.
std::optional<TPropValue> ThirtyTwoBitValue(TPropKind kind, const std::string& text) {
  int64_t value = 0;
  if (!platform::TryParseInteger(text, value)) return std::nullopt;
  if (kind == TPropKind::Integer) {
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) return std::nullopt;
    return static_cast<int32_t>(value);
  }
  // The 64-bit value is checked against both forms before it is narrowed: -1 passes and the mask
  // makes it 4294967295, while 4294967296 is refused instead of wrapping to 0.
  if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<uint32_t>::max()) return std::nullopt;
  return static_cast<uint32_t>(value & 0xFFFFFFFF);  // the signed form wraps to its unsigned value
}

}  // namespace

// TQBBasicProject

const TPropertyTable& TQBBasicProject::StaticTable() {
  // Holds no entries of its own. Derived tables are built on its address, so it has to be a static
  // that outlives them.
  static const TPropertyTable table;
  return table;
}

std::unique_ptr<TReflectedObject> TQBBasicProject::NewInstance(TModelNode* owner) const {
  return std::make_unique<TQBBasicProject>(owner);
}

void TQBBasicProject::SaveToXML(XmlNode node) const { SaveProjectObjectToXML(*this, node); }

void TQBBasicProject::LoadFromXML(XmlNode node, TXmlReadContext& context) {
  LoadProjectObjectFromXML(*this, node, context);
}

// TQBBasicProjects

void TQBBasicProjects::SaveToXML(XmlNode node) const { SaveProjectListToXML(*this, node); }

void TQBBasicProjects::LoadFromXML(XmlNode node, TXmlReadContext& context) {
  LoadProjectListFromXML(*this, node, context);
}

// Rules

TQBProjectXmlRules::TQBProjectXmlRules() {
  format.trueText = "True";
  format.falseText = "False";
  format.cardinalSigned = true;
  format.decimalSeparator = '.';
}

void TQBProjectXmlRules::WriteValue(XmlNode element, const TReflectedObject&, const TPropertyInfo& property,
                                    const std::string& text) const {
  // An empty text still gets its element, as these rules do not override SkipValue.
  element.AppendChild(property.name).SetText(text);
}

TPropValue TQBProjectXmlRules::AttributeValue(const TPropertyInfo& property, const std::string& text) const {
  // TextToValue takes Cardinals from 0 up only, so the signed form must be tried first. A text
  // that fits neither form, such as 4294967296, falls through to it and raises the usual message.
  if (property.kind == TPropKind::Cardinal) {
    if (auto value = ThirtyTwoBitValue(property.kind, text)) return *value;
  }
  return TextToValue(property.kind, text, format);
}

std::optional<TPropValue> TQBProjectXmlRules::ChildValue(const TPropertyInfo& property, const std::string& text) const {
  switch (property.kind) {
    case TPropKind::Integer:
      // Out of range counts as unparsable: 3000000000 for an Integer reads as 0. The typed zero
      // keeps the result in the property's own kind.
      return ThirtyTwoBitValue(property.kind, text).value_or(int32_t{0});
    case TPropKind::Cardinal:
      return ThirtyTwoBitValue(property.kind, text).value_or(uint32_t{0});
    case TPropKind::Int64: {
      int64_t value = 0;
      return platform::TryParseInteger(text, value) ? value : int64_t{0};
    }
    case TPropKind::Double:
      return platform::TryTextToFloat(text).value_or(0.0);
    default:
      // Booleans raise "Invalid property element: <text>" on anything but True/False.
      return TextToValue(property.kind, text, format);
  }
}

const TQBProjectXmlRules& ProjectXmlRules() {
  static const TQBProjectXmlRules rules;
  return rules;
}

// Generic routines

void SaveProjectObjectToXML(const TReflectedObject& object, XmlNode node) {
  WriteProperties(object, node, ProjectXmlRules());
}

void LoadProjectObjectFromXML(TReflectedObject& object, XmlNode node, TXmlReadContext& context) {
  // A child element read afterwards replaces the value of an attribute with the same name, even
  // when its number is bad and reads as 0.
  LoadProjectPropsFromAttributes(object, node);
  LoadProjectPropsFromChildren(object, node, context);
}

void LoadProjectPropsFromAttributes(TReflectedObject& object, XmlNode node) {
  ReadAttributes(object, node, ProjectXmlRules());
}

void LoadProjectPropsFromChildren(TReflectedObject& object, XmlNode node, TXmlReadContext& context) {
  ReadChildren(object, node, ProjectXmlRules(), context);
}

void SaveProjectListToXML(const TReflectedList& list, XmlNode node) {
  for (int i = 0; i < list.Count(); ++i) {
    const TReflectedObject* item = list.Item(i);
    item->SaveToXML(node.AppendChild(item->ClassName()));
  }
}

void LoadProjectListFromXML(TReflectedList& list, XmlNode node, TXmlReadContext& context) {
  // Loading replaces the list instead of adding to it.
  list.Clear();
  for (XmlNode child = node.FirstChild(); child; child = child.NextSibling()) {
    if (!child.IsElement()) continue;
    // Charged before the item is made, so a document over the limit raises without one more
    // allocation.
    TakeItemFromBudget(context);
    TReflectedObject* item = list.AddNew();
    item->LoadFromXML(child, context);
  }
}
