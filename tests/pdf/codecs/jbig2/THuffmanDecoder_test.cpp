#include "pdf/codecs/jbig2/THuffmanDecoder.h"

#include <gtest/gtest.h>

#include <optional>

#include "pdf/codecs/jbig2/EJBIG2Error.h"
#include "pdf/codecs/jbig2/TStreamReader.h"

namespace {

// Bits written most significant first, packed into bytes (the last one padded with 0).
class BitWriter {
 public:
  void Put(uint64_t value, int count) {
    for (int i = count - 1; i >= 0; --i) bits_.push_back(static_cast<uint8_t>((value >> i) & 1));
  }
  void PutString(const std::string& s) {
    for (char c : s) bits_.push_back(c == '1');
  }
  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> out((bits_.size() + 7) / 8 + 8, 0);
    for (size_t i = 0; i < bits_.size(); ++i)
      if (bits_[i]) out[i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
    return out;
  }

 private:
  std::vector<uint8_t> bits_;
};

// Writes a value (or out-of-band) with a table, as an encoder would; false when no line holds it.
bool Encode(const THuffmanTable& table, std::optional<int64_t> value, BitWriter& out) {
  for (const THuffmanLine& line : table) {
    if (line.rangeLength == kHuffmanEnd) break;
    bool fits = false;
    uint64_t offset = 0;
    int offsetBits = 0;
    if (!value) {
      fits = line.rangeLength == kHuffmanOOB;
    } else if (line.rangeLength == kHuffmanLower) {
      fits = *value <= line.rangeLow;
      offset = static_cast<uint64_t>(line.rangeLow - *value), offsetBits = 32;
    } else if (line.rangeLength == 32) {
      fits = *value >= line.rangeLow;
      offset = static_cast<uint64_t>(*value - line.rangeLow), offsetBits = 32;
    } else if (line.rangeLength >= 0) {
      fits = *value >= line.rangeLow && *value < line.rangeLow + (int64_t{1} << line.rangeLength);
      offset = static_cast<uint64_t>(*value - line.rangeLow), offsetBits = line.rangeLength;
    }
    if (fits) {
      out.Put(line.prefixCode, line.prefixLength);
      out.Put(offset, offsetBits);
      return true;
    }
  }
  return false;
}

struct TableFacts {
  char name;
  size_t lines;  // including the end line
  bool hasOOB;
};

const TableFacts kTables[] = {{'A', 5, false},  {'B', 8, true},   {'C', 10, true},  {'D', 7, false}, {'E', 9, false},
                              {'F', 15, false}, {'G', 16, false}, {'H', 22, true},  {'I', 23, true}, {'J', 22, true},
                              {'K', 14, false}, {'L', 14, false}, {'M', 14, false}, {'N', 6, false}, {'O', 14, false}};

TEST(THuffmanDecoder, EveryStandardTableIsACompletePrefixCodeOverContiguousRanges) {
  for (const TableFacts& facts : kTables) {
    SCOPED_TRACE(std::string("table ") + facts.name);
    THuffmanTable table = THuffmanDecoder::StandardTable(facts.name);
    EXPECT_EQ(table.size(), facts.lines);
    EXPECT_EQ(table.back().rangeLength, kHuffmanEnd);
    // Kraft sum exactly 1: no code is missing and none is a prefix of another.
    uint64_t kraft = 0;
    bool oob = false;
    std::vector<std::pair<int64_t, int64_t>> ranges;  // [low, high] of the bounded lines
    for (const THuffmanLine& line : table) {
      if (line.rangeLength == kHuffmanEnd) continue;
      kraft += uint64_t{1} << (32 - line.prefixLength);
      if (line.rangeLength == kHuffmanOOB) oob = true;
      if (line.rangeLength >= 0 && line.rangeLength < 32)
        ranges.emplace_back(line.rangeLow, line.rangeLow + (int64_t{1} << line.rangeLength) - 1);
    }
    EXPECT_EQ(kraft, uint64_t{1} << 32);
    EXPECT_EQ(oob, facts.hasOOB);
    std::sort(ranges.begin(), ranges.end());
    for (size_t i = 1; i < ranges.size(); ++i) EXPECT_EQ(ranges[i].first, ranges[i - 1].second + 1);
  }
}

TEST(THuffmanDecoder, EveryStandardTableDecodesItsOwnEncodedValues) {
  for (const TableFacts& facts : kTables) {
    SCOPED_TRACE(std::string("table ") + facts.name);
    THuffmanTable table = THuffmanDecoder::StandardTable(facts.name);
    std::vector<std::optional<int64_t>> values;
    for (const THuffmanLine& line : table) {
      if (line.rangeLength == kHuffmanOOB) values.push_back(std::nullopt);
      if (line.rangeLength == kHuffmanLower) values.insert(values.end(), {line.rangeLow, line.rangeLow - 1000});
      if (line.rangeLength == 32) values.insert(values.end(), {line.rangeLow, line.rangeLow + 123456});
      if (line.rangeLength >= 0 && line.rangeLength < 32)
        values.insert(values.end(), {line.rangeLow, line.rangeLow + (int64_t{1} << line.rangeLength) - 1});
    }
    BitWriter writer;
    for (const auto& v : values) ASSERT_TRUE(Encode(table, v, writer));
    TStreamReader reader(writer.Bytes());
    THuffmanDecoder decoder(reader);
    for (const auto& v : values) {
      TJBIG2Int got = decoder.DecodeValue(table);
      EXPECT_EQ(got.oob, !v.has_value());
      if (v) {
        EXPECT_EQ(got.value, *v);
      }
    }
  }
}

TEST(THuffmanDecoder, PublishedCodesOfTablesBAndC) {
  struct Case {
    char table;
    std::string bits;
    std::optional<int32_t> value;
  };
  const Case cases[] = {
      {'C',
       "1111110"
       "00000000000000000000000000000101",
       80},
      {'C',
       "11111110"
       "00000011",
       -253},
      {'C',
       "11111111"
       "00000000000000000000000000000010",
       -259},
      {'C', "0", 0},
      {'B', "111111", std::nullopt},
      {'B',
       "111110"
       "00000000000000000000000000000000",
       75},
      {'A',
       "0"
       "1111",
       15},
      {'O',
       "1111111"
       "00000000000000000000000000000000",
       25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    BitWriter writer;
    writer.PutString(c.bits);
    TStreamReader reader(writer.Bytes());
    THuffmanDecoder decoder(reader);
    TJBIG2Int got = decoder.DecodeValue(THuffmanDecoder::StandardTable(c.table));
    EXPECT_EQ(got.oob, !c.value.has_value());
    if (c.value) {
      EXPECT_EQ(got.value, *c.value);
    }
  }
}

TEST(THuffmanDecoder, AssignPrefixCodesOrdersByLengthAndDropsZeroLengths) {
  THuffmanTable lines = {{10, 2, 0, 0}, {11, 0, 0, 0}, {12, 1, 0, 0}, {13, 2, 0, 0}, {0, 0, kHuffmanEnd, 0}};
  THuffmanTable coded = THuffmanDecoder::AssignPrefixCodes(lines, 4);
  ASSERT_EQ(coded.size(), 4u);
  EXPECT_EQ(coded[0].rangeLow, 12);
  EXPECT_EQ(coded[0].prefixCode, 0u);
  EXPECT_EQ(coded[1].rangeLow, 10);
  EXPECT_EQ(coded[1].prefixCode, 2u);
  EXPECT_EQ(coded[2].rangeLow, 13);
  EXPECT_EQ(coded[2].prefixCode, 3u);
  EXPECT_EQ(coded[3].rangeLength, kHuffmanEnd);
}

TEST(THuffmanDecoder, DamagedCodeLengthsAreRefused) {
  // Lengths beyond 32, and lengths claiming more codes than exist (three codes of length 1).
  EXPECT_THROW(THuffmanDecoder::AssignPrefixCodes({{0, 33, 0, 0}}, 1), EJBIG2Error);
  EXPECT_THROW(THuffmanDecoder::AssignPrefixCodes({{0, 1, 0, 0}, {1, 1, 0, 0}, {2, 1, 0, 0}}, 3), EJBIG2Error);
  EXPECT_THROW(THuffmanDecoder::AssignPrefixCodes({{0, -1, 0, 0}}, 1), EJBIG2Error);
}

TEST(THuffmanDecoder, CodesThatRunPastTheDataFail) {
  TStreamReader reader(std::vector<uint8_t>{0xFF});
  THuffmanDecoder decoder(reader);
  EXPECT_THROW(decoder.DecodeValue(THuffmanDecoder::StandardTable('H')), EJBIG2Error);
}

}  // namespace
