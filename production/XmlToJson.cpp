/*
 * Converts an XML tree to JSON by recursion, from the document element down. Each element is
 * packed into the simplest form that holds it: a list, a plain string or an object whose repeated
 * names become arrays. A separate function then writes the result as ASCII text.
 */
#include "production/XmlToJson.h"

#include <stdexcept>
#include <vector>

using json = nlohmann::ordered_json;
using platform::XmlNode;

namespace {

// The XML loader already refuses deeper documents; this keeps the recursion bounded for any tree.
constexpr int kMaxDepth = platform::kMaxXmlDepth;

// Adds a member; a name seen before turns its member into an array of all its values.
void AddMember(json& object, std::set<std::string>& repeated, const std::string& name, json value) {
  auto it = object.find(name);
  if (it == object.end()) {
    object[name] = std::move(value);
    return;
  }
  // The set records which members were already wrapped; testing for an array would not do, as a
  // list element's single value is an array itself. Values 1, 2, 3 give "1", then ["1","2"], then
  // ["1","2","3"].
  if (repeated.insert(name).second) {
    json first = std::move(*it);
    *it = json::array();
    it->push_back(std::move(first));
  }
  it->push_back(std::move(value));
}

}  // namespace

json XmlElementToJson(XmlNode element, const std::set<std::string>& listNames, int depth) {
  if (depth > kMaxDepth) throw std::runtime_error("the XML document nests too deeply for JSON");
  std::vector<XmlNode> children = element.ChildElements();
  // Tested before anything else, so a list's own attributes and text do not reach the JSON.
  if (listNames.count(element.Name())) {
    json list = json::array();
    for (XmlNode child : children) list.push_back(XmlElementToJson(child, listNames, depth + 1));
    return list;
  }
  const auto attributes = element.Attributes();
  std::string text;
  for (XmlNode child : element.Children())
    if (child.IsText()) text += child.Text();
  if (children.empty() && text.empty()) {
    if (attributes.empty()) return "";
    if (attributes.size() == 1 && attributes[0].name == "value") return attributes[0].value;
  }
  if (children.empty() && attributes.empty()) return text;

  json object = json::object();
  std::set<std::string> repeated;
  for (const auto& attribute : attributes) AddMember(object, repeated, attribute.name, attribute.value);
  for (XmlNode child : children)
    AddMember(object, repeated, child.Name(), XmlElementToJson(child, listNames, depth + 1));
  if (!text.empty()) AddMember(object, repeated, "#text", text);
  return object;
}

json XmlToJson(const platform::XmlDocument& document, const std::set<std::string>& listNames) {
  if (!document.Root()) throw std::runtime_error("the XML document is empty");
  return XmlElementToJson(document.Root(), listNames);
}

// The replace handler puts U+FFFD in place of invalid UTF-8, where the default would throw.
std::string JsonToAsciiText(const json& value) { return value.dump(-1, ' ', true, json::error_handler_t::replace); }
