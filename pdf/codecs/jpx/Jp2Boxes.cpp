#include "pdf/codecs/jpx/Jp2Boxes.h"

namespace jpx {

uint64_t BigEndian(std::string_view bytes, size_t at, int count) {
  uint64_t v = 0;
  for (int i = 0; i < count; ++i) v = (v << 8) | uint8_t(bytes[at + size_t(i)]);
  return v;
}

namespace {

// Calls visit(type, contents) for each box of `bytes` until visit returns true or a box is damaged;
// at most 4096 boxes a level.
template <typename Visit>
void ForEachBox(std::string_view bytes, Visit visit) {
  size_t at = 0;
  for (int boxes = 0; boxes < 4096 && at + 8 <= bytes.size(); ++boxes) {
    uint64_t length = BigEndian(bytes, at, 4);
    size_t header = 8;
    if (length == 1) {
      if (at + 16 > bytes.size()) return;
      length = BigEndian(bytes, at + 8, 8);
      header = 16;
    } else if (length == 0) {
      length = bytes.size() - at;
    }
    if (length < header || length > bytes.size() - at) return;
    if (visit(bytes.substr(at + 4, 4), bytes.substr(at + header, size_t(length) - header))) return;
    at += size_t(length);
  }
}

}  // namespace

std::string_view Jp2ColourBox(std::string_view file) {
  std::string_view colour;
  ForEachBox(file, [&](std::string_view type, std::string_view contents) {
    if (type == "jp2c") return true;  // the header always comes before the codestream
    if (type != "jp2h") return false;
    ForEachBox(contents, [&](std::string_view inner, std::string_view box) {
      if (inner != "colr") return false;
      colour = box;
      return true;
    });
    return true;
  });
  return colour;
}

std::string Jp2IccProfile(std::string_view file) {
  const std::string_view colour = Jp2ColourBox(file);
  if (colour.size() < 3 || (colour[0] != 2 && colour[0] != 3)) return {};
  return std::string(colour.substr(3));
}

std::string Jp2Codestream(std::string_view file) {
  std::string codestream;
  ForEachBox(file, [&](std::string_view type, std::string_view contents) {
    if (type != "jp2c") return false;
    codestream = std::string(contents);
    return true;
  });
  return codestream;
}

}  // namespace jpx
