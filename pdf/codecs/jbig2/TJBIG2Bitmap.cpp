#include "pdf/codecs/jbig2/TJBIG2Bitmap.h"

#include <algorithm>

#include "pdf/codecs/jbig2/EJBIG2Error.h"

namespace {
// All bitmaps of one decode alive at one time. Arithmetic coding can make very many pixels from few
// bytes, so the pixels a stream may hold are bounded by what its pages need, not by its length: a
// base for dictionaries read before any page, and a few times each page.
constexpr long long kBasePixelsPerDecode = 1LL << 24;
constexpr long long kPixelsPerPagePixel = 8;
constexpr long long kMaxPixelsPerDecode = 4 * kJBIG2MaxBitmapPixels;
// Every bitmap costs a little beyond its pixels, so floods of empty ones are bounded too.
constexpr long long kPixelsPerBitmap = 64;

long long Cost(const TJBIG2Bitmap& bitmap) {
  return static_cast<long long>(bitmap.Width()) * bitmap.Height() + kPixelsPerBitmap;
}
}  // namespace

TJBIG2Bitmap::TJBIG2Bitmap(int width, int height, TJBIG2BitmapFactory& factory, TMMRDecoder* mmr,
                           THuffmanDecoder* huffman, TArithmeticDecoder* arithmetic)
    : width_(width),
      height_(height),
      pixels_(static_cast<size_t>(width) * static_cast<size_t>(height), 0),
      factory_(factory),
      mmr_(mmr),
      huffman_(huffman),
      arithmetic_(arithmetic) {}

void TJBIG2Bitmap::Compose(const TJBIG2Bitmap& source, long long x, long long y, int op) {
  if (op < 0 || op > 4) return;
  long long x0 = std::max(0LL, x), y0 = std::max(0LL, y);
  long long x1 = std::min<long long>(width_, x + source.width_), y1 = std::min<long long>(height_, y + source.height_);
  for (long long ty = y0; ty < y1; ++ty) {
    const uint8_t* src = source.Row(static_cast<int>(ty - y));
    uint8_t* dst = Row(static_cast<int>(ty));
    for (long long tx = x0; tx < x1; ++tx) {
      uint8_t s = src[tx - x];
      uint8_t& d = dst[tx];
      switch (op) {
        case 0:
          d = d | s;
          break;
        case 1:
          d = d & s;
          break;
        case 2:
          d = d ^ s;
          break;
        case 3:
          d = static_cast<uint8_t>((d ^ s) ^ 1);
          break;
        default:
          d = s;
          break;
      }
    }
  }
}

TJBIG2Bitmap* TJBIG2Bitmap::Slice(int x, int y, int height, int width) {
  TJBIG2Bitmap* slice = factory_.NewBitmap(width, height, mmr_, huffman_, arithmetic_);
  for (int j = 0; j < height; ++j)
    for (int i = 0; i < width; ++i) slice->Row(j)[i] = static_cast<uint8_t>(PixelAt(x + i, y + j));
  return slice;
}

void TJBIG2Bitmap::GrowHeight(int newHeight, int value) {
  if (newHeight <= height_) return;
  long long added = static_cast<long long>(newHeight - height_) * width_;
  if (static_cast<long long>(newHeight) * width_ > kJBIG2MaxBitmapPixels) throw EJBIG2Error("bitmap too large");
  factory_.Charge(added);
  pixels_.resize(static_cast<size_t>(newHeight) * static_cast<size_t>(width_), static_cast<uint8_t>(value & 1));
  height_ = newHeight;
}

void TJBIG2Bitmap::Fill(int value) { std::fill(pixels_.begin(), pixels_.end(), static_cast<uint8_t>(value & 1)); }

void TJBIG2Bitmap::CopyRowFrom(int targetRow, int sourceRow) {
  if (targetRow < 0 || targetRow >= height_) return;
  if (sourceRow < 0 || sourceRow >= height_)
    std::fill(Row(targetRow), Row(targetRow) + width_, 0);
  else
    std::copy(Row(sourceRow), Row(sourceRow) + width_, Row(targetRow));
}

std::vector<uint8_t> TJBIG2Bitmap::CopyRow(int row) const {
  if (row < 0 || row >= height_) return std::vector<uint8_t>(static_cast<size_t>(width_), 0);
  return std::vector<uint8_t>(Row(row), Row(row) + width_);
}

TJBIG2Bitmap* TJBIG2BitmapFactory::NewBitmap(long long width, long long height, TMMRDecoder* mmr,
                                             THuffmanDecoder* huffman, TArithmeticDecoder* arithmetic) {
  // Each side is bounded before the product is formed, so the product cannot overflow.
  if (width < 0 || height < 0 || width > kJBIG2MaxBitmapPixels || height > kJBIG2MaxBitmapPixels ||
      width * height > kJBIG2MaxBitmapPixels)
    throw EJBIG2Error("bitmap too large");
  Charge(width * height + kPixelsPerBitmap);
  auto bitmap = std::make_unique<TJBIG2Bitmap>(static_cast<int>(width), static_cast<int>(height), *this, mmr, huffman,
                                               arithmetic);
  TJBIG2Bitmap* made = bitmap.get();
  bitmaps_.emplace(made, std::move(bitmap));
  return made;
}

void TJBIG2BitmapFactory::Release(TJBIG2Bitmap* bitmap) {
  auto found = bitmaps_.find(bitmap);
  if (found == bitmaps_.end()) return;
  Refund(Cost(*bitmap));
  bitmaps_.erase(found);
}

TJBIG2BitmapFactory::TJBIG2BitmapFactory() : budget_(kBasePixelsPerDecode) {}

void TJBIG2BitmapFactory::AllowPage(long long pixels) {
  budget_ = std::min(kMaxPixelsPerDecode, budget_ + kPixelsPerPagePixel * std::max(0LL, pixels));
}

void TJBIG2BitmapFactory::Charge(long long pixels) {
  pixelsInUse_ += std::max(0LL, pixels);
  if (pixelsInUse_ > budget_) throw EJBIG2Error("too many pixels in one decode");
}

void TJBIG2BitmapFactory::Refund(long long pixels) {
  pixelsInUse_ = std::max(0LL, pixelsInUse_ - std::max(0LL, pixels));
}
