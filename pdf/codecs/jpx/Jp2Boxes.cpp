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

// A profile shorter than its header is none.
constexpr size_t kProfileHeaderBytes = 128;

// Enumerated colour spaces the pictures are shown in: CMYK, CIE L*a*b*, sRGB, greyscale, sYCC, e-sYCC.
bool KnownEnumeratedSpace(uint64_t space) {
  return space == 12 || space == 14 || space == 16 || space == 17 || space == 18 || space == 24;
}

// A colour box holds its method, precedence and approximation bytes, then what the method names.
bool Usable(std::string_view colr) {
  if (colr.size() < 3) return false;
  switch (colr[0]) {
    case 1:
      return colr.size() >= 7 && KnownEnumeratedSpace(BigEndian(colr, 3, 4));
    case 2:
    case 3:
      return colr.size() >= 3 + kProfileHeaderBytes;
    default:
      return false;
  }
}

}  // namespace

std::string_view Jp2ColourBox(std::string_view file) {
  std::string_view colour;
  ForEachBox(file, [&](std::string_view type, std::string_view contents) {
    if (type == "jp2c") return true;  // the header always comes before the codestream
    if (type != "jp2h") return false;
    ForEachBox(contents, [&](std::string_view inner, std::string_view box) {
      if (inner != "colr" || !Usable(box)) return false;
      colour = box;
      return true;
    });
    return true;
  });
  return colour;
}

std::string Jp2IccProfile(std::string_view file) {
  const std::string_view colour = Jp2ColourBox(file);
  if (colour.empty() || (colour[0] != 2 && colour[0] != 3)) return {};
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
