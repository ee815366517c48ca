#pragma once
// The bi-level bitmap of the JBIG2 decoder, one bit a pixel (1 = set, black; rows packed most
// significant bit first, each starting on a byte), and the factory that makes and owns every bitmap of
// one decode. Page bitmaps, region results, symbols and patterns are
// all of this class. The decoding procedures that fill a bitmap live beside it in their own files.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "pdf/codecs/jbig2/TJBIG2Pixels.h"

class TArithmeticDecoder;
class THuffmanDecoder;
class TMMRDecoder;
class TJBIG2BitmapFactory;
struct TTextRegionParams;

class TJBIG2Bitmap {
 public:
  TJBIG2Bitmap(int width, int height, TJBIG2BitmapFactory& factory, TMMRDecoder* mmr, THuffmanDecoder* huffman,
               TArithmeticDecoder* arithmetic);

  int Width() const { return width_; }
  int Height() const { return height_; }
  uint32_t SegmentNumber() const { return segmentNumber_; }
  void SetSegmentNumber(uint32_t number) { segmentNumber_ = number; }

  int PixelAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    return (pixels_[static_cast<size_t>(y) * stride_ + static_cast<size_t>(x >> 3)] >> (7 - (x & 7))) & 1;
  }
  void SetPixelAt(int x, int y, int value) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    uint8_t& byte = pixels_[static_cast<size_t>(y) * stride_ + static_cast<size_t>(x >> 3)];
    const uint8_t bit = static_cast<uint8_t>(0x80u >> (x & 7));
    byte = (value & 1) ? static_cast<uint8_t>(byte | bit) : static_cast<uint8_t>(byte & ~bit);
  }
  // Bytes a packed row takes.
  size_t Stride() const { return stride_; }
  const uint8_t* PackedRow(int y) const { return pixels_.data() + static_cast<size_t>(y) * stride_; }
  uint8_t* MutablePackedRow(int y) { return pixels_.data() + static_cast<size_t>(y) * stride_; }
  // Exchanges the pixels with a bitmap of the same size (a region that becomes a whole page).
  void SwapPixels(TJBIG2Bitmap& other);
  // Hands the packed rows over, leaving the bitmap without pixels: the entry's last step.
  TJBIG2Pixels TakePixels() { return std::move(pixels_); }
  // Row y as Width() bytes of 0 and 1, and back; rows outside the bitmap are ignored.
  void UnpackRow(int y, uint8_t* out) const;
  void PackRow(int y, const uint8_t* in);

  // Generic region decoding (MMR or arithmetic with template 0 to 3) into this all-0 bitmap. The
  // adaptive pixel arrays hold four entries (only the first is used by templates 1 to 3). An MMR data
  // length below 0 means the coded data ends with an end-of-block code.
  void DecodeGeneric(bool useMMR, int templateId, bool typicalPrediction, bool useSkip, const TJBIG2Bitmap* skip,
                     const int atX[4], const int atY[4], long long mmrDataLength);
  // Generic refinement decoding against the reference bitmap placed at (dx, dy).
  void DecodeRefinement(int templateId, bool typicalPrediction, const int atX[2], const int atY[2],
                        const TJBIG2Bitmap& reference, int dx, int dy);

  // Text region decoding: places (and refines) symbol instances into this new (all-0) bitmap.
  void DecodeTextRegion(const TTextRegionParams& params);

  // Combines the source onto this bitmap with its top-left pixel at (x, y): 0 OR, 1 AND, 2 XOR,
  // 3 XNOR, 4 replace; other operators change nothing. Pixels falling outside are dropped.
  void Compose(const TJBIG2Bitmap& source, long long x, long long y, int op) {
    ComposeArea(source, 0, source.width_, x, y, op);
  }
  // The same with only the columns [sourceX, sourceX + width) of the source, all its rows (one
  // pattern of a pattern dictionary's collective bitmap). The area must lie inside the source.
  void ComposeArea(const TJBIG2Bitmap& source, int sourceX, int width, long long x, long long y, int op);
  // A new bitmap of the rectangle at (x, y); pixels outside this bitmap read 0.
  TJBIG2Bitmap* Slice(int x, int y, int height, int width);
  // Adds rows up to the new height (never shrinks), every new pixel set to value.
  void GrowHeight(int newHeight, int value);
  void Fill(int value);
  // Row -1 as source reads as all 0.
  void CopyRowFrom(int targetRow, int sourceRow);
  // The row as Width() bytes of 0 and 1; a row outside the bitmap gives zeros.
  std::vector<uint8_t> CopyRow(int row) const;

  TMMRDecoder* Mmr() const { return mmr_; }
  THuffmanDecoder* Huffman() const { return huffman_; }
  TArithmeticDecoder* Arithmetic() const { return arithmetic_; }
  TJBIG2BitmapFactory& Factory() const { return factory_; }

 private:
  void DecodeGenericMMR(long long mmrDataLength);

  int width_;
  int height_;
  size_t stride_;
  uint32_t segmentNumber_ = 0;
  TJBIG2Pixels pixels_;
  TJBIG2BitmapFactory& factory_;
  TMMRDecoder* mmr_;
  THuffmanDecoder* huffman_;
  TArithmeticDecoder* arithmetic_;
};

class TJBIG2BitmapFactory {
 public:
  TJBIG2BitmapFactory();

  // A new all-0 bitmap, kept until it is released or the factory goes. Sizes beyond the decoder's
  // bound, or more pixels alive at once than it allows for one decode, are damaged data (EJBIG2Error).
  TJBIG2Bitmap* NewBitmap(long long width, long long height, TMMRDecoder* mmr, THuffmanDecoder* huffman,
                          TArithmeticDecoder* arithmetic);
  // Frees a bitmap nothing refers to any more (a bit plane, a region already drawn on its page)
  // and gives its pixels back to the budget. Null and unknown bitmaps are ignored.
  void Release(TJBIG2Bitmap* bitmap);
  // Pixels added to an existing bitmap count against the same budget; other memory a decoding step
  // holds is counted as pixels too, and refunded when the step lets go of it.
  void Charge(long long pixels);
  void Refund(long long pixels);
  // A page of this many pixels widens the budget: its regions, symbols and patterns may together
  // take a few times the page.
  void AllowPage(long long pixels);
  long long PixelsInUse() const { return pixelsInUse_; }

 private:
  std::unordered_map<const TJBIG2Bitmap*, std::unique_ptr<TJBIG2Bitmap>> bitmaps_;
  long long pixelsInUse_ = 0;
  long long budget_;
};

// Releases its bitmap at the end of a scope, also when decoding throws.
class TJBIG2TemporaryBitmap {
 public:
  explicit TJBIG2TemporaryBitmap(TJBIG2Bitmap* bitmap) : bitmap_(bitmap) {}
  ~TJBIG2TemporaryBitmap() { Reset(nullptr); }
  TJBIG2TemporaryBitmap(const TJBIG2TemporaryBitmap&) = delete;
  TJBIG2TemporaryBitmap& operator=(const TJBIG2TemporaryBitmap&) = delete;
  TJBIG2Bitmap* get() const { return bitmap_; }
  TJBIG2Bitmap* operator->() const { return bitmap_; }
  TJBIG2Bitmap& operator*() const { return *bitmap_; }
  // Releases the bitmap held so far and holds this one.
  void Reset(TJBIG2Bitmap* bitmap) {
    if (bitmap_ && bitmap_ != bitmap) bitmap_->Factory().Release(bitmap_);
    bitmap_ = bitmap;
  }
  // Keeps the bitmap beyond the scope.
  TJBIG2Bitmap* Keep() {
    TJBIG2Bitmap* kept = bitmap_;
    bitmap_ = nullptr;
    return kept;
  }

 private:
  TJBIG2Bitmap* bitmap_;
};
