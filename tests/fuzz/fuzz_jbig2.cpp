// JBIG2 streams as a PDF image hands them to the decoder. The first byte says (bit 0) whether global
// segments come first: then two bytes give their length, the globals follow, and the rest is the
// image's own stream.
#include <cstdint>
#include <vector>

#include "fuzz_input.h"
#include "pdf/codecs/jbig2/VellixJBIG2.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (size_t{1} << 20)) return 0;
  fuzz::Input in(data, size);
  std::vector<uint8_t> globals;
  if (in.Byte() & 1) {
    const std::string_view bytes = in.Take(in.U16());
    globals.assign(bytes.begin(), bytes.end());
  }
  const std::string_view rest = in.Rest();
  TVLXJBIG2Decoder decoder;
  if (!decoder.Decode(std::vector<uint8_t>(rest.begin(), rest.end()), globals)) return 0;
  std::vector<uint8_t> row;
  for (int y : {0, decoder.height() / 2, decoder.height() - 1}) decoder.ReadRow(y, row);
  return 0;
}
