#pragma once
// Reduction of a 24-bit picture to at most 256 colours by an octree, and the nearest-colour lookup
// that maps pixels to the palette it makes.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/graphics/bitmap.h"

struct TOctreeNode {
  bool leaf = false;
  uint64_t pixelCount = 0;
  uint64_t redSum = 0;
  uint64_t greenSum = 0;
  uint64_t blueSum = 0;
  TOctreeNode* nextReducible = nullptr;
  std::array<std::unique_ptr<TOctreeNode>, 8> children;
  int32_t paletteIndex = 0;
};

class TColorQuantizer {
 public:
  TColorQuantizer(int32_t maxColors, int32_t colorBits);
  // A new 8-bit picture of the source's size whose 256-entry palette holds the colours found first
  // (entries past them are black). A picture of at most maxColors colours keeps every colour exactly.
  platform::Bitmap Quantize(const platform::Bitmap& source);

  int32_t LeafCount() const { return leafCount_; }

 private:
  void AddColor(uint8_t red, uint8_t green, uint8_t blue);
  // Merges the children of the deepest reducible node into it; false when nothing is left to merge.
  bool Reduce();
  void CollectPalette(TOctreeNode& node, std::vector<uint32_t>& palette);

  std::unique_ptr<TOctreeNode> root_;
  int32_t leafCount_ = 0;
  std::array<TOctreeNode*, 8> reducible_{};
  int32_t maxColors_;
  int32_t colorBits_;
};

// Nearest palette entry by the sum of the channel differences, remembered per 5-5-5 colour cell so
// that the search runs at most once per cell. A colour that is itself in the palette always maps to
// its own entry, also when another palette colour claimed its cell.
class TFastColorLookup {
 public:
  // Palette entries as 0xAARRGGBB (alpha ignored), at most 256.
  explicit TFastColorLookup(const std::vector<uint32_t>& palette);
  int32_t Lookup(uint8_t red, uint8_t green, uint8_t blue);

  static size_t CellOf(uint8_t red, uint8_t green, uint8_t blue) {
    return (size_t(blue) >> 3) * 1024 + (size_t(green) >> 3) * 32 + (size_t(red) >> 3);
  }

 private:
  std::vector<uint32_t> palette_;
  std::vector<int16_t> cells_;
  // Cells that hold more than one palette colour, and every palette colour with its first index.
  std::vector<bool> sharedCell_;
  std::vector<std::pair<uint32_t, int16_t>> exact_;
};
