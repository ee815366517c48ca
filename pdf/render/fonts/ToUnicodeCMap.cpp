// The ToUnicode CMaps of fonts, read by plain searches for their keywords (not tokenised), as many
// producers write them loosely.
#include <algorithm>
#include <cstdlib>

#include "pdf/render/fonts/TVellixFontCollection.h"

namespace {

constexpr int32_t kArray = -2;
constexpr int32_t kNone = -1;

// Reads the next hex value of the section text and removes what was read.
int32_t ReadCMapHex(std::string& text, size_t* digits) {
  const size_t open = text.find('<');
  const size_t bracket = text.find('[');
  if (bracket != std::string::npos && (open == std::string::npos || bracket < open)) {
    text.erase(0, bracket + 1);
    return kArray;
  }
  const size_t close = open == std::string::npos ? std::string::npos : text.find('>', open + 1);
  if (close == std::string::npos) {
    text.clear();
    return kNone;
  }
  const std::string hex = text.substr(open + 1, close - open - 1);
  text.erase(0, close + 1);
  if (digits) *digits = hex.size();
  if (hex.empty() || hex.size() > 8) return kNone;
  int64_t value = 0;
  for (const char c : hex) {
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      return kNone;
    value = value * 16 + d;
  }
  return value > INT32_MAX ? kNone : static_cast<int32_t>(value);
}

// A destination: one unit per group of four hex digits (a shorter rest is dropped), or kArray / kNone.
std::vector<int32_t> ReadCMapDest(std::string& text) {
  const size_t open = text.find('<');
  const size_t bracket = text.find('[');
  if (bracket != std::string::npos && (open == std::string::npos || bracket < open)) {
    text.erase(0, bracket + 1);
    return {kArray};
  }
  const size_t close = open == std::string::npos ? std::string::npos : text.find('>', open + 1);
  if (close == std::string::npos) {
    text.clear();
    return {kNone};
  }
  const std::string hex = text.substr(open + 1, close - open - 1);
  text.erase(0, close + 1);
  std::vector<int32_t> units;
  // "<>": the code stands for no text at all.
  if (hex.empty()) return units;
  auto unitOf = [](std::string_view group) {
    char* end = nullptr;
    const std::string g(group);
    const long v = std::strtol(g.c_str(), &end, 16);
    return (g.empty() || *end) ? kNone : static_cast<int32_t>(v);
  };
  if (hex.size() <= 4) return {unitOf(hex)};
  for (size_t i = 0; i + 4 <= hex.size() && units.size() < TVellixFontCollection::kMaxDestUnits; i += 4)
    units.push_back(unitOf(std::string_view(hex).substr(i, 4)));
  return units;
}

// The Windows-1252 byte of a UTF-16 unit; "?" where that code page has none.
char UnicodeToWinAnsi(char16_t unit) {
  static constexpr char16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                         0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                         0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                         0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
  if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) return static_cast<char>(unit);
  for (int i = 0; i < 32; ++i)
    if (kHigh[i] == unit) return static_cast<char>(0x80 + i);
  return '?';
}

// An empty destination is readable: it is the empty text.
bool Readable(const std::vector<int32_t>& dest) {
  for (const int32_t unit : dest)
    if (unit < 0) return false;
  return true;
}

// Where the first cidrange or cidchar section starts; npos when there is none.
size_t FirstCIDSection(const std::string& rest) {
  return std::min(rest.find("begincidrange"), rest.find("begincidchar"));
}

// A decimal number of a cid section, or kNone; what was read is removed.
int32_t ReadDecimal(std::string& text) {
  size_t at = 0;
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\r' || text[at] == '\n')) ++at;
  size_t end = at;
  int64_t value = 0;
  while (end < text.size() && text[end] >= '0' && text[end] <= '9' && value <= 0xFFFF)
    value = value * 10 + (text[end++] - '0');
  if (end == at) return kNone;
  text.erase(0, end);
  return value > 0xFFFF ? kNone : static_cast<int32_t>(value);
}

// A cidrange section (<lo> <hi> n: the codes lo..hi stand for the characters n, n + 1 ...) or a cidchar
// section (<code> n) of a ToUnicode CMap, as other readers take them; the text up to its end keyword is
// removed. False when the end keyword is missing.
bool ReadCIDSection(std::string& rest, size_t begin, TPDFCMap& ranges) {
  const bool isRange = rest.compare(begin, 13, "begincidrange") == 0;
  const std::string_view endKeyword = isRange ? "endcidrange" : "endcidchar";
  const size_t start = begin + (isRange ? 13 : 12);
  const size_t end = rest.find(endKeyword, start);
  if (end == std::string::npos) return false;
  std::string section = rest.substr(start, end - start);
  while (ranges.size() < TVellixFontCollection::kMaxCMapEntries) {
    const int32_t lo = ReadCMapHex(section, nullptr);
    if (lo < 0) break;
    const int32_t hi = isRange ? ReadCMapHex(section, nullptr) : lo;
    if (hi < 0) break;
    const int32_t unit = ReadDecimal(section);
    if (unit < 0) break;
    // A range that would run past the last UTF-16 unit is no character mapping.
    if (lo <= hi && hi <= 0xFFFF && unit + (hi - lo) <= 0xFFFF) ranges.push_back({lo, hi, {unit}});
  }
  rest.erase(0, end + endKeyword.size());
  return true;
}

}  // namespace

void TVellixFontCollection::ParseToUnicode(std::string_view CMapText, bool& OneByte, TPDFCMap& Ranges) {
  Ranges.clear();
  OneByte = false;
  const size_t csBegin = CMapText.find("begincodespacerange");
  const size_t csEnd = CMapText.find("endcodespacerange");
  if (csBegin == std::string_view::npos || csEnd == std::string_view::npos || csEnd < csBegin) return;
  const size_t csStart = std::min(csEnd, csBegin + 19 + 1);
  std::string codespace(CMapText.substr(csStart, csEnd - csStart));
  size_t digits = 0;
  const int32_t first = ReadCMapHex(codespace, &digits);
  const bool twoDigits = digits == 2;
  const int32_t second = ReadCMapHex(codespace, nullptr);
  if (first < 0 || second < 0) return;
  OneByte = twoDigits;

  std::string rest(CMapText.substr(csEnd + 17));
  while (Ranges.size() < kMaxCMapEntries) {
    const size_t range = rest.find("beginbfrange");
    const size_t chars = rest.find("beginbfchar");
    const size_t cids = FirstCIDSection(rest);
    if (cids != std::string::npos && (range == std::string::npos || cids < range) &&
        (chars == std::string::npos || cids < chars)) {
      if (!ReadCIDSection(rest, cids, Ranges)) break;
      continue;
    }
    if (range == std::string::npos && chars == std::string::npos) break;
    if (range != std::string::npos && (chars == std::string::npos || range < chars)) {
      const size_t end = rest.find("endbfrange", range);
      if (end == std::string::npos) break;
      std::string section = rest.substr(range + 12, end - range - 12);
      while (Ranges.size() < kMaxCMapEntries) {
        const int32_t lo = ReadCMapHex(section, nullptr);
        if (lo < 0) break;
        const int32_t hi = ReadCMapHex(section, nullptr);
        if (hi < 0) break;
        std::vector<int32_t> dest = ReadCMapDest(section);
        if (dest.size() == 1 && dest[0] == kArray) {
          for (int64_t code = lo; code <= hi && Ranges.size() < kMaxCMapEntries; ++code) {
            std::vector<int32_t> item = ReadCMapDest(section);
            // An unreadable destination gives no entry rather than a made-up character.
            if (code <= 0xFFFF && Readable(item) && (item.empty() || item[0] < 0xFFFF))
              Ranges.push_back({static_cast<int32_t>(code), static_cast<int32_t>(code), std::move(item)});
          }
        } else if (lo <= 0xFFFF && hi <= 0xFFFF && Readable(dest)) {
          Ranges.push_back({lo, hi, std::move(dest)});
        }
      }
      rest.erase(0, end + 10);
    } else {
      size_t end = rest.find("endbfchar", chars);
      if (end == std::string::npos) end = rest.find("endcmap", chars);
      if (end == std::string::npos) break;
      std::string section = rest.substr(chars + 11, end - chars - 11);
      while (Ranges.size() < kMaxCMapEntries) {
        const int32_t code = ReadCMapHex(section, nullptr);
        if (code < 0) break;
        std::vector<int32_t> dest = ReadCMapDest(section);
        if (!Readable(dest)) break;
        if (code <= 0xFFFF) Ranges.push_back({code, code, std::move(dest)});
      }
      rest.erase(0, std::min(rest.size(), end + 9));
    }
  }
}

std::u16string RangeText(const TPDFCMapEntry& entry, int64_t code) {
  // Along a range only the last unit counts up: "<0E340E48>" starts ligatures of one vowel with
  // successive tone marks.
  std::u16string text;
  for (size_t i = 0; i < entry.Dest.size(); ++i) {
    const int64_t step = i + 1 == entry.Dest.size() ? code - entry.Lo : 0;
    text.push_back(static_cast<char16_t>((entry.Dest[i] + step) & 0xFFFF));
  }
  return text;
}

void TVellixFontCollection::ApplyToUnicodeText(const TPDFCMap& Ranges, TGlyphUnicodeTexts& Texts) {
  if (Ranges.empty()) return;
  for (int32_t c = 0; c < 256; ++c)
    for (const TPDFCMapEntry& entry : Ranges)
      if (entry.Lo <= c && c <= entry.Hi) Texts[static_cast<size_t>(c)] = RangeText(entry, c);
}

void TVellixFontCollection::ApplyToUnicodeChars(const TPDFCMap& Ranges, TGlyphTexts& Texts) {
  if (Ranges.empty()) return;
  TGlyphUnicodeTexts wide;
  ApplyToUnicodeText(Ranges, wide);
  for (int32_t c = 0; c < 256; ++c) {
    bool matched = false;
    for (const TPDFCMapEntry& entry : Ranges) matched = matched || (entry.Lo <= c && c <= entry.Hi);
    if (!matched) continue;
    // Single-byte text in Windows-1252: a character that code page lacks becomes "?".
    std::string bytes;
    for (const char16_t u : wide[static_cast<size_t>(c)]) bytes.push_back(UnicodeToWinAnsi(u));
    Texts[static_cast<size_t>(c)] = std::move(bytes);
  }
}
