#pragma once
// The JSON form of an XML document, for the mobile viewer, which reads JSON only.
//
// The mapping (XML has no types, so every value stays a string):
// - The JSON text is the object of the document element; the element's own name is not kept.
// - An element becomes an object: each attribute a member holding its value, each child element a
//   member named after the child, members in document order. When a name occurs more than once among an
//   element's attributes and children, its member becomes an array of the values in order.
// - An element named in `ListNames` is a list: it becomes an array of its children's values (their
//   names dropped), [] when it has none, so a list of one item is still an array.
// - Packing: an element with only the attribute "value" (no children, no text) becomes that value.
// - Text: an element with text and nothing else becomes the text; text beside attributes or children
//   is the member "#text". An element with nothing at all becomes "".
// The writer puts no white space between tokens and writes every character outside ASCII as a \u
// escape (UTF-16 pairs above U+FFFF), so the file is plain ASCII.
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/xml.h"

nlohmann::ordered_json XmlElementToJson(platform::XmlNode Element, const std::set<std::string>& ListNames,
                                        int Depth = 0);
// The document element's value.
nlohmann::ordered_json XmlToJson(const platform::XmlDocument& Document, const std::set<std::string>& ListNames);
// Compact, ASCII-only JSON text.
std::string JsonToAsciiText(const nlohmann::ordered_json& Value);
