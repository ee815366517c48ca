#pragma once
// PDFDocEncoding (PDF 1.7, ISO 32000-1 Annex D): the 256 character codes of PDF text strings that do
// not start with a UTF-16 byte-order mark, as UTF-16 values. One table for the whole library; it is a
// constant, so it exists before any PDF is read or written.
#include <array>

using TPDFDocEncodingTable = std::array<char16_t, 256>;

// The shared table (code to character). 0x7F, 0x9F and 0xAD map to U+FFFD.
const TPDFDocEncodingTable& PDFDocEncodingTable();
