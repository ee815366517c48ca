// CFF font programs embedded in a page: the first byte chooses how (0: a bare CFF of a simple font,
// 1: a bare CID-keyed CFF of a composite font, 2: an OpenType font with CFF outlines of a simple font,
// 3: the same of a composite font), the rest is the program. Drawn and read as the import does.
#include <cstdint>
#include <string>

#include "fuzz_input.h"
#include "fuzz_pages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (size_t{1} << 20)) return 0;
  fuzz::Input in(data, size);
  const uint8_t kind = in.Byte() & 3;
  const std::string_view program = in.Rest();
  const bool composite = kind & 1;
  std::string font;
  if (composite)
    font =
        "<< /Type /Font /Subtype /Type0 /BaseFont /Fuzz /Encoding /Identity-H /DescendantFonts [<< /Type /Font"
        " /Subtype /CIDFontType0 /BaseFont /Fuzz /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity)"
        " /Supplement 0 >> /FontDescriptor 6 0 R /DW 500 >>] >>";
  else
    font = "<< /Type /Font /Subtype /Type1 /BaseFont /Fuzz /FontDescriptor 6 0 R >>";
  const std::string subtype = kind >= 2 ? "/OpenType" : composite ? "/CIDFontType0C" : "/Type1C";
  fuzz::DrawAndReadPages(fuzz::FontPage(font, "FontFile3", program, "/Subtype " + subtype, composite ? 2 : 1), 1);
  return 0;
}
