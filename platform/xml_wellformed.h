#pragma once
// The checks of XML well-formedness that the DOM parser underneath does not make itself: every
// character valid UTF-8 and allowed in XML, character references naming allowed characters only, no
// "<" inside an attribute value and no attribute twice in one start tag. Used by XmlDocument::Parse
// before the text is parsed, and by the writer to make any text safe to write.
#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// Raises XmlError naming `source` and the line and column of the first fault. Texts in UTF-16 (with
// a byte-order mark) are left to the parser, which converts them.
void CheckXmlCharacters(std::string_view text, const std::string& source);

// `text` with every invalid UTF-8 sequence and every character XML cannot carry replaced by U+FFFD,
// except the control characters below U+0020 other than tab, line feed and carriage return, which
// are dropped. Returns the text unchanged when it is already fit.
std::string ToXmlCharacters(std::string_view text);

// 1-based line and column of a byte offset into `text`.
void XmlPositionOf(std::string_view text, size_t offset, size_t& line, size_t& column);

}  // namespace platform
