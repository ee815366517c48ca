// PDF files drawn and read as the import does when its converter fails.
#include <cstdint>

#include "fuzz_input.h"
#include "fuzz_pages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (size_t{4} << 20)) return 0;
  fuzz::DrawAndReadPages(std::string(fuzz::Bytes(data, size)), 2);
  return 0;
}
