#pragma once
// The settings of the text region decoding procedure (TJBIG2Bitmap::DecodeTextRegion), which text
// region segments and aggregate symbols of symbol dictionaries both use.
#include <cstdint>
#include <vector>

#include "pdf/codecs/jbig2/THuffmanDecoder.h"

class TJBIG2Bitmap;

struct TTextRegionParams {
  bool huffman = false;
  bool refine = false;
  int refinementAtX[2] = {0, 0};
  int refinementAtY[2] = {0, 0};
  int refinementTemplate = 0;
  // Huffman tables (used when huffman is set)
  const THuffmanTable* tableFS = nullptr;
  const THuffmanTable* tableDS = nullptr;
  const THuffmanTable* tableDT = nullptr;
  const THuffmanTable* tableRDW = nullptr;
  const THuffmanTable* tableRDH = nullptr;
  const THuffmanTable* tableRDX = nullptr;
  const THuffmanTable* tableRDY = nullptr;
  const THuffmanTable* tableRSize = nullptr;
  const THuffmanTable* symbolIdTable = nullptr;  // none: IDs are symbolCodeLength-bit numbers
  int dsOffset = 0;
  int refCorner = 1;  // 0 bottom left, 1 top left, 2 bottom right, 3 top right
  bool transposed = false;
  int combinationOperator = 0;
  int defaultPixel = 0;
  const std::vector<TJBIG2Bitmap*>* symbols = nullptr;
  int symbolCodeLength = 0;
  int logStrips = 0;
  uint32_t numberOfInstances = 0;
};
