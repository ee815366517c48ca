#pragma once
// GIF's variable-length LZW coding of one image's pixel indices: codes are packed least significant
// bit first and written in sub-blocks of at most 255 bytes.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

// The LZW dictionary: an open-addressing table of (prefix code, pixel) keys.
class THashTable {
 public:
  static constexpr int32_t kSize = 8009;
  static constexpr uint32_t kEmpty = 0xFFFFFFFFu;

  THashTable() { Clear(); }
  void Clear() { slots_.fill(kEmpty); }
  // The code of the key, or -1.
  int32_t Lookup(uint32_t key) const;
  void Insert(uint32_t key, int32_t code);

 private:
  static int32_t FirstProbe(uint32_t key) { return int32_t(((key >> 4) ^ key) % kSize); }
  static int32_t NextProbe(int32_t h);
  std::array<uint32_t, kSize> slots_;
};

// Collects bytes into sub-blocks: a length byte and up to 255 data bytes.
class TGIFStream {
 public:
  explicit TGIFStream(std::string& out) : out_(out) {}
  ~TGIFStream() { Flush(); }
  void Write(uint8_t byte);
  // Writes what is buffered as a last, shorter sub-block.
  void Flush();

 private:
  std::string& out_;
  std::array<uint8_t, 255> buffer_{};
  size_t count_ = 0;
};

class TAbstractGIFEncoder {
 public:
  virtual ~TAbstractGIFEncoder() = default;
  // Appends the code-size byte, the coded pixels in sub-blocks and the block terminator to `out`.
  // `pixels` holds width x height indices, row after row. Interlacing is not supported: rows are
  // taken in the order given.
  void Compress(std::string& out, int32_t bitsPerPixel, int32_t maxColor, const uint8_t* pixels, bool interlace,
                int32_t height, int32_t width);

 protected:
  virtual void Output(int32_t code) = 0;
  virtual void ClearTable() = 0;
  virtual void CompressPixels() = 0;

  int32_t bitsPerPixel_ = 8;
  int32_t initialCodeWidth_ = 9;
  int32_t codeWidth_ = 9;
  int32_t maxCode_ = 511;
  int32_t clearCode_ = 256;
  int32_t endCode_ = 257;
  int32_t nextFreeCode_ = 258;
  bool clearFlag_ = false;
  uint32_t accumulator_ = 0;
  int32_t accumulatedBits_ = 0;
  int64_t pixelCount_ = 0;
  int32_t prefix_ = 0;
  const uint8_t* pixels_ = nullptr;
  int32_t width_ = 0;
  int32_t height_ = 0;
  std::unique_ptr<TGIFStream> stream_;
  std::unique_ptr<THashTable> table_;
};

class TGIFEncoder : public TAbstractGIFEncoder {
 public:
  // No new dictionary entries once this code has been given out: the next one starts a new table.
  static constexpr int32_t kLastCode = 4094;

 protected:
  void Output(int32_t code) override;
  void ClearTable() override;
  void CompressPixels() override;
};
