#pragma once
// Which of the 14 standard fonts a font name stands for, and the name cleaned for a look-up among the
// installed families.
#include <cstdint>
#include <string>
#include <string_view>

// 1 to 14: the last standard font whose alias list holds the whole name; 0 when none does.
int32_t StandardFontIndexOfName(std::string_view name);

// The name without "MT", subset prefix and "+" suffix, its style words rewritten to ",Bold", ",Italic"
// and ",BoldItalic".
std::string CleanFontNameForMatch(std::string_view name);
