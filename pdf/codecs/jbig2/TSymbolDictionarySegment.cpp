#include "pdf/codecs/jbig2/TSymbolDictionarySegment.h"

#include <algorithm>
#include <optional>

#include "pdf/codecs/jbig2/EJBIG2Error.h"
#include "pdf/codecs/jbig2/TArithmeticDecoder.h"
#include "pdf/codecs/jbig2/TJBIG2Bitmap.h"
#include "pdf/codecs/jbig2/TJBIG2StreamDecoder.h"
#include "pdf/codecs/jbig2/TJBIG2TextRegionDecoding.h"
#include "pdf/codecs/jbig2/TStreamReader.h"

namespace {

// Symbols one dictionary or text region may hold: far beyond any page's glyphs, and it keeps the
// symbol-ID contexts (two a symbol) and symbol lists of damaged data small.
constexpr size_t kMaxSymbols = size_t{1} << 20;

int32_t Required(TJBIG2Int value) {
  if (value.oob) throw EJBIG2Error("out-of-band where a value is required");
  return value.value;
}

int32_t ZeroIfOutOfBand(TJBIG2Int value) { return value.oob ? 0 : value.value; }

// The exported symbols of the referred-to symbol dictionaries, in the order of reference.
std::vector<TJBIG2Bitmap*> ReferredSymbols(TJBIG2StreamDecoder& decoder, const TSegmentHeader& header,
                                           TSymbolDictionarySegment** last) {
  std::vector<TJBIG2Bitmap*> symbols;
  for (uint32_t number : header.referredToSegments) {
    auto* dictionary = dynamic_cast<TSymbolDictionarySegment*>(decoder.SegmentByNumber(number));
    if (!dictionary) continue;
    if (dictionary->exportedSymbols.size() > kMaxSymbols - symbols.size()) throw EJBIG2Error("too many symbols");
    symbols.insert(symbols.end(), dictionary->exportedSymbols.begin(), dictionary->exportedSymbols.end());
    if (last) *last = dictionary;
  }
  return symbols;
}

// True when a referred-to segment is not there (never read, or of a kind without a reader).
bool ReferenceMissing(TJBIG2StreamDecoder& decoder, const TSegmentHeader& header) {
  for (uint32_t number : header.referredToSegments)
    if (!decoder.SegmentByNumber(number)) return true;
  return false;
}

}  // namespace

int JBIG2CodeLength(uint64_t count) {
  int n = 0;
  while ((uint64_t{1} << n) < count) ++n;
  return n;
}

void TSymbolDictionaryFlags::Decode(uint32_t f) {
  TFlags::Decode(f);
  Set("SD_HUFF", static_cast<int>(f & 1));
  Set("SD_REF_AGG", static_cast<int>((f >> 1) & 1));
  Set("SD_HUFF_DH", static_cast<int>((f >> 2) & 3));
  Set("SD_HUFF_DW", static_cast<int>((f >> 4) & 3));
  Set("SD_HUFF_BM_SIZE", static_cast<int>((f >> 6) & 1));
  Set("SD_HUFF_AGG_INST", static_cast<int>((f >> 7) & 1));
  Set("BITMAP_CC_USED", static_cast<int>((f >> 8) & 1));
  Set("BITMAP_CC_RETAINED", static_cast<int>((f >> 9) & 1));
  Set("SD_TEMPLATE", static_cast<int>((f >> 10) & 3));
  Set("SD_R_TEMPLATE", static_cast<int>((f >> 12) & 1));
}

void TTextRegionFlags::Decode(uint32_t f) {
  TFlags::Decode(f);
  Set("SB_HUFF", static_cast<int>(f & 1));
  Set("SB_REFINE", static_cast<int>((f >> 1) & 1));
  Set("LOG_SB_STRIPES", static_cast<int>((f >> 2) & 3));
  Set("REF_CORNER", static_cast<int>((f >> 4) & 3));
  Set("TRANSPOSED", static_cast<int>((f >> 6) & 1));
  Set("SB_COMB_OP", static_cast<int>((f >> 7) & 3));
  Set("SB_DEF_PIXEL", static_cast<int>((f >> 9) & 1));
  int offset = static_cast<int>((f >> 10) & 0x1F);
  Set("SB_DS_OFFSET", offset >= 16 ? offset - 32 : offset);
  Set("SB_R_TEMPLATE", static_cast<int>((f >> 15) & 1));
}

void TTextRegionHuffmanFlags::Decode(uint32_t f) {
  TFlags::Decode(f);
  Set("SB_HUFF_FS", static_cast<int>(f & 3));
  Set("SB_HUFF_DS", static_cast<int>((f >> 2) & 3));
  Set("SB_HUFF_DT", static_cast<int>((f >> 4) & 3));
  Set("SB_HUFF_RDW", static_cast<int>((f >> 6) & 3));
  Set("SB_HUFF_RDH", static_cast<int>((f >> 8) & 3));
  Set("SB_HUFF_RDX", static_cast<int>((f >> 10) & 3));
  Set("SB_HUFF_RDY", static_cast<int>((f >> 12) & 3));
  Set("SB_HUFF_RSIZE", static_cast<int>((f >> 14) & 1));
}

TSymbolDictionarySegment::~TSymbolDictionarySegment() = default;

void TSymbolDictionarySegment::ParseData() {
  TStreamReader& r = Reader();
  flags.Decode(r.ReadUInt16());
  const bool huff = flags.Value("SD_HUFF") != 0;
  const bool refAgg = flags.Value("SD_REF_AGG") != 0;
  const int sdTemplate = flags.Value("SD_TEMPLATE");
  const int rTemplate = flags.Value("SD_R_TEMPLATE");
  if (!huff)
    for (int i = 0; i < (sdTemplate == 0 ? 4 : 1); ++i) {
      atX[i] = ReadSignedByte();
      atY[i] = ReadSignedByte();
    }
  if (refAgg && rTemplate == 0)
    for (int i = 0; i < 2; ++i) {
      refinementAtX[i] = ReadSignedByte();
      refinementAtY[i] = ReadSignedByte();
    }
  numberOfExportedSymbols = r.ReadUInt32();
  numberOfNewSymbols = r.ReadUInt32();
  // Tables segments (user tables) are not read, so dictionaries that select them cannot be decoded.
  if (huff && (flags.Value("SD_HUFF_DH") == 3 || flags.Value("SD_HUFF_DW") == 3 || flags.Value("SD_HUFF_BM_SIZE") ||
               flags.Value("SD_HUFF_AGG_INST")))
    throw EJBIG2Error("user Huffman tables");
  if (huff && (flags.Value("SD_HUFF_DH") == 2 || flags.Value("SD_HUFF_DW") == 2))
    throw EJBIG2Error("bad table selection");

  // Without all its input symbols the dictionary's symbol numbers mean nothing: it exports none.
  if (ReferenceMissing(decoder_, Header())) return;
  TSymbolDictionarySegment* last = nullptr;
  const std::vector<TJBIG2Bitmap*> inputs = ReferredSymbols(decoder_, Header(), &last);
  // Every new symbol costs coded data; far more symbols than the segment has bits is damaged data.
  if (numberOfNewSymbols > 65536 + 8ULL * static_cast<uint64_t>(Header().dataLength) ||
      numberOfNewSymbols > kMaxSymbols - inputs.size())
    throw EJBIG2Error("too many new symbols");

  const size_t dataStart = r.Position();
  // Refinement/aggregate coding as the standard has it first. Some encoders read it otherwise (symbol
  // IDs as wide as the symbols there are so far; single refinements coded as one-instance aggregates):
  // when the standard reading fails, or decodes a dictionary that does not export what it announced,
  // those readings are tried, and one is taken only when the whole dictionary decodes by it and exports
  // what it announced.
  bool decodedAsStandard = false;
  std::optional<EJBIG2Error> failure;
  try {
    DecodeSymbols(inputs, last, TSymbolCodingReading{});
    decodedAsStandard = true;
    if (!refAgg || exportedSymbols.size() == numberOfExportedSymbols) return;
  } catch (const EJBIG2Error& e) {
    if (!refAgg) throw;
    failure = e;
  }
  auto forget = [&] {
    for (TJBIG2Bitmap* symbol : exportedSymbols)
      if (std::find(inputs.begin(), inputs.end(), symbol) == inputs.end()) decoder_.Factory().Release(symbol);
    exportedSymbols.clear();
    retainedGeneric.reset();
    retainedRefinement.reset();
    r.SetPosition(dataStart);
  };
  static constexpr TSymbolCodingReading kOtherReadings[] = {{true, false}, {false, true}, {true, true}};
  for (const TSymbolCodingReading& reading : kOtherReadings) {
    forget();
    try {
      DecodeSymbols(inputs, last, reading);
      if (exportedSymbols.size() == numberOfExportedSymbols) return;
    } catch (const EJBIG2Error&) {
    }
  }
  forget();
  if (!decodedAsStandard) throw *failure;
  DecodeSymbols(inputs, last, TSymbolCodingReading{});
}

void TSymbolDictionarySegment::DecodeSymbols(const std::vector<TJBIG2Bitmap*>& inputs, TSymbolDictionarySegment* last,
                                             const TSymbolCodingReading& reading) {
  TStreamReader& r = Reader();
  TArithmeticDecoder& ad = *arithmetic_;
  THuffmanDecoder& hd = *huffman_;
  const bool huff = flags.Value("SD_HUFF") != 0;
  const bool refAgg = flags.Value("SD_REF_AGG") != 0;
  const int sdTemplate = flags.Value("SD_TEMPLATE");
  const int rTemplate = flags.Value("SD_R_TEMPLATE");
  const size_t numberOfInputSymbols = inputs.size();
  // Symbol IDs of refinements and aggregates; Huffman-coded ones take at least one bit.
  const int minimumLength = huff ? 1 : 0;
  const int codeLength =
      std::max(minimumLength, JBIG2CodeLength(static_cast<uint64_t>(numberOfInputSymbols) + numberOfNewSymbols));

  // The new symbols made so far go back to the factory unless the whole dictionary decodes.
  std::vector<TJBIG2Bitmap*> symbols = inputs;
  struct NewSymbolsGuard {
    std::vector<TJBIG2Bitmap*>& symbols;
    size_t inputs;
    bool kept = false;
    ~NewSymbolsGuard() {
      if (kept) return;
      for (size_t i = inputs; i < symbols.size(); ++i) symbols[i]->Factory().Release(symbols[i]);
    }
  } guard{symbols, numberOfInputSymbols};

  THuffmanTable tableDH, tableDW, tableBMSize, tableAggInst, tableRD;
  if (huff) {
    tableDH = THuffmanDecoder::StandardTable(flags.Value("SD_HUFF_DH") == 0 ? 'D' : 'E');
    tableDW = THuffmanDecoder::StandardTable(flags.Value("SD_HUFF_DW") == 0 ? 'B' : 'C');
    tableBMSize = THuffmanDecoder::StandardTable('A');
    tableAggInst = THuffmanDecoder::StandardTable('A');
    tableRD = THuffmanDecoder::StandardTable('O');
  } else {
    bool reuse = flags.Value("BITMAP_CC_USED") && last;
    ad.PrepareGenericContexts(sdTemplate, reuse ? last->retainedGeneric.get() : nullptr);
    ad.ResetIntegerContexts(codeLength);
    ad.InitDecoder();
  }
  if (refAgg) {
    bool reuse = flags.Value("BITMAP_CC_USED") && last;
    ad.PrepareRefinementContexts(rTemplate, reuse ? last->retainedRefinement.get() : nullptr);
  }
  auto decode = [&](const THuffmanTable& table, TArithmeticDecoderStats& stats) {
    return huff ? hd.DecodeValue(table) : ad.DecodeInteger(stats);
  };
  auto newBitmap = [&](long long w, long long h) {
    return decoder_.Factory().NewBitmap(w, h, mmr_, huffman_, arithmetic_);
  };

  // Standard tables of the aggregate text regions.
  const THuffmanTable tF = THuffmanDecoder::StandardTable('F'), tH = THuffmanDecoder::StandardTable('H'),
                      tK = THuffmanDecoder::StandardTable('K'), tO = THuffmanDecoder::StandardTable('O'),
                      tA = THuffmanDecoder::StandardTable('A');

  long long classHeight = 0;
  uint32_t decoded = 0;
  // Height classes without symbols make no progress: as many as the data has bits is damaged data.
  const uint64_t maxClasses = 65536 + 8ULL * static_cast<uint64_t>(std::max<int32_t>(0, Header().dataLength));
  uint64_t classes = 0;
  while (decoded < numberOfNewSymbols) {
    if (++classes > maxClasses) throw EJBIG2Error("too many height classes");
    classHeight += Required(decode(tableDH, ad.iadh));
    if (classHeight < 0 || classHeight > kJBIG2MaxBitmapPixels) throw EJBIG2Error("bad symbol height");
    long long symbolWidth = 0, totalWidth = 0;
    std::vector<long long> classWidths;
    while (true) {
      TJBIG2Int dw = decode(tableDW, ad.iadw);
      if (dw.oob) break;
      if (decoded >= numberOfNewSymbols) throw EJBIG2Error("more symbols than announced");
      symbolWidth += dw.value;
      if (symbolWidth < 0 || symbolWidth > kJBIG2MaxBitmapPixels) throw EJBIG2Error("bad symbol width");
      if (huff && !refAgg) {
        classWidths.push_back(symbolWidth);
        totalWidth += symbolWidth;
        if (totalWidth > kJBIG2MaxBitmapPixels) throw EJBIG2Error("height class too wide");
        ++decoded;
        continue;
      }
      TJBIG2TemporaryBitmap symbol(newBitmap(symbolWidth, classHeight));
      if (!refAgg) {
        symbol->DecodeGeneric(false, sdTemplate, false, false, nullptr, atX, atY, 0);
      } else {
        // The IDs of the symbols this one is made of.
        const int idLength =
            reading.runningCodeLength ? std::max(minimumLength, JBIG2CodeLength(symbols.size())) : codeLength;
        int32_t instances = Required(huff ? hd.DecodeValue(tableAggInst) : ad.DecodeInteger(ad.iaai));
        if (instances < 0) throw EJBIG2Error("bad instance count");
        if (instances == 1 && !reading.singleAsAggregate) {
          uint32_t id = huff ? hd.ReadBits(idLength) : ad.DecodeSymbolID(idLength);
          // Out-of-band offsets (which only damaged data codes here) are taken as none.
          int32_t rdx = ZeroIfOutOfBand(decode(tableRD, ad.iardx));
          int32_t rdy = ZeroIfOutOfBand(decode(tableRD, ad.iardy));
          long long bitmapSize = 0;
          size_t start = 0;
          if (huff) {
            bitmapSize = Required(hd.DecodeValue(tableBMSize));
            hd.AlignToByte();
            start = r.Position();
            ad.InitDecoder();
          }
          if (id >= symbols.size()) throw EJBIG2Error("refinement of a missing symbol");
          symbol->DecodeRefinement(rTemplate, false, refinementAtX, refinementAtY, *symbols[id], rdx, rdy);
          if (huff) {
            if (bitmapSize < 0 || static_cast<size_t>(bitmapSize) > r.Limit() - start)
              throw EJBIG2Error("refinement data runs past its segment");
            r.SetPosition(start + static_cast<size_t>(bitmapSize));
          }
        } else if (instances > 0) {
          TTextRegionParams p;
          p.huffman = huff;
          p.refine = true;
          p.refinementTemplate = rTemplate;
          for (int i = 0; i < 2; ++i) p.refinementAtX[i] = refinementAtX[i], p.refinementAtY[i] = refinementAtY[i];
          p.tableFS = &tF;
          p.tableDS = &tH;
          p.tableDT = &tK;
          p.tableRDW = p.tableRDH = p.tableRDX = p.tableRDY = &tO;
          p.tableRSize = &tA;
          p.refCorner = 1;
          p.symbols = &symbols;
          p.symbolCodeLength = idLength;
          p.numberOfInstances = static_cast<uint32_t>(instances);
          symbol->DecodeTextRegion(p);
        }
        // No instances: an empty symbol, nothing more coded for it.
      }
      symbols.push_back(symbol.Keep());
      ++decoded;
    }
    if (huff && !refAgg) {
      // The class's symbols side by side in one collective bitmap, stored plain or MMR-coded.
      int32_t bitmapSize = Required(hd.DecodeValue(tableBMSize));
      hd.AlignToByte();
      TJBIG2TemporaryBitmap collective(newBitmap(totalWidth, classHeight));
      if (bitmapSize == 0) {
        size_t rowBytes = static_cast<size_t>((totalWidth + 7) / 8);
        for (long long y = 0; y < classHeight; ++y) {
          for (size_t i = 0; i < rowBytes; ++i) {
            int byte = r.ReadByte();
            for (int b = 0; b < 8; ++b) {
              long long x = static_cast<long long>(i) * 8 + b;
              if (x < totalWidth && ((byte >> (7 - b)) & 1))
                collective->SetPixelAt(static_cast<int>(x), static_cast<int>(y), 1);
            }
          }
        }
      } else {
        if (bitmapSize < 0) throw EJBIG2Error("bad collective bitmap size");
        const int zeroAt[4] = {0, 0, 0, 0};
        collective->DecodeGeneric(true, 0, false, false, nullptr, zeroAt, zeroAt, bitmapSize);
      }
      long long x = 0;
      for (long long width : classWidths) {
        symbols.push_back(
            collective->Slice(static_cast<int>(x), 0, static_cast<int>(classHeight), static_cast<int>(width)));
        x += width;
      }
    }
  }

  // Export flags come as alternating runs over the input symbols, then the new ones.
  const size_t total = symbols.size();
  std::vector<TJBIG2Bitmap*> exported;
  size_t index = 0;
  bool exportFlag = false;
  size_t rounds = 0;
  while (index < total) {
    if (++rounds > 2 * total + 2) throw EJBIG2Error("export runs do not end");
    int32_t run = Required(huff ? hd.DecodeValue(tA) : ad.DecodeInteger(ad.iaex));
    if (run < 0 || static_cast<size_t>(run) > total - index) throw EJBIG2Error("bad export run");
    if (exportFlag)
      for (size_t i = index; i < index + static_cast<size_t>(run); ++i)
        if (exported.size() < numberOfExportedSymbols) exported.push_back(symbols[i]);
    index += static_cast<size_t>(run);
    exportFlag = !exportFlag;
  }
  exportedSymbols = std::move(exported);
  guard.kept = true;
  // New symbols that are not exported are not referred to again.
  std::vector<TJBIG2Bitmap*> kept(exportedSymbols.begin(), exportedSymbols.end());
  std::sort(kept.begin(), kept.end());
  for (size_t i = numberOfInputSymbols; i < total; ++i)
    if (!std::binary_search(kept.begin(), kept.end(), symbols[i])) decoder_.Factory().Release(symbols[i]);
  if (!huff && flags.Value("BITMAP_CC_RETAINED")) {
    retainedGeneric = ad.TakeGenericStats();
    if (refAgg) retainedRefinement = ad.TakeRefinementStats();
  }
  r.AlignToByte();
}

void TTextRegionSegment::ParseData() {
  TRegionSegment::ParseData();
  TStreamReader& r = Reader();
  TArithmeticDecoder& ad = *arithmetic_;
  THuffmanDecoder& hd = *huffman_;
  flags.Decode(r.ReadUInt16());
  const bool huff = flags.Value("SB_HUFF") != 0;
  const bool refine = flags.Value("SB_REFINE") != 0;
  if (huff) huffmanFlags.Decode(r.ReadUInt16());
  if (refine && flags.Value("SB_R_TEMPLATE") == 0)
    for (int i = 0; i < 2; ++i) {
      refinementAtX[i] = ReadSignedByte();
      refinementAtY[i] = ReadSignedByte();
    }
  numberOfInstances = r.ReadUInt32();

  TTextRegionParams p;
  THuffmanTable tFS, tDS, tDT, tRDW, tRDH, tRDX, tRDY, tRSize, symbolIds;
  if (huff) {
    auto pick = [](int selection, const char* names) -> THuffmanTable {
      // Selection 3 (and the unused value of two-way choices) names user tables, which are not read.
      if (selection < 0 || names[selection] == 0 || names[selection] == '-') throw EJBIG2Error("user Huffman tables");
      return THuffmanDecoder::StandardTable(names[selection]);
    };
    tFS = pick(huffmanFlags.Value("SB_HUFF_FS"), "FG--");
    tDS = pick(huffmanFlags.Value("SB_HUFF_DS"), "HIJ-");
    tDT = pick(huffmanFlags.Value("SB_HUFF_DT"), "KLM-");
    tRDW = pick(huffmanFlags.Value("SB_HUFF_RDW"), "NO--");
    tRDH = pick(huffmanFlags.Value("SB_HUFF_RDH"), "NO--");
    tRDX = pick(huffmanFlags.Value("SB_HUFF_RDX"), "NO--");
    tRDY = pick(huffmanFlags.Value("SB_HUFF_RDY"), "NO--");
    tRSize = pick(huffmanFlags.Value("SB_HUFF_RSIZE"), "A-");
  }
  // A region whose symbols are not all there is not decoded, like other regions that cannot be made.
  if (ReferenceMissing(decoder_, Header())) return;
  std::vector<TJBIG2Bitmap*> symbols = ReferredSymbols(decoder_, Header(), nullptr);
  const int codeLength = JBIG2CodeLength(symbols.size());
  if (huff) {
    hd.AlignToByte();
    // The symbol-ID code: 35 run-code lengths, then one code length a symbol run-length coded.
    THuffmanTable runLines;
    for (int k = 0; k < 35; ++k) {
      int32_t length = static_cast<int32_t>(hd.ReadBits(4));
      if (k < 32)
        runLines.push_back({k, length, 0, 0});
      else if (k == 32)
        runLines.push_back({259, length, 2, 0});
      else if (k == 33)
        runLines.push_back({515, length, 3, 0});
      else
        runLines.push_back({523, length, 7, 0});
    }
    runLines.push_back({0, 0, kHuffmanEnd, 0});
    THuffmanTable runCodes = THuffmanDecoder::AssignPrefixCodes(runLines, 35);
    THuffmanTable idLines;
    idLines.reserve(symbols.size() + 1);
    int32_t previous = 0;
    while (idLines.size() < symbols.size()) {
      int32_t value = Required(hd.DecodeValue(runCodes));
      size_t repeat = 1;
      int32_t length = value;
      if (value > 512) {
        repeat = static_cast<size_t>(value - 512);
        length = 0;
      } else if (value > 256) {
        repeat = static_cast<size_t>(value - 256);
        length = previous;
      }
      for (size_t i = 0; i < repeat && idLines.size() < symbols.size(); ++i)
        idLines.push_back({static_cast<int32_t>(idLines.size()), length, 0, 0});
      previous = length;
    }
    idLines.push_back({0, 0, kHuffmanEnd, 0});
    symbolIds = THuffmanDecoder::AssignPrefixCodes(idLines, static_cast<int>(symbols.size()));
    hd.AlignToByte();
    p.tableFS = &tFS;
    p.tableDS = &tDS;
    p.tableDT = &tDT;
    p.tableRDW = &tRDW;
    p.tableRDH = &tRDH;
    p.tableRDX = &tRDX;
    p.tableRDY = &tRDY;
    p.tableRSize = &tRSize;
    p.symbolIdTable = &symbolIds;
  } else {
    ad.ResetIntegerContexts(codeLength);
    ad.InitDecoder();
  }
  if (refine) ad.PrepareRefinementContexts(flags.Value("SB_R_TEMPLATE"), nullptr);

  p.huffman = huff;
  p.refine = refine;
  p.refinementTemplate = flags.Value("SB_R_TEMPLATE");
  for (int i = 0; i < 2; ++i) p.refinementAtX[i] = refinementAtX[i], p.refinementAtY[i] = refinementAtY[i];
  p.dsOffset = flags.Value("SB_DS_OFFSET");
  p.refCorner = flags.Value("REF_CORNER");
  p.transposed = flags.Value("TRANSPOSED") != 0;
  p.combinationOperator = flags.Value("SB_COMB_OP");
  p.defaultPixel = flags.Value("SB_DEF_PIXEL");
  p.symbols = &symbols;
  p.symbolCodeLength = codeLength;
  p.logStrips = flags.Value("LOG_SB_STRIPES");
  p.numberOfInstances = numberOfInstances;

  TJBIG2Bitmap* region = NewBitmap(regionWidth, regionHeight);
  region->DecodeTextRegion(p);
  PlaceResult(region);
  r.AlignToByte();
}
