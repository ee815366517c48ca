/*
 * Turns model objects into XML and back by walking their property tables, with a rules object
 * deciding the form of the details. Writing goes through WriteProperties, which makes text of
 * scalars and passes sub-objects and lists to their own SaveToXML; reading is split between
 * ReadAttributes and ReadChildren. One read context travels down through the nested LoadFromXML
 * calls and carries the limits on depth and item count. CheckWritableDocument holds a finished
 * document to the same item limit before it is saved.
 */
#include "model/PropertyXml.h"

#include <limits>

#include "platform/errors.h"
#include "platform/numbers.h"
#include "platform/text.h"

using platform::ConvertError;
using platform::XmlNode;

std::string ValueToText(const TPropValue& value, const TValueFormat& format) {
  struct Visitor {
    const TValueFormat& f;
    std::string operator()(int32_t v) const { return std::to_string(v); }
    std::string operator()(uint32_t v) const {
      // The bits are kept and only read as signed, so 4294967295 is written as "-1".
      return f.cardinalSigned ? std::to_string(static_cast<int32_t>(v)) : std::to_string(v);
    }
    std::string operator()(int64_t v) const { return std::to_string(v); }
    std::string operator()(double v) const {
      std::string text = platform::FloatToText(v);
      if (f.decimalSeparator != '.')
        for (char& c : text)
          if (c == '.') c = f.decimalSeparator;
      return text;
    }
    std::string operator()(bool v) const { return v ? f.trueText : f.falseText; }
    std::string operator()(const std::string& v) const { return v; }
  };
  return std::visit(Visitor{format}, value);
}

namespace {

int64_t ParseInteger(const std::string& text) {
  int64_t value = 0;
  if (!platform::TryParseInteger(text, value)) throw ConvertError("'" + text + "' is not a valid integer value");
  return value;
}

}  // namespace

TPropValue TextToValue(TPropKind kind, const std::string& text, const TValueFormat& format) {
  switch (kind) {
    case TPropKind::Integer: {
      int64_t v = ParseInteger(text);
      // Parsing yields 64 bits, so the range is checked before narrowing: 2147483648 raises here
      // instead of turning into a negative number.
      if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
        throw ConvertError("'" + text + "' is not a valid integer value");
      return static_cast<int32_t>(v);
    }
    case TPropKind::Cardinal: {
      int64_t v = ParseInteger(text);
      if (v < 0 || v > std::numeric_limits<uint32_t>::max()) throw ConvertError("Range check error");
      return static_cast<uint32_t>(v);
    }
    case TPropKind::Int64:
      return ParseInteger(text);
    case TPropKind::Double: {
      auto v = platform::TryTextToFloat(text);
      if (!v) throw ConvertError("'" + text + "' is not a valid floating point value");
      return *v;
    }
    case TPropKind::Boolean:
      if (platform::SameText(text, format.trueText)) return true;
      if (platform::SameText(text, format.falseText)) return false;
      throw ConvertError("Invalid property element: " + text);
    case TPropKind::Text:
    case TPropKind::WideText:
      return text;
    default:
      throw ConvertError("Invalid property type");
  }
}

void TPropertyXmlRules::WriteValue(XmlNode element, const TReflectedObject&, const TPropertyInfo& property,
                                   const std::string& text) const {
  element.SetAttribute(property.name, text);
}

void TPropertyXmlRules::WriteObject(XmlNode element, const TReflectedObject&, const TPropertyInfo& property,
                                    const TReflectedObject& sub) const {
  sub.SaveToXML(element.AppendChild(property.name));
}

void TPropertyXmlRules::WriteList(XmlNode element, const TReflectedObject&, const TPropertyInfo& property,
                                  const TReflectedList& list) const {
  list.SaveToXML(element.AppendChild(property.name));
}

// By default one bad attribute ends the read, and only the message survives, not the type of the
// exception. An override that returns normally makes ReadAttributes carry on with the next
// attribute.
void TPropertyXmlRules::AttributeFailed(const std::string&, const std::string&, const std::exception& error) const {
  throw std::runtime_error(error.what());
}

void WriteProperties(const TReflectedObject& object, XmlNode element, const TPropertyXmlRules& rules) {
  auto& mutableObject = const_cast<TReflectedObject&>(object);  // accessors are not const; nothing changes
  for (const auto& property : object.Properties().Entries()) {
    if (property.kind == TPropKind::Object) {
      rules.WriteObject(element, object, property, *property.object(mutableObject));
    } else if (property.kind == TPropKind::List) {
      rules.WriteList(element, object, property, *property.list(mutableObject));
    } else {
      // One value that cannot be taken drops only its own attribute.
      try {
        // SkipValue sees the finished text, so a rule can compare it with what would stand in the
        // file. Sub-objects and lists are written outside this try, so their failures reach the
        // caller instead of being dropped.
        std::string text = ValueToText(property.get(object), rules.format);
        if (rules.SkipValue(object, property, text)) continue;
        rules.WriteValue(element, object, property, text);
      } catch (const std::exception&) {
      }
    }
  }
}

void ReadAttributes(TReflectedObject& object, XmlNode element, const TPropertyXmlRules& rules) {
  const TPropertyTable& table = object.Properties();
  for (const auto& attribute : element.Attributes()) {
    const TPropertyInfo* property = table.Find(attribute.name);
    // Unknown names are passed over, and so are the names of sub-objects and lists, which have no
    // scalar setter and are read from child elements.
    if (!property || !property->IsScalar()) continue;
    try {
      property->set(object, rules.AttributeValue(*property, attribute.value));
    } catch (const std::exception& error) {
      rules.AttributeFailed(attribute.name, attribute.value, error);
    }
  }
}

namespace {

// Takes one nesting level for the length of a scope and gives it back on leaving, also when an
// exception passes through. The throw comes before the decrement, and a constructor that throws
// runs no destructor, so the count stays balanced. Starting from the default of 64, the 65th level
// inside one another raises.
struct DepthGuard {
  explicit DepthGuard(TXmlReadContext& c) : context(c) {
    if (context.depthLeft <= 0) throw std::runtime_error("XML nesting too deep for the model");
    --context.depthLeft;
  }
  ~DepthGuard() { ++context.depthLeft; }
  TXmlReadContext& context;
};

}  // namespace

void ReadChildren(TReflectedObject& object, XmlNode element, const TPropertyXmlRules& rules, TXmlReadContext& context) {
  const TPropertyTable& table = object.Properties();
  for (XmlNode child = element.FirstChild(); child; child = child.NextSibling()) {
    if (!child.IsElement()) continue;
    const TPropertyInfo* property = table.Find(child.Name());
    if (!property) continue;
    if (property->kind == TPropKind::Object) {
      DepthGuard guard(context);
      property->object(object)->LoadFromXML(child, context);
    } else if (property->kind == TPropKind::List) {
      DepthGuard guard(context);
      property->list(object)->LoadFromXML(child, context);
    } else if (auto value = rules.ChildValue(*property, child.Text())) {
      // A rule that returns no value leaves the property untouched. Unlike in ReadAttributes, an
      // error from the setter goes straight to the caller and does not pass through
      // AttributeFailed.
      property->set(object, *value);
    }
  }
}

size_t gMaxXmlItems = 1'000'000;

// Charges one item to the budget that a whole read shares through its context, so nested lists
// draw on the same count as the lists around them. With a budget of 3, the fourth call raises.
void TakeItemFromBudget(TXmlReadContext& context) {
  if (context.itemsLeft == 0)
    throw std::runtime_error("Too many items in the XML document: more than " + std::to_string(gMaxXmlItems));
  --context.itemsLeft;
}

// Adds up the items of every list below the object, at any depth; the object itself and its
// sub-objects are not counted, only the lists inside them. A list of two pages with three links
// each gives 2 + 3 + 3 = 8.
size_t CountListItems(const TReflectedObject& object) {
  size_t count = 0;
  auto& mutableObject = const_cast<TReflectedObject&>(object);
  for (const TPropertyInfo& property : object.Properties().Entries()) {
    if (property.kind == TPropKind::Object) {
      count += CountListItems(*property.object(mutableObject));
    } else if (property.kind == TPropKind::List) {
      const TReflectedList& list = *property.list(mutableObject);
      count += static_cast<size_t>(list.Count());
      for (int i = 0; i < list.Count(); ++i) count += CountListItems(*list.Item(i));
    }
  }
  return count;
}

// Both limits are inclusive, so a document with exactly gMaxXmlItems items passes. Call it with
// the complete XML text and before the target file is touched, since both messages tell the user
// that nothing was written.
void CheckWritableDocument(const TReflectedObject& root, const std::string& text, const std::string& what) {
  const size_t items = CountListItems(root);
  if (items > gMaxXmlItems)
    throw platform::IOError("The " + what + " is too large to be saved: it holds " + std::to_string(items) +
                            " pages, elements, links and other items, more than the " + std::to_string(gMaxXmlItems) +
                            " a project can hold. Nothing was written.");
  if (text.size() > platform::kMaxXmlSize)
    throw platform::IOError("The " + what + " is too large to be saved: its XML takes " + std::to_string(text.size()) +
                            " bytes, more than the " + std::to_string(platform::kMaxXmlSize) +
                            " a project can hold. Nothing was written.");
}
