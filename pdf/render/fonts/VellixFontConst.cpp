#include "pdf/render/fonts/VellixFontConst.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "pdf/core/objects/PDFObjects.h"
#include "pdf/core/objects/VellixFlate.h"
#include "pdf/core/page/VellixStandardFontTables.h"
#include "pdf/render/fonts/BuiltinFontData.h"
#include "pdf/render/fonts/DingbatGlyphNames.h"

static_assert(kLatinGlyphCount == kLatinTableSize);

namespace {

struct TMacExpertGlyph {
  const char* name;
  uint8_t code;
};

// MacExpertEncoding, as far as its glyphs carry names of their own here.
constexpr TMacExpertGlyph kMacExpert[] = {
    {"AEsmall", 190},
    {"Aacutesmall", 135},
    {"Acircumflexsmall", 137},
    {"Acutesmall", 39},
    {"Adieresissmall", 138},
    {"Agravesmall", 136},
    {"Aringsmall", 140},
    {"Asmall", 97},
    {"Atildesmall", 139},
    {"Brevesmall", 243},
    {"Bsmall", 98},
    {"Caronsmall", 174},
    {"Ccedillasmall", 141},
    {"Cedillasmall", 201},
    {"Circumflexsmall", 94},
    {"Csmall", 99},
    {"Dieresissmall", 172},
    {"Dotaccentsmall", 250},
    {"Dsmall", 100},
    {"Eacutesmall", 142},
    {"Ecircumflexsmall", 144},
    {"Edieresissmall", 145},
    {"Egravesmall", 143},
    {"Esmall", 101},
    {"Ethsmall", 68},
    {"Fsmall", 102},
    {"Gravesmall", 96},
    {"Gsmall", 103},
    {"Hsmall", 104},
    {"Hungarumlautsmall", 34},
    {"Iacutesmall", 146},
    {"Icircumflexsmall", 148},
    {"Idieresissmall", 149},
    {"Igravesmall", 147},
    {"Ismall", 105},
    {"Jsmall", 106},
    {"Ksmall", 107},
    {"Lslashsmall", 194},
    {"Lsmall", 108},
    {"Macronsmall", 244},
    {"Msmall", 109},
    {"Nsmall", 110},
    {"Ntildesmall", 150},
    {"OEsmall", 207},
    {"Oacutesmall", 151},
    {"Ocircumflexsmall", 153},
    {"Odieresissmall", 154},
    {"Ogoneksmall", 242},
    {"Ogravesmall", 152},
    {"Oslashsmall", 191},
    {"Osmall", 111},
    {"Otildesmall", 155},
    {"Psmall", 112},
    {"Qsmall", 113},
    {"Ringsmall", 251},
    {"Rsmall", 114},
    {"Scaronsmall", 167},
    {"Ssmall", 115},
    {"Thornsmall", 185},
    {"Tildesmall", 126},
    {"Tsmall", 116},
    {"Uacutesmall", 156},
    {"Ucircumflexsmall", 158},
    {"Udieresissmall", 159},
    {"Ugravesmall", 157},
    {"Usmall", 117},
    {"Vsmall", 118},
    {"Wsmall", 119},
    {"Xsmall", 120},
    {"Yacutesmall", 180},
    {"seveninferior", 166},
    {"sevenoldstyle", 55},
    {"sevensuperior", 224},
    {"sixinferior", 164},
    {"sixoldstyle", 54},
    {"sixsuperior", 223},
    {"space", 32},
    {"ssuperior", 234},
    {"threeeighths", 75},
    {"threeinferior", 163},
    {"threeoldstyle", 51},
    {"threequarters", 73},
    {"threequartersemdash", 61},
    {"threesuperior", 220},
    {"tsuperior", 230},
    {"twodotenleader", 42},
    {"twoinferior", 170},
    {"twooldstyle", 50},
    {"twosuperior", 219},
    {"twothirds", 79},
    {"zeroinferior", 188},
    {"zerooldstyle", 48},
    {"zerosuperior", 226},
};
static_assert(std::size(kMacExpert) == 93);

// The glyph-name index: 58 three-byte positions (first letters "A" to "z"), then the records.
constexpr size_t kLetterTableSize = 58 * 3;
constexpr size_t kMaxGlyphNameIndex = size_t{1} << 20;

const char* FillerName(int32_t encodingId, int32_t code) {
  if (encodingId == kWinAnsiEncoding) {
    if (code < 33) return ".notdef";
    if (code == 160) return "space";
    if (code == 173) return "hyphen";
    return "bullet";
  }
  if (encodingId == kMacRomanEncoding && code == 202) return "space";
  return ".notdef";
}

}  // namespace

int32_t LatinGlyphIndex(std::string_view name) {
  // The table is in byte order of the names.
  const auto* end = kLatinGlyphs + kLatinGlyphCount;
  const auto* found = std::lower_bound(kLatinGlyphs, end, name, [](const TPDFLatinGlyph& g, std::string_view n) {
    return std::string_view(g.name) < n;
  });
  return found != end && std::string_view(found->name) == name ? static_cast<int32_t>(found - kLatinGlyphs) + 1 : 0;
}

std::string_view LatinGlyphName(int32_t index) {
  return index >= 1 && index <= kLatinGlyphCount ? kLatinGlyphs[index - 1].name : std::string_view();
}

uint16_t LatinGlyphUnicode(int32_t index) {
  const std::string_view name = LatinGlyphName(index);
  if (name.empty()) return 0;
  // The one departure from the glyph list: a minus sign reads as a hyphen-minus.
  if (name == "minus") return 0x002D;
  return GlyphNameUnicode(name);
}

int32_t LatinGlyphCode(int32_t index, int32_t encodingId) {
  if (index < 1 || index > kLatinGlyphCount) return -1;
  const TPDFLatinGlyph& glyph = kLatinGlyphs[index - 1];
  uint8_t code = 0;
  switch (encodingId) {
    case kStandardEncoding:
      code = glyph.standard;
      break;
    case kMacRomanEncoding:
      code = glyph.macRoman;
      break;
    case kWinAnsiEncoding:
      code = glyph.winAnsi;
      break;
    case kPDFDocEncoding:
      code = glyph.pdfDoc;
      break;
    default:
      return -1;
  }
  // No Latin glyph sits at code 0 in any of the four encodings, so 0 marks "none" in the table.
  return code == 0 ? -1 : code;
}

void EncodingGlyphNames(int32_t encodingId, TGlyphNames& names) {
  std::array<const char*, 256> assigned{};
  if (encodingId >= kStandardEncoding && encodingId <= kPDFDocEncoding) {
    for (int32_t i = 1; i <= kLatinGlyphCount; ++i) {
      const int32_t code = LatinGlyphCode(i, encodingId);
      if (code >= 0 && code <= 255) assigned[static_cast<size_t>(code)] = kLatinGlyphs[i - 1].name;
    }
  } else if (encodingId == kMacExpertEncoding) {
    for (const TMacExpertGlyph& glyph : kMacExpert) assigned[glyph.code] = glyph.name;
  }
  for (int32_t code = 0; code < 256; ++code) {
    const char* name = assigned[static_cast<size_t>(code)];
    names[static_cast<size_t>(code)] = name ? name : FillerName(encodingId, code);
  }
}

void NamesToChars(const TGlyphNames& names, TGlyphTexts& chars) {
  for (size_t code = 0; code < 256; ++code) {
    const std::string& name = names[code];
    const int32_t index = LatinGlyphIndex(name);
    std::string text;
    if (index > 0) {
      const int32_t win = LatinGlyphCode(index, kWinAnsiEncoding);
      if (win >= 0)
        text.assign(1, static_cast<char>(win));
      else if (name == "fi" || name == "fl")
        text = name;
      else if (name == "minus")
        text = "-";
    }
    chars[code] = std::move(text);
  }
}

uint32_t GlyphNameCharacter(std::string_view name) {
  if (name.empty() || name == ".notdef") return 0;
  if (const int32_t latin = LatinGlyphIndex(name); latin > 0) return LatinGlyphUnicode(latin);
  if (const uint16_t listed = GlyphNameUnicode(name)) return listed;
  if (const uint16_t dingbat = DingbatGlyphCharacter(name)) return dingbat;
  // "uniXXXX" (four hex digits) or "uXXXX" to "uXXXXXX" (four to six), upper-case digits only.
  std::string_view digits;
  if (name.size() == 7 && name.substr(0, 3) == "uni")
    digits = name.substr(3);
  else if (name.size() >= 5 && name.size() <= 7 && name[0] == 'u')
    digits = name.substr(1);
  else
    return 0;
  uint32_t value = 0;
  for (const char c : digits) {
    const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (digit < 0) return 0;
    value = value * 16 + static_cast<uint32_t>(digit);
  }
  if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  return value;
}

int32_t GlyphNameIndexNumber(std::string_view name) {
  if (name.size() < 2 || name.size() > 6 || name[0] != 'g') return -1;
  int32_t value = 0;
  for (const char c : name.substr(1)) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value <= 0xFFFF ? value : -1;
}

void NamesToUnicode(const TGlyphNames& names, TGlyphUnicodeTexts& texts) {
  for (size_t code = 0; code < 256; ++code) {
    const std::string& name = names[code];
    // Names beyond the Latin set (ligatures such as "ff", math symbols, arrows) keep their character
    // through the Adobe Glyph List, or through the code a "uniXXXX" or "uXXXXX" name spells.
    const uint32_t character = GlyphNameCharacter(name);
    std::u16string text;
    if (character >= 0x10000) {
      text += static_cast<char16_t>(0xD800 + ((character - 0x10000) >> 10));
      text += static_cast<char16_t>(0xDC00 + ((character - 0x10000) & 0x3FF));
    } else if (character >= 0x20) {
      text += static_cast<char16_t>(character);
    }
    texts[code] = std::move(text);
  }
}

void ApplyDifferences(TGlyphNames& names, const TPDFArray* differences) {
  if (!differences) return;
  int64_t code = 0;
  for (int32_t i = 0; i < differences->GetCount(); ++i) {
    TPDFObject* item = differences->GetItemResolved(i);
    if (auto* number = PDFCast<TPDFNumeric>(item)) {
      code = number->GetInteger();
    } else if (auto* name = PDFCast<TPDFName>(item)) {
      if (code >= 0 && code <= 255) names[static_cast<size_t>(code)] = name->GetValue();
      ++code;
    }
  }
}

const std::string& GlyphNameIndex() {
  static std::once_flag once;
  static std::string index;
  std::call_once(once, [] { index = FlateDecompressStr(GlyphNameIndexData(), kMaxGlyphNameIndex); });
  return index;
}

uint16_t GlyphNameUnicode(std::string_view name) {
  if (name.empty() || name[0] < 'A' || name[0] > 'z') return 0;
  const std::string& index = GlyphNameIndex();
  if (index.size() < kLetterTableSize) return 0;
  const auto byteAt = [&](size_t i) { return static_cast<uint8_t>(index[i]); };
  const size_t slot = static_cast<size_t>(name[0] - 'A') * 3;
  size_t position = byteAt(slot) | byteAt(slot + 1) << 8 | static_cast<size_t>(byteAt(slot + 2)) << 16;
  if (position == 0) return 0;
  --position;  // stored 1-based
  while (position < index.size()) {
    const size_t length = byteAt(position);
    if (position + 1 + length + 2 > index.size()) break;
    const std::string_view record(index.data() + position + 1, length);
    if (record.empty() || record[0] != name[0]) break;
    if (record == name)
      return static_cast<uint16_t>(byteAt(position + 1 + length) | byteAt(position + 2 + length) << 8);
    position += 1 + length + 2;
  }
  return 0;
}
