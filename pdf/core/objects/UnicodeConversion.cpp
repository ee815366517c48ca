/*
 * Converts between UTF-8, UTF-16 and UCS-2 in either byte order. The three public converters check
 * that the forms suit them and hand over to Convert, which decodes one character at a time, judges
 * it and encodes it in the target form. The mark mode governs the byte-order mark at the start,
 * and the error mode governs what happens to bad characters. The two helpers at the end merely
 * repack UTF-16 units as bytes and back, without judging them.
 */
#include "pdf/core/objects/UnicodeConversion.h"

#include "platform/text.h"

#include <cstdint>

namespace {

// malformed is kept apart from cp because a genuine U+FFFD in the source has the same cp as a
// decoding failure.
struct Decoded {
  char32_t cp = 0;
  bool malformed = false;
};

// Relies on the UTF-16 and UCS-2 constants being consecutive, from ufUTF16LE to ufUCS2BE.
bool IsUtf16Form(int form) { return form >= ufUTF16LE && form <= ufUCS2BE; }
bool IsBigEndian(int form) { return form == ufUTF16BE || form == ufUCS2BE; }
bool IsUcs2(int form) { return form == ufUCS2LE || form == ufUCS2BE; }

// Reads one character of a UTF-8 source at i (advancing i).
Decoded DecodeUtf8(std::string_view s, size_t& i) {
  const size_t n = s.size();
  const uint8_t b0 = static_cast<uint8_t>(s[i]);
  if (b0 < 0x80) {
    ++i;
    return {b0, false};
  }
  // 80 to BF cannot start a character, C0 and C1 would only start overlong forms, and F5 upwards
  // lies past U+10FFFF.
  if (b0 < 0xC2 || b0 > 0xF4) {
    ++i;
    return {0xFFFD, true};
  }
  const size_t need = b0 < 0xE0 ? 1 : (b0 < 0xF0 ? 2 : 3);
  const size_t avail = n - i - 1;
  if (avail < need) {
    // A cut-off sequence: the lead byte and all but the last following byte are one bad character;
    // the last byte is read again on its own.
    i += avail <= 1 ? 1 : avail;
    return {0xFFFD, true};
  }
  // Some lead bytes narrow the range of the next byte: E0 and F0 to shut out overlong forms, ED to
  // shut out surrogates, F4 to stay within U+10FFFF.
  uint8_t lo = 0x80, hi = 0xBF;
  if (b0 == 0xE0) lo = 0xA0;
  if (b0 == 0xED) hi = 0x9F;
  if (b0 == 0xF0) lo = 0x90;
  if (b0 == 0xF4) hi = 0x8F;
  // The lead byte gives the top bits and each following byte adds six: E2 82 AC runs 0x2, 0x82,
  // 0x20AC.
  char32_t cp = need == 1 ? (b0 & 0x1F) : (need == 2 ? (b0 & 0x0F) : (b0 & 0x07));
  for (size_t k = 1; k <= need; ++k) {
    const uint8_t b = static_cast<uint8_t>(s[i + k]);
    const uint8_t low = k == 1 ? lo : 0x80;
    const uint8_t high = k == 1 ? hi : 0xBF;
    if (b < low || b > high) {
      i += k + 1;  // up to and including the first wrong byte
      return {0xFFFD, true};
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  i += need + 1;
  return {cp, false};
}

uint16_t ReadUnit(std::string_view s, size_t byteIndex, bool bigEndian) {
  const uint8_t a = static_cast<uint8_t>(s[byteIndex]);
  // An odd byte at the end is completed with a zero byte.
  const uint8_t b = byteIndex + 1 < s.size() ? static_cast<uint8_t>(s[byteIndex + 1]) : 0;
  return bigEndian ? static_cast<uint16_t>((a << 8) | b) : static_cast<uint16_t>((b << 8) | a);
}

// Reads one character of a UTF-16 or UCS-2 source at byte index i (advancing i).
Decoded DecodeUtf16(std::string_view s, size_t& i, int form) {
  const bool be = IsBigEndian(form);
  const uint16_t u = ReadUnit(s, i, be);
  i += 2;
  const bool surrogate = u >= 0xD800 && u <= 0xDFFF;
  if (!surrogate) return {u, false};
  // UCS-2 has no surrogate pairs, and in UTF-16 a low surrogate cannot come first.
  if (IsUcs2(form) || u >= 0xDC00) return {0xFFFD, true};
  if (i >= s.size()) return {0xFFFD, true};  // a high surrogate at the end
  const uint16_t v = ReadUnit(s, i, be);
  i += 2;
  if (v < 0xDC00 || v > 0xDFFF) return {0xFFFD, true};  // both units are one bad character
  // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
  return {0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (v - 0xDC00), false};
}

// Besides surrogates and values above the limit, this rejects noncharacters, including the last
// two code points of every plane. U+FFFD counts as bad even when the source really contains it.
bool IsBadCharacter(char32_t cp, char32_t limit) {
  return cp == 0xFFFD || cp > limit || (cp >= 0xD800 && cp <= 0xDFFF) || (cp & 0xFFFE) == 0xFFFE ||
         (cp >= 0xFDD0 && cp <= 0xFDEF);
}

void AppendUnit(std::string& out, uint16_t u, bool bigEndian) {
  if (bigEndian) {
    out.push_back(static_cast<char>(u >> 8));
    out.push_back(static_cast<char>(u & 0xFF));
  } else {
    out.push_back(static_cast<char>(u & 0xFF));
    out.push_back(static_cast<char>(u >> 8));
  }
}

void Encode(std::string& out, char32_t cp, int form) {
  if (form == ufUTF8) {
    platform::AppendUtf8(out, cp);
    return;
  }
  const bool be = IsBigEndian(form);
  const char32_t limit = IsUcs2(form) ? 0xFFFF : 0x10FFFF;
  // Replacing surrogate values here keeps unpaired surrogates out of UTF-16 and UCS-2 output.
  if (cp > limit || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x10000) {
    AppendUnit(out, static_cast<uint16_t>(cp), be);
  } else {
    // Reverses the pair arithmetic: 0x1F600 leaves 0xF600, which splits into D83D and DE00.
    cp -= 0x10000;
    AppendUnit(out, static_cast<uint16_t>(0xD800 + (cp >> 10)), be);
    AppendUnit(out, static_cast<uint16_t>(0xDC00 + (cp & 0x3FF)), be);
  }
}

bool Convert(std::string_view source, std::string& target, int sourceForm, int targetForm, int bomMode, int errorMode) {
  target.clear();
  target.reserve(source.size() + source.size() / 10 + 40);
  if (bomMode == 2) Encode(target, 0xFEFF, targetForm);
  // Remembers where the written mark ends, so error mode 0 can drop the converted text and keep
  // the mark.
  const size_t markLength = target.size();
  const char32_t limit = IsUcs2(targetForm) ? 0xFFFF : 0x10FFFF;
  size_t i = 0;
  bool first = true;
  while (i < source.size()) {
    const Decoded d = sourceForm == ufUTF8 ? DecodeUtf8(source, i) : DecodeUtf16(source, i, sourceForm);
    const bool wasFirst = first;
    first = false;
    // A leading U+FEFF is skipped in modes 1 and 2; in other modes it is converted like any
    // character.
    if (wasFirst && !d.malformed && d.cp == 0xFEFF && (bomMode == 1 || bomMode == 2)) continue;
    if (d.malformed || IsBadCharacter(d.cp, limit)) {
      // Mode 0 fails and discards the text, 1 fails but keeps what came before, 2 leaves the
      // character out and 3 writes U+FFFD. Any other mode also replaces malformed input but passes
      // on well-formed characters that were merely judged bad. The continue statements belong to
      // the while loop.
      switch (errorMode) {
        case 0:
          target.resize(markLength);
          return false;
        case 1:
          return false;
        case 2:
          continue;
        case 3:
          Encode(target, 0xFFFD, targetForm);
          continue;
        default:
          Encode(target, d.malformed ? 0xFFFD : d.cp, targetForm);
          continue;
      }
    }
    Encode(target, d.cp, targetForm);
  }
  return true;
}

}  // namespace

bool ConvertUTF8ToUTF16(std::string_view source, std::string& target, int sourceForm, int targetForm, int bomMode,
                        int errorMode) {
  // Clearing first means unsuitable forms leave an empty target. It also means source must not be
  // a view of target.
  target.clear();
  if (sourceForm != ufUTF8 || !IsUtf16Form(targetForm)) return false;
  return Convert(source, target, sourceForm, targetForm, bomMode, errorMode);
}

bool ConvertUTF16ToUTF16(std::string_view source, std::string& target, int sourceForm, int targetForm, int bomMode,
                         int errorMode) {
  target.clear();
  if (!IsUtf16Form(sourceForm) || !IsUtf16Form(targetForm)) return false;
  return Convert(source, target, sourceForm, targetForm, bomMode, errorMode);
}

bool ConvertUTF16ToUTF8(std::string_view source, std::string& target, int sourceForm, int targetForm, int bomMode,
                        int errorMode) {
  target.clear();
  if (!IsUtf16Form(sourceForm) || targetForm != ufUTF8) return false;
  return Convert(source, target, sourceForm, targetForm, bomMode, errorMode);
}

std::string WideToUTF16LEBytes(std::u16string_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  // Surrogates are copied unit by unit, so an unpaired one reaches the converter, which then
  // applies its error mode.
  for (char16_t c : text) AppendUnit(out, static_cast<uint16_t>(c), false);
  return out;
}

std::u16string UTF16LEBytesToWide(std::string_view bytes) {
  std::u16string out;
  // Rounds up because an odd last byte still yields a character.
  out.reserve((bytes.size() + 1) / 2);
  for (size_t i = 0; i < bytes.size(); i += 2) out.push_back(static_cast<char16_t>(ReadUnit(bytes, i, false)));
  return out;
}
