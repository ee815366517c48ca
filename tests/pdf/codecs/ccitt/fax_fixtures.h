#pragma once
// Black-and-white test pictures and their fax codings made by outside encoders (libtiff's tiffcp and
// netpbm's pbmtog3), for decoding tests that compare bit for bit with the picture.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace faxtest {

// Rows of ceil(width / 8) bytes, most significant bit first, a 1 bit black (the PBM layout).
struct Picture {
  std::string name;
  int width = 0;
  int height = 0;
  std::vector<uint8_t> bits;

  int RowBytes() const { return (width + 7) / 8; }
  void SetBlack(int x, int y) { bits[size_t(y) * RowBytes() + x / 8] |= uint8_t(0x80 >> (x % 8)); }
};

Picture AllWhite(int width, int height);
// Every other pixel black, shifted by one on every row.
Picture Dither(int width, int height);
// Scanned-page-like rows: blank rows, full black rows and random runs from 1 pixel up to whole-row
// lengths, so every terminating, make-up and extended make-up code turns up.
Picture Scan(int width, int height, uint32_t seed);
// Independent random pixels.
Picture Noise(int width, int height, uint32_t seed);

// The first differing row, or -1 when equal; for readable failure messages.
int FirstDifferentRow(const Picture& expected, const std::vector<uint8_t>& decoded);

// `tiffcp -c <compression>` (e.g. "g3", "g3:2d:fill", "g4") with an optional "-f lsb2msb"; the result
// is the coded data of the picture's single strip. Empty when the tool failed.
std::string CodeWithTiffcp(const Picture& picture, const std::string& compression, bool lsbFirst,
                           const std::filesystem::path& folder);
// `pbmtog3 -nofixedwidth <options>`: Group 3 rows with end-of-line codes and the closing sequence.
std::string CodeWithPbmtog3(const Picture& picture, const std::vector<std::string>& options,
                            const std::filesystem::path& folder);

// Group 3 data with its end-of-line codes (and the fill bits before them) taken out; with alignRows
// every row (its tag bit first in two-dimensional data) then starts on a byte boundary.
std::string WithoutEndOfLines(std::string_view data, bool alignRows);

// Bit positions just after each end-of-line code of Group 3 data: where its rows start.
std::vector<uint64_t> RowStarts(std::string_view data);

// Bits written most significant first, for data made by hand.
class BitWriter {
 public:
  // `bits` is a text of '0' and '1'; other characters are skipped.
  BitWriter& Put(std::string_view bits);
  BitWriter& Align();
  std::string Bytes() const;

 private:
  std::string bytes_;
  int used_ = 8;  // bits used in the last byte
};

}  // namespace faxtest
