// TrueType font programs embedded in a page: the first byte chooses the font dictionary (bit 0: a
// composite font with identity glyph numbers, else a simple font; bit 1: a symbolic simple font), the
// rest is the program. Drawn and read as the import does.
#include <cstdint>
#include <string>

#include "fuzz_input.h"
#include "fuzz_pages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (size_t{1} << 20)) return 0;
  fuzz::Input in(data, size);
  const uint8_t kind = in.Byte();
  const std::string_view program = in.Rest();
  std::string font;
  if (kind & 1)
    font =
        "<< /Type /Font /Subtype /Type0 /BaseFont /Fuzz /Encoding /Identity-H /DescendantFonts [<< /Type /Font"
        " /Subtype /CIDFontType2 /BaseFont /Fuzz /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity)"
        " /Supplement 0 >> /FontDescriptor 6 0 R /CIDToGIDMap /Identity /DW 500 >>] >>";
  else
    font = std::string("<< /Type /Font /Subtype /TrueType /BaseFont /Fuzz /FontDescriptor 6 0 R") +
           ((kind & 2) ? "" : " /Encoding /WinAnsiEncoding") + " >>";
  const std::string entries = "/Length1 " + std::to_string(program.size());
  fuzz::DrawAndReadPages(fuzz::FontPage(font, "FontFile2", program, entries, (kind & 1) ? 2 : 1), 1);
  return 0;
}
