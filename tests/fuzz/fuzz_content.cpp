// Content streams: the input is the content of a page whose resources offer one of each kind the
// interpreter draws (fonts of four kinds, pictures, a stencil, a form, graphics states with a soft
// mask, a shading, patterns, colour spaces with functions, an optional content group), drawn and read
// as the import does.
#include <cstdint>
#include <string>

#include "fuzz_input.h"
#include "fuzz_pages.h"

namespace {

std::string PageWithContent(std::string_view content) {
  using fuzz::Stream;
  const std::string function = "<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >>";
  return fuzz::PdfFile({
      // 1 catalog, 2 pages, 3 page, 4 content, 5 resources
      "<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [17 0 R] /D << /OFF [17 0 R] >> >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources 5 0 R /Contents 4 0 R >>",
      Stream(content),
      "<< /Font << /F1 6 0 R /F2 7 0 R /F3 8 0 R /F4 18 0 R >>"
      " /XObject << /Im1 10 0 R /Im2 11 0 R /Fm1 12 0 R >> /ExtGState << /GS1 13 0 R /GS2 << /CA 0.3 /BM /Screen >> >>"
      " /Shading << /Sh1 14 0 R /Sh2 << /ShadingType 3 /ColorSpace /DeviceGray /Coords [50 50 0 50 50 40]"
      " /Function << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 2 >> >> >>"
      " /Pattern << /P1 15 0 R /P2 << /PatternType 2 /Shading 14 0 R >> >>"
      " /ColorSpace << /CS1 [/Indexed /DeviceRGB 1 <FF000000FF00>] /CS2 [/Separation /Spot /DeviceCMYK"
      " << /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 1 0 0] /N 1 >>] /CS3 [/Pattern /DeviceRGB]"
      " /CS4 [/DeviceN [/A /B] /DeviceRGB 16 0 R] /CS5 [/Lab << /WhitePoint [0.95 1 1.09] >>] >>"
      " /Properties << /OC1 17 0 R >> >>",
      // 6 a standard font, 7 a substituted CID font, 8 a Type 3 font, 9 its glyph
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
      "<< /Type /Font /Subtype /Type0 /BaseFont /Missing /Encoding /Identity-H /DescendantFonts [<< /Type /Font"
      " /Subtype /CIDFontType2 /BaseFont /Missing /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity)"
      " /Supplement 0 >> /DW 600 /W [1 [500 700] 10 20 300] >>] >>",
      "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 10 10] /FontMatrix [0.1 0 0 0.1 0 0] /CharProcs << /a 9 0 R >>"
      " /Encoding << /Differences [97 /a] >> /FirstChar 97 /LastChar 97 /Widths [10] /Resources << >> >>",
      Stream("10 0 0 0 10 10 d1 0 0 10 10 re f"),
      // 10 a picture, 11 a stencil, 12 a transparency group form
      Stream(std::string("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\xFF\xFF\xFF", 12),
             "/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8"),
      Stream(std::string("\x90\x60\x60\x90", 4),
             "/Type /XObject /Subtype /Image /Width 4 /Height 4 /ImageMask true /BitsPerComponent 1"),
      Stream("0 0 10 10 re f /Im1 Do",
             "/Type /XObject /Subtype /Form /BBox [0 0 10 10] /Group << /S /Transparency >>"
             " /Resources << /XObject << /Im1 10 0 R >> >>"),
      // 13 a graphics state with a soft mask, 14 a shading, 15 a tiling pattern, 16 a calculator function
      "<< /CA 0.5 /ca 0.5 /LW 2 /BM /Multiply /SMask << /S /Luminosity /G 12 0 R >> /D [[3 2] 0] /LC 1 /LJ 1 >>",
      "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 100 100] /Function " + function +
          " /Extend [true true] >>",
      Stream("0 0 2 2 re f",
             "/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 4 4] /XStep 4"
             " /YStep 4 /Resources << >>"),
      Stream("{ 2 copy add 2 div 3 1 roll exch sub abs }", "/FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1]"),
      // 17 an optional content group, 18 a font with a ToUnicode map
      "<< /Type /OCG /Name (Layer) >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /ToUnicode 19 0 R >>",
      Stream("/CIDInit /ProcSet findresource begin 12 dict begin begincmap 1 begincodespacerange <00> <FF>"
             " endcodespacerange 2 beginbfchar <41> <0042> <42> <D83DDE00> endbfchar 1 beginbfrange <61> <7A> <0041>"
             " endbfrange endcmap CMapName currentdict /CMap defineresource pop end end"),
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (size_t{1} << 20)) return 0;
  fuzz::DrawAndReadPages(PageWithContent(fuzz::Bytes(data, size)), 1);
  return 0;
}
