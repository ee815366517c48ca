#include "pdf/render/output/TGIFEncoder.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

#include "platform/graphics/gif_codec.h"

namespace {

// A GIF around the coded indices with a grey-ramp table, for giflib to decode.
std::string GreyGif(const std::vector<uint8_t>& indices, int width, int height) {
  std::string out = "GIF87a";
  auto word = [&](int v) {
    out += char(v & 0xFF);
    out += char(v >> 8);
  };
  word(width);
  word(height);
  out += std::string("\x70\x00\x00\x2C", 4);
  word(0);
  word(0);
  word(width);
  word(height);
  out += char(0x87);
  for (int i = 0; i < 256; ++i) out += std::string(3, char(i));
  TGIFEncoder encoder;
  encoder.Compress(out, 8, 255, indices.data(), false, height, width);
  return out + ';';
}

std::vector<uint8_t> Decoded(const std::string& gif) {
  const platform::Bitmap picture = platform::DecodeGif(gif);
  std::vector<uint8_t> indices;
  for (int y = 0; y < picture.Height(); ++y)
    for (int x = 0; x < picture.Width(); ++x) indices.push_back(uint8_t(picture.GetIndex(x, y)));
  return indices;
}

TEST(GIFEncoder, OnePixelIsClearPixelEndInNineBits) {
  const std::vector<uint8_t> pixel{5};
  std::string out;
  TGIFEncoder encoder;
  encoder.Compress(out, 8, 255, pixel.data(), false, 1, 1);
  // 256 | 5 << 9 | 257 << 18, least significant bit first: 27 bits in 4 bytes.
  EXPECT_EQ(out, std::string("\x08\x04\x00\x0B\x04\x04\x00", 7));
}

TEST(GIFEncoder, NoPixelsIsJustTheEndCode) {
  std::string out;
  TGIFEncoder encoder;
  encoder.Compress(out, 8, 255, nullptr, false, 0, 0);
  EXPECT_EQ(out, std::string("\x08\x02\x01\x01\x00", 5));
}

TEST(GIFEncoder, GiflibDecodesWhatWeCode) {
  // Random data outruns the 4,094 codes many times (each clear restarts at 9 bits); the runs and the
  // repeating pattern grow strings across the 511, 1023 and 2047 width steps.
  std::mt19937 random(7);
  struct Case {
    const char* name;
    int width, height;
    std::function<uint8_t(int, int)> pixel;
  } cases[] = {
      {"random", 300, 200, [&](int, int) { return uint8_t(random() & 0xFF); }},
      {"few values", 257, 130, [&](int, int) { return uint8_t(random() % 3); }},
      {"runs", 1000, 40, [](int x, int y) { return uint8_t((x / 37 + y) & 0xFF); }},
      {"pattern", 640, 480, [](int x, int y) { return uint8_t((x * 7 + y * 13) % 251); }},
      {"one colour", 2000, 300, [](int, int) { return uint8_t(9); }},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> indices;
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) indices.push_back(c.pixel(x, y));
    const std::string gif = GreyGif(indices, c.width, c.height);
    EXPECT_EQ(Decoded(gif), indices) << c.name;
  }
}

// The codes of coded data, read back with the widths a GIF decoder uses: 9 bits after a clear code,
// one more each time the decoder's next entry reaches the width's limit.
std::vector<int> ReadCodes(const std::string& coded) {
  std::string data;
  for (size_t at = 1; at < coded.size() && coded[at] != 0; at += 1 + uint8_t(coded[at]))
    data += coded.substr(at + 1, uint8_t(coded[at]));
  std::vector<int> codes;
  int width = 9, next = 258;
  bool afterClear = false;
  for (size_t bit = 0; bit + size_t(width) <= data.size() * 8;) {
    int code = 0;
    for (int i = 0; i < width; ++i, ++bit) code |= ((uint8_t(data[bit / 8]) >> (bit % 8)) & 1) << i;
    codes.push_back(code);
    if (code == 257) break;
    if (code == 256) {
      width = 9;
      next = 258;
      afterClear = true;
      continue;
    }
    if (!afterClear && next < 4096 && ++next == (1 << width) && width < 12) ++width;
    afterClear = false;
  }
  return codes;
}

TEST(GIFEncoder, ClearsAfterCode4094AndWidensAfterCode511) {
  std::mt19937 random(3);
  std::vector<uint8_t> indices(200000);
  for (uint8_t& index : indices) index = uint8_t(random());
  std::string out;
  TGIFEncoder encoder;
  encoder.Compress(out, 8, 255, indices.data(), false, 400, 500);
  const std::vector<int> codes = ReadCodes(out);
  ASSERT_GT(codes.size(), 8000u);
  EXPECT_EQ(codes.front(), 256);
  EXPECT_EQ(codes.back(), 257);
  // Entries 258 to 4094 come with one code each, then one more code before the table is cleared.
  std::vector<size_t> clears;
  for (size_t i = 0; i < codes.size(); ++i)
    if (codes[i] == 256) clears.push_back(i);
  ASSERT_GE(clears.size(), 3u);
  EXPECT_EQ(clears[1] - clears[0], 1u + 3837 + 1);
  EXPECT_EQ(clears[2] - clears[1], 1u + 3837 + 1);
  // Read with the decoder's widths, every code names a pixel or an entry that exists.
  for (size_t i = 1; i < codes.size(); ++i) EXPECT_LT(codes[i], 4095) << i;
}

TEST(GIFEncoder, SubBlocksAreFullButTheLast) {
  std::vector<uint8_t> indices(5000);
  for (size_t i = 0; i < indices.size(); ++i) indices[i] = uint8_t(i * 31 % 256);
  std::string out;
  TGIFEncoder encoder;
  encoder.Compress(out, 8, 255, indices.data(), false, 50, 100);
  size_t at = 1;
  int blocks = 0;
  while (at < out.size() && out[at] != 0) {
    const size_t length = uint8_t(out[at]);
    if (at + 1 + length + 1 < out.size()) {
      EXPECT_EQ(length, 255u) << "block " << blocks;
    }
    at += 1 + length;
    ++blocks;
  }
  EXPECT_EQ(at, out.size() - 1) << "the terminator ends the data";
  EXPECT_GT(blocks, 1);
}

TEST(HashTable, FindsWhatWasInsertedAcrossCollisions) {
  THashTable table;
  // As many keys as one table ever holds: close to half full, so probe walks get long.
  std::vector<uint32_t> keys;
  for (uint32_t i = 0; i < 3836; ++i) keys.push_back((i * 2654435761u) & 0xFFFFFu);
  for (size_t i = 0; i < keys.size(); ++i)
    if (table.Lookup(keys[i]) < 0) table.Insert(keys[i], int32_t(258 + i % 3837));
  for (size_t i = 0; i < keys.size(); ++i) EXPECT_GE(table.Lookup(keys[i]), 258) << i;
  EXPECT_EQ(table.Lookup(0xFFFFF), -1);
  table.Clear();
  EXPECT_EQ(table.Lookup(keys[0]), -1);
}

}  // namespace
