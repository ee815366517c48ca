#pragma once
// Records the document loader keeps while it reads a file: the cross-reference entries as they were
// met, and the decoded state of each object stream. Private to the loader; not part of the library's
// interface.
#include <cstdint>
#include <string>
#include <vector>

// One record of the cross-reference as the document keeps it while reading.
struct TPDFXRefEntry {
  int32_t number = 0;
  int32_t generation = 0;
  int32_t offset = 0;
  uint8_t inUse = 0;
  int32_t streamNumber = 0;
  int32_t index = 0;
  uint8_t compressed = 0;
};

// The parsed state of one object stream, attached to its stream as the linked object.
class TPDFObjectStream {
 public:
  std::string data;              // decoded
  std::vector<int64_t> offsets;  // pairs: object number, offset relative to First
  int32_t First = 0;
  int32_t N = 0;
};
