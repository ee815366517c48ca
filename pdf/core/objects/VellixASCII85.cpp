/*
 * Converts bytes to and from ASCII85 text and decodes hexadecimal and run-length data, each
 * decoder in one pass over its input. The stream encoder reads groups of four bytes and gathers
 * text until a line is long enough to write; the string encoder runs the same path between two
 * memory streams. A decoder that rejects its input returns an empty string, so nothing decoded
 * before that point is kept.
 */
#include "pdf/core/objects/VellixASCII85.h"

#include <cstdint>

#include "pdf/core/objects/VellixStreams.h"

std::string ASCII85DecodeStr(std::string_view text) {
  std::string out;
  out.reserve(text.size() / 5 * 4 + 4);
  uint32_t digits[5];
  int n = 0;
  // Missing digits count as 84, the highest, so that the bytes kept are not rounded down: digits
  // 20 and 75 alone give 1090685999, whose top byte is 0x41. The sum needs 64 bits, as five digits
  // can pass 32.
  auto flush = [&](int count) -> bool {
    uint64_t value = 0;
    for (int k = 0; k < 5; ++k) value = value * 85 + (k < count ? digits[k] : 84);
    if (value > 0xFFFFFFFFull) return false;
    const int bytes = count == 5 ? 4 : count - 1;
    for (int k = 0; k < bytes; ++k) out.push_back(static_cast<char>((value >> (24 - 8 * k)) & 0xFF));
    return true;
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '~') {
      if (i + 1 < text.size() && text[i + 1] == '>') break;
      continue;  // a lone "~" is not part of the alphabet
    }
    if (c == 'z' && n == 0) {
      out.append(4, '\0');
      continue;
    }
    if (c < '!' || c > 'u') continue;
    digits[n++] = c - 33;
    if (n == 5) {
      if (!flush(5)) return {};
      n = 0;
    }
  }
  // A single leftover digit cannot hold a whole byte and is dropped.
  if (n >= 2 && !flush(n)) return {};
  return out;
}

void ASCII85EncodeStream(TVellixStream& source, TVellixStream& target) {
  source.Seek(0, TSeekOrigin::Beginning);
  std::string line;
  unsigned char group[4];
  for (;;) {
    const int64_t got = source.Read(group, 4);
    if (got <= 0) break;
    for (int64_t k = got; k < 4; ++k) group[k] = 0;
    const uint32_t value =
        (uint32_t{group[0]} << 24) | (uint32_t{group[1]} << 16) | (uint32_t{group[2]} << 8) | group[3];
    // Only a full group may become "z": a short group of zeros would decode to too many bytes.
    if (got == 4 && value == 0) {
      line.push_back('z');
    } else {
      char chars[5];
      uint32_t v = value;
      for (int k = 4; k >= 0; --k) {
        chars[k] = static_cast<char>(v % 85 + 33);
        v /= 85;
      }
      // Writing got + 1 characters lets the decoder recover the length of a short group.
      line.append(chars, static_cast<size_t>(got + 1));
    }
    // A line holds at most 70 characters before a group adds up to 5, hence the bound of 75.
    if (line.size() > 70) {
      line += "\r\n";
      target.WriteBytes(line);
      line.clear();
    }
    if (got < 4) break;
  }
  line += "~>";
  target.WriteBytes(line);
}

std::string ASCII85EncodeStr(std::string_view data) {
  TVellixMemoryStream source{std::string(data)};
  TVellixMemoryStream target;
  ASCII85EncodeStream(source, target);
  return target.TakeData();
}

std::string ASCIIHexDecodeStr(std::string_view text) {
  std::string out;
  out.reserve(text.size() / 2 + 1);
  int high = -1;
  for (unsigned char c : text) {
    int v;
    if (c >= '0' && c <= '9')
      v = c - '0';
    else if (c >= 'a' && c <= 'f')
      v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      v = c - 'A' + 10;
    else if (c == '>')
      break;
    else if (c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32)
      continue;
    else
      return {};
    if (high < 0) {
      high = v;
    } else {
      out.push_back(static_cast<char>(high * 16 + v));
      high = -1;
    }
  }
  // A lone last digit is the high half: "4" gives 0x40.
  if (high >= 0) out.push_back(static_cast<char>(high * 16));
  return out;
}

std::string RunLengthDecodeStr(std::string_view data, size_t limit) {
  std::string out;
  size_t i = 0;
  while (i < data.size()) {
    const unsigned char length = static_cast<unsigned char>(data[i++]);
    if (length == 128) break;
    if (length < 128) {
      const size_t count = std::min<size_t>(length + 1u, data.size() - i);
      // The output never exceeds the limit, so this subtraction cannot wrap.
      if (count > limit - out.size()) return {};
      out.append(data.substr(i, count));
      i += count;
    } else {
      if (i >= data.size()) break;
      // A length byte of 254 repeats the next byte 3 times.
      const size_t count = 257u - length;
      if (count > limit - out.size()) return {};
      out.append(count, data[i++]);
    }
  }
  return out;
}
