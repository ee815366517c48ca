#pragma once
// The fixed data of the Compact Font Format: the standard strings by SID and the glyph names of the
// two predefined Expert charsets, in glyph order (".notdef" first). Generated at build time.
#include <span>

std::span<const char* const> CFFStandardStrings();
std::span<const char* const> CFFExpertCharset();
std::span<const char* const> CFFExpertSubsetCharset();
