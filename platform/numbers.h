#pragma once
// Locale-independent number helpers. Every number the program writes into a file comes from here, so
// a file written on a comma-decimal system reads the same everywhere.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Rounds to the nearest integer, halves to the even neighbour (0.5 -> 0, 1.5 -> 2, 2.5 -> 2, -0.5 -> 0).
int64_t Round(double value);

// The general float format with at most `precision` significant digits and "." as separator:
// fixed notation while the integer part has at most `precision` digits and the value is at least
// 0.0001, else scientific ("1E-5", "1.5E20"; no "+", no leading exponent zeros).
// 0.25 -> "0.25", 0.0001 -> "0.0001", 1E15 -> "1E15", 100 -> "100".
std::string FloatToText(double value, int precision = 15);

// Parses a decimal number written with "." or "," as separator (and an optional exponent); blanks
// around it are allowed. Empty on anything else.
std::optional<double> TryTextToFloat(std::string_view text);
// As above, raising ConvertError naming the text when it is not a number.
double TextToFloat(std::string_view text);

// Integer conversion with the classic rules: leading blanks skipped, optional sign, decimal digits or
// hexadecimal after "$", "x", "X" or "0x". Returns true when the whole text converted; `value` gets
// the value of the part converted so far (0 when none).
bool TryParseInteger(std::string_view text, int64_t& value);
// Strict form raising ConvertError ("'abc' is not a valid integer value").
int64_t TextToInt(std::string_view text);

}  // namespace platform
