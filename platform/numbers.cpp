#include "platform/numbers.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/errors.h"
#include "platform/text.h"

namespace platform {

int64_t Round(double value) {
  double r = std::nearbyint(value);  // the default rounding mode is to nearest, ties to even
  if (!(r > -9.2e18 && r < 9.2e18)) throw ConvertError("Invalid floating point operation");
  return static_cast<int64_t>(r);
}

std::string FloatToText(double value, int precision) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  if (precision < 1) precision = 1;
  if (precision > 17) precision = 17;
  if (value == 0) return "0";

  // "%.*e" gives d.ddd...e±X with exactly `precision` significant digits, independent of locale
  // only for the exponent part; read the digits ourselves so the separator never matters.
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*e", precision - 1, value);
  std::string digits;
  bool negative = false;
  int exponent = 0;
  const char* p = buffer;
  if (*p == '-') negative = true, ++p;
  for (; *p && *p != 'e' && *p != 'E'; ++p)
    if (*p >= '0' && *p <= '9') digits.push_back(*p);
  if (*p) exponent = std::atoi(p + 1);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  std::string out = negative ? "-" : "";
  bool fixed = exponent < precision && exponent >= -4;
  if (fixed) {
    if (exponent < 0) {
      out += "0.";
      out.append(static_cast<size_t>(-exponent - 1), '0');
      out += digits;
    } else {
      size_t integerDigits = static_cast<size_t>(exponent) + 1;
      if (digits.size() <= integerDigits) {
        out += digits;
        out.append(integerDigits - digits.size(), '0');
      } else {
        out += digits.substr(0, integerDigits);
        out += '.';
        out += digits.substr(integerDigits);
      }
    }
  } else {
    out += digits[0];
    if (digits.size() > 1) {
      out += '.';
      out += digits.substr(1);
    }
    out += 'E';
    out += std::to_string(exponent);
  }
  return out;
}

std::optional<double> TryTextToFloat(std::string_view text) {
  std::string s = Trim(text);
  if (s.empty()) return std::nullopt;
  for (char& c : s)
    if (c == ',') c = '.';
  const char* first = s.data();
  const char* last = s.data() + s.size();
  if (*first == '+') ++first;
  double value = 0;
  auto [end, ec] = std::from_chars(first, last, value);
  if (ec != std::errc() || end != last) return std::nullopt;
  return value;
}

double TextToFloat(std::string_view text) {
  auto v = TryTextToFloat(text);
  if (!v) throw ConvertError("'" + std::string(text) + "' is not a valid floating point value");
  return *v;
}

bool TryParseInteger(std::string_view text, int64_t& value) {
  value = 0;
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i] == '-', ++i;
  int base = 10;
  if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
    base = 16, ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16, i += 2;
  }
  size_t firstDigit = i;
  uint64_t magnitude = 0;
  const uint64_t limit =
      negative ? uint64_t(std::numeric_limits<int64_t>::max()) + 1 : uint64_t(std::numeric_limits<int64_t>::max());
  for (; i < text.size(); ++i) {
    char c = text[i];
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      break;
    if (magnitude > (limit - d) / base) break;  // overflow: stop, as an unconvertible rest
    magnitude = magnitude * base + d;
    value = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
  }
  return i > firstDigit && i == text.size();
}

int64_t TextToInt(std::string_view text) {
  int64_t value;
  if (!TryParseInteger(text, value)) throw ConvertError("'" + std::string(text) + "' is not a valid integer value");
  return value;
}

}  // namespace platform
