#pragma once
// The MQ arithmetic decoder of JBIG2 with its context statistics, the integer decoding procedures
// and the symbol-ID procedure. It reads from the stream decoder's reader; bytes past the reader's
// limit read as 0xFF, so decoding past the end of coded data goes on as the coder's rules say.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "pdf/codecs/jbig2/TJBIG2Pixels.h"

class TStreamReader;

// One context table: each entry is (probability state index x 2) + MPS.
class TArithmeticDecoderStats {
 public:
  // A new table's zeros come from calloc: pages of it that no context reaches are never touched.
  explicit TArithmeticDecoderStats(size_t size) : entries_(size) {}

  void Reset() { std::fill(entries_.begin(), entries_.end(), uint8_t{0}); }
  // Takes the leading entries the two tables have in common.
  void CopyFrom(const TArithmeticDecoderStats& other);
  std::unique_ptr<TArithmeticDecoderStats> Clone() const;

  size_t Size() const { return entries_.size(); }
  uint32_t Entry(size_t index) const { return entries_[index]; }
  void SetEntry(size_t index, uint32_t value) { entries_[index] = static_cast<uint8_t>(value); }
  uint8_t& operator[](size_t index) { return entries_[index]; }
  uint8_t* Data() { return entries_.data(); }

 private:
  // One byte an entry (at most 93): a template 0 table fits the first-level caches far better.
  std::vector<uint8_t, TJBIG2ZeroedAllocator<uint8_t>> entries_;
};

// A value of an integer procedure, or out-of-band.
struct TJBIG2Int {
  bool oob = false;
  int32_t value = 0;
};

class TArithmeticDecoder {
 public:
  // A row of the probability estimation table: Qe, next index after an MPS, after an LPS, and
  // whether an LPS switches the MPS sense.
  struct QeEntry {
    uint32_t qe;
    uint8_t nmps;
    uint8_t nlps;
    uint8_t switchMps;
  };
  static const QeEntry kQeTable[47];

  explicit TArithmeticDecoder(TStreamReader& reader);

  // INITDEC: starts decoding at the reader's current (byte-aligned) position.
  void InitDecoder();
  // The coder's registers. A loop over many decisions works on a local copy (Registers, Decide,
  // SetRegisters), which the compiler keeps in processor registers.
  struct Registers {
    uint32_t c = 0;  // code register; its upper 16 bits are compared with the interval
    uint32_t a = 0;  // interval register (16 significant bits)
    int b = 0;       // the byte last taken in
    int ct = 0;
  };
  Registers GetRegisters() const { return r_; }
  void SetRegisters(const Registers& r) { r_ = r; }

  int DecodeDecision(TArithmeticDecoderStats& stats, uint32_t context) { return Decide(r_, stats.Data(), context); }
  // DECODE on the given registers and context table (stats.Data(), taken once a bitmap); inline, as
  // the generic and refinement procedures call it once a pixel.
  int Decide(Registers& r, uint8_t* contexts, uint32_t context) {
    uint8_t& entry = contexts[context];
    uint32_t index = entry >> 1;
    int mps = static_cast<int>(entry & 1);
    const QeEntry& q = kQeTable[index < 47 ? index : 46];
    int decision;
    r.a -= q.qe;
    if ((r.c >> 16) < q.qe) {
      // LPS sub-interval, with the conditional exchange.
      if (r.a < q.qe) {
        decision = mps;
        index = q.nmps;
      } else {
        decision = 1 - mps;
        if (q.switchMps) mps = 1 - mps;
        index = q.nlps;
      }
      r.a = q.qe;
    } else {
      r.c -= q.qe << 16;
      if (r.a & 0x8000) return mps;
      if (r.a < q.qe) {
        decision = 1 - mps;
        if (q.switchMps) mps = 1 - mps;
        index = q.nlps;
      } else {
        decision = mps;
        index = q.nmps;
      }
    }
    // RENORMD, shifting as many bits at once as the interval and the bits left in C allow.
    int shift = __builtin_clz(r.a) - 16;
    while (shift > 0) {
      if (r.ct == 0) r = ByteIn(r);
      const int step = shift < r.ct ? shift : r.ct;
      r.a <<= step;
      r.c <<= step;
      r.ct -= step;
      shift -= step;
    }
    entry = static_cast<uint8_t>((index << 1) | static_cast<uint32_t>(mps));
    return decision;
  }
  // The integer procedure with one of the integer tables (values beyond 32 bits are damaged data).
  TJBIG2Int DecodeInteger(TArithmeticDecoderStats& stats);
  // The IAID procedure with the IAID table.
  uint32_t DecodeSymbolID(int codeLength);

  void ResetIntegerContexts(int symbolCodeLength);
  void PrepareGenericContexts(int templateId, const TArithmeticDecoderStats* retained);
  void PrepareRefinementContexts(int templateId, const TArithmeticDecoderStats* retained);

  TArithmeticDecoderStats& GenericStats() { return *generic_; }
  TArithmeticDecoderStats& RefinementStats() { return *refinement_; }
  // Hand the table over (a dictionary that retains its contexts), leaving an empty one.
  std::unique_ptr<TArithmeticDecoderStats> TakeGenericStats();
  std::unique_ptr<TArithmeticDecoderStats> TakeRefinementStats();
  // Frees the generic and refinement tables (64 KB for template 0) once a segment is decoded: every
  // segment prepares its own, so they need not stay beside the next segment's bitmaps.
  void ReleaseContexts();

  // The integer tables, one per procedure.
  TArithmeticDecoderStats iadh{512}, iadw{512}, iaex{512}, iaai{512}, iadt{512}, iait{512}, iafs{512}, iads{512},
      iardx{512}, iardy{512}, iardw{512}, iardh{512}, iari{512};

 private:
  // BYTEIN; takes and gives the registers by value, so a caller's local copy stays in registers.
  Registers ByteIn(Registers r);
  static void Prepare(std::unique_ptr<TArithmeticDecoderStats>& table, size_t size,
                      const TArithmeticDecoderStats* retained);

  TStreamReader& reader_;
  Registers r_;
  std::unique_ptr<TArithmeticDecoderStats> generic_;
  std::unique_ptr<TArithmeticDecoderStats> refinement_;
  std::unique_ptr<TArithmeticDecoderStats> iaid_;
};
