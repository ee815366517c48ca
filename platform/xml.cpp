#include "platform/xml.h"

#include <istream>
#include <pugixml.hpp>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/text.h"
#include "platform/xml_wellformed.h"

namespace platform {

namespace {

// Parsing keeps elements, attributes, texts and CDATA; it drops comments, processing instructions,
// the declaration, the document type and whitespace-only texts. Line ends become LF; literal white
// space in attribute values becomes blanks (as every conforming parser does), while character
// references keep what they encode.
// Parsed as a fragment so that text beside the document element is kept and can be refused.
constexpr unsigned kParseOptions =
    pugi::parse_fragment | pugi::parse_cdata | pugi::parse_escapes | pugi::parse_eol | pugi::parse_wconv_attribute;

const char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

pugi::xml_node Wrap(pugi::xml_node_struct* node) { return pugi::xml_node(node); }

bool NameMatches(const char* name, std::string_view wanted, XmlCase match) {
  return match == XmlCase::Sensitive ? std::string_view(name) == wanted : SameText(name, wanted);
}

bool IsTextNode(const pugi::xml_node& node) {
  return node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata;
}

// Characters that XML 1.0 cannot carry at all, not even as references, are left out.
bool IsForbiddenControl(unsigned char c) { return c < 0x20 && c != '\t' && c != '\n' && c != '\r'; }

// Every text and value is written as valid UTF-8 of characters XML allows (ToXmlCharacters), so
// any model string gives a well-formed file.
void AppendEscapedText(std::string& out, std::string_view raw) {
  const std::string text = ToXmlCharacters(raw);
  for (char ch : text) {
    switch (ch) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '\r':
        out += "&#13;";
        break;  // a literal CR would be read back as a line feed
      default:
        if (!IsForbiddenControl(static_cast<unsigned char>(ch))) out.push_back(ch);
    }
  }
}

void AppendEscapedAttribute(std::string& out, std::string_view raw) {
  const std::string text = ToXmlCharacters(raw);
  for (char ch : text) {
    switch (ch) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\n':
        out += "&#10;";
        break;
      case '\r':
        out += "&#13;";
        break;
      case '\t':
        out += "&#9;";
        break;
      default:
        if (!IsForbiddenControl(static_cast<unsigned char>(ch))) out.push_back(ch);
    }
  }
}

void AppendCData(std::string& out, std::string_view raw) {
  const std::string text = ToXmlCharacters(raw);
  out += "<![CDATA[";
  // "]]>" cannot occur inside one section: split it over two.
  out += ReplaceAll(text, "]]>", "]]]]><![CDATA[>");
  out += "]]>";
}

void AppendStartTag(std::string& out, const pugi::xml_node& element) {
  out.push_back('<');
  out += element.name();
  for (pugi::xml_attribute a : element.attributes()) {
    out.push_back(' ');
    out += a.name();
    out += "=\"";
    AppendEscapedAttribute(out, a.value());
    out.push_back('"');
  }
}

bool HasTextChild(const pugi::xml_node& element) {
  for (pugi::xml_node c : element.children())
    if (IsTextNode(c)) return true;
  return false;
}

bool IsWritten(const pugi::xml_node& node) { return node.type() == pugi::node_element || IsTextNode(node); }

// Writes `top` and everything below it. In the indented form every element whose parent holds only
// elements starts a line of its own, two spaces per level; an element that holds text keeps its
// whole content on its line, so no white space is ever added to a text. Iterative, so deep
// documents cannot exhaust the stack.
void WriteTree(std::string& out, const pugi::xml_node& top, bool indent) {
  // inlineStack[i]: the content of the i-th open element is written without added white space.
  std::vector<bool> inlineStack;
  auto startOfLine = [&](size_t depth) {
    if (indent && (inlineStack.empty() || !inlineStack.back())) out.append(depth * 2, ' ');
  };
  auto endOfLine = [&]() {
    if (indent && (inlineStack.empty() || !inlineStack.back())) out.push_back('\n');
  };

  pugi::xml_node node = top;
  while (node) {
    bool descended = false;
    if (node.type() == pugi::node_element) {
      startOfLine(inlineStack.size());
      AppendStartTag(out, node);
      pugi::xml_node first = node.first_child();
      while (first && !IsWritten(first)) first = first.next_sibling();
      if (!first) {
        out += "/>";
        endOfLine();
      } else {
        out.push_back('>');
        bool inlineContent = !indent || (!inlineStack.empty() && inlineStack.back()) || HasTextChild(node);
        if (!inlineContent) out.push_back('\n');
        inlineStack.push_back(inlineContent);
        node = first;
        descended = true;
      }
    } else if (node.type() == pugi::node_pcdata) {
      AppendEscapedText(out, node.value());
    } else if (node.type() == pugi::node_cdata) {
      AppendCData(out, node.value());
    }
    if (descended) continue;

    // Move on: the next written sibling, closing every element whose children are done.
    while (true) {
      if (node == top) return;
      pugi::xml_node next = node.next_sibling();
      while (next && !IsWritten(next)) next = next.next_sibling();
      if (next) {
        node = next;
        break;
      }
      node = node.parent();
      bool contentInline = inlineStack.back();
      inlineStack.pop_back();
      if (!contentInline) out.append(inlineStack.size() * 2, ' ');
      out += "</";
      out += node.name();
      out.push_back('>');
      endOfLine();
    }
  }
}

// Refuses documents that have no or several document elements, text beside the document element
// or a nesting deeper than the limit.
void CheckStructure(const pugi::xml_document& doc, std::string_view text, const std::string& source) {
  auto fail = [&](const pugi::xml_node& at, const std::string& reason) {
    size_t line = 0, column = 0;
    ptrdiff_t offset = at.offset_debug();
    if (offset >= 0) XmlPositionOf(text, static_cast<size_t>(offset), line, column);
    throw XmlError(source, line, column, reason);
  };
  int elements = 0;
  for (pugi::xml_node n : doc.children()) {
    if (n.type() == pugi::node_element) {
      if (++elements > 1) fail(n, "more than one document element");
    } else if (IsTextNode(n)) {
      fail(n, "text outside the document element");
    }
  }
  if (elements == 0) throw XmlError(source, 0, 0, "no document element");

  int depth = 0;
  pugi::xml_node node = doc.document_element();
  while (node) {
    if (node.first_child()) {
      if (++depth > kMaxXmlDepth) fail(node, "elements nested deeper than " + std::to_string(kMaxXmlDepth));
      node = node.first_child();
      continue;
    }
    while (node && !node.next_sibling()) {
      node = node.parent();
      --depth;
      if (depth <= 0) return;
    }
    if (node) node = node.next_sibling();
  }
}

}  // namespace

XmlError::XmlError(const std::string& source, size_t line, size_t column, const std::string& reason)
    : std::runtime_error("XML error in " + source +
                         (line ? " at line " + std::to_string(line) + ", column " + std::to_string(column) : "") +
                         ": " + reason),
      source_(source),
      line_(line),
      column_(column),
      reason_(reason) {}

// ---- XmlNode ----

XmlNodeType XmlNode::Type() const {
  if (!node_) return XmlNodeType::Null;
  pugi::xml_node n = Wrap(node_);
  if (n.type() == pugi::node_element) return XmlNodeType::Element;
  if (IsTextNode(n)) return XmlNodeType::Text;
  return XmlNodeType::Other;
}

std::string XmlNode::Name() const { return IsElement() ? std::string(Wrap(node_).name()) : std::string(); }

std::vector<XmlAttribute> XmlNode::Attributes() const {
  std::vector<XmlAttribute> list;
  if (!node_) return list;
  for (pugi::xml_attribute a : Wrap(node_).attributes()) list.push_back({a.name(), a.value()});
  return list;
}

bool XmlNode::HasAttribute(std::string_view name, XmlCase match) const {
  if (!node_) return false;
  for (pugi::xml_attribute a : Wrap(node_).attributes())
    if (NameMatches(a.name(), name, match)) return true;
  return false;
}

std::string XmlNode::Attribute(std::string_view name, XmlCase match) const {
  if (!node_) return {};
  for (pugi::xml_attribute a : Wrap(node_).attributes())
    if (NameMatches(a.name(), name, match)) return a.value();
  return {};
}

void XmlNode::SetAttribute(std::string_view name, std::string_view value) {
  if (!IsElement()) return;
  pugi::xml_node n = Wrap(node_);
  std::string key(name);
  pugi::xml_attribute a = n.attribute(key.c_str());
  if (!a) a = n.append_attribute(key.c_str());
  a.set_value(std::string(value).c_str());
}

bool XmlNode::RemoveAttribute(std::string_view name) {
  if (!IsElement()) return false;
  return Wrap(node_).remove_attribute(std::string(name).c_str());
}

std::vector<XmlNode> XmlNode::Children() const {
  std::vector<XmlNode> list;
  for (XmlNode c = FirstChild(); c; c = c.NextSibling()) list.push_back(c);
  return list;
}

std::vector<XmlNode> XmlNode::ChildElements() const {
  std::vector<XmlNode> list;
  for (XmlNode c = FirstChild(); c; c = c.NextSibling())
    if (c.IsElement()) list.push_back(c);
  return list;
}

XmlNode XmlNode::FirstChild() const {
  if (!node_) return {};
  pugi::xml_node c = Wrap(node_).first_child();
  while (c && !IsWritten(c)) c = c.next_sibling();
  return XmlNode(c.internal_object());
}

XmlNode XmlNode::NextSibling() const {
  if (!node_) return {};
  pugi::xml_node c = Wrap(node_).next_sibling();
  while (c && !IsWritten(c)) c = c.next_sibling();
  return XmlNode(c.internal_object());
}

XmlNode XmlNode::Parent() const {
  if (!node_) return {};
  pugi::xml_node p = Wrap(node_).parent();
  return p.type() == pugi::node_element ? XmlNode(p.internal_object()) : XmlNode();
}

XmlNode XmlNode::FindChild(std::string_view name, XmlCase match) const {
  for (XmlNode c = FirstChild(); c; c = c.NextSibling())
    if (c.IsElement() && NameMatches(Wrap(c.node_).name(), name, match)) return c;
  return {};
}

XmlNode XmlNode::AppendChild(std::string_view name) {
  if (!IsElement()) return {};
  return XmlNode(Wrap(node_).append_child(std::string(name).c_str()).internal_object());
}

XmlNode XmlNode::AppendText(std::string_view text) {
  if (!IsElement()) return {};
  pugi::xml_node t = Wrap(node_).append_child(pugi::node_pcdata);
  t.set_value(std::string(text).c_str());
  return XmlNode(t.internal_object());
}

void XmlNode::RemoveChild(XmlNode child) {
  if (node_ && child.node_) Wrap(node_).remove_child(Wrap(child.node_));
}

void XmlNode::RemoveChildren() {
  if (node_) Wrap(node_).remove_children();
}

std::string XmlNode::Text() const {
  if (!node_) return {};
  pugi::xml_node top = Wrap(node_);
  if (IsTextNode(top)) return top.value();
  std::string text;
  // Depth-first walk below `top` without recursion.
  pugi::xml_node n = top.first_child();
  while (n) {
    if (IsTextNode(n)) text += n.value();
    if (n.first_child()) {
      n = n.first_child();
      continue;
    }
    while (n && n != top && !n.next_sibling()) n = n.parent();
    if (!n || n == top) break;
    n = n.next_sibling();
  }
  return text;
}

void XmlNode::SetText(std::string_view text) {
  if (!node_) return;
  pugi::xml_node n = Wrap(node_);
  std::string value(text);
  if (IsTextNode(n)) {
    n.set_value(value.c_str());
    return;
  }
  if (n.type() != pugi::node_element) return;
  n.remove_children();
  if (!value.empty()) n.append_child(pugi::node_pcdata).set_value(value.c_str());
}

std::string XmlNode::ToXml() const {
  std::string out;
  if (node_) WriteTree(out, Wrap(node_), false);
  return out;
}

// ---- XmlDocument ----

XmlDocument::XmlDocument() : doc_(std::make_unique<pugi::xml_document>()) {}
XmlDocument::~XmlDocument() = default;
XmlDocument::XmlDocument(XmlDocument&&) noexcept = default;
XmlDocument& XmlDocument::operator=(XmlDocument&&) noexcept = default;

XmlDocument XmlDocument::Parse(std::string_view text, std::string_view source) {
  std::string name(source);
  if (text.size() > kMaxXmlSize) throw XmlError(name, 0, 0, "larger than " + std::to_string(kMaxXmlSize) + " bytes");
  // What pugixml would let through: bad bytes, forbidden characters and references, "<" in a value,
  // an attribute twice.
  CheckXmlCharacters(text, name);
  XmlDocument result;
  pugi::xml_parse_result parsed =
      result.doc_->load_buffer(text.data(), text.size(), kParseOptions, pugi::encoding_auto);
  if (!parsed) {
    size_t line = 0, column = 0;
    XmlPositionOf(text, parsed.offset < 0 ? 0 : static_cast<size_t>(parsed.offset), line, column);
    throw XmlError(name, line, column, parsed.description());
  }
  CheckStructure(*result.doc_, text, name);
  return result;
}

XmlDocument XmlDocument::LoadFromFile(const std::filesystem::path& file, uint64_t limit) {
  if (limit > kMaxXmlSize) limit = kMaxXmlSize;
  if (FileExists(file) && FileSize(file) > limit)
    throw XmlError(file.string(), 0, 0, "larger than " + std::to_string(limit) + " bytes");
  std::string bytes;
  try {
    bytes = ReadFileBytes(file, limit);
  } catch (const IOError&) {
    // The file grew between the size check and the read, or cannot be read at all.
    if (FileExists(file) && FileSize(file) > limit)
      throw XmlError(file.string(), 0, 0, "larger than " + std::to_string(limit) + " bytes");
    throw;
  }
  return Parse(bytes, file.string());
}

XmlNode XmlDocument::Root() const { return XmlNode(doc_->document_element().internal_object()); }

XmlNode XmlDocument::CreateRoot(std::string_view name) {
  doc_->reset();
  return XmlNode(doc_->append_child(std::string(name).c_str()).internal_object());
}

std::string XmlDocument::SaveToString(XmlFormat format) const {
  std::string out;
  if (format.declaration) {
    out += kDeclaration;
    if (format.indent) out.push_back('\n');
  }
  pugi::xml_node root = doc_->document_element();
  if (root) WriteTree(out, root, format.indent);
  return out;
}

void XmlDocument::SaveToFile(const std::filesystem::path& file, XmlFormat format) const {
  WriteFileBytes(file, SaveToString(format));
}

std::string ReadXmlText(std::istream& stream, std::string_view source) {
  // Read at most one byte more than the limit, so an oversized stream is refused before parsing.
  std::string text;
  char buffer[65536];
  while (stream && text.size() <= kMaxXmlSize) {
    stream.read(buffer, sizeof buffer);
    text.append(buffer, static_cast<size_t>(stream.gcount()));
  }
  if (stream.bad()) throw IOError("Cannot read " + std::string(source));
  if (text.size() > kMaxXmlSize) throw XmlError(std::string(source), 0, 0, "the document is larger than the limit");
  return text;
}

}  // namespace platform
