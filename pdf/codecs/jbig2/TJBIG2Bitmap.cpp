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
      stride_((static_cast<size_t>(width) + 7) / 8),
      pixels_(stride_ * static_cast<size_t>(height)),
      factory_(factory),
      mmr_(mmr),
      huffman_(huffman),
      arithmetic_(arithmetic) {}

void TJBIG2Bitmap::UnpackRow(int y, uint8_t* out) const {
  if (y < 0 || y >= height_) return;
  const uint8_t* row = PackedRow(y);
  for (int x = 0; x < width_; ++x) out[x] = static_cast<uint8_t>((row[x >> 3] >> (7 - (x & 7))) & 1);
}

void TJBIG2Bitmap::PackRow(int y, const uint8_t* in) {
  if (y < 0 || y >= height_) return;
  uint8_t* row = pixels_.data() + static_cast<size_t>(y) * stride_;
  const int whole = width_ >> 3;
  for (int i = 0; i < whole; ++i) {
    const uint8_t* p = in + 8 * i;
    row[i] = static_cast<uint8_t>((p[0] & 1) << 7 | (p[1] & 1) << 6 | (p[2] & 1) << 5 | (p[3] & 1) << 4 |
                                  (p[4] & 1) << 3 | (p[5] & 1) << 2 | (p[6] & 1) << 1 | (p[7] & 1));
  }
  if (width_ & 7) {
    uint32_t last = 0;
    for (int x = whole * 8; x < width_; ++x) last |= static_cast<uint32_t>(in[x] & 1) << (7 - (x & 7));
    row[whole] = static_cast<uint8_t>(last);
  }
}

void TJBIG2Bitmap::SwapPixels(TJBIG2Bitmap& other) {
  if (other.width_ != width_ || other.height_ != height_) throw EJBIG2Error("bitmaps of different sizes");
  pixels_.swap(other.pixels_);
}

void TJBIG2Bitmap::ComposeArea(const TJBIG2Bitmap& source, int sourceX, int width, long long x, long long y, int op) {
  if (op < 0 || op > 4 || sourceX < 0 || width <= 0 || sourceX > source.width_ - width) return;
  const long long x0 = std::max(0LL, x), y0 = std::max(0LL, y);
  const long long x1 = std::min<long long>(width_, x + width);
  const long long y1 = std::min<long long>(height_, y + source.height_);
  if (x0 >= x1) return;
  // Whole target bytes at a time: the eight source pixels under each target byte, masked to the
  // columns the source covers (which also keeps the source's padding bits out).
  const long long firstByte = x0 >> 3, lastByte = (x1 - 1) >> 3;
  const long long sourceBytes = static_cast<long long>(source.stride_);
  for (long long ty = y0; ty < y1; ++ty) {
    const uint8_t* src = source.PackedRow(static_cast<int>(ty - y));
    uint8_t* dst = pixels_.data() + static_cast<size_t>(ty) * stride_;
    for (long long bx = firstByte; bx <= lastByte; ++bx) {
      // Source pixel of the byte's first column; the byte takes source bits p .. p + 7.
      const long long p = bx * 8 - x + sourceX;
      const long long index = p >> 3;  // floor, also for p < 0
      const int shift = static_cast<int>(p & 7);
      const uint32_t hi = index >= 0 && index < sourceBytes ? src[index] : 0;
      const uint32_t lo = index + 1 >= 0 && index + 1 < sourceBytes ? src[index + 1] : 0;
      const uint8_t s = static_cast<uint8_t>(((hi << 8 | lo) << shift) >> 8);
      uint32_t mask = 0xFF;
      if (bx == firstByte) mask &= 0xFFu >> (x0 & 7);
      if (bx == lastByte) mask &= (0xFF00u >> (((x1 - 1) & 7) + 1)) & 0xFF;
      const uint8_t m = static_cast<uint8_t>(mask);
      uint8_t& d = dst[bx];
      switch (op) {
        case 0:
          d = static_cast<uint8_t>(d | (s & m));
          break;
        case 1:
          d = static_cast<uint8_t>(d & (s | ~m));
          break;
        case 2:
          d = static_cast<uint8_t>(d ^ (s & m));
          break;
        case 3:
          d = static_cast<uint8_t>(d ^ (~s & m));
          break;
        default:
          d = static_cast<uint8_t>((d & ~m) | (s & m));
          break;
      }
    }
  }
}

TJBIG2Bitmap* TJBIG2Bitmap::Slice(int x, int y, int height, int width) {
  TJBIG2Bitmap* slice = factory_.NewBitmap(width, height, mmr_, huffman_, arithmetic_);
  for (int j = 0; j < height; ++j)
    for (int i = 0; i < width; ++i)
      if (PixelAt(x + i, y + j)) slice->SetPixelAt(i, j, 1);
  return slice;
}

void TJBIG2Bitmap::GrowHeight(int newHeight, int value) {
  if (newHeight <= height_) return;
  long long added = static_cast<long long>(newHeight - height_) * width_;
  if (static_cast<long long>(newHeight) * width_ > kJBIG2MaxBitmapPixels) throw EJBIG2Error("bitmap too large");
  factory_.Charge(added);
  pixels_.resize(static_cast<size_t>(newHeight) * stride_, (value & 1) ? 0xFF : 0x00);
  height_ = newHeight;
}

void TJBIG2Bitmap::Fill(int value) { std::fill(pixels_.begin(), pixels_.end(), (value & 1) ? 0xFF : 0x00); }

void TJBIG2Bitmap::CopyRowFrom(int targetRow, int sourceRow) {
  if (targetRow < 0 || targetRow >= height_) return;
  uint8_t* target = pixels_.data() + static_cast<size_t>(targetRow) * stride_;
  if (sourceRow < 0 || sourceRow >= height_)
    std::fill(target, target + stride_, 0);
  else
    std::copy(PackedRow(sourceRow), PackedRow(sourceRow) + stride_, target);
}

std::vector<uint8_t> TJBIG2Bitmap::CopyRow(int row) const {
  std::vector<uint8_t> bytes(static_cast<size_t>(width_), 0);
  UnpackRow(row, bytes.data());
  return bytes;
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
