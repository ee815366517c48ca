#pragma once
// Pictures drawn far below their size are kept at about the size they are drawn: samples are reduced
// by whole factors, each new sample the mean of the block it stands for, so that what the page can
// show of a picture stays in it (thin rules and dots become lighter, not lost).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace imagereduction {

// Sample i of a row of `rowLength` bytes (bits of 1, 2, 4 and 8, or the full 16-bit value), 0 past the
// row's data.
uint32_t SampleAt(const uint8_t* row, size_t rowLength, size_t i, int bits);
// The bytes of a row of `width` pixels of `components` samples of `bits` bits.
size_t RowBytes(size_t width, int components, int bits);

// Samples a device pixel left to the drawing's own filter, which takes the picture to the device: it
// places and smooths the samples as for a picture drawn at about its size.
constexpr double kSamplesLeftPerPixel = 2;

// The whole factor by which `samples` samples along one side may be reduced for a draw that spans
// `drawn` device pixels along it, leaving at least kSamplesLeftPerPixel samples for each device pixel it
// touches; 1 when
// the side is not drawn that much smaller than its samples (or `drawn` is not known, 0).
int FactorFor(int samples, double drawn);

// Rows of one bit a pixel (the first pixel in the top bit, 1 = set) reduced by blocks of fx x fy as
// they come, one row at a time: only the sums of one row of blocks are held, never the picture.
class TBitRowReducer {
 public:
  TBitRowReducer(int width, int height, int fx, int fy);
  int Width() const { return outWidth_; }
  int Height() const { return outHeight_; }
  // Row `row` (rows in order; a row left out counts as clear).
  void AddRow(int row, const uint8_t* bits);
  // One 8-bit sample a block, row after row: 255 times the share of its pixels that are set, or that
  // are clear when `setIsZero`.
  std::string Finish(bool setIsZero);

 private:
  void Flush(size_t outRow);

  int width_, height_, fx_, fy_;
  int outWidth_, outHeight_;
  size_t currentOut_ = 0;
  std::vector<uint32_t> sums_;
  std::vector<uint32_t> blockCount_;  // pixels of each block across (the last one may be narrower)
  std::string out_;
  bool setIsZero_ = false;
};

// Rows of 8-bit samples, `components` a pixel, given as bytes in pieces of any length, reduced by blocks
// of fx x fy as they come (each new sample the block's mean): only one row and the sums of one row of
// blocks are held. Gives what ReduceSamples gives for the same bytes.
class TByteRowReducer {
 public:
  TByteRowReducer(int width, int height, int components, int fx, int fy);
  int Width() const { return int(outWidth_); }
  int Height() const { return int(outHeight_); }
  void Add(const char* bytes, size_t length);
  // Rows not given count as zeros.
  std::string Finish();

 private:
  void AddRow(const uint8_t* row);
  void Flush();

  size_t width_, height_, components_, fx_, fy_;
  size_t outWidth_, outHeight_;
  std::vector<uint8_t> row_;
  size_t rowFill_ = 0;
  size_t rowsDone_ = 0;
  std::vector<uint64_t> sums_;
  std::string out_;
};

// Samples of `bits` (1, 2, 4, 8 or 16) bits, `components` a pixel, rows of whole bytes, reduced by
// blocks of fx x fy. With `average` each new sample is the block's mean, at 8 bits (written back into
// `bits`); otherwise the block's first sample, at the same depth (indices, colour-keyed samples). Rows
// past the data's end count as zeros.
std::string ReduceSamples(const std::string& data, int width, int height, int components, int& bits, int fx, int fy,
                          bool average);

}  // namespace imagereduction
