// The fax decoder against pictures coded by libtiff's tiffcp and netpbm's pbmtog3, and against data
// written bit by bit where the outside encoders cannot make the case.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

#include "pdf/codecs/ccitt/TCCITTGroup4Rows.h"
#include "pdf/codecs/ccitt/VellixCCITT.h"
#include "tests/pdf/codecs/ccitt/fax_fixtures.h"
#include "tests/support/judges.h"
#include "tests/support/test_env.h"

namespace {

using faxtest::BitWriter;
using faxtest::Picture;

enum class Kind { OneD, TwoD, Group4 };

struct Decoded {
  std::vector<uint8_t> rows;
  std::string error;
  int damaged = 0;
};

Decoded Decode(Kind kind, std::string_view data, int width, int height, int fillOrder = 1, bool align = false) {
  TVLXCCITTDecoder decoder(width, height, fillOrder, align, false);
  Decoded result;
  switch (kind) {
    case Kind::OneD:
      decoder.DecodeGroup3OneD(result.rows, data);
      break;
    case Kind::TwoD:
      decoder.DecodeGroup3TwoD(result.rows, data);
      break;
    case Kind::Group4:
      decoder.DecodeGroup4(result.rows, data);
      break;
  }
  result.error = decoder.ErrorText();
  result.damaged = decoder.DamagedRows();
  return result;
}

struct Coding {
  const char* name;
  Kind kind;
  int fillOrder;
  bool byteAlign;
  std::function<std::string(const Picture&, const std::filesystem::path&)> code;
};

std::vector<Coding> Codings() {
  auto tiffcp = [](std::string compression, bool lsb = false) {
    return [=](const Picture& p, const std::filesystem::path& dir) {
      return faxtest::CodeWithTiffcp(p, compression, lsb, dir);
    };
  };
  auto stripped = [](std::string compression, bool align) {
    return [=](const Picture& p, const std::filesystem::path& dir) {
      return faxtest::WithoutEndOfLines(faxtest::CodeWithTiffcp(p, compression, false, dir), align);
    };
  };
  auto pbmtog3 = [](std::vector<std::string> options) {
    return
        [=](const Picture& p, const std::filesystem::path& dir) { return faxtest::CodeWithPbmtog3(p, options, dir); };
  };
  return {
      {"tiffcp g3", Kind::OneD, 1, false, tiffcp("g3")},
      {"tiffcp g3:fill", Kind::OneD, 1, false, tiffcp("g3:fill")},
      {"tiffcp g3 lsb2msb", Kind::OneD, 2, false, tiffcp("g3", true)},
      {"g3 without end-of-line codes", Kind::OneD, 1, false, stripped("g3", false)},
      {"g3 without end-of-line codes, rows byte-aligned", Kind::OneD, 1, true, stripped("g3", true)},
      {"g3 with one end-of-line code before the first row", Kind::OneD, 1, false,
       [](const Picture& p, const std::filesystem::path& dir) {
         // Four fill bits and the code: two bytes.
         return std::string("\x00\x01", 2) +
                faxtest::WithoutEndOfLines(faxtest::CodeWithTiffcp(p, "g3", false, dir), false);
       }},
      {"pbmtog3", Kind::OneD, 1, false, pbmtog3({})},
      {"pbmtog3 -align8", Kind::OneD, 1, false, pbmtog3({"-align8"})},
      {"pbmtog3 -reversebits", Kind::OneD, 2, false, pbmtog3({"-reversebits"})},
      {"tiffcp g3:2d", Kind::TwoD, 1, false, tiffcp("g3:2d")},
      {"tiffcp g3:2d:fill", Kind::TwoD, 1, false, tiffcp("g3:2d:fill")},
      {"g3:2d without end-of-line codes", Kind::TwoD, 1, false, stripped("g3:2d", false)},
      {"g3:2d without end-of-line codes, rows byte-aligned", Kind::TwoD, 1, true, stripped("g3:2d", true)},
      {"tiffcp g4", Kind::Group4, 1, false, tiffcp("g4")},
      {"tiffcp g4 lsb2msb", Kind::Group4, 2, false, tiffcp("g4", true)},
  };
}

std::vector<Picture> Pictures() {
  return {faxtest::AllWhite(64, 16),  faxtest::AllWhite(2480, 6), faxtest::Dither(101, 20),  faxtest::Dither(2480, 4),
          faxtest::Scan(2480, 60, 7), faxtest::Scan(203, 50, 11), faxtest::Noise(37, 30, 3), faxtest::Noise(1, 9, 5)};
}

TEST(FaxDecoder, OutsideCodingsDecodeToTheirPicture) {
  for (const char* tool : {"tiffcp", "pbmtog3"}) ASSERT_TRUE(testenv::HaveJudge(tool)) << tool;
  testenv::TempDir dir;
  for (const Coding& coding : Codings()) {
    for (const Picture& picture : Pictures()) {
      SCOPED_TRACE(std::string(coding.name) + ", " + picture.name);
      const std::string data = coding.code(picture, dir.path());
      ASSERT_FALSE(data.empty());
      const Decoded decoded =
          Decode(coding.kind, data, picture.width, picture.height, coding.fillOrder, coding.byteAlign);
      EXPECT_EQ(faxtest::FirstDifferentRow(picture, decoded.rows), -1);
      EXPECT_EQ(decoded.error, "");
      EXPECT_EQ(decoded.damaged, 0);
    }
  }
}

TEST(FaxDecoder, ClosingSequenceEndsTheImageQuietly) {
  testenv::TempDir dir;
  const Picture picture = faxtest::Scan(300, 12, 21);
  const std::string data = faxtest::CodeWithPbmtog3(picture, {}, dir.path());
  // Taller than the data: the rows after the closing end-of-line codes stay white.
  const Decoded decoded = Decode(Kind::OneD, data, picture.width, picture.height + 5);
  EXPECT_EQ(faxtest::FirstDifferentRow(picture, decoded.rows), -1);
  const std::vector<uint8_t> tail(decoded.rows.begin() + ptrdiff_t(picture.bits.size()), decoded.rows.end());
  EXPECT_EQ(tail, std::vector<uint8_t>(size_t(5 * picture.RowBytes()), 0));
  EXPECT_EQ(decoded.error, "");
}

// Group 4 rows of width 8: white, black, white; each row's code on a byte boundary of its own.
std::string AlignedGroup4Rows() {
  return BitWriter()
      .Put("1")  // V0 against the white row above
      .Align()
      .Put("001 00110101 000101")  // horizontal: white 0, black 8
      .Align()
      .Put("0001")  // pass: back to white to the end
      .Align()
      .Bytes();
}

TEST(FaxDecoder, Group4RowsStartOnByteBoundariesWhenAligned) {
  const Decoded aligned = Decode(Kind::Group4, AlignedGroup4Rows(), 8, 3, 1, true);
  EXPECT_EQ(aligned.rows, (std::vector<uint8_t>{0x00, 0xFF, 0x00}));
  EXPECT_EQ(aligned.error, "");
  // Read without alignment the padding bits are codes: the second row comes out differently.
  const Decoded packed = Decode(Kind::Group4, AlignedGroup4Rows(), 8, 3, 1, false);
  EXPECT_NE(packed.rows, aligned.rows);
}

TEST(FaxDecoder, Group4RowsEntryStopsAtTheEndOfBlock) {
  const std::string data = AlignedGroup4Rows() + BitWriter().Put("000000000001 000000000001").Bytes() + "tail";
  TCCITTGroup4Rows rows(data, 8, true);
  uint8_t row = 0xAA;
  std::vector<uint8_t> got;
  while (rows.NextRow(&row)) got.push_back(row);
  EXPECT_EQ(got, (std::vector<uint8_t>{0x00, 0xFF, 0x00}));
  EXPECT_EQ(row, 0);
  EXPECT_TRUE(rows.EndOfBlock());
  EXPECT_EQ(rows.ErrorText(), "");
  EXPECT_EQ(rows.BytesConsumed(), data.size() - 4);
}

TEST(FaxDecoder, Group4UncompressedModeWritesPixelsOneByOne) {
  // Extension 111, then "01" (white, black), "00001" (four white, black), exit after one white pixel
  // with the next run white: the row is 01000010.
  const std::string data = BitWriter().Put("0000001 111  01 00001 00000001 0").Bytes();
  const Decoded decoded = Decode(Kind::Group4, data, 8, 1);
  EXPECT_EQ(decoded.rows, (std::vector<uint8_t>{0x42}));
  EXPECT_EQ(decoded.error, "");
}

TEST(FaxDecoder, LongWhiteRunAtARowStartIsNoEndOfLine) {
  // Width 2562 without end-of-line codes: white 2560 (extended make-up code + terminating 0), black 2,
  // twice. The extended code starts with seven zero bits, like an end-of-line code.
  const std::string row = "000000011111 00110101 11";
  const std::string data = BitWriter().Put(row).Put(row).Bytes();
  const Decoded decoded = Decode(Kind::OneD, data, 2562, 2);
  const size_t rowBytes = (2562 + 7) / 8;
  ASSERT_EQ(decoded.rows.size(), 2 * rowBytes);
  for (int y = 0; y < 2; ++y) {
    const uint8_t* r = decoded.rows.data() + y * rowBytes;
    EXPECT_EQ(std::count(r, r + 320, 0), 320) << y;
    EXPECT_EQ(r[320], 0xC0) << y;  // pixels 2560 and 2561
  }
  EXPECT_EQ(decoded.error, "");
}

TEST(FaxDecoder, EndOfLineInsideAOneDimensionalRowEndsThatRow) {
  // Width 16: row 0 is white 4, black 4 and then an end-of-line code; row 1, after it, is black 16.
  const std::string data = BitWriter().Put("1011 011").Put("000000000001").Put("00110101 0000010111").Bytes();
  const Decoded decoded = Decode(Kind::OneD, data, 16, 2);
  EXPECT_EQ(decoded.rows, (std::vector<uint8_t>{0x0F, 0x00, 0xFF, 0xFF}));
  EXPECT_EQ(decoded.damaged, 1);
}

struct ErrorCase {
  const char* name;
  Kind kind;
  int fillOrder;
  std::string data;
  const char* text;
};

TEST(FaxDecoder, DamageIsReportedWithItsText) {
  const ErrorCase cases[] = {
      {"bad fill order", Kind::OneD, 3, "\x80", "tag must be either 1 or 2."},
      {"bad fill order, Group 4", Kind::Group4, 0, "\x80", "tag must be either 1 or 2."},
      {"invalid mode code", Kind::Group4, 1, BitWriter().Put("0000000 1 0000").Bytes(),
       "Invalid code encountered while decoding 2D group 4 compressed data."},
      {"extension other than uncompressed", Kind::Group4, 1, BitWriter().Put("0000001 010 1111").Bytes(),
       "Invalid code encountered while decoding 2D group 4 compressed data."},
      {"end-of-line code in a horizontal white run", Kind::Group4, 1, BitWriter().Put("001 000000000001").Bytes(),
       "EOL code word encountered in White run."},
      {"end-of-line code in a horizontal black run", Kind::Group4, 1, BitWriter().Put("001 0111 000000000001").Bytes(),
       "EOL code word encountered in Black run."},
      {"no white code", Kind::OneD, 1, BitWriter().Put("000000001 1111 1111").Bytes(), "Invalid code encountered."},
      {"Group 3 uses no extension codes", Kind::TwoD, 1, BitWriter().Put("1 101010 0 0000001 111").Bytes(),
       "Invalid code encountered while decoding 2D group 3 compressed data."},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Decoded decoded = Decode(c.kind, c.data, 16, 2, c.fillOrder);
    EXPECT_EQ(decoded.error, c.text);
  }
}

TEST(FaxDecoder, TwoDimensionalDataMustStartWithARowOfRuns) {
  const std::string data = BitWriter().Put("000000000001 0 1").Bytes();
  for (const std::string& d : {data, BitWriter().Put("0 1").Bytes()}) {
    try {
      Decode(Kind::TwoD, d, 8, 2);
      ADD_FAILURE() << "no error raised";
    } catch (const ECCITTError& e) {
      EXPECT_STREQ(e.what(), "First scanline must be 1D encoded.");
    }
  }
  EXPECT_THROW(Decode(Kind::TwoD, "\x80", 8, 1, 5), ECCITTError);
}

// Cut or damaged Group 4 data keeps every row decoded before the damage; the rows after it stay white.
TEST(FaxDecoder, DamagedGroup4DataKeepsTheRowsBeforeTheDamage) {
  testenv::TempDir dir;
  const Picture picture = faxtest::Scan(640, 80, 99);
  const std::string data = faxtest::CodeWithTiffcp(picture, "g4", false, dir.path());
  ASSERT_GT(data.size(), 100u);
  std::string scribbled = data;
  for (size_t i = data.size() / 2; i < data.size() / 2 + 8; ++i) scribbled[i] = '\0';
  for (const std::string& damaged : {data.substr(0, data.size() / 2), scribbled}) {
    const Decoded decoded = Decode(Kind::Group4, damaged, picture.width, picture.height);
    const int bad = faxtest::FirstDifferentRow(picture, decoded.rows);
    EXPECT_GT(bad, 10);
    EXPECT_LT(bad, picture.height);
    EXPECT_NE(decoded.error, "");
    const size_t rowBytes = size_t(picture.RowBytes());
    EXPECT_TRUE(std::all_of(decoded.rows.begin() + ptrdiff_t((bad + 1) * rowBytes), decoded.rows.end(),
                            [](uint8_t b) { return b == 0; }));
  }
}

// With end-of-line codes a damaged row costs that row only.
TEST(FaxDecoder, DamagedGroup3RowIsSkippedAtTheNextEndOfLine) {
  testenv::TempDir dir;
  const Picture picture = faxtest::Scan(500, 40, 5);
  for (Kind kind : {Kind::OneD, Kind::TwoD}) {
    std::string data = faxtest::CodeWithTiffcp(picture, kind == Kind::OneD ? "g3" : "g3:2d", false, dir.path());
    ASSERT_FALSE(data.empty());
    // Scribble over a byte inside a long row in the lower half, clear of the end-of-line codes.
    const std::vector<uint64_t> starts = faxtest::RowStarts(data);
    size_t row = starts.size() / 2;
    while (row + 1 < starts.size() && starts[row + 1] - starts[row] < 80) ++row;
    ASSERT_LT(row + 1, starts.size());
    data[size_t(starts[row] / 8 + 3)] = char(0xFF);
    const Decoded decoded = Decode(kind, data, picture.width, picture.height);
    int wrongRows = 0;
    const size_t rowBytes = size_t(picture.RowBytes());
    for (int y = 0; y < picture.height; ++y)
      wrongRows += !std::equal(picture.bits.begin() + ptrdiff_t(y * rowBytes),
                               picture.bits.begin() + ptrdiff_t((y + 1) * rowBytes),
                               decoded.rows.begin() + ptrdiff_t(y * rowBytes));
    EXPECT_GE(wrongRows, 1);
    // Two-dimensional rows below a damaged one are coded against the true row, so they are lost too,
    // up to the next row coded as runs (every other row, as tiffcp codes).
    EXPECT_LE(wrongRows, kind == Kind::OneD ? 2 : 3);
    EXPECT_NE(decoded.error, "");
  }
}

TEST(FaxDecoder, SizesAreBounded) {
  for (auto [w, h] : {std::pair{0, 10}, {10, 0}, {40000, 1}, {1, 40000}, {-5, 5}, {30001, 1}}) {
    EXPECT_THROW(TVLXCCITTDecoder(w, h, 1, false, false), ECCITTError) << w << "x" << h;
  }
  EXPECT_THROW(TCCITTGroup4Rows("", 0), ECCITTError);
}

// Whatever the bytes, decoding ends, stays inside its buffers (the sanitizers watch) and fills
// exactly the rows asked for.
TEST(FaxDecoder, RandomBytesDecodeToSomethingWithoutHarm) {
  std::mt19937 random(1234);
  for (int round = 0; round < 300; ++round) {
    std::string data(random() % 200, '\0');
    for (char& c : data) c = char(random() % 4 == 0 ? 0 : random());
    const int width = 1 + int(random() % 300);
    const int height = 1 + int(random() % 40);
    for (Kind kind : {Kind::OneD, Kind::TwoD, Kind::Group4}) {
      for (bool align : {false, true}) {
        try {
          const Decoded decoded = Decode(kind, data, width, height, 1, align);
          EXPECT_EQ(decoded.rows.size(), size_t(height) * size_t((width + 7) / 8));
        } catch (const ECCITTError&) {
          EXPECT_EQ(kind, Kind::TwoD);
        }
      }
    }
  }
}

}  // namespace

namespace {

// Rows handed over one by one gather into the raster the whole decoding writes: sound and damaged
// data, every kind; rows not handed over are white.
TEST(FaxDecoder, RowByRowDecodingGivesTheRowsOfTheWholeDecoding) {
  ASSERT_TRUE(testenv::HaveJudge("tiffcp"));
  testenv::TempDir dir;
  const Picture picture = faxtest::Scan(700, 90, 21);
  struct Case {
    Kind kind;
    int k;
    const char* compression;
  };
  for (const Case& c : {Case{Kind::OneD, 0, "g3"}, Case{Kind::TwoD, 1, "g3:2d"}, Case{Kind::Group4, -1, "g4"}}) {
    const std::string data = faxtest::CodeWithTiffcp(picture, c.compression, false, dir.path());
    ASSERT_FALSE(data.empty());
    std::string scribbled = data;
    for (size_t i = data.size() / 2; i < data.size() / 2 + 6; ++i) scribbled[i] = '\xFF';
    for (const std::string& input : {data, data.substr(0, data.size() / 2), scribbled}) {
      SCOPED_TRACE(std::string(c.compression) + ", " + std::to_string(input.size()) + " bytes");
      const Decoded whole = Decode(c.kind, input, picture.width, picture.height);
      TVLXCCITTDecoder decoder(picture.width, picture.height, 1, false, false);
      const size_t rowBytes = size_t(picture.RowBytes());
      std::vector<uint8_t> gathered(rowBytes * size_t(picture.height), 0);
      int last = -1;
      bool inOrder = true;
      decoder.DecodeRows(c.k, input, [&](int row, const uint8_t* bits) {
        inOrder = inOrder && row > last && row < picture.height;
        last = row;
        if (row >= 0 && row < picture.height) std::copy_n(bits, rowBytes, gathered.begin() + ptrdiff_t(row * rowBytes));
      });
      EXPECT_TRUE(inOrder);
      EXPECT_TRUE(gathered == whole.rows);
      EXPECT_EQ(decoder.ErrorText(), whole.error);
      EXPECT_EQ(decoder.DamagedRows(), whole.damaged);
    }
  }
}

}  // namespace
