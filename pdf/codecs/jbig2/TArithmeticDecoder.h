#pragma once
// The MQ arithmetic decoder of JBIG2 with its context statistics, the integer decoding procedures
// and the symbol-ID procedure. It reads from the stream decoder's reader; bytes past the reader's
// limit read as 0xFF, so decoding past the end of coded data goes on as the coder's rules say.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

class TStreamReader;

// One context table: each entry is (probability state index x 2) + MPS.
class TArithmeticDecoderStats {
 public:
  explicit TArithmeticDecoderStats(size_t size) : entries_(size, 0) {}

  void Reset() { std::fill(entries_.begin(), entries_.end(), 0u); }
  // Takes the leading entries the two tables have in common.
  void CopyFrom(const TArithmeticDecoderStats& other);
  std::unique_ptr<TArithmeticDecoderStats> Clone() const;

  size_t Size() const { return entries_.size(); }
  uint32_t Entry(size_t index) const { return entries_[index]; }
  void SetEntry(size_t index, uint32_t value) { entries_[index] = value; }
  uint32_t& operator[](size_t index) { return entries_[index]; }

 private:
  std::vector<uint32_t> entries_;
};

// A value of an integer procedure, or out-of-band.
struct TJBIG2Int {
  bool oob = false;
  int32_t value = 0;
};

class TArithmeticDecoder {
 public:
  explicit TArithmeticDecoder(TStreamReader& reader);

  // INITDEC: starts decoding at the reader's current (byte-aligned) position.
  void InitDecoder();
  int DecodeDecision(TArithmeticDecoderStats& stats, uint32_t context);
  // The integer procedure with one of the integer tables (values beyond 32 bits are damaged data).
  TJBIG2Int DecodeInteger(TArithmeticDecoderStats& stats);
  // The IAID procedure with the IAID table.
  uint32_t DecodeSymbolID(int codeLength);

  void ResetIntegerContexts(int symbolCodeLength);
  void PrepareGenericContexts(int templateId, const TArithmeticDecoderStats* retained);
  void PrepareRefinementContexts(int templateId, const TArithmeticDecoderStats* retained);

  TArithmeticDecoderStats& GenericStats() { return *generic_; }
  TArithmeticDecoderStats& RefinementStats() { return *refinement_; }

  // The integer tables, one per procedure.
  TArithmeticDecoderStats iadh{512}, iadw{512}, iaex{512}, iaai{512}, iadt{512}, iait{512}, iafs{512}, iads{512},
      iardx{512}, iardy{512}, iardw{512}, iardh{512}, iari{512};

 private:
  void ByteIn();
  static void Prepare(std::unique_ptr<TArithmeticDecoderStats>& table, size_t size,
                      const TArithmeticDecoderStats* retained);

  TStreamReader& reader_;
  uint32_t c_ = 0;  // code register; its upper 16 bits are compared with the interval
  uint32_t a_ = 0;  // interval register (16 significant bits)
  int b_ = 0;       // the byte last taken in
  int ct_ = 0;
  std::unique_ptr<TArithmeticDecoderStats> generic_;
  std::unique_ptr<TArithmeticDecoderStats> refinement_;
  std::unique_ptr<TArithmeticDecoderStats> iaid_;
};
