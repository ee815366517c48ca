#pragma once
// One-bit pages of the kind scanned books hold, and their codings in PDF files: Group 4 (libtiff's
// coder) and JBIG2 generic regions (MMR, or arithmetic by the tests' JBIG2 encoder).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace bench {

// Rows packed one bit a pixel, the first pixel in the top bit, 1 = black.
struct OneBitPage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> bits;
  size_t Stride() const { return (size_t(width) + 7) / 8; }
};

// The page's Group 4 (MMR) code, as libtiff's coder writes one strip of it (a file in `folder` on the
// way); empty when libtiff fails.
std::vector<uint8_t> Group4Coded(const OneBitPage& page, const std::filesystem::path& folder);

// An embedded JBIG2 stream of a width x height page: page information, one immediate generic region
// (its flags byte, adaptive pixels and coded data in `region`), end of page.
std::vector<uint8_t> Jbig2PageStream(int width, int height, const std::vector<uint8_t>& region);
// The generic region of the page, MMR-coded (what scanned pages in PDF files mostly are).
std::vector<uint8_t> Jbig2MmrRegion(const OneBitPage& page, const std::filesystem::path& folder);
// The generic region of the page, arithmetically coded (template 0, its usual adaptive pixels).
std::vector<uint8_t> Jbig2ArithmeticRegion(const OneBitPage& page);

}  // namespace bench
