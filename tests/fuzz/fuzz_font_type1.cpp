// Type 1 font programs embedded in a page, as a simple font with the font's own encoding (first byte
// even) or a standard one (odd); the rest is the program, whose parts the stream's lengths give as a
// PDF writer would find them: the clear text through "eexec", the binary part up to the zeros of the
// trailer, and the trailer. Drawn and read as the import does.
#include <cstdint>
#include <string>

#include "fuzz_input.h"
#include "fuzz_pages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (size_t{1} << 20)) return 0;
  fuzz::Input in(data, size);
  const uint8_t kind = in.Byte();
  const std::string program(in.Rest());
  size_t clear = program.find("eexec");
  clear = clear == std::string::npos ? program.size() : clear + 5;
  while (clear < program.size() && (program[clear] == '\r' || program[clear] == '\n')) ++clear;
  size_t trailer = program.find(std::string(64, '0'), clear);
  if (trailer == std::string::npos) trailer = program.size();
  const std::string entries = "/Length1 " + std::to_string(clear) + " /Length2 " + std::to_string(trailer - clear) +
                              " /Length3 " + std::to_string(program.size() - trailer);
  const std::string font = std::string("<< /Type /Font /Subtype /Type1 /BaseFont /Fuzz /FontDescriptor 6 0 R") +
                           ((kind & 1) ? " /Encoding /WinAnsiEncoding" : "") + " >>";
  fuzz::DrawAndReadPages(fuzz::FontPage(font, "FontFile", program, entries, 1), 1);
  return 0;
}
