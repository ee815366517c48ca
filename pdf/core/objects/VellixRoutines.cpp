#include "pdf/core/objects/VellixRoutines.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ctime>
#include <vector>

#include "pdf/core/objects/VellixEnvironment.h"
#include "pdf/core/objects/VellixMD5.h"
#include "pdf/core/objects/VellixStreams.h"
#include "platform/numbers.h"
#include "platform/text.h"

bool ReadPDFNumber(std::string_view text, double& value) {
  // Content streams hold mostly numbers: this runs for each of them, so it takes no copy.
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20) text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20) text.remove_suffix(1);
  size_t point = std::string_view::npos;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') continue;
    if (c == '.' && point == std::string_view::npos) {
      point = i;
      continue;
    }
    if (c == '-' && i == 0) continue;
    return false;
  }
  const bool negative = !text.empty() && text[0] == '-';
  double whole = 0;
  // Digits are summed as a double so that long integers keep their magnitude.
  const size_t wholeEnd = point == std::string_view::npos ? text.size() : point;
  for (size_t i = negative ? 1 : 0; i < wholeEnd; ++i) whole = whole * 10 + (text[i] - '0');
  if (point != std::string_view::npos) {
    const std::string_view fraction = text.substr(point + 1, 9);
    double f = 0, scale = 1;
    for (char c : fraction) {
      f = f * 10 + (c - '0');
      scale *= 10;
    }
    whole += f / scale;
  }
  value = negative ? -whole : whole;
  return true;
}

bool IsPDFNumber(std::string_view text) {
  double value = 0;
  return ReadPDFNumber(text, value);
}

double PDFStrToFloat(std::string_view text) {
  double value = 0;
  return ReadPDFNumber(text, value) ? value : 0;
}

std::string VLXFormatFloat(std::string_view pattern, double value) {
  int required = 0, optional = 0;
  const size_t point = pattern.find('.');
  if (point != std::string_view::npos) {
    for (char c : pattern.substr(point + 1)) {
      if (c == '0')
        ++required;
      else if (c == '#')
        ++optional;
    }
  }
  if (!std::isfinite(value)) value = 0;
  const int decimals = std::min(required + optional, 30);
  char buffer[400];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  if (result.ec != std::errc()) return "0";
  std::string text(buffer, result.ptr);
  if (decimals > 0) {
    size_t keep = text.size();
    const size_t dot = text.find('.');
    const size_t minimum = dot + 1 + required;
    while (keep > minimum && text[keep - 1] == '0') --keep;
    if (keep == dot + 1) keep = dot;
    text.resize(keep);
  }
  // A value that rounds to zero is written without a sign.
  if (text[0] == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
  return text;
}

std::string FloatToPDFStr(double value, int decimals) {
  if (decimals < 0) decimals = 0;
  return VLXFormatFloat("0." + std::string(static_cast<size_t>(decimals), '#'), value);
}

std::string IntToZeroPaddedStr(int32_t value, int width) {
  if (value < 0) return std::string(static_cast<size_t>(std::max(width, 0)), '0');
  std::string digits = std::to_string(value);
  if (static_cast<int>(digits.size()) < width) digits.insert(0, static_cast<size_t>(width) - digits.size(), '0');
  return digits;
}

namespace {

struct tm LocalTime(std::chrono::system_clock::time_point time) {
  const time_t t = std::chrono::system_clock::to_time_t(time);
  struct tm local {};
  tzset();
  localtime_r(&t, &local);
  return local;
}

std::string Two(int v) {
  std::string s = std::to_string(v);
  return s.size() < 2 ? "0" + s : s;
}

std::string FormatLocal(std::string_view pattern, const struct tm& t) {
  std::string out;
  bool afterHour = false;
  size_t i = 0;
  auto starts = [&](std::string_view token) {
    return pattern.size() - i >= token.size() && platform::SameText(pattern.substr(i, token.size()), token);
  };
  while (i < pattern.size()) {
    if (starts("yyyy")) {
      std::string y = std::to_string(t.tm_year + 1900);
      while (y.size() < 4) y.insert(0, "0");
      out += y;
      i += 4;
      afterHour = false;
    } else if (starts("yy")) {
      out += Two((t.tm_year + 1900) % 100);
      i += 2;
      afterHour = false;
    } else if (starts("mm")) {
      out += afterHour ? Two(t.tm_min) : Two(t.tm_mon + 1);
      i += 2;
      afterHour = false;
    } else if (starts("dd")) {
      out += Two(t.tm_mday);
      i += 2;
      afterHour = false;
    } else if (starts("hh")) {
      out += Two(t.tm_hour);
      i += 2;
      afterHour = true;
    } else if (starts("nn")) {
      out += Two(t.tm_min);
      i += 2;
      afterHour = false;
    } else if (starts("ss")) {
      out += Two(t.tm_sec);
      i += 2;
      afterHour = false;
    } else {
      out.push_back(pattern[i++]);
    }
  }
  return out;
}

// The local time as days since 1899-12-30 with the time of day as the fraction.
double LocalDateTimeValue(std::chrono::system_clock::time_point time) {
  const struct tm t = LocalTime(time);
  const double seconds = static_cast<double>(std::chrono::system_clock::to_time_t(time)) + t.tm_gmtoff;
  return seconds / 86400.0 + 25569.0;
}

}  // namespace

std::string VLXDateTimeText(std::string_view pattern, std::chrono::system_clock::time_point time) {
  return FormatLocal(pattern, LocalTime(time));
}

std::string PDFDateNow() {
  const struct tm t = LocalTime(VellixNow());
  const long offset = t.tm_gmtoff / 60;
  std::string text = "D:" + FormatLocal("yyyymmdd", t) + FormatLocal("hhmmss", t);
  if (offset == 0) return text + "Z";
  const long magnitude = offset < 0 ? -offset : offset;
  text += offset < 0 ? "-" : "+";
  text += Two(static_cast<int>(magnitude / 60)) + "'" + Two(static_cast<int>(magnitude % 60)) + "'";
  return text;
}

std::string NewRandomTag() {
  uint8_t guid[16];
  VellixRandomBytes(guid, sizeof guid);
  std::string seed(reinterpret_cast<const char*>(guid), sizeof guid);
  seed += VLXDoubleToStr(LocalDateTimeValue(VellixNow()));
  return MD5DigestToHex(MD5OfString(seed)).substr(0, 8);
}

void InsertIntoStream(TVellixMemoryStream& stream, std::string_view bytes, int64_t position) {
  if (bytes.empty()) return;
  const int64_t remembered = stream.GetPosition();
  const int64_t oldSize = stream.GetSize();
  if (position < 0) position = 0;
  if (position > oldSize) position = oldSize;
  const int64_t n = static_cast<int64_t>(bytes.size());
  stream.Seek(0, TSeekOrigin::End);
  stream.WriteBytes(bytes);  // grows the stream
  // Move the tail up, block by block from the end backwards.
  std::vector<char> block(65536);
  int64_t end = oldSize;
  while (end > position) {
    const int64_t size = std::min<int64_t>(65536, end - position);
    const int64_t from = end - size;
    stream.Seek(from, TSeekOrigin::Beginning);
    stream.Read(block.data(), size);
    stream.Seek(from + n, TSeekOrigin::Beginning);
    stream.Write(block.data(), size);
    end = from;
  }
  stream.Seek(position, TSeekOrigin::Beginning);
  stream.WriteBytes(bytes);
  stream.Seek(remembered < position ? remembered : remembered + n, TSeekOrigin::Beginning);
}

size_t VLXPos(std::string_view sub, std::string_view text) {
  if (sub.empty()) return 0;
  const size_t at = text.find(sub);
  return at == std::string_view::npos ? 0 : at + 1;
}

size_t VLXWidePos(std::u16string_view sub, std::u16string_view text) {
  if (text.empty()) return 0;
  const size_t at = text.find(sub);
  return at == std::u16string_view::npos ? 0 : at + 1;
}

std::string VLXCopy(std::string_view text, int64_t start, int64_t count) {
  if (start < 1) start = 1;
  if (count <= 0 || start > static_cast<int64_t>(text.size())) return {};
  return std::string(text.substr(static_cast<size_t>(start - 1), static_cast<size_t>(count)));
}

std::string VLXTrim(std::string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && static_cast<unsigned char>(text[b]) <= 0x20) ++b;
  while (e > b && static_cast<unsigned char>(text[e - 1]) <= 0x20) --e;
  return std::string(text.substr(b, e - b));
}

std::u16string VLXWideTrimSpaces(std::u16string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && text[b] == u' ') ++b;
  while (e > b && text[e - 1] == u' ') --e;
  return std::u16string(text.substr(b, e - b));
}

std::string VLXAnsiCopy(std::string_view text) { return std::string(text); }

int64_t VLXStrToInt64Def(std::string_view text, int64_t defaultValue) {
  int64_t v = 0;
  return platform::TryParseInteger(text, v) ? v : defaultValue;
}

int32_t VLXStrToIntDef(std::string_view text, int32_t defaultValue) {
  int64_t v = 0;
  if (!platform::TryParseInteger(text, v) || v < INT32_MIN || v > INT32_MAX) return defaultValue;
  return static_cast<int32_t>(v);
}

std::string VLXIntToStr(int64_t value) { return std::to_string(value); }

std::string VLXIntToHex(int64_t value, int digits) {
  static const char kHex[] = "0123456789ABCDEF";
  uint64_t u = value < 0 && value >= INT32_MIN ? static_cast<uint32_t>(value) : static_cast<uint64_t>(value);
  std::string out;
  do {
    out.insert(out.begin(), kHex[u & 15]);
    u >>= 4;
  } while (u != 0);
  if (static_cast<int>(out.size()) < digits) out.insert(0, static_cast<size_t>(digits) - out.size(), '0');
  return out;
}

std::string VLXUpperCase(std::string_view text) { return platform::AsciiUpperCase(text); }

std::string VLXDoubleToStr(double value) { return platform::FloatToText(value); }

namespace {

template <typename Char>
Char FoldUpper(Char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<Char>(c - 'a' + 'A') : c;
}

template <typename String, typename View>
String Replace(View text, View oldPattern, View newPattern, int flags) {
  if (oldPattern.empty()) return String(text);
  const bool ignoreCase = (flags & kIgnoreCase) != 0;
  String out;
  size_t i = 0;
  bool replaced = false;
  while (i < text.size()) {
    bool match = false;
    if ((!replaced || (flags & kReplaceAll)) && text.size() - i >= oldPattern.size()) {
      match = true;
      for (size_t k = 0; k < oldPattern.size() && match; ++k)
        match = ignoreCase ? FoldUpper(text[i + k]) == FoldUpper(oldPattern[k]) : text[i + k] == oldPattern[k];
    }
    if (match) {
      out.append(newPattern);
      i += oldPattern.size();
      replaced = true;
    } else {
      out.push_back(text[i++]);
    }
  }
  return out;
}

}  // namespace

std::string VLXStringReplace(std::string_view text, std::string_view oldPattern, std::string_view newPattern,
                             int flags) {
  return Replace<std::string, std::string_view>(text, oldPattern, newPattern, flags);
}

std::u16string VLXWideStringReplace(std::u16string_view text, std::u16string_view oldPattern,
                                    std::u16string_view newPattern, int flags) {
  return Replace<std::u16string, std::u16string_view>(text, oldPattern, newPattern, flags);
}

int VLXAnsiCompareStr(std::string_view a, std::string_view b) {
  const int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int VLXAnsiCompareText(std::string_view a, std::string_view b) {
  const int c = platform::CompareText(a, b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

namespace {
size_t LastSeparator(std::string_view path) { return path.find_last_of("/\\:"); }
}  // namespace

std::string VLXExtractFileName(std::string_view path) {
  const size_t at = LastSeparator(path);
  return std::string(at == std::string_view::npos ? path : path.substr(at + 1));
}

std::string VLXExtractFilePath(std::string_view path) {
  const size_t at = LastSeparator(path);
  return at == std::string_view::npos ? std::string() : std::string(path.substr(0, at + 1));
}
