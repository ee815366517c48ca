/*
 * Finds the XML faults the parser lets through, makes texts fit for writing, and turns byte
 * offsets into lines and columns. The check makes two passes: the first decodes the whole text as
 * UTF-8, the second walks from one "<" to the next, testing character references in the text
 * between markup and the attributes inside start tags. Faults found here throw through Fail;
 * markup broken in other ways ends the walk quietly and is left to the parser.
 */
#include "platform/xml_wellformed.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/text.h"
#include "platform/xml.h"

namespace platform {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsXmlChar(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

// Decodes one UTF-8 sequence at `at`; gives its length, or 0 for an invalid one (overlong forms,
// surrogates and values above U+10FFFF included).
size_t DecodeUtf8(std::string_view text, size_t at, char32_t& code) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char first = byte(at);
  size_t length;
  char32_t min;
  if (first < 0x80) {
    code = first;
    return 1;
  } else if ((first & 0xE0) == 0xC0) {
    length = 2, min = 0x80, code = first & 0x1F;
  } else if ((first & 0xF0) == 0xE0) {
    length = 3, min = 0x800, code = first & 0x0F;
  } else if ((first & 0xF8) == 0xF0) {
    length = 4, min = 0x10000, code = first & 0x07;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: E2 82 AC starts with code 2, becomes 0x82 and then
    // 0x20AC, the euro sign.
    code = (code << 6) | (byte(at + i) & 0x3F);
  }
  // `min` is the smallest value that needs this length, so C0 80, which decodes to 0, is refused
  // as overlong. `code` has already been changed when 0 is returned, so callers must look at the
  // length first.
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

[[noreturn]] void Fail(std::string_view text, size_t at, const std::string& source, const std::string& reason) {
  size_t line = 0, column = 0;
  XmlPositionOf(text, at, line, column);
  throw XmlError(source, line, column, reason);
}

// Character references in [begin, end): each must name a character XML allows. A reference that is
// not complete is left to the parser.
void CheckReferences(std::string_view text, size_t begin, size_t end, const std::string& source) {
  // Searched inside the range only: a search to the end of the text for every range would make
  // large documents quadratic.
  const std::string_view range = text.substr(0, end);
  for (size_t at = range.find("&#", begin); at != std::string_view::npos; at = range.find("&#", at + 2)) {
    size_t i = at + 2;
    const bool hex = i < end && (text[i] == 'x' || text[i] == 'X');
    if (hex) ++i;
    uint64_t value = 0;
    size_t digits = 0;
    for (; i < end; ++i, ++digits) {
      const char c = text[i];
      int d = c >= '0' && c <= '9'   ? c - '0'
              : !hex                 ? -1
              : c >= 'a' && c <= 'f' ? c - 'a' + 10
              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                     : -1;
      if (d < 0) break;
      // Adding stops once the value has passed 0x10FFFF, so a long run of digits cannot overflow
      // and wrap round to an allowed character; the digits are still counted and stepped over.
      if (value <= 0x10FFFF) value = value * (hex ? 16 : 10) + static_cast<uint64_t>(d);
    }
    if (i >= end || text[i] != ';' || digits == 0) Fail(text, at, source, "an incomplete character reference");
    // `&#0;` gives 0 and `&#x110000;` gives 0x110000; both lie outside the ranges of IsXmlChar and
    // are refused.
    if (!IsXmlChar(static_cast<char32_t>(std::min<uint64_t>(value, 0x110000))))
      Fail(text, at, source, "a character reference to a character XML does not allow");
  }
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// One start tag from just after its "<": attribute values and names. Returns the offset after the
// tag, or npos when the tag is broken in a way the parser reports itself.
size_t CheckStartTag(std::string_view text, size_t i, const std::string& source,
                     std::vector<std::pair<std::string_view, size_t>>& names) {
  // The caller lends one vector for all tags so that its memory is reused; without this, names
  // from the previous tag would count as duplicates.
  names.clear();
  const size_t size = text.size();
  while (i < size && !IsBlank(text[i]) && text[i] != '>' && text[i] != '/') ++i;
  while (true) {
    while (i < size && IsBlank(text[i])) ++i;
    if (i >= size) return std::string_view::npos;
    if (text[i] == '>') return i + 1;
    if (text[i] == '/') return i + 1 < size && text[i + 1] == '>' ? i + 2 : std::string_view::npos;
    const size_t nameStart = i;
    while (i < size && !IsBlank(text[i]) && text[i] != '=' && text[i] != '>' && text[i] != '/') ++i;
    const std::string_view name = text.substr(nameStart, i - nameStart);
    while (i < size && IsBlank(text[i])) ++i;
    if (i >= size || text[i] != '=') return std::string_view::npos;
    ++i;
    while (i < size && IsBlank(text[i])) ++i;
    if (i >= size || (text[i] != '"' && text[i] != '\'')) return std::string_view::npos;
    const char quote = text[i];
    const size_t valueStart = i + 1;
    // The value runs to the same kind of quote that opened it. A ">" or the other quote inside is
    // plain text, so a="x>y" does not end the tag.
    const size_t valueEnd = text.find(quote, valueStart);
    if (valueEnd == std::string_view::npos) return std::string_view::npos;
    const size_t lt = text.substr(0, valueEnd).find('<', valueStart);
    if (lt != std::string_view::npos)
      Fail(text, lt, source, "\"<\" inside the value of the attribute \"" + std::string(name) + "\"");
    CheckReferences(text, valueStart, valueEnd, source);
    for (const auto& [seen, at] : names)
      if (seen == name) Fail(text, nameStart, source, "the attribute \"" + std::string(name) + "\" appears twice");
    if (names.size() < 4096)
      names.emplace_back(name, nameStart);
    else if (std::any_of(names.begin(), names.end(), [&](const auto& n) { return n.first == name; }))
      Fail(text, nameStart, source, "the attribute \"" + std::string(name) + "\" appears twice");
    i = valueEnd + 1;
  }
}

// From a "<!" that is no comment and no CDATA section (the document type): the offset after its
// closing ">", skipping quoted texts and the internal subset.
size_t SkipDeclaration(std::string_view text, size_t i) {
  // `depth` counts open square brackets, so a ">" that ends a declaration inside the internal
  // subset is passed over. Inside quotes, brackets and ">" have no effect.
  int depth = 0;
  char quote = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '[') {
      ++depth;
    } else if (c == ']') {
      --depth;
    } else if (c == '>' && depth <= 0) {
      return i + 1;
    }
  }
  return std::string_view::npos;
}

}  // namespace

void XmlPositionOf(std::string_view text, size_t offset, size_t& line, size_t& column) {
  const size_t end = std::min(offset, text.size());
  line = 1;
  size_t lineStart = 0;
  for (size_t i = 0; i < end; ++i)
    if (text[i] == '\n') {
      ++line;
      lineStart = i + 1;
    }
  column = end - lineStart + 1;
}

void CheckXmlCharacters(std::string_view text, const std::string& source) {
  if (text.size() >= 2 && ((text[0] == '\xFF' && text[1] == '\xFE') || (text[0] == '\xFE' && text[1] == '\xFF')))
    return;
  size_t start = text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;

  // This pass covers the whole text before any markup is looked at. After it the second pass can
  // search for single bytes, as "<", ">" and quotes never occur inside a multi-byte UTF-8
  // sequence.
  for (size_t i = start; i < text.size();) {
    char32_t code = 0;
    const size_t length = DecodeUtf8(text, i, code);
    if (length == 0) Fail(text, i, source, "bytes that are not UTF-8");
    if (!IsXmlChar(code)) Fail(text, i, source, "a character XML does not allow");
    i += length;
  }

  std::vector<std::pair<std::string_view, size_t>> names;
  size_t i = start;
  while (i < text.size()) {
    const size_t lt = text.find('<', i);
    // Only text between markup is tested here. In comments, CDATA sections and processing
    // instructions `&#` is no reference, so those are stepped over.
    CheckReferences(text, i, lt == std::string_view::npos ? text.size() : lt, source);
    if (lt == std::string_view::npos) return;
    const std::string_view rest = text.substr(lt);
    size_t next;
    if (rest.starts_with("<!--")) {
      // Searching from after the four opening characters keeps `<!-->` from being taken as a
      // complete comment, with its dashes serving twice.
      next = text.find("-->", lt + 4);
      if (next != std::string_view::npos) next += 3;
    } else if (rest.starts_with("<![CDATA[")) {
      next = text.find("]]>", lt + 9);
      if (next != std::string_view::npos) next += 3;
    } else if (rest.starts_with("<?")) {
      next = text.find("?>", lt + 2);
      if (next != std::string_view::npos) next += 2;
    } else if (rest.starts_with("<!")) {
      next = SkipDeclaration(text, lt + 2);
    } else if (rest.starts_with("</")) {
      next = text.find('>', lt + 2);
      if (next != std::string_view::npos) next += 1;
    } else {
      next = CheckStartTag(text, lt + 1, source, names);
    }
    if (next == std::string_view::npos) return;  // broken markup: the parser names it
    i = next;
  }
}

std::string ToXmlCharacters(std::string_view text) {
  bool fit = true;
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x80 || (u < 0x20 && u != '\t' && u != '\n' && u != '\r')) {
      fit = false;
      break;
    }
  }
  if (fit) return std::string(text);
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    char32_t code = 0;
    size_t length = DecodeUtf8(text, i, code);
    if (length == 0) {
      // Only one byte is skipped, so that a valid character right after a bad byte is kept. E2 82
      // at the end of the text gives two replacement characters.
      AppendUtf8(out, kReplacement);
      ++i;
      continue;
    }
    if (code < 0x20 && code != '\t' && code != '\n' && code != '\r') {
      // dropped, as before
    } else if (!IsXmlChar(code)) {
      // The decoder has already refused surrogates, so what arrives here is U+FFFE or U+FFFF.
      AppendUtf8(out, kReplacement);
    } else {
      out.append(text.substr(i, length));
    }
    i += length;
  }
  return out;
}

}  // namespace platform
