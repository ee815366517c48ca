#pragma once
// Text helpers. All program text is UTF-8 in std::string; UTF-16 appears only where a format needs it.
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// ASCII-only case folding: file names, XML names and keys compare this way.
char AsciiLower(char c);
std::string AsciiLowerCase(std::string_view text);
std::string AsciiUpperCase(std::string_view text);
bool SameText(std::string_view a, std::string_view b);
int CompareText(std::string_view a, std::string_view b);              // <0, 0, >0 ignoring ASCII case
bool StartsWithText(std::string_view text, std::string_view prefix);  // ignoring ASCII case
bool EndsWithText(std::string_view text, std::string_view suffix);    // ignoring ASCII case

// Removes leading and trailing characters at or below a blank (the classic Trim).
std::string Trim(std::string_view text);
std::string TrimLeft(std::string_view text);
std::string TrimRight(std::string_view text);

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to);
std::vector<std::string> Split(std::string_view text, char separator);

// UTF-8 <-> UTF-16. Invalid UTF-8 bytes become U+FFFD; unpaired surrogates become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);
// Appends the UTF-8 form of one code point.
void AppendUtf8(std::string& out, char32_t codePoint);

}  // namespace platform
