#pragma once
// Flate compression over zlib and the PNG and TIFF predictors of PDF streams. Every decoder's output is
// bounded: it never grows past the limit it is given (kVellixDecodeLimit unless the caller asks for
// less), whatever the data claims.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

// The most bytes one decoding step may produce unless its caller allows less.
constexpr size_t kVellixDecodeLimit = size_t{256} << 20;

// Raised inside the Raw and Buf forms; the string forms turn it into an empty result.
class EVellixFilterError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Parameters of /DecodeParms that the filters read (the last two fields belong to the image decoders).
struct TPDFFlateParms {
  int32_t Predictor = 0;
  int32_t Colors = 0;
  int32_t BitsPerComponent = 0;
  int32_t Columns = 0;
  int32_t Flag = 0;
  std::string Extra;
};
using TPDFLZWParms = TPDFFlateParms;

// Level codes: 0 none, 1 fastest, 2 default, 3 best.
std::string FlateCompressStr(std::string_view data);
// Inflated bytes; empty for empty input, on corrupt data before any output, and when the output would
// pass the limit. A stream cut off early, or damaged after some output, gives the bytes inflated so far.
std::string FlateDecompressStr(std::string_view data, size_t limit = kVellixDecodeLimit);
// The inflated bytes handed to `sink` a piece at a time, so that large data is never held whole. False
// when nothing could be inflated or the output would pass the limit (the sink may have had some).
bool FlateDecompressToSink(std::string_view data, size_t limit, const std::function<void(const char*, size_t)>& sink);
std::string FlateDecompressPredictor(std::string_view data, const TPDFFlateParms& parms,
                                     size_t limit = kVellixDecodeLimit);
std::string FlateCompressRaw(std::string_view data, int levelCode);
std::string FlateDecompressRaw(std::string_view data, size_t limit = kVellixDecodeLimit);
std::string FlateCompressBuf(const void* input, size_t length, int levelCode);
// sizeEstimate only sizes the first buffer (bounded by the limit); 0 for none.
std::string FlateDecompressBuf(const void* input, size_t length, size_t sizeEstimate,
                               size_t limit = kVellixDecodeLimit);

uint8_t PaethPredictor(uint8_t left, uint8_t up, uint8_t upperLeft);
// Undoes a PNG (10 and above) or TIFF (2) predictor over decoded rows; other values return the data.
// Empty when the parameters give no usable row length.
std::string UndoPredictor(std::string_view data, const TPDFFlateParms& parms);
