#pragma once
// The generic XML walk over property tables. What differs between the models (how Booleans and
// floats are spelled, which values are left out, whether a value becomes an attribute or a child
// element, where lists go, how a failed attribute is reported) is a rule set: a TPropertyXmlRules
// subclass that overrides the hooks it needs.
#include <optional>
#include <string>

#include "model/PropertyTable.h"
#include "platform/xml.h"

struct TValueFormat {
  const char* trueText = "true";
  const char* falseText = "false";
  // Cardinals written as their signed 32-bit value (4294967295 as -1).
  bool cardinalSigned = false;
  // Decimal separator of written floats.
  char decimalSeparator = '.';
};

// The text form of a scalar value.
std::string ValueToText(const TPropValue& value, const TValueFormat& format);
// Strict conversion of a text to a value of the kind: decimal integers in range (Cardinal 0 to
// 4294967295), floats with "." or ",", Booleans by name in any letter case. Raises
// platform::ConvertError with the message the models log.
TPropValue TextToValue(TPropKind kind, const std::string& text, const TValueFormat& format);

class TPropertyXmlRules {
 public:
  virtual ~TPropertyXmlRules() = default;
  TValueFormat format;

  // Writing.
  // True when a scalar value is left out of the element.
  virtual bool SkipValue(const TReflectedObject&, const TPropertyInfo&, const std::string& /*text*/) const {
    return false;
  }
  // Writes one scalar; by default as an attribute of the object's element.
  virtual void WriteValue(platform::XmlNode element, const TReflectedObject& object, const TPropertyInfo& property,
                          const std::string& text) const;
  // Writes one sub-object; by default into a child element named after the property.
  virtual void WriteObject(platform::XmlNode element, const TReflectedObject& object, const TPropertyInfo& property,
                           const TReflectedObject& sub) const;
  // Writes one list; by default into a child element named after the property.
  virtual void WriteList(platform::XmlNode element, const TReflectedObject& object, const TPropertyInfo& property,
                         const TReflectedList& list) const;

  // Reading.
  // The value of an attribute for a scalar property; raises when the text does not convert.
  virtual TPropValue AttributeValue(const TPropertyInfo& property, const std::string& text) const {
    return TextToValue(property.kind, text, format);
  }
  // Called when an attribute failed to convert or store; must raise (the load ends).
  [[noreturn]] virtual void AttributeFailed(const std::string& name, const std::string& text,
                                            const std::exception& error) const;
  // The value of a child element's text for a scalar property; empty to ignore the child.
  virtual std::optional<TPropValue> ChildValue(const TPropertyInfo& property, const std::string& text) const {
    return TextToValue(property.kind, text, format);
  }
};

// Writes every property of the object's table in order through the rules.
void WriteProperties(const TReflectedObject& object, platform::XmlNode element, const TPropertyXmlRules& rules);
// Sets the scalar properties named by the element's attributes (names matched without regard to
// letter case; unknown names skipped). A failure goes to rules.AttributeFailed.
void ReadAttributes(TReflectedObject& object, platform::XmlNode element, const TPropertyXmlRules& rules);
// Reads the child elements named after properties: scalars through rules.ChildValue, sub-objects and
// lists through their own LoadFromXML. Bounded by the context's depth.
void ReadChildren(TReflectedObject& object, platform::XmlNode element, const TPropertyXmlRules& rules,
                  TXmlReadContext& context);
// Takes one more item from the read's budget; raises when a file asks for too many.
void TakeItemFromBudget(TXmlReadContext& context);

// Every list item below the object, at any depth: what a reader of its document takes from the budget.
size_t CountListItems(const TReflectedObject& object);
// Raises, naming `what`, when a document about to be written could not be read back: more list items
// than gMaxXmlItems or a text larger than platform::kMaxXmlSize. Called before anything is written.
void CheckWritableDocument(const TReflectedObject& root, const std::string& text, const std::string& what);
