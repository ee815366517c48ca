#pragma once
// Reads the codes of two-dimensional (T.6) coding for the MMR-coded bitmaps of JBIG2: mode codes and
// white and black run codes. Bits come most significant first from the stream decoder's reader; past
// the reader's limit zero bits are fed, which no valid mode code consists of, so a decoding loop over
// cut-off data always ends.
#include <cstddef>
#include <cstdint>

class TStreamReader;

class TMMRDecoder {
 public:
  enum Mode { kInvalid = -1, kPass = 0, kHorizontal, kV0, kVR1, kVL1, kVR2, kVL2, kVR3, kVL3 };

  explicit TMMRDecoder(TStreamReader& reader) : reader_(reader) {}

  // Starts a bitmap at the reader's current byte.
  void Restart();
  // The next mode code, consumed; kInvalid (nothing consumed) for bits that are no mode code.
  int NextModeCode();
  // One run code of the colour; make-up codes give their value (64 or more). Bits that are no run
  // code consume one bit and count as a run of 1.
  int NextWhiteRun();
  int NextBlackRun();
  // The next 24 bits, not consumed.
  uint32_t Peek24Bits();
  // Ends the bitmap: with an end-of-block code expected, consumes it when it is there; then the
  // reader stands at the byte after the last bit used.
  void FinishUnknownLength();
  // Ends the bitmap with a known data length: the reader stands `count` bytes after the start.
  void SkipToByteCount(long long count);

 private:
  uint32_t Peek(int count);
  void Consume(int count) {
    bits_ -= count;
    consumed_ += count;
  }

  TStreamReader& reader_;
  uint64_t buffer_ = 0;
  int bits_ = 0;            // valid bits in the low end of buffer_
  long long taken_ = 0;     // bytes taken from the reader since the restart
  long long consumed_ = 0;  // bits used since the restart
  size_t start_ = 0;
};
