#pragma once
// PDF text strings and the library's text edges. PDF data stays in byte strings; user text is UTF-16
// (std::u16string) inside the library and UTF-8 where it crosses the library's edge.
#include <string>
#include <string_view>

// The PDFDocEncoding code of a character, or -1 when PDFDocEncoding cannot express it.
int PDFDocEncodingCode(char16_t character);

// A PDF text string for the text: PDFDocEncoding bytes when every character has a code and force is
// off, else FE FF followed by UTF-16BE.
std::string WideToPDFText(std::u16string_view text, bool forceUnicode = false);
// The text of a PDF text string: FE FF + UTF-16BE, EF BB BF + UTF-8, else PDFDocEncoding bytes.
std::u16string PDFTextToWide(std::string_view bytes);
// FE FF + UTF-16BE, else UTF-8: what the library's callers hand in as file names and texts.
std::u16string UTF8OrUTF16BEToWide(std::string_view bytes);
std::u16string UTF8ToWide(std::string_view bytes);
std::string WideToUTF8(std::u16string_view text);
// Bytes below 0x7F as characters; every other byte as U+FFFD.
std::u16string AsciiToWide(std::string_view bytes);
// A text that starts with a length mark (U+E7xx U+F8xx giving the count of characters that follow)
// gives those characters; any other text is returned unchanged.
std::u16string UnwrapLengthMarkedText(std::u16string_view text);

// UTF-8 form of a PDF text string (PDFTextToWide, then WideToUTF8).
std::string PDFTextToUTF8(std::string_view bytes);
