/*
 * Shrinks pictures by whole factors, fx across and fy down, so that each block of pixels becomes
 * one output pixel. ReduceSamples works on a picture held in memory, while the two reducer classes
 * take rows or bytes as they arrive. The reducers add samples into the sums of one row of blocks,
 * and a flush divides these into the output and clears them for the next. Finish writes what is
 * still pending and moves the output away, so it belongs once, after the last input. Blocks at the
 * right and bottom edges are divided by the pixels they really cover.
 */
#include "pdf/render/image/ImageReduction.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace imagereduction {

uint32_t SampleAt(const uint8_t* row, size_t rowLength, size_t i, int bits) {
  if (bits == 16) {
    // A row that ends between the two bytes keeps its high byte and reads the low one as 0.
    const size_t at = 2 * i;
    const uint32_t hi = at < rowLength ? row[at] : 0;
    const uint32_t lo = at + 1 < rowLength ? row[at + 1] : 0;
    return (hi << 8) | lo;
  }
  const size_t bit = i * size_t(bits);
  if (bit / 8 >= rowLength) return 0;
  const uint8_t byte = row[bit / 8];
  // Samples count from the top bit. With 2 bits and i = 5, bit is 10, so byte 1 is shifted right
  // by 4 and masked with 3. Depths of 1, 2, 4 and 8 divide a byte evenly, so no sample spans two.
  return (byte >> (8 - bits - int(bit % 8))) & ((1u << bits) - 1);
}

size_t RowBytes(size_t width, int components, int bits) {
  // Packed rows round up to whole bytes: 10 pixels of 3 one-bit components are 30 bits, so 4
  // bytes.
  return bits == 16 ? 2 * width * size_t(components) : (width * size_t(components) * size_t(bits) + 7) / 8;
}

namespace {

// Nothing is checked against the row's end, so the caller must supply a row long enough for sample
// i. For packed depths only the sample's own bits are replaced and its neighbours in the byte
// survive.
void PutSample(uint8_t* row, size_t i, int bits, uint32_t value) {
  if (bits == 16) {
    row[2 * i] = uint8_t(value >> 8);
    row[2 * i + 1] = uint8_t(value);
    return;
  }
  const size_t bit = i * size_t(bits);
  const int shift = 8 - bits - int(bit % 8);
  const uint8_t field = uint8_t(((1u << bits) - 1) << shift);
  row[bit / 8] = uint8_t((row[bit / 8] & ~field) | ((value << shift) & field));
}

}  // namespace

int FactorFor(int samples, double drawn) {
  // Written as a negated comparison so that a NaN size also gives 1.
  if (!(drawn > 0) || samples <= 1) return 1;
  // A side placed anywhere between pixel edges touches one pixel more than it spans.
  const double factor = std::floor(double(samples) / (kSamplesLeftPerPixel * (drawn + 1)));
  return factor >= 2 ? int(std::min(factor, double(samples))) : 1;
}

TBitRowReducer::TBitRowReducer(int width, int height, int fx, int fy)
    : width_(width), height_(height), fx_(std::max(fx, 1)), fy_(std::max(fy, 1)) {
  outWidth_ = (width_ + fx_ - 1) / fx_;
  outHeight_ = (height_ + fy_ - 1) / fy_;
  sums_.assign(size_t(outWidth_), 0);
  blockCount_.resize(size_t(outWidth_));
  // A width of 10 with fx = 4 makes three blocks of 4, 4 and 2 pixels.
  for (int bx = 0; bx < outWidth_; ++bx) blockCount_[size_t(bx)] = uint32_t(std::min(fx_, width_ - bx * fx_));
  out_.assign(size_t(outWidth_) * size_t(outHeight_), '\0');
}

void TBitRowReducer::Flush(size_t outRow) {
  // A picture of no rows has no output row, yet Finish still asks for row 0.
  if (outRow >= size_t(outHeight_)) return;
  const uint32_t rows = uint32_t(std::min(fy_, height_ - int(outRow) * fy_));
  char* target = out_.data() + outRow * size_t(outWidth_);
  for (size_t bx = 0; bx < sums_.size(); ++bx) {
    const uint32_t total = blockCount_[bx] * rows;
    // Half the total is added to round to nearest: 3 set pixels of 16 give (765 + 8) / 16 = 48. A
    // zero sum needs no write, as the output starts out as zeros.
    if (sums_[bx]) target[bx] = char((uint64_t(sums_[bx]) * 255 + total / 2) / total);
    sums_[bx] = 0;
  }
}

void TBitRowReducer::AddRow(int row, const uint8_t* bits) {
  if (row < 0 || row >= height_ || !bits) return;
  const size_t band = size_t(row / fy_);
  // A row of a new band closes the one before it, which is why rows must come in order: returning
  // to a closed band would overwrite its samples with partial sums. Bands skipped altogether keep
  // their zeros.
  if (band != currentOut_) {
    Flush(currentOut_);
    currentOut_ = band;
  }
  const size_t rowBytes = (size_t(width_) + 7) / 8;
  const int tail = width_ % 8;
  for (size_t i = 0; i < rowBytes;) {
    // Scanned pages are mostly paper: eight clear bytes are passed over at once.
    if (i + 8 <= rowBytes) {
      uint64_t word;
      // Copied rather than read through a cast pointer, since the row need not be aligned for
      // 64-bit access.
      std::memcpy(&word, bits + i, 8);
      if (word == 0) {
        i += 8;
        continue;
      }
    }
    uint8_t v = bits[i];
    // Padding bits after the last pixel may hold anything. With a width of 10 the tail is 2 and
    // only the top two bits are kept; the loop over single bits below relies on this to stay
    // within sums_.
    if (i + 1 == rowBytes && tail) v = uint8_t(v & (0xFF << (8 - tail)));
    if (v) {
      const int x0 = int(i) * 8;
      const int first = x0 / fx_, last = std::min(x0 + 7, width_ - 1) / fx_;
      // When all pixels of the byte fall in one block, counting its bits is enough; with fx = 3
      // the first byte spans blocks 0 to 2 and each bit is placed by itself.
      if (first == last) {
        sums_[size_t(first)] += uint32_t(std::popcount(v));
      } else {
        for (int k = 0; k < 8; ++k)
          if (v & (0x80 >> k)) ++sums_[size_t((x0 + k) / fx_)];
      }
    }
    ++i;
  }
}

std::string TBitRowReducer::Finish(bool setIsZero) {
  Flush(currentOut_);
  if (setIsZero)
    for (char& c : out_) c = char(255 - uint8_t(c));
  return std::move(out_);
}

// Sizes and factors below 1 are taken as 1, so no divisor here or in Flush is zero.
TByteRowReducer::TByteRowReducer(int width, int height, int components, int fx, int fy)
    : width_(size_t(std::max(width, 1))),
      height_(size_t(std::max(height, 1))),
      components_(size_t(std::max(components, 1))),
      fx_(size_t(std::max(fx, 1))),
      fy_(size_t(std::max(fy, 1))) {
  outWidth_ = (width_ + fx_ - 1) / fx_;
  outHeight_ = (height_ + fy_ - 1) / fy_;
  row_.assign(width_ * components_, 0);
  sums_.assign(outWidth_ * components_, 0);
  out_.assign(outWidth_ * components_ * outHeight_, '\0');
}

// Pieces need not match rows: with rows of 6 bytes, pieces of 4 and 8 complete the first row after
// 2 bytes of the second piece, and its other 6 make the next row. Bytes after the last row are
// ignored.
void TByteRowReducer::Add(const char* bytes, size_t length) {
  while (length > 0 && rowsDone_ < height_) {
    const size_t take = std::min(length, row_.size() - rowFill_);
    std::memcpy(row_.data() + rowFill_, bytes, take);
    rowFill_ += take;
    bytes += take;
    length -= take;
    if (rowFill_ == row_.size()) {
      AddRow(row_.data());
      rowFill_ = 0;
    }
  }
}

void TByteRowReducer::AddRow(const uint8_t* row) {
  const size_t n = components_;
  for (size_t bx = 0, x = 0; bx < outWidth_; ++bx) {
    uint64_t* s = sums_.data() + bx * n;
    for (const size_t end = std::min(width_, x + fx_); x < end; ++x)
      for (size_t k = 0; k < n; ++k) s[k] += row[x * n + k];
  }
  ++rowsDone_;
  // With 10 rows and fy = 4 this flushes after rows 4, 8 and 10. The count is raised first because
  // Flush finds its block row from rowsDone_ - 1.
  if (rowsDone_ % fy_ == 0 || rowsDone_ == height_) Flush();
}

void TByteRowReducer::Flush() {
  // The block row that holds the last row added; rows of it not given count as zeros.
  const size_t ry = (rowsDone_ - 1) / fy_;
  const size_t rows = std::min(height_, (ry + 1) * fy_) - ry * fy_;
  uint8_t* target = reinterpret_cast<uint8_t*>(out_.data()) + ry * outWidth_ * components_;
  for (size_t x = 0; x < outWidth_; ++x) {
    const uint64_t count = uint64_t(rows) * uint64_t(std::min(width_, (x + 1) * fx_) - x * fx_);
    for (size_t k = 0; k < components_; ++k) {
      const uint64_t sum = sums_[x * components_ + k];
      // The factor 255 on both sides keeps the form and rounding of ReduceSamples at 8 bits: a sum
      // of 10 over 4 pixels gives (2550 + 510) / 1020 = 3.
      target[x * components_ + k] = uint8_t((sum * 255 + count * 255 / 2) / (count * 255));
    }
  }
  std::fill(sums_.begin(), sums_.end(), 0);
}

std::string TByteRowReducer::Finish() {
  if (rowFill_ > 0 && rowsDone_ < height_) {
    // A last row cut short: the rest of it is zeros.
    std::fill(row_.begin() + std::ptrdiff_t(rowFill_), row_.end(), uint8_t(0));
    rowFill_ = 0;
    AddRow(row_.data());
  }
  // A block row begun but not complete.
  if (rowsDone_ % fy_ != 0 && rowsDone_ < height_) Flush();
  return std::move(out_);
}

// Width, height, components and both factors must be at least 1, since they are used as divisors
// and sizes unchecked. On return `bits` describes the returned samples, not the input.
std::string ReduceSamples(const std::string& data, int width, int height, int components, int& bits, int fx, int fy,
                          bool average) {
  const size_t w = size_t(width), h = size_t(height), n = size_t(components);
  const size_t rw = (w + size_t(fx) - 1) / size_t(fx), rh = (h + size_t(fy) - 1) / size_t(fy);
  const size_t inRow = RowBytes(w, components, bits);
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(data.data());
  // For a row past the end the length is 0 and the pointer stops at the data's end, so it is never
  // formed beyond it.
  auto rowAt = [&](size_t y, size_t& length) -> const uint8_t* {
    const size_t start = y * inRow;
    length = start < data.size() ? std::min(inRow, data.size() - start) : 0;
    return bytes + std::min(start, data.size());
  };
  if (average && bits == 1 && components == 1) {
    // One-bit samples (stencils, fax pages as plain samples): the share of ones in each block.
    TBitRowReducer reducer(width, height, fx, fy);
    std::vector<uint8_t> padded(inRow);
    for (size_t y = 0; y < h && y * inRow < data.size(); ++y) {
      size_t length = 0;
      const uint8_t* row = rowAt(y, length);
      // The bit reducer takes no length and reads a whole row, so a row cut short is first copied
      // over zeros.
      if (length < inRow) {
        std::fill(padded.begin(), padded.end(), uint8_t(0));
        std::copy_n(row, length, padded.begin());
        row = padded.data();
      }
      reducer.AddRow(int(y), row);
    }
    bits = 8;
    return reducer.Finish(false);
  }
  const int outBits = average ? 8 : bits;
  const size_t outRow = RowBytes(rw, components, outBits);
  const uint32_t maxRaw = bits == 16 ? 65535 : (1u << bits) - 1;
  std::string out(outRow * rh, '\0');
  std::vector<uint64_t> sums(rw * n);
  for (size_t ry = 0; ry < rh; ++ry) {
    uint8_t* target = reinterpret_cast<uint8_t*>(out.data()) + ry * outRow;
    const size_t y0 = ry * size_t(fy), y1 = std::min(h, y0 + size_t(fy));
    // Rows past the data's end are zeros, as the samples' conversion reads them: the rest stays zero.
    if (y0 * inRow >= data.size()) break;
    if (!average) {
      size_t length = 0;
      const uint8_t* row = rowAt(y0, length);
      for (size_t x = 0; x < rw; ++x)
        for (size_t k = 0; k < n; ++k)
          PutSample(target, x * n + k, bits, SampleAt(row, length, x * size_t(fx) * n + k, bits));
      continue;
    }
    std::fill(sums.begin(), sums.end(), 0);
    for (size_t y = y0; y < y1; ++y) {
      size_t length = 0;
      const uint8_t* row = rowAt(y, length);
      // Other depths and short rows go through SampleAt, which unpacks each sample and supplies
      // zeros past the row's data.
      if (bits == 8 && length == inRow) {
        // Whole rows of bytes, block by block.
        for (size_t bx = 0, x = 0; bx < rw; ++bx) {
          uint64_t* s = sums.data() + bx * n;
          for (const size_t end = std::min(w, x + size_t(fx)); x < end; ++x)
            for (size_t k = 0; k < n; ++k) s[k] += row[x * n + k];
        }
        continue;
      }
      for (size_t x = 0; x < w; ++x)
        for (size_t k = 0; k < n; ++k) sums[(x / size_t(fx)) * n + k] += SampleAt(row, length, x * n + k, bits);
    }
    for (size_t x = 0; x < rw; ++x) {
      const uint64_t count = uint64_t(y1 - y0) * uint64_t(std::min(w, (x + 1) * size_t(fx)) - x * size_t(fx));
      for (size_t k = 0; k < n; ++k) {
        const uint64_t sum = sums[x * n + k];
        // Scales the mean from the input's range to 0..255, rounded: four 4-bit samples adding up
        // to 30 give (7650 + 30) / 60 = 128.
        target[x * n + k] = uint8_t((sum * 255 + count * maxRaw / 2) / (count * maxRaw));
      }
    }
  }
  // Set only now, because the loops above still read the input at its old depth.
  bits = outBits;
  return out;
}

}  // namespace imagereduction
