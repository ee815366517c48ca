#pragma once
// Character classes and string helpers of PDF syntax. Parsing objects is TPDFStructure::ParseObjectEx.
#include <string>
#include <string_view>

bool IsPDFWhiteSpace(char c);
bool IsPDFDelimiter(char c);
// Where a stream's data starts after the "stream" keyword at `keyword`: blanks (NUL, tab, form feed,
// space) may follow it, then the line end (CR LF, CR or LF) is required. False when there is none.
bool FindStreamDataStart(std::string_view text, size_t keyword, size_t& dataStart);
// Where a stream's data that runs up to "endstream" at `keyword` ends: before the line end (CR LF, CR
// or LF) that precedes the keyword, not before `dataStart`.
size_t StreamDataEndBefore(std::string_view text, size_t dataStart, size_t keyword);
// Where the last occurrence of the pattern that ends at or before `end` begins; npos when none. Steps
// from one candidate first byte to the next, so a long text without the pattern is passed over at
// the speed of a byte search.
size_t FindLast(std::string_view text, std::string_view pattern, size_t end = std::string_view::npos);
// The bytes of a hexadecimal string given with its "<" and ">"; empty unless the text has both.
// Letters and digits are kept, an odd count is padded with "0", and a pair that is not hexadecimal
// gives 0.
std::string HexToBytes(std::string_view text);
// True for 1 to 3 octal digits.
bool IsOctalEscape(std::string_view text);
