#include "pdf/render/image/EmbeddedIccProfiles.h"

#include <array>
#include <cstdint>

namespace {

uint32_t BigEndian(std::string_view bytes, size_t at, int count) {
  uint32_t value = 0;
  for (int i = 0; i < count; ++i) value = (value << 8) | uint8_t(bytes[at + size_t(i)]);
  return value;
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
