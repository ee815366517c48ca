// Fax data as a PDF image hands it to the decoder. Five bytes of settings come first: the coding and
// flags (bits 0-1: 0 and 3 Group 4, 1 Group 3 one-dimensional, 2 Group 3 two-dimensional; bit 2 rows
// byte-aligned; bit 3 fill bits; bits 4-5 the fill order, 1 and 2 valid), then width and height (two
// bytes each, at most 4095).
#include <cstdint>

#include "fuzz_input.h"
#include "pdf/codecs/ccitt/VellixCCITT.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (size_t{1} << 20)) return 0;
  fuzz::Input in(data, size);
  const uint8_t settings = in.Byte();
  const int width = static_cast<int>(in.U16() & 0xFFF);
  const int height = static_cast<int>(in.U16() & 0xFFF);
  const std::string_view coded = in.Rest();
  fuzz::Expecting<ECCITTError>([&] {
    TVLXCCITTDecoder decoder(width, height, (settings >> 4) & 3, (settings & 4) != 0, (settings & 8) != 0);
    TCCITTByteArray rows;
    switch (settings & 3) {
      case 1:
        decoder.DecodeGroup3OneD(rows, coded);
        break;
      case 2:
        decoder.DecodeGroup3TwoD(rows, coded);
        break;
      default:
        decoder.DecodeGroup4(rows, coded);
        break;
    }
  });
  // Row by row, as the renderer reduces a fax picture: every row handed over is read whole.
  fuzz::Expecting<ECCITTError>([&] {
    TVLXCCITTDecoder decoder(width, height, (settings >> 4) & 3, (settings & 4) != 0, (settings & 8) != 0);
    const int k = (settings & 3) == 1 ? 0 : (settings & 3) == 2 ? 1 : -1;
    volatile uint32_t ink = 0;  // keeps the reads
    decoder.DecodeRows(k, coded, [&](int row, const uint8_t* bits) {
      if (row < 0 || row >= height) __builtin_trap();
      for (int i = 0; i < decoder.RowBytes(); ++i) ink = ink + bits[i];
    });
  });
  return 0;
}
