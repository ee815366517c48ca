// The text region decoding procedure of TJBIG2Bitmap.
#include "pdf/codecs/jbig2/TJBIG2TextRegionDecoding.h"

#include <algorithm>
#include <array>

#include "pdf/codecs/jbig2/EJBIG2Error.h"
#include "pdf/codecs/jbig2/TArithmeticDecoder.h"
#include "pdf/codecs/jbig2/TJBIG2Bitmap.h"
#include "pdf/codecs/jbig2/TStreamReader.h"

namespace {

int32_t Required(TJBIG2Int value) {
  if (value.oob) throw EJBIG2Error("out-of-band where a value is required");
  return value.value;
}

int32_t ZeroIfOutOfBand(TJBIG2Int value) { return value.oob ? 0 : value.value; }

}  // namespace

void TJBIG2Bitmap::DecodeTextRegion(const TTextRegionParams& p) {
  if (!arithmetic_ || !huffman_ || !p.symbols) throw EJBIG2Error("text region without decoders");
  TArithmeticDecoder& ad = *arithmetic_;
  THuffmanDecoder& hd = *huffman_;
  const std::vector<TJBIG2Bitmap*>& symbols = *p.symbols;
  const uint32_t numberOfSymbols = static_cast<uint32_t>(symbols.size());
  // More instances than the region has pixels (with room for small regions) is damaged data.
  if (p.numberOfInstances > 4LL * width_ * height_ + 4096) throw EJBIG2Error("too many instances");
  if (p.huffman && (!p.tableFS || !p.tableDS || !p.tableDT ||
                    (p.refine && (!p.tableRDW || !p.tableRDH || !p.tableRDX || !p.tableRDY || !p.tableRSize))))
    throw EJBIG2Error("text region without its tables");
  auto decode = [&](const THuffmanTable* table, TArithmeticDecoderStats& stats) {
    return p.huffman ? hd.DecodeValue(*table) : ad.DecodeInteger(stats);
  };

  if (p.defaultPixel) Fill(1);  // a new bitmap is all 0 already, and untouched pages cost no memory
  const int strips = 1 << p.logStrips;
  long long stripT = -static_cast<long long>(Required(decode(p.tableDT, ad.iadt))) * strips;
  long long firstS = 0;
  uint32_t instances = 0;
  while (instances < p.numberOfInstances) {
    stripT += static_cast<long long>(Required(decode(p.tableDT, ad.iadt))) * strips;
    firstS += Required(decode(p.tableFS, ad.iafs));
    long long curS = firstS;
    bool first = true;
    // A strip ends only with an out-of-band delta S, also after the last instance: what follows the
    // region (in a symbol dictionary) comes after it.
    while (true) {
      if (!first) {
        if (instances >= p.numberOfInstances) {
          // Some encoders end the last strip without its out-of-band delta: what follows is read as
          // it would have been without this value.
          const TStreamReader::Mark mark = hd.Reader().GetMark();
          const TArithmeticDecoder::Registers registers = ad.GetRegisters();
          std::array<uint8_t, 512> contexts;
          std::copy(ad.iads.Data(), ad.iads.Data() + contexts.size(), contexts.begin());
          if (decode(p.tableDS, ad.iads).oob) break;
          hd.Reader().ReturnTo(mark);
          ad.SetRegisters(registers);
          std::copy(contexts.begin(), contexts.end(), ad.iads.Data());
          return;
        }
        TJBIG2Int ids = decode(p.tableDS, ad.iads);
        if (ids.oob) break;
        curS += static_cast<long long>(ids.value) + p.dsOffset;
      }
      first = false;
      long long curT = 0;
      if (strips > 1) curT = p.huffman ? hd.ReadBits(p.logStrips) : Required(ad.DecodeInteger(ad.iait));
      long long t = stripT + curT;
      uint32_t id;
      if (!p.huffman)
        id = ad.DecodeSymbolID(p.symbolCodeLength);
      else if (p.symbolIdTable)
        id = static_cast<uint32_t>(Required(hd.DecodeValue(*p.symbolIdTable)));
      else
        id = hd.ReadBits(p.symbolCodeLength);
      ++instances;
      if (id >= numberOfSymbols) continue;  // nothing placed, CURS stays

      const TJBIG2Bitmap* instance = symbols[id];
      TJBIG2TemporaryBitmap refined(nullptr);  // a refined instance lives until it is drawn
      int ri = 0;
      if (p.refine) ri = p.huffman ? hd.ReadBit() : Required(ad.DecodeInteger(ad.iari));
      if (ri) {
        // Out-of-band sizes and offsets (which only damaged data codes here) are taken as none.
        int32_t rdw = ZeroIfOutOfBand(decode(p.tableRDW, ad.iardw));
        int32_t rdh = ZeroIfOutOfBand(decode(p.tableRDH, ad.iardh));
        int32_t rdx = ZeroIfOutOfBand(decode(p.tableRDX, ad.iardx));
        int32_t rdy = ZeroIfOutOfBand(decode(p.tableRDY, ad.iardy));
        long long bitmapSize = 0;
        size_t start = 0;
        if (p.huffman) {
          bitmapSize = Required(hd.DecodeValue(*p.tableRSize));
          hd.AlignToByte();
          start = hd.Reader().Position();
          ad.InitDecoder();
        }
        refined.Reset(factory_.NewBitmap(static_cast<long long>(instance->Width()) + rdw,
                                         static_cast<long long>(instance->Height()) + rdh, mmr_, huffman_,
                                         arithmetic_));
        refined->DecodeRefinement(p.refinementTemplate, false, p.refinementAtX, p.refinementAtY, *instance,
                                  (rdw >> 1) + rdx, (rdh >> 1) + rdy);
        // With Huffman coding the refinement data has its own length; what follows comes after it.
        if (p.huffman) {
          if (bitmapSize < 0 || static_cast<size_t>(bitmapSize) > hd.Reader().Limit() - start)
            throw EJBIG2Error("refinement data runs past its segment");
          hd.Reader().SetPosition(start + static_cast<size_t>(bitmapSize));
        }
        instance = refined.get();
      }
      const long long w = instance->Width(), h = instance->Height();
      long long x, y;
      if (!p.transposed) {
        x = curS;
        y = (p.refCorner == 1 || p.refCorner == 3) ? t : t - (h - 1);
        curS += w - 1;
      } else {
        y = curS;
        x = (p.refCorner == 0 || p.refCorner == 1) ? t : t - (w - 1);
        curS += h - 1;
      }
      Compose(*instance, x, y, p.combinationOperator);
    }
  }
}
