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

namespace {

bool IsPrivateUse(uint32_t c) { return c >= 0xE000 && c <= 0xF8FF; }

int HexDigit(char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1; }

// The value of upper-case hex digits; false for any other character.
bool HexValue(std::string_view digits, uint32_t& value) {
  value = 0;
  for (const char c : digits) {
    const int digit = HexDigit(c);
    if (digit < 0) return false;
    value = value * 16 + static_cast<uint32_t>(digit);
  }
  return true;
}

bool IsScalarValue(uint32_t c) { return c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF); }

void AppendCharacter(std::u16string& text, uint32_t c) {
  if (c < 0x20) return;
  if (c >= 0x10000) {
    text += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
    text += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
  } else {
    text += static_cast<char16_t>(c);
  }
}

// A Latin or glyph-list name's character; 0 when the name is in neither.
uint32_t ListedCharacter(std::string_view name) {
  if (const int32_t latin = LatinGlyphIndex(name); latin > 0) return LatinGlyphUnicode(latin);
  return GlyphNameUnicode(name);
}

// The glyph list gives Adobe's old small capitals and figure styles ("Asmall", "oneoldstyle") code
// points of a private use area that no reader types; their letter or figure is the name without
// the style word.
uint32_t StyledCharacter(std::string_view name, uint32_t listed) {
  if (!IsPrivateUse(listed)) return listed;
  for (const std::string_view style : {"oldstyle", "small", "superior", "inferior"}) {
    if (name.size() <= style.size() || name.substr(name.size() - style.size()) != style) continue;
    const uint32_t plain = ListedCharacter(name.substr(0, name.size() - style.size()));
    if (plain != 0 && !IsPrivateUse(plain)) return plain;
  }
  return listed;
}

// The character a "uniXXXX" (four hex digits) or "uXXXX" to "uXXXXXX" (four to six) name spells,
// upper-case digits only; 0 for any other name.
uint32_t SpelledCharacter(std::string_view name) {
  uint32_t value = 0;
  if (name.size() == 7 && name.substr(0, 3) == "uni" && HexValue(name.substr(3), value) && IsScalarValue(value))
    return value;
  if (name.size() >= 5 && name.size() <= 7 && name[0] == 'u' && HexValue(name.substr(1), value) && IsScalarValue(value))
    return value;
  return 0;
}

// The characters of one component of a glyph name.
void AppendComponent(std::u16string& text, std::string_view component, bool dingbats) {
  if (component.empty()) return;
  if (dingbats)
    if (const uint16_t dingbat = DingbatGlyphCharacter(component)) return AppendCharacter(text, dingbat);
  if (const uint32_t listed = ListedCharacter(component))
    return AppendCharacter(text, StyledCharacter(component, listed));
  if (component.size() > 7 && (component.size() - 3) % 4 == 0 && component.substr(0, 3) == "uni") {
    // Every group of four digits must be a character, or the component names none.
    std::u16string characters;
    for (size_t at = 3; at < component.size(); at += 4) {
      uint32_t value = 0;
      if (!HexValue(component.substr(at, 4), value) || !IsScalarValue(value)) return;
      AppendCharacter(characters, value);
    }
    text += characters;
  } else {
    AppendCharacter(text, SpelledCharacter(component));
  }
}

}  // namespace

uint32_t GlyphNameCharacter(std::string_view name) {
  if (name.empty() || name == ".notdef") return 0;
  if (const uint32_t listed = ListedCharacter(name)) return listed;
  if (const uint16_t dingbat = DingbatGlyphCharacter(name)) return dingbat;
  return SpelledCharacter(name);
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

std::u16string GlyphNameText(std::string_view name, bool dingbats) {
  std::u16string text;
  name = name.substr(0, name.find('.'));
  while (!name.empty()) {
    const size_t underscore = name.find('_');
    AppendComponent(text, name.substr(0, underscore), dingbats);
    if (underscore == std::string_view::npos) break;
    name.remove_prefix(underscore + 1);
  }
  return text;
}

void NamesToUnicode(const TGlyphNames& names, TGlyphUnicodeTexts& texts, bool dingbats) {
  for (size_t code = 0; code < 256; ++code) texts[code] = GlyphNameText(names[code], dingbats);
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
