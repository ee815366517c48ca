#include "fuzz_pages.h"

#include <algorithm>
#include <cstdio>

#include "fuzz_input.h"
#include "pdf/core/facade/TVellix.h"
#include "pdf/render/VellixRenderServices.h"

// fontconfig keeps what it reads of the system's configuration until the process ends; LeakSanitizer
// would count that against the first input that draws text. Only that library is named.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::UseTestFonts();
  InstallVellixRenderServices();
  return 0;
}

namespace fuzz {

void DrawAndReadPages(std::string document, int pages) {
  TVellix facade;
  if (facade.LoadFromString(std::move(document)) != 1) return;
  facade.gdiPlusSettings.flags[3] = true;  // the picture quality the import asks for
  const std::string picture = (ScratchFolder() / "page.bmp").string();
  pages = std::min(facade.CountPages(), pages);
  for (int page = 1; page <= pages; ++page) {
    facade.RasterizePageToFile(24, page, 0, picture);
    if (facade.ActivatePage(page) != 1) continue;
    facade.PageTextContent(0);
    facade.PageTextContent(3);
  }
}

std::string FontPage(const std::string& font, const std::string& fileKey, std::string_view program,
                     const std::string& programEntries, int codeBytes) {
  std::string codes;
  char hex[5];
  for (int code = 0; code < 128; ++code) {
    std::snprintf(hex, sizeof hex, codeBytes == 2 ? "%04X" : "%02X", code);
    codes += hex;
  }
  const std::string text = "<" + codes + ">";
  return PdfFile({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Resources << /Font << /F1 5 0 R >> >>"
      " /Contents 4 0 R >>",
      Stream("BT /F1 10 Tf 12 TL 5 280 Td " + text + " Tj T* 7 Tr 1 0 0.3 1 5 200 Tm " + text +
             " Tj ET 0 0 300 300 re f"),
      font,
      "<< /Type /FontDescriptor /FontName /Fuzz /Flags 32 /FontBBox [-100 -200 1000 900] /ItalicAngle 0"
      " /Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 /" +
          fileKey + " 7 0 R >>",
      Stream(program, programEntries),
  });
}

}  // namespace fuzz
