/*
 * Writes the tree of mobile property objects as XML. An object hands its property table to
 * WriteProperties together with the shared rules, and the rules decide for each value whether it
 * becomes an attribute or a child element. Lists add one element per item and let the item fill
 * it. A depth count per thread bounds the recursion, and reading raises an error.
 */
#include "model/BaseMobileProjects.h"

#include <stdexcept>

#include "platform/text.h"

using platform::SameText;
using platform::XmlNode;

namespace {

// Nesting of objects being written on this thread; a table of contents deeper than this comes from
// a hostile document, not a book.
thread_local int tlsWriteDepth = 0;
constexpr int kMaxWriteDepth = 200;

// The check comes before the increment: a constructor that throws gets no destructor call, so the
// count stays balanced. 200 nested objects pass, the next one raises, and unwinding brings the
// count back to where it was.
struct WriteDepthGuard {
  WriteDepthGuard() {
    if (tlsWriteDepth >= kMaxWriteDepth) throw std::runtime_error("The mobile properties are nested too deeply");
    ++tlsWriteDepth;
  }
  ~WriteDepthGuard() { --tlsWriteDepth; }
};

}  // namespace

const TPropertyTable& TBasicMobileProject::StaticTable() {
  static const TPropertyTable table;
  return table;
}

std::unique_ptr<TReflectedObject> TBasicMobileProject::NewInstance(TModelNode* owner) const {
  return std::make_unique<TBasicMobileProject>(owner);
}

// The empty name is handled apart because substr(1) on it would throw.
std::string TBasicMobileProject::ElementName() const {
  std::string_view name = ClassName();
  return std::string(name.empty() ? name : name.substr(1));
}

void TBasicMobileProject::SaveToXML(XmlNode node) const {
  WriteDepthGuard guard;
  WriteProperties(*this, node, MobileXmlRules());
}

void TBasicMobileProject::LoadFromXML(XmlNode, TXmlReadContext&) {
  throw std::logic_error("The mobile properties are never read back");
}

void TBasicMobileProjects::SaveToXML(XmlNode node) const {
  for (int i = 0; i < Count(); ++i) {
    const TBasicMobileProject* item = GetItem(i);
    item->SaveToXML(node.AppendChild(item->ElementName()));
  }
}

void TBasicMobileProjects::LoadFromXML(XmlNode, TXmlReadContext&) {
  throw std::logic_error("The mobile properties are never read back");
}

TMobileXmlRules::TMobileXmlRules() {
  format.trueText = "true";
  format.falseText = "false";
  format.cardinalSigned = true;
  format.decimalSeparator = '.';
}

// The tests run from general to special and the first match wins, so "src" is an attribute on
// whatever element it belongs to. A "width" of 600 becomes width="600" on "bookBG", but a child
// width with value="600" on an element without a rule of its own.
void TMobileXmlRules::WriteValue(XmlNode element, const TReflectedObject& object, const TPropertyInfo& property,
                                 const std::string& text) const {
  const std::string& name = property.name;
  if (SameText(name, "src") || SameText(name, "scale") || SameText(name, "ext") || SameText(name, "style")) {
    element.SetAttribute(name, text);
    return;
  }
  const std::string elementName = element.Name();
  if (SameText(elementName, "bookBG") || SameText(elementName, "hardCover")) {
    element.SetAttribute(name, text);
    return;
  }
  if (SameText(object.ClassName(), "Tlink") && SameText(name, "page")) {
    element.AppendChild("page").SetAttribute("id", text);
    return;
  }
  element.AppendChild(name).SetAttribute("value", text);
}

const TMobileXmlRules& MobileXmlRules() {
  static const TMobileXmlRules rules;
  return rules;
}
