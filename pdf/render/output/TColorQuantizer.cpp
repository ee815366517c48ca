#include "pdf/render/output/TColorQuantizer.h"

#include <algorithm>
#include <cstdlib>

TColorQuantizer::TColorQuantizer(int32_t maxColors, int32_t colorBits)
    : maxColors_(std::max(maxColors, 1)), colorBits_(std::clamp(colorBits, 1, 8)) {}

void TColorQuantizer::AddColor(uint8_t red, uint8_t green, uint8_t blue) {
  auto make = [&](int level) {
    auto node = std::make_unique<TOctreeNode>();
    if (level == colorBits_) {
      node->leaf = true;
      ++leafCount_;
    } else {
      node->nextReducible = reducible_[size_t(level)];
      reducible_[size_t(level)] = node.get();
    }
    return node;
  };
  if (!root_) root_ = make(0);
  TOctreeNode* node = root_.get();
  for (int level = 0; !node->leaf; ++level) {
    const int shift = 7 - level;
    const size_t child = size_t(((red >> shift) & 1) * 4 + ((green >> shift) & 1) * 2 + ((blue >> shift) & 1));
    if (!node->children[child]) node->children[child] = make(level + 1);
    node = node->children[child].get();
  }
  ++node->pixelCount;
  node->redSum += red;
  node->greenSum += green;
  node->blueSum += blue;
}

bool TColorQuantizer::Reduce() {
  int level = colorBits_ - 1;
  while (level > 0 && !reducible_[size_t(level)]) --level;
  TOctreeNode* node = reducible_[size_t(level)];
  if (!node) return false;
  reducible_[size_t(level)] = node->nextReducible;
  int32_t children = 0;
  for (auto& child : node->children) {
    if (!child) continue;
    node->pixelCount += child->pixelCount;
    node->redSum += child->redSum;
    node->greenSum += child->greenSum;
    node->blueSum += child->blueSum;
    child.reset();
    ++children;
  }
  node->leaf = true;
  leafCount_ -= children - 1;
  return true;
}

void TColorQuantizer::CollectPalette(TOctreeNode& node, std::vector<uint32_t>& palette) {
  if (node.leaf) {
    node.paletteIndex = int32_t(palette.size());
    const uint64_t n = std::max<uint64_t>(node.pixelCount, 1);
    palette.push_back(
        platform::MakeArgb(255, uint8_t(node.redSum / n), uint8_t(node.greenSum / n), uint8_t(node.blueSum / n)));
    return;
  }
  for (auto& child : node.children)
    if (child) CollectPalette(*child, palette);
}

platform::Bitmap TColorQuantizer::Quantize(const platform::Bitmap& source) {
  if (source.Empty()) return {};
  const platform::Bitmap converted = source.Format() == platform::PixelFormat::Bgr24
                                         ? platform::Bitmap()
                                         : source.ConvertTo(platform::PixelFormat::Bgr24);
  const platform::Bitmap& pixels = source.Format() == platform::PixelFormat::Bgr24 ? source : converted;
  const int width = pixels.Width();
  const int height = pixels.Height();
  for (int y = 0; y < height; ++y) {
    const uint8_t* p = pixels.Scanline(y);
    for (int x = 0; x < width; ++x, p += 3) AddColor(p[2], p[1], p[0]);
    while (leafCount_ > maxColors_ && Reduce()) {
    }
  }
  std::vector<uint32_t> colours;
  CollectPalette(*root_, colours);
  if (colours.size() > 256) colours.resize(256);

  platform::Bitmap result(width, height, platform::PixelFormat::Indexed8);
  std::vector<uint32_t> palette = colours;
  palette.resize(256, platform::MakeArgb(255, 0, 0, 0));
  result.SetPalette(palette);
  TFastColorLookup lookup(colours);
  for (int y = 0; y < height; ++y) {
    const uint8_t* p = pixels.Scanline(y);
    uint8_t* out = result.Scanline(y);
    for (int x = 0; x < width; ++x, p += 3) out[x] = uint8_t(lookup.Lookup(p[2], p[1], p[0]));
  }
  return result;
}

TFastColorLookup::TFastColorLookup(const std::vector<uint32_t>& palette)
    : palette_(palette.begin(), palette.begin() + std::min<size_t>(palette.size(), 256)),
      cells_(32768, -1),
      sharedCell_(32768, false) {
  for (size_t i = 0; i < palette_.size(); ++i) {
    const uint32_t c = palette_[i] & 0xFFFFFFu;
    const size_t cell = CellOf(platform::RedOf(c), platform::GreenOf(c), platform::BlueOf(c));
    if (cells_[cell] < 0)
      cells_[cell] = int16_t(i);
    else if ((palette_[size_t(cells_[cell])] & 0xFFFFFFu) != c)
      sharedCell_[cell] = true;
    exact_.emplace_back(c, int16_t(i));
  }
  // First index wins for a colour listed twice.
  std::stable_sort(exact_.begin(), exact_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
}

int32_t TFastColorLookup::Lookup(uint8_t red, uint8_t green, uint8_t blue) {
  const size_t cell = CellOf(red, green, blue);
  if (sharedCell_[cell]) {
    const uint32_t c = platform::MakeArgb(0, red, green, blue);
    const auto found = std::lower_bound(exact_.begin(), exact_.end(), c,
                                        [](const auto& entry, uint32_t colour) { return entry.first < colour; });
    if (found != exact_.end() && found->first == c) return found->second;
  }
  if (cells_[cell] >= 0) return cells_[cell];
  int32_t best = 0;
  int32_t bestDistance = INT32_MAX;
  for (size_t i = 0; i < palette_.size(); ++i) {
    const uint32_t c = palette_[i];
    const int32_t distance = std::abs(int32_t(platform::RedOf(c)) - red) +
                             std::abs(int32_t(platform::GreenOf(c)) - green) +
                             std::abs(int32_t(platform::BlueOf(c)) - blue);
    if (distance < bestDistance) {
      bestDistance = distance;
      best = int32_t(i);
    }
  }
  cells_[cell] = int16_t(best);
  return best;
}
