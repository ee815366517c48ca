#include "production/HtmlText.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

#include "platform/text.h"

namespace {

// The character reference that stands for `c` in HTML text and attribute values, or nullptr.
const char* HtmlReference(char c) {
  switch (c) {
    case '&':
      return "&amp;";
    case '<':
      return "&lt;";
    case '>':
      return "&gt;";
    case '"':
      return "&quot;";
    case '\'':
      return "&#39;";
    default:
      return nullptr;
  }
}

}  // namespace

std::string HtmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (const char* reference = HtmlReference(c))
      out += reference;
    else
      out += c;
  }
  return out;
}

namespace {

// Length of the UTF-8 sequence starting with `lead` (the text is valid UTF-8 here).
size_t SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  return 2;
}

char32_t DecodeAt(std::string_view text, size_t at, size_t length) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[at + i]); };
  switch (length) {
    case 1:
      return byte(0);
    case 2:
      return (byte(0) & 0x1F) << 6 | (byte(1) & 0x3F);
    case 3:
      return (byte(0) & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
    default:
      return (byte(0) & 0x07) << 18 | (byte(1) & 0x3F) << 12 | (byte(2) & 0x3F) << 6 | (byte(3) & 0x3F);
  }
}

class Converter {
 public:
  Converter() : cd_(iconv_open("CP932", "UTF-8")) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("no converter from UTF-8 to Shift-JIS (CP932)");
  }
  ~Converter() { iconv_close(cd_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  iconv_t get() const { return cd_; }

 private:
  iconv_t cd_;
};

}  // namespace

std::string Utf8ToShiftJisHtml(std::string_view input) {
  // Invalid bytes become U+FFFD first, so the converter only ever stops at characters it lacks.
  const std::string text = platform::Utf16ToUtf8(platform::Utf8ToUtf16(input));
  Converter converter;
  std::string out;
  out.reserve(text.size());
  size_t at = 0;
  char buffer[4096];
  while (at < text.size()) {
    char* in = const_cast<char*>(text.data() + at);
    size_t inLeft = text.size() - at;
    char* dest = buffer;
    size_t destLeft = sizeof buffer;
    const size_t result = iconv(converter.get(), &in, &inLeft, &dest, &destLeft);
    const int error = errno;
    out.append(buffer, dest - buffer);
    at = text.size() - inLeft;
    if (result != static_cast<size_t>(-1)) continue;
    if (error == E2BIG) continue;
    if (error != EILSEQ && error != EINVAL) throw std::runtime_error("the Shift-JIS conversion failed");
    const size_t length = std::min(SequenceLength(static_cast<unsigned char>(text[at])), text.size() - at);
    out += "&#" + std::to_string(static_cast<uint32_t>(DecodeAt(text, at, length))) + ";";
    at += length;
    iconv(converter.get(), nullptr, nullptr, nullptr, nullptr);
  }
  // Ends any shift state (none for this code page, but the converter may hold one).
  char* dest = buffer;
  size_t destLeft = sizeof buffer;
  iconv(converter.get(), nullptr, nullptr, &dest, &destLeft);
  out.append(buffer, dest - buffer);
  return out;
}
