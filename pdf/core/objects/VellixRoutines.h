#pragma once
// Small number, date and text routines of the PDF library. Positions that these routines take or
// return are 1-based, as their callers count them; nothing here depends on the process locale.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

class TVellixMemoryStream;

// Number text of PDF files: an optional leading minus, digits and at most one point (nine decimals
// count), control bytes around it ignored. ReadPDFNumber sets `value` only for such a text.
bool ReadPDFNumber(std::string_view text, double& value);
bool IsPDFNumber(std::string_view text);
double PDFStrToFloat(std::string_view text);
// At most `decimals` decimals, "." as separator, no trailing zeros, no point for whole values.
std::string FloatToPDFStr(double value, int decimals);
std::string IntToZeroPaddedStr(int32_t value, int width);

// The current local time as a PDF date: "D:yyyymmddhhmmss" then "Z" or +HH'mm' / -HH'mm'.
std::string PDFDateNow();
// Eight lower-case hexadecimal characters, new for every call.
std::string NewRandomTag();

// Inserts the bytes at the position (0-based) of the stream, moving the tail up. The stream's position
// stays when it lay before the insertion point and moves along with the tail otherwise.
void InsertIntoStream(TVellixMemoryStream& stream, std::string_view bytes, int64_t position);

size_t VLXPos(std::string_view sub, std::string_view text);
size_t VLXWidePos(std::u16string_view sub, std::u16string_view text);
std::string VLXCopy(std::string_view text, int64_t start, int64_t count);
std::string VLXTrim(std::string_view text);
std::u16string VLXWideTrimSpaces(std::u16string_view text);
std::string VLXAnsiCopy(std::string_view text);
int32_t VLXStrToIntDef(std::string_view text, int32_t defaultValue);
int64_t VLXStrToInt64Def(std::string_view text, int64_t defaultValue);
std::string VLXIntToStr(int64_t value);
std::string VLXIntToHex(int64_t value, int digits);
std::string VLXUpperCase(std::string_view text);
std::string VLXDoubleToStr(double value);
// Float by a pattern of the form "0", "0.00", "0.##" or "0.00##": the zeros after the point are
// always written, the "#" places only when not trailing zeros.
std::string VLXFormatFloat(std::string_view pattern, double value);
// Local date-time by a pattern: yyyy, yy, mm, dd, hh (24-hour), nn, ss; "mm" right after "hh" means
// minutes. Other characters are copied.
std::string VLXDateTimeText(std::string_view pattern, std::chrono::system_clock::time_point time);

constexpr int kReplaceAll = 1;
constexpr int kIgnoreCase = 2;
std::string VLXStringReplace(std::string_view text, std::string_view oldPattern, std::string_view newPattern,
                             int flags);
std::u16string VLXWideStringReplace(std::u16string_view text, std::u16string_view oldPattern,
                                    std::u16string_view newPattern, int flags);
// Comparisons in byte order; the Text form folds ASCII case. Results are -1, 0 or 1.
int VLXAnsiCompareStr(std::string_view a, std::string_view b);
int VLXAnsiCompareText(std::string_view a, std::string_view b);

// The part after / up to and including the last path separator ("/", "\" or ":").
std::string VLXExtractFileName(std::string_view path);
std::string VLXExtractFilePath(std::string_view path);
