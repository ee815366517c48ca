/*
 * Builds the code table at compile time: each code starts as its own value, then the codes that
 * differ are overwritten, and callers share a reference to the one constant.
 */
#include "pdf/core/objects/PDFDocEncoding.h"

namespace {

constexpr TPDFDocEncodingTable MakeTable() {
  TPDFDocEncodingTable t{};
  for (int i = 0; i < 256; ++i) t[i] = static_cast<char16_t>(i);
  t[0x16] = 0x0017;
  // 0x18-0x1F: spacing accents.
  const char16_t accents[8] = {0x02D8, 0x02C7, 0x02C6, 0x02D9, 0x02DD, 0x02DB, 0x02DA, 0x02DC};
  // The index gives the code: accents[2], the circumflex U+02C6, lands on 0x1A.
  for (int i = 0; i < 8; ++i) t[0x18 + i] = accents[i];
  t[0x7F] = 0xFFFD;
  // 0x80-0x9E: punctuation, ligatures and letters outside Latin-1.
  const char16_t high[31] = {0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044,
                             0x2039, 0x203A, 0x2212, 0x2030, 0x201E, 0x201C, 0x201D, 0x2018,
                             0x2019, 0x201A, 0x2122, 0xFB01, 0xFB02, 0x0141, 0x0152, 0x0160,
                             0x0178, 0x017D, 0x0131, 0x0142, 0x0153, 0x0161, 0x017E};
  for (int i = 0; i < 31; ++i) t[0x80 + i] = high[i];
  t[0x9F] = 0xFFFD;
  // Must follow the identity fill, which leaves a no-break space here instead of the euro sign.
  t[0xA0] = 0x20AC;
  t[0xAD] = 0xFFFD;
  return t;
}

constexpr TPDFDocEncodingTable kTable = MakeTable();

}  // namespace

const TPDFDocEncodingTable& PDFDocEncodingTable() { return kTable; }
