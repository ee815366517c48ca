#pragma once
// A small XML document object model for every XML file and fragment the programs read and write
// (book, settings, mobile properties, UI languages, data.cfg, toc.xml, the movie call requests).
//
// What it guarantees, because the file formats depend on it:
// - attributes stay in the order they were written or read;
// - whitespace-only text is dropped when parsing, so the children of an indented element are its
//   elements only (list readers treat every child node as an item);
// - output is either a file form (declaration `<?xml version="1.0" encoding="UTF-8"?>`, one element
//   per line, two spaces per level, lines ended by LF) or a compact form (no declaration, no white
//   space added);
// - line feeds, carriage returns and tabs inside attribute values are written as character
//   references, so they survive a round trip through any conforming parser;
// - malformed input raises XmlError naming the source and the line and column of the fault.
// Comments, processing instructions and the document type are skipped when parsing; entities other
// than the five predefined ones and character references are never expanded.
// Text is UTF-8 throughout; UTF-16 input with a byte-order mark is converted when loading.
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pugi {
struct xml_node_struct;
class xml_document;
}  // namespace pugi

namespace platform {

// Largest XML file or text accepted by the loaders; a bigger input is refused before parsing, so a
// hostile file cannot exhaust memory (the tree takes many times the size of its text).
constexpr uint64_t kMaxXmlSize = 256ull << 20;

// Reads an XML document's text from a stream, refusing (XmlError naming `source`) one larger than
// kMaxXmlSize before anything is parsed; a read error raises IOError.
std::string ReadXmlText(std::istream& stream, std::string_view source);
// Deepest element nesting accepted by the loaders.
constexpr int kMaxXmlDepth = 1000;

// A text that is not well-formed XML, or a document that breaks a limit.
class XmlError : public std::runtime_error {
 public:
  // `line` and `column` are 1-based; 0 when the position is unknown.
  XmlError(const std::string& source, size_t line, size_t column, const std::string& reason);
  const std::string& Source() const { return source_; }
  size_t Line() const { return line_; }
  size_t Column() const { return column_; }
  const std::string& Reason() const { return reason_; }

 private:
  std::string source_;
  size_t line_;
  size_t column_;
  std::string reason_;
};

struct XmlFormat {
  bool declaration = true;  // start with <?xml version="1.0" encoding="UTF-8"?>
  bool indent = true;       // one element per line, two spaces per level
};
// Files: declaration and indentation.
inline constexpr XmlFormat kXmlFile{true, true};
// Fragments handed to movies and other programs: neither.
inline constexpr XmlFormat kXmlCompact{false, false};

enum class XmlNodeType { Null, Element, Text, Other };

enum class XmlCase { Sensitive, Insensitive };

struct XmlAttribute {
  std::string name;
  std::string value;
  bool operator==(const XmlAttribute&) const = default;
};

// A handle to one node of an XmlDocument. Handles are cheap to copy; they stay valid while the
// document lives and the node is not removed. A null handle answers every question with "nothing"
// (empty names and texts, no children) and ignores changes, so chains of look-ups need no checks.
class XmlNode {
 public:
  XmlNode() = default;
  explicit operator bool() const { return node_ != nullptr; }
  bool operator==(const XmlNode& other) const { return node_ == other.node_; }

  XmlNodeType Type() const;
  bool IsElement() const { return Type() == XmlNodeType::Element; }
  bool IsText() const { return Type() == XmlNodeType::Text; }  // plain text or CDATA
  std::string Name() const;                                    // element name; empty otherwise

  // Attributes, in document order.
  std::vector<XmlAttribute> Attributes() const;
  bool HasAttribute(std::string_view name, XmlCase match = XmlCase::Sensitive) const;
  // The value of the first attribute with that name; empty when there is none.
  std::string Attribute(std::string_view name, XmlCase match = XmlCase::Sensitive) const;
  // Changes the value of an existing attribute in place, otherwise appends a new last attribute.
  void SetAttribute(std::string_view name, std::string_view value);
  bool RemoveAttribute(std::string_view name);

  // Child nodes, in document order: elements and non-blank texts.
  std::vector<XmlNode> Children() const;
  std::vector<XmlNode> ChildElements() const;
  XmlNode FirstChild() const;
  XmlNode NextSibling() const;
  XmlNode Parent() const;  // null for the document element
  // The first child element with that name.
  XmlNode FindChild(std::string_view name, XmlCase match = XmlCase::Sensitive) const;

  XmlNode AppendChild(std::string_view name);  // a new last child element
  XmlNode AppendText(std::string_view text);   // a new last text child
  void RemoveChild(XmlNode child);
  void RemoveChildren();

  // A text node's text; for an element, the texts of every text node below it joined in order.
  std::string Text() const;
  // For an element: replaces every child by one text node (none for an empty text).
  // For a text node: replaces its text.
  void SetText(std::string_view text);

  // The compact XML text of this node and everything below it, without declaration.
  std::string ToXml() const;

 private:
  friend class XmlDocument;
  explicit XmlNode(pugi::xml_node_struct* node) : node_(node) {}
  pugi::xml_node_struct* node_ = nullptr;
};

class XmlDocument {
 public:
  XmlDocument();  // empty: no document element
  ~XmlDocument();
  XmlDocument(XmlDocument&&) noexcept;
  XmlDocument& operator=(XmlDocument&&) noexcept;
  XmlDocument(const XmlDocument&) = delete;
  XmlDocument& operator=(const XmlDocument&) = delete;

  // Parses a text; `source` names it in error messages. Raises XmlError.
  static XmlDocument Parse(std::string_view text, std::string_view source = "XML text");
  // Reads and parses a file. Raises IOError when it cannot be read and XmlError when it is larger
  // than `limit` bytes or malformed (the message names the file).
  static XmlDocument LoadFromFile(const std::filesystem::path& file, uint64_t limit = kMaxXmlSize);

  // The document element; null when the document is empty.
  XmlNode Root() const;
  // Drops the whole content and makes a new document element.
  XmlNode CreateRoot(std::string_view name);

  std::string SaveToString(XmlFormat format = kXmlFile) const;
  // Writes the text of SaveToString; raises IOError.
  void SaveToFile(const std::filesystem::path& file, XmlFormat format = kXmlFile) const;

 private:
  std::unique_ptr<pugi::xml_document> doc_;
};

}  // namespace platform
