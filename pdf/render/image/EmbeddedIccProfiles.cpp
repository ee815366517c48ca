#include "pdf/render/image/EmbeddedIccProfiles.h"

#include <array>
#include <cstdint>

namespace {

uint32_t BigEndian(std::string_view bytes, size_t at, int count) {
  uint32_t value = 0;
  for (int i = 0; i < count; ++i) value = (value << 8) | uint8_t(bytes[at + size_t(i)]);
  return value;
}

// One box of a JP2 file: its type and where its contents lie.
struct Box {
  std::string_view type;
  size_t contentStart = 0;
  size_t end = 0;
};

// The box at `at` inside [at, limit); false when its length does not fit.
bool ReadBox(std::string_view file, size_t at, size_t limit, Box& box) {
  if (limit < at || limit - at < 8) return false;
  uint64_t length = BigEndian(file, at, 4);
  size_t header = 8;
  if (length == 1) {
    if (limit - at < 16) return false;
    length = (uint64_t(BigEndian(file, at + 8, 4)) << 32) | BigEndian(file, at + 12, 4);
    header = 16;
  } else if (length == 0) {
    length = limit - at;
  }
  if (length < header || length > limit - at) return false;
  box.type = file.substr(at + 4, 4);
  box.contentStart = at + header;
  box.end = at + size_t(length);
  return true;
}

}  // namespace

std::string JpegIccProfile(std::string_view jpeg) {
  static constexpr std::string_view kSignature("ICC_PROFILE\0", 12);
  if (jpeg.size() < 4 || uint8_t(jpeg[0]) != 0xFF || uint8_t(jpeg[1]) != 0xD8) return {};
  // Chunks come numbered 1..count and may in principle arrive out of order.
  std::array<std::string_view, 256> chunks{};
  int count = 0;
  size_t at = 2;
  while (at + 4 <= jpeg.size()) {
    if (uint8_t(jpeg[at]) != 0xFF) return {};
    const uint8_t marker = uint8_t(jpeg[at + 1]);
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    if (marker == 0xDA || marker == 0xD9) break;  // the picture data starts: no header follows
    const size_t length = BigEndian(jpeg, at + 2, 2);
    if (length < 2 || at + 2 + length > jpeg.size()) return {};
    const std::string_view body = jpeg.substr(at + 4, length - 2);
    if (marker == 0xE2 && body.size() > kSignature.size() + 2 && body.substr(0, kSignature.size()) == kSignature) {
      const int number = uint8_t(body[12]), total = uint8_t(body[13]);
      if (number == 0 || number > total || (count != 0 && total != count)) return {};
      count = total;
      chunks[size_t(number)] = body.substr(14);
    }
    at += 2 + length;
  }
  std::string profile;
  for (int i = 1; i <= count; ++i) {
    if (chunks[size_t(i)].empty()) return {};
    profile += chunks[size_t(i)];
  }
  return profile;
}

std::string Jp2IccProfile(std::string_view jp2) {
  Box box;
  size_t at = 0;
  for (int boxes = 0; boxes < 1000 && ReadBox(jp2, at, jp2.size(), box); ++boxes, at = box.end) {
    if (box.type == "jp2c") return {};  // the header always comes before the codestream
    if (box.type != "jp2h") continue;
    // The first colour box rules; methods 2 and 3 carry a profile after three bytes.
    Box inner;
    for (size_t in = box.contentStart; ReadBox(jp2, in, box.end, inner); in = inner.end) {
      if (inner.type != "colr") continue;
      if (inner.end - inner.contentStart < 3) return {};
      const uint8_t method = uint8_t(jp2[inner.contentStart]);
      if (method != 2 && method != 3) return {};
      return std::string(jp2.substr(inner.contentStart + 3, inner.end - inner.contentStart - 3));
    }
    return {};
  }
  return {};
}
