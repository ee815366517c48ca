// PDF object syntax: one object from a byte string into the store, and the string helpers.
#include "pdf/core/objects/VellixParser.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "pdf/core/objects/VellixRoutines.h"
#include "pdf/core/objects/VellixStructure.h"

bool IsPDFWhiteSpace(char c) { return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32; }

bool FindStreamDataStart(std::string_view text, size_t keyword, size_t& dataStart) {
  size_t d = keyword + 6;
  while (d < text.size() && (text[d] == 0 || text[d] == 9 || text[d] == 12 || text[d] == 32)) ++d;
  if (d < text.size() && text[d] == '\r') {
    ++d;
    if (d < text.size() && text[d] == '\n') ++d;
  } else if (d < text.size() && text[d] == '\n') {
    ++d;
  } else {
    return false;
  }
  dataStart = d;
  return true;
}

size_t StreamDataEndBefore(std::string_view text, size_t dataStart, size_t keyword) {
  size_t end = std::min(keyword, text.size());
  if (end > dataStart && text[end - 1] == '\n') --end;
  if (end > dataStart && text[end - 1] == '\r') --end;
  return end;
}

bool IsPDFDelimiter(char c) {
  switch (c) {
    case '(':
    case ')':
    case '<':
    case '>':
    case '[':
    case ']':
    case '{':
    case '}':
    case '/':
    case '%':
      return true;
    default:
      return false;
  }
}

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsOctal(char c) { return c >= '0' && c <= '7'; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

int32_t Truncate(double v) {
  if (!(v > -2147483648.0)) return INT32_MIN;
  if (!(v < 2147483647.0)) return INT32_MAX;
  return static_cast<int32_t>(v);
}

class TPDFParser {
 public:
  TPDFParser(TPDFStructure& store, std::string_view text) : store_(store), s_(text) {}

  size_t Position() const { return pos_; }

  void Skip() {
    for (;;) {
      while (pos_ < s_.size() && IsPDFWhiteSpace(s_[pos_])) ++pos_;
      if (pos_ < s_.size() && s_[pos_] == '%') {
        while (pos_ < s_.size() && s_[pos_] != '\r' && s_[pos_] != '\n') ++pos_;
        continue;
      }
      return;
    }
  }

  // One object at the position, or nullptr when none can be read there.
  TPDFObject* Parse(int depth) {
    if (pos_ >= s_.size()) return nullptr;
    const char c = s_[pos_];
    if (c == '<' && pos_ + 1 < s_.size() && s_[pos_ + 1] == '<' && s_.size() - pos_ >= 3)
      return depth < TPDFStructure::kMaxNesting ? ParseDictionary(depth) : nullptr;
    if (c == '[') return depth < TPDFStructure::kMaxNesting ? ParseArray(depth) : nullptr;
    if (c == 't' || c == 'f' || c == 'n') return ParseKeyword();
    if (c == '-' || c == '+' || c == '.' || IsDigit(c)) return ParseNumber();
    if (c == '(') return ParseLiteral();
    if (c == '<') return ParseHex();
    if (c == '/') return ParseName();
    return nullptr;
  }

 private:
  TPDFObject* ParseDictionary(int depth) {
    pos_ += 2;
    TPDFDictionary* dictionary = store_.NewDictionary();
    for (;;) {
      Skip();
      TPDFObject* key = Parse(depth + 1);
      if (!key) break;
      Skip();
      TPDFObject* value = InPlaceStream(Parse(depth + 1));
      auto* name = PDFCast<TPDFName>(key);
      if (!name || !value) break;
      dictionary->SetEntry(name, value);
    }
    Skip();
    if (s_.size() - pos_ >= 2 && s_[pos_] == '>' && s_[pos_ + 1] == '>') pos_ += 2;
    return dictionary;
  }

  TPDFObject* ParseArray(int depth) {
    ++pos_;
    TPDFArray* array = store_.NewArray();
    bool first = true;
    for (;;) {
      Skip();
      TPDFObject* item = InPlaceStream(Parse(depth + 1));
      if (!item) break;
      array->Add(item);
      if (first && item->Kind() == TPDFKind::IndRef) {
        // A long /Kids or /Annots array: size it once from the references that follow.
        size_t p = pos_;
        int32_t count = 0;
        while (p < s_.size() && s_[p] != ']') {
          if (s_[p] == 'R') ++count;
          ++p;
        }
        if (count > 0) array->Reserve(count);
      }
      first = false;
    }
    if (pos_ < s_.size() && s_[pos_] == ']') ++pos_;
    return array;
  }

  // A dictionary followed by "stream" inside another object is a stream written in place, which the
  // syntax does not allow but files have (a page's /Contents) and other readers read: its data runs for
  // its /Length when "endstream" follows there, else up to the first "endstream".
  TPDFObject* InPlaceStream(TPDFObject* value) {
    auto* dictionary = PDFCast<TPDFDictionary>(value);
    if (!dictionary) return value;
    size_t keyword = pos_;
    while (keyword < s_.size() && IsPDFWhiteSpace(s_[keyword])) ++keyword;
    size_t start = 0;
    if (s_.substr(keyword, 6) != "stream" || !FindStreamDataStart(s_, keyword, start)) return value;
    auto endsAt = [this](size_t p) {
      while (p < s_.size() && IsPDFWhiteSpace(s_[p])) ++p;
      return s_.substr(p, 9) == "endstream" ? p : std::string_view::npos;
    };
    size_t end = std::string_view::npos, keywordAt = std::string_view::npos;
    auto* length = PDFCast<TPDFNumeric>(dictionary->GetValue("Length"));
    if (length && length->GetValue() >= 0 && length->GetValue() <= static_cast<double>(s_.size() - start)) {
      end = start + static_cast<size_t>(length->GetValue());
      keywordAt = endsAt(end);
      if (keywordAt == std::string_view::npos) end = std::string_view::npos;
    }
    if (end == std::string_view::npos) {
      keywordAt = s_.find("endstream", start);
      if (keywordAt == std::string_view::npos) return value;
      end = StreamDataEndBefore(s_, start, keywordAt);
    }
    TPDFStream* stream = store_.NewStreamOf(std::string(), dictionary);
    stream->SetRawData(std::string(s_.substr(start, end - start)));
    pos_ = keywordAt + 9;
    return stream;
  }

  bool TokenEnds(size_t p) const { return p >= s_.size() || IsPDFWhiteSpace(s_[p]) || IsPDFDelimiter(s_[p]); }

  TPDFObject* ParseKeyword() {
    for (std::string_view word : {std::string_view("true"), std::string_view("false"), std::string_view("null")}) {
      if (s_.substr(pos_, word.size()) == word && TokenEnds(pos_ + word.size())) {
        pos_ += word.size();
        if (word == "null") return store_.NewNull();
        return store_.NewBoolean(word == "true");
      }
    }
    return nullptr;
  }

  // A number token: a sign or digit or point, then digits and at most one point.
  std::string ReadNumberToken(bool& hasPoint) {
    const size_t start = pos_;
    hasPoint = s_[pos_] == '.';
    ++pos_;
    while (pos_ < s_.size()) {
      const char c = s_[pos_];
      if (IsDigit(c)) {
        ++pos_;
      } else if (c == '.' && !hasPoint) {
        hasPoint = true;
        ++pos_;
      } else {
        break;
      }
    }
    std::string token(s_.substr(start, pos_ - start));
    if (token[0] == '+') token.erase(0, 1);  // "+5" is 5
    if (!token.empty() && token[0] == '.') token = "0" + token;
    if (!token.empty() && token.back() == '.') token.push_back('0');
    return token;
  }

  static double TokenValue(const std::string& token, bool hasPoint, bool shortIntegers) {
    if (!hasPoint && (!shortIntegers || token.size() < 9)) return VLXStrToIntDef(token, 0);
    return PDFStrToFloat(token);
  }

  TPDFObject* ParseNumber() {
    bool hasPoint = false;
    const std::string first = ReadNumberToken(hasPoint);
    const double firstValue = TokenValue(first, hasPoint, true);
    const size_t afterFirst = pos_;
    if (!hasPoint) {
      Skip();
      if (pos_ < s_.size() && IsDigit(s_[pos_])) {
        bool secondPoint = false;
        const std::string second = ReadNumberToken(secondPoint);
        const double secondValue = secondPoint ? PDFStrToFloat(second) : VLXStrToIntDef(second, 0);
        Skip();
        // "R" must stand alone: in content streams "0 0 1 RG" is three numbers and an operator.
        if (pos_ < s_.size() && s_[pos_] == 'R' && TokenEnds(pos_ + 1)) {
          ++pos_;
          return store_.NewIndRef(Truncate(firstValue), Truncate(secondValue));
        }
      }
    }
    pos_ = afterFirst;
    return store_.NewNumeric(firstValue);
  }

  TPDFObject* ParseLiteral() {
    size_t p = pos_ + 1;
    int nesting = 1;
    while (p < s_.size()) {
      const char c = s_[p];
      if (c == '\\') {
        if (p + 1 < s_.size() && (s_[p + 1] == '(' || s_[p + 1] == ')' || s_[p + 1] == '\\')) ++p;
      } else if (c == '(') {
        ++nesting;
      } else if (c == ')') {
        if (--nesting == 0) break;
      }
      ++p;
    }
    if (nesting != 0) return nullptr;
    const std::string_view body = s_.substr(pos_ + 1, p - pos_ - 1);
    pos_ = p + 1;
    std::string out;
    out.reserve(body.size());
    for (size_t i = 0; i < body.size(); ++i) {
      const char c = body[i];
      if (c == '\r') {
        out.push_back('\n');
        if (i + 1 < body.size() && body[i + 1] == '\n') ++i;
        continue;
      }
      if (c != '\\' || i + 1 >= body.size()) {
        out.push_back(c);
        continue;
      }
      const char e = body[++i];
      if (IsOctal(e)) {
        int value = 0, digits = 0;
        while (digits < 3 && i < body.size() && IsOctal(body[i])) {
          value = value * 8 + (body[i] - '0');
          ++i;
          ++digits;
        }
        --i;
        out.push_back(static_cast<char>(value & 0xFF));
        continue;
      }
      switch (e) {
        case 'n':
          out.push_back('\n');
          break;
        case 'r':
          out.push_back('\r');
          break;
        case 't':
          out.push_back('\t');
          break;
        case 'b':
          out.push_back('\b');
          break;
        case 'f':
          out.push_back('\f');
          break;
        case '\n':
          break;
        case '\r':
          if (i + 1 < body.size() && body[i + 1] == '\n') ++i;
          break;
        default:
          out.push_back(e);  // \( \) \\ and any other escaped byte: the byte itself
      }
    }
    return store_.NewString(std::move(out), TPDFString::kLiteral);
  }

  TPDFObject* ParseHex() {
    size_t end = s_.find('>', pos_ + 1);
    std::string_view inner;
    if (end == std::string_view::npos) {
      // No ">": the last byte of the text stands in for it.
      const size_t last = s_.size() - 1;
      inner = last > pos_ + 1 ? s_.substr(pos_ + 1, last - pos_ - 1) : std::string_view();
      pos_ = s_.size();
    } else {
      inner = s_.substr(pos_ + 1, end - pos_ - 1);
      pos_ = end + 1;
    }
    std::string digits;
    for (char c : inner)
      if (HexValue(c) >= 0) digits.push_back(c);
    if (digits.size() % 2) digits.push_back('0');
    std::string out;
    out.reserve(digits.size() / 2);
    for (size_t i = 0; i < digits.size(); i += 2)
      out.push_back(static_cast<char>(HexValue(digits[i]) * 16 + HexValue(digits[i + 1])));
    return store_.NewString(std::move(out), TPDFString::kHexadecimal);
  }

  TPDFObject* ParseName() {
    size_t p = pos_ + 1;
    while (p < s_.size() && !IsPDFWhiteSpace(s_[p]) && !IsPDFDelimiter(s_[p])) ++p;
    const std::string_view raw = s_.substr(pos_ + 1, p - pos_ - 1);
    pos_ = p;
    std::string text;
    text.reserve(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] == '#' && i + 2 < raw.size() && HexValue(raw[i + 1]) >= 0 && HexValue(raw[i + 2]) >= 0) {
        text.push_back(static_cast<char>(HexValue(raw[i + 1]) * 16 + HexValue(raw[i + 2])));
        i += 2;
      } else {
        text.push_back(raw[i]);
      }
    }
    return store_.NewName(std::move(text));
  }

  TPDFStructure& store_;
  std::string_view s_;
  size_t pos_ = 0;
};

}  // namespace

TPDFObject* TPDFStructure::ParseObjectEx(std::string_view text, size_t& used) {
  used = 0;
  if (text.empty()) return NewNull();
  try {
    TPDFParser parser(*this, text);
    parser.Skip();
    TPDFObject* object = parser.Parse(0);
    used = parser.Position();
    if (object) return object;
  } catch (...) {
    used = 0;
  }
  return NewNull();
}

TPDFObject* TPDFStructure::ParseObject(std::string_view text) {
  size_t used = 0;
  return ParseObjectEx(text, used);
}

bool IsOctalEscape(std::string_view text) {
  if (text.empty() || text.size() > 3) return false;
  for (char c : text)
    if (!IsOctal(c)) return false;
  return true;
}

std::string TPDFStructure::UnescapeLiteralString(std::string_view text) const {
  if (text.size() < 2) return {};
  const std::string_view body = text.substr(1, text.size() - 2);
  std::string out;
  out.reserve(body.size());
  for (size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    if (c != '\\') {
      out.push_back(c);
      continue;
    }
    if (i + 1 >= body.size()) break;  // a lone final backslash
    const char e = body[i + 1];
    switch (e) {
      case 'b':
        out.push_back('\b');
        ++i;
        continue;
      case 't':
        out.push_back('\t');
        ++i;
        continue;
      case 'n':
        out.push_back('\n');
        ++i;
        continue;
      case 'f':
        out.push_back('\f');
        ++i;
        continue;
      case 'r':
        out.push_back('\r');
        ++i;
        continue;
      case '(':
      case ')':
      case '\\':
        out.push_back(e);
        ++i;
        continue;
      case '\r':
        ++i;
        if (i + 1 < body.size() && body[i + 1] == '\n') ++i;
        continue;
      case '\n':
        ++i;
        continue;
      default:
        break;
    }
    bool done = false;
    for (size_t n = 3; n >= 1 && !done; --n) {
      const std::string_view digits = body.substr(i + 1, n);
      if (digits.size() == n && IsOctalEscape(digits)) {
        int value = 0;
        for (char d : digits) value = value * 8 + (d - '0');
        out.push_back(static_cast<char>(value & 0xFF));
        i += n;
        done = true;
      }
    }
    // Otherwise the backslash is dropped and the next byte is handled as an ordinary byte.
  }
  return out;
}

std::string TPDFStructure::DecodeHexString(std::string_view text) const { return HexToBytes(text); }

std::string HexToBytes(std::string_view text) {
  if (text.size() < 2 || text.front() != '<' || text.back() != '>') return {};
  std::string digits;
  for (char c : text.substr(1, text.size() - 2)) {
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
      digits.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
  }
  if (digits.size() % 2) digits.push_back('0');
  std::string out;
  out.reserve(digits.size() / 2);
  for (size_t i = 0; i < digits.size(); i += 2) {
    const int hi = HexValue(digits[i]), lo = HexValue(digits[i + 1]);
    out.push_back(hi < 0 || lo < 0 ? '\0' : static_cast<char>(hi * 16 + lo));
  }
  return out;
}

size_t FindLast(std::string_view text, std::string_view pattern, size_t end) {
  end = std::min(end, text.size());
  if (pattern.empty() || pattern.size() > end) return std::string_view::npos;
  // The last place the pattern may start is end - size; candidates are found by their first byte.
  size_t limit = end - pattern.size() + 1;
  while (limit > 0) {
    const void* hit = memrchr(text.data(), pattern[0], limit);
    if (!hit) return std::string_view::npos;
    const auto at = static_cast<size_t>(static_cast<const char*>(hit) - text.data());
    if (text.compare(at, pattern.size(), pattern) == 0) return at;
    limit = at;
  }
  return std::string_view::npos;
}
