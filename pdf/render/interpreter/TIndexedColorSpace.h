#pragma once
// An Indexed colour space of a content stream: a table of base-space colours picked by one index.
#include <cstdint>
#include <string>

struct TIndexedColorSpace {
  std::string baseName;  // a device space name the renderer can convert
  int32_t components = 0;
  int32_t highest = 0;  // 0 ... 255
  std::string table;    // (highest + 1) × components bytes, short tables padded with zeros
};
