#include "platform/link_address.h"

#include <string_view>
#include <vector>

#include "platform/text.h"

namespace platform {

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string Decoded(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = HexValue(text[i + 1]), low = HexValue(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

bool IsUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

// Every byte but the unreserved ones (and those in `alsoKept`) as %XX: no separator a mail program
// might read survives inside a value.
std::string Encoded(std::string_view text, std::string_view alsoKept = {}) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (IsUnreserved(c) || alsoKept.find(ch) != std::string_view::npos) {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

bool IsLocalChar(unsigned char c) { return IsUnreserved(c) || c == '+' || c == '\'' || c >= 0x80; }

bool IsDomainChar(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c >= 0x80;
}

// A plain mail address (local@domain) of characters that mean nothing to a mail program's reading of
// the link; quoted names, comments and address literals are not taken.
bool IsPlainMailAddress(std::string_view address) {
  const size_t at = address.find('@');
  if (at == std::string_view::npos || address.find('@', at + 1) != std::string_view::npos) return false;
  const std::string_view local = address.substr(0, at), domain = address.substr(at + 1);
  if (local.empty() || local.size() > 64 || domain.empty() || domain.size() > 255) return false;
  for (const char c : local)
    if (!IsLocalChar(static_cast<unsigned char>(c))) return false;
  for (const char c : domain)
    if (!IsDomainChar(static_cast<unsigned char>(c))) return false;
  return domain.front() != '.' && domain.back() != '.' && domain.find("..") == std::string_view::npos;
}

// The plain addresses of a decoded list, separated by "," (or ";", as some programs write them),
// encoded again and joined by ","; the others are left out.
std::string AddressList(const std::string& decoded) {
  std::string out;
  size_t start = 0;
  while (start <= decoded.size()) {
    size_t end = decoded.find_first_of(",;", start);
    if (end == std::string::npos) end = decoded.size();
    const std::string address = Trim(decoded.substr(start, end - start));
    if (IsPlainMailAddress(address)) out += (out.empty() ? "" : ",") + Encoded(address, "@");
    start = end + 1;
  }
  return out;
}

// A subject is one line: control characters become spaces. A body keeps its line breaks and tabs.
std::string Text(const std::string& decoded, bool multiline) {
  std::string out;
  for (const char ch : decoded) {
    const auto c = static_cast<unsigned char>(ch);
    const bool control = c < 0x20 || c == 0x7F;
    if (!control || (multiline && (c == '\r' || c == '\n' || c == '\t')))
      out += ch;
    else if (!multiline)
      out += ' ';
  }
  return out;
}

// A mailto address (RFC 6068) read as a mail program reads it and written again: the recipients
// before "?", then the fields to, cc, bcc, subject and body, names decided after their escapes are
// decoded and without letter case; every other field is dropped, whatever escapes or separators
// ("?" read as "&") hide it, and every value kept is encoded again.
std::string MailAddress(std::string_view address) {
  // A fragment means nothing to a mail program; it is dropped with everything it might hide.
  const std::string_view text = address.substr(0, address.find('#'));
  const size_t question = text.find('?');
  std::string kept = "mailto:" + AddressList(Decoded(text.substr(0, question)));
  if (question == std::string_view::npos) return kept;
  char separator = '?';
  const std::string_view fields = text.substr(question + 1);
  size_t start = 0;
  while (start <= fields.size()) {
    size_t end = fields.find_first_of("&?", start);
    if (end == std::string_view::npos) end = fields.size();
    const std::string_view field = fields.substr(start, end - start);
    start = end + 1;
    const size_t equals = field.find('=');
    const std::string name = AsciiLowerCase(Decoded(field.substr(0, equals)));
    const std::string value = equals == std::string_view::npos ? std::string() : Decoded(field.substr(equals + 1));
    std::string encoded;
    if (name == "to" || name == "cc" || name == "bcc")
      encoded = AddressList(value);
    else if (name == "subject" || name == "body")
      encoded = Encoded(Text(value, name == "body"));
    else
      continue;
    if (encoded.empty()) continue;
    kept += separator + name + "=" + encoded;
    separator = '&';
  }
  return kept;
}

}  // namespace

std::string FollowableLinkAddress(const std::string& address) {
  if (StartsWithText(address, "http://") || StartsWithText(address, "https://")) return address;
  if (StartsWithText(address, "mailto:")) return MailAddress(std::string_view(address).substr(7));
  return std::string();
}

}  // namespace platform
