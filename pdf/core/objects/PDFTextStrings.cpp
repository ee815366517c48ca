/*
 * Converts text between PDF text strings, UTF-16 and UTF-8. The Unicode conversions pass through a
 * UTF-16LE byte string, which the converters of UnicodeConversion read or write, and their error
 * mode 3 puts U+FFFD in place of bad characters. Byte-order marks decide how incoming bytes are
 * read, so they are tested before any fallback encoding.
 */
#include "pdf/core/objects/PDFTextStrings.h"

#include "pdf/core/objects/PDFDocEncoding.h"
#include "pdf/core/objects/UnicodeConversion.h"

int PDFDocEncodingCode(char16_t character) {
  const TPDFDocEncodingTable& table = PDFDocEncodingTable();
  const int low = character & 0xFF;
  // Tries the code equal to the low byte first, which settles ASCII letters at once: U+0041 is
  // found at 0x41. Other characters need the scan of all 256 codes.
  if (table[low] == character) return low;
  for (int code = 0; code < 256; ++code)
    if (table[code] == character) return code;
  return -1;
}

std::u16string UnwrapLengthMarkedText(std::u16string_view text) {
  if (text.size() >= 2 && text[0] >= 0xE700 && text[0] <= 0xE7FF && text[1] >= 0xF800 && text[1] <= 0xF8FF) {
    // The second unit holds the high byte of the count: E705 F801 gives 1 * 256 + 5 = 261. A count
    // beyond the remaining characters is cut to what is there.
    size_t n = static_cast<size_t>(text[1] & 0xFF) * 256 + (text[0] & 0xFF);
    if (n > text.size() - 2) n = text.size() - 2;
    return std::u16string(text.substr(2, n));
  }
  return std::u16string(text);
}

std::string WideToPDFText(std::u16string_view text, bool forceUnicode) {
  const std::u16string plain = UnwrapLengthMarkedText(text);
  // Empty text gives an empty string without a byte-order mark, even when Unicode is forced.
  if (plain.empty()) return {};
  if (!forceUnicode) {
    std::string out;
    out.reserve(plain.size());
    bool all = true;
    for (char16_t c : plain) {
      const int code = PDFDocEncodingCode(c);
      // A single character without a code discards the bytes so far, and the whole text is written
      // as UTF-16BE instead.
      if (code < 0) {
        all = false;
        break;
      }
      out.push_back(static_cast<char>(code));
    }
    if (all) return out;
  }
  std::string out;
  // Mark mode 2 writes FE FF and drops a U+FEFF that already leads the text, so the mark is not
  // doubled.
  ConvertUTF16ToUTF16(WideToUTF16LEBytes(plain), out, ufUTF16LE, ufUTF16BE, 2, 3);
  return out;
}

std::u16string PDFTextToWide(std::string_view bytes) {
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE &&
      static_cast<unsigned char>(bytes[1]) == 0xFF) {
    std::string le;
    // Mark mode 1 drops the leading FE FF from the result.
    ConvertUTF16ToUTF16(bytes, le, ufUTF16BE, ufUTF16LE, 1, 3);
    return UTF16LEBytesToWide(le);
  }
  // PDF 2.0 also allows UTF-8 text strings, marked by the UTF-8 byte-order mark.
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") return UTF8ToWide(bytes);
  const TPDFDocEncodingTable& table = PDFDocEncodingTable();
  std::u16string out;
  out.reserve(bytes.size());
  for (unsigned char b : bytes) out.push_back(table[b]);
  return out;
}

std::u16string UTF8ToWide(std::string_view bytes) {
  std::string le;
  ConvertUTF8ToUTF16(bytes, le, ufUTF8, ufUTF16LE, 1, 3);
  return UTF16LEBytesToWide(le);
}

// Differs from PDFTextToWide in its fallback: unmarked bytes are read as UTF-8, not as
// PDFDocEncoding.
std::u16string UTF8OrUTF16BEToWide(std::string_view bytes) {
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE &&
      static_cast<unsigned char>(bytes[1]) == 0xFF) {
    std::string le;
    ConvertUTF16ToUTF16(bytes, le, ufUTF16BE, ufUTF16LE, 1, 3);
    return UTF16LEBytesToWide(le);
  }
  return UTF8ToWide(bytes);
}

std::string WideToUTF8(std::u16string_view text) {
  std::string out;
  ConvertUTF16ToUTF8(WideToUTF16LEBytes(UnwrapLengthMarkedText(text)), out, ufUTF16LE, ufUTF8, 1, 3);
  return out;
}

std::u16string AsciiToWide(std::string_view bytes) {
  std::u16string out;
  out.reserve(bytes.size());
  for (unsigned char b : bytes) out.push_back(b < 0x7F ? static_cast<char16_t>(b) : u'\uFFFD');
  return out;
}

std::string PDFTextToUTF8(std::string_view bytes) { return WideToUTF8(PDFTextToWide(bytes)); }
