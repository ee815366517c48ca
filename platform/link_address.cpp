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

// A field name as the mail program reads it: escapes decoded, case ignored ("%61ttach" is "attach").
std::string FieldName(std::string_view name) {
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '%' && i + 2 < name.size()) {
      const int high = HexValue(name[i + 1]), low = HexValue(name[i + 2]);
      if (high >= 0 && low >= 0) {
        out += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
    }
    out += name[i];
  }
  return AsciiLowerCase(out);
}

bool StartsWith(const std::string& lower, std::string_view prefix) { return lower.rfind(prefix, 0) == 0; }

std::string MailAddress(const std::string& address) {
  // A fragment means nothing to a mail program; it is dropped with everything it might hide.
  std::string text = address.substr(0, address.find('#'));
  const size_t question = text.find('?');
  if (question == std::string::npos) return text;
  std::string kept = text.substr(0, question);
  char separator = '?';
  for (const std::string& field : Split(std::string_view(text).substr(question + 1), '&')) {
    const std::string name = FieldName(std::string_view(field).substr(0, field.find('=')));
    if (name != "to" && name != "cc" && name != "bcc" && name != "subject" && name != "body") continue;
    kept += separator + field;
    separator = '&';
  }
  return kept;
}

}  // namespace

std::string FollowableLinkAddress(const std::string& address) {
  const std::string lower = AsciiLowerCase(address);
  if (StartsWith(lower, "http://") || StartsWith(lower, "https://")) return address;
  if (StartsWith(lower, "mailto:")) return MailAddress(address);
  return std::string();
}

}  // namespace platform
