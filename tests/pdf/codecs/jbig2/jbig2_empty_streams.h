#pragma once
// JBIG2 streams holding regions, symbols, patterns, halftone grids and pages without pixels (zero width
// or height), in every segment kind and decoding procedure, each with the page it must decode to. Each
// stream draws a letter after its empty parts, so a decoder that lost its place in the data shows it.
// Shared by the decoder's tests and the renderer's.
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "jbig2_test_encoder.h"

namespace jbig2test {

struct EmptyBitmapStream {
  std::string name;
  Bytes stream;
  std::optional<Bitmap> page;  // none: the decode fails (the page itself has no pixels)
  bool judged = false;         // jbig2dec decodes it to the same page
};

inline void PrintTo(const EmptyBitmapStream& s, std::ostream* out) { *out << s.name; }

std::vector<EmptyBitmapStream> EmptyBitmapStreams();

}  // namespace jbig2test
