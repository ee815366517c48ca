#pragma once
// LZW decoding as PDF and TIFF use it: 9- to 12-bit codes, clear code 256, end code 257, codes packed
// most-significant bit first (or least-significant first when asked), with or without EarlyChange.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/core/objects/VellixFlate.h"

class TPDFLZWDecompressor {
 public:
  TPDFLZWDecompressor() = default;

  // Decoded bytes, then the TIFF predictor when parms.Predictor is 2. Empty when the output would pass
  // the limit. Data without an end code ends with its last whole code.
  std::string Decode(std::string_view data, const TPDFLZWParms& parms, size_t limit = kVellixDecodeLimit);
  std::string DecodeDefault(std::string_view data) { return Decode(data, TPDFLZWParms{}); }

  uint8_t BitOrder = 1;  // 1: most-significant bit first
  bool EarlyChange = false;
  uint32_t InitialCodeWidth = 9;

 private:
  void InitTable();
  int32_t ReadCode();
  void SetWidth(uint32_t width);

  std::string_view input_;
  uint64_t bitPosition_ = 0;  // bits of the input consumed
  uint32_t codeWidth_ = 9;
  int32_t codeMask_ = 511;
  int32_t endCode_ = 257;
  int32_t clearCode_ = 256;
  uint32_t nextCode_ = 258;
  int32_t changeCode_ = 510;
  std::vector<std::string> table_;
};
