#include "pdf/codecs/jbig2/TJBIG2StreamDecoder.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>

#include "jbig2_corpus.h"
#include "judges.h"
#include "pdf/codecs/jbig2/EJBIG2Error.h"
#include "pdf/codecs/jbig2/VellixJBIG2.h"
#include "test_env.h"

namespace {

using Bytes = std::vector<uint8_t>;

void Put32(Bytes& b, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(v >> s));
}
void Put16(Bytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v >> 8));
  b.push_back(static_cast<uint8_t>(v));
}

// One segment with a short-form referred-to count (up to 4) and a one-byte page association.
Bytes Segment(uint32_t number, int type, const std::vector<uint32_t>& referred, const Bytes& data, uint32_t page = 1) {
  Bytes b;
  Put32(b, number);
  b.push_back(static_cast<uint8_t>(type));
  b.push_back(static_cast<uint8_t>(referred.size() << 5));
  for (uint32_t r : referred) {
    if (number <= 256)
      b.push_back(static_cast<uint8_t>(r));
    else if (number <= 65536)
      Put16(b, r);
    else
      Put32(b, r);
  }
  b.push_back(static_cast<uint8_t>(page));
  Put32(b, static_cast<uint32_t>(data.size()));
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

Bytes PageInfo(uint32_t width, uint32_t height, int flags = 0, uint16_t striping = 0) {
  Bytes d;
  Put32(d, width);
  Put32(d, height);
  Put32(d, 0);
  Put32(d, 0);
  d.push_back(static_cast<uint8_t>(flags));
  Put16(d, striping);
  return d;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

TEST(TJBIG2StreamDecoder, EmbeddedStreamWithoutGlobalsStartsAtItsFirstByte) {
  struct Case {
    int flags;
    uint8_t pixel;
  };
  for (Case c : {Case{0, 0}, Case{4, 1}}) {
    TVLXJBIG2Decoder decoder;
    ASSERT_TRUE(decoder.Decode(Segment(0, 48, {}, PageInfo(8, 4, c.flags))));
    EXPECT_EQ(decoder.width(), 8);
    EXPECT_EQ(decoder.height(), 4);
    Bytes row;
    EXPECT_TRUE(decoder.ReadRow(3, row));
    EXPECT_EQ(row, Bytes(8, c.pixel));
  }
}

TEST(TJBIG2StreamDecoder, RowsOutsideThePictureAreZeroAndFalse) {
  TVLXJBIG2Decoder decoder;
  ASSERT_TRUE(decoder.Decode(Segment(0, 48, {}, PageInfo(5, 2, 4))));
  for (int row : {-1, 2}) {
    Bytes bytes;
    EXPECT_FALSE(decoder.ReadRow(row, bytes));
    EXPECT_EQ(bytes, Bytes(5, 0));
  }
}

TEST(TJBIG2StreamDecoder, ReferredToNumbersTakeTheSizeTheSegmentNumberCalls) {
  struct Case {
    uint32_t number;
    uint32_t referred;
  };
  for (Case c : {Case{256, 200}, Case{300, 299}, Case{70000, 69999}}) {
    SCOPED_TRACE(c.number);
    TJBIG2StreamDecoder decoder;
    decoder.DecodeStream(Concat({Segment(c.number, 62, {c.referred}, {1, 2, 3}), Segment(0, 48, {}, PageInfo(3, 3))}));
    ASSERT_EQ(decoder.Headers().size(), 2u);
    EXPECT_EQ(decoder.Headers()[0].referredToSegments, std::vector<uint32_t>{c.referred});
    EXPECT_EQ(decoder.Headers()[1].segmentType, 48);
    EXPECT_NE(decoder.FirstPageBitmap(), nullptr);
  }
}

TEST(TJBIG2StreamDecoder, LongFormReferredToCount) {
  Bytes b;
  Put32(b, 20);
  b.push_back(62);
  Put32(b, (7u << 29) | 9u);  // long form, count 9
  b.insert(b.end(), {0, 0});  // two retention bytes for ten flags
  for (uint8_t r = 1; r <= 9; ++r) b.push_back(r);
  b.push_back(1);
  Put32(b, 0);
  b = Concat({b, Segment(21, 48, {}, PageInfo(2, 2))});
  TJBIG2StreamDecoder decoder;
  decoder.DecodeStream(b);
  ASSERT_EQ(decoder.Headers().size(), 2u);
  EXPECT_EQ(decoder.Headers()[0].referredToCount, 9u);
  EXPECT_EQ(decoder.Headers()[0].retentionFlags.size(), 2u);
  EXPECT_EQ(decoder.Headers()[0].referredToSegments.back(), 9u);
  EXPECT_NE(decoder.FirstPageBitmap(), nullptr);
}

TEST(TJBIG2StreamDecoder, PageOfUnknownHeightStartsWithTheMaximumStripe) {
  TJBIG2StreamDecoder decoder;
  decoder.DecodeStream(Segment(0, 48, {}, PageInfo(10, 0xFFFFFFFF, 0, 0x8040)));
  ASSERT_NE(decoder.FirstPageBitmap(), nullptr);
  EXPECT_EQ(decoder.FirstPageBitmap()->Height(), 64);
  // An end of stripe further down makes the page reach it.
  Bytes row;
  Put32(row, 99);
  TJBIG2StreamDecoder striped;
  striped.DecodeStream(Concat({Segment(0, 48, {}, PageInfo(10, 0xFFFFFFFF, 0, 0x8040)), Segment(1, 50, {}, row)}));
  EXPECT_EQ(striped.FirstPageBitmap()->Height(), 100);
}

TEST(TJBIG2StreamDecoder, EndOfPageGoesOnAndEndOfFileStops) {
  Bytes file = {0x97, 0x4A, 0x42, 0x32, 0x0D, 0x0A, 0x1A, 0x0A, 0x01};
  Put32(file, 1);
  file = Concat({file, Segment(0, 48, {}, PageInfo(4, 4)), Segment(1, 49, {}, {}), Segment(2, 62, {}, {7}),
                 Segment(3, 51, {}, {}), Bytes{0xDE, 0xAD, 0xBE, 0xEF, 0, 0, 0, 0, 0, 0, 0, 0}});
  TJBIG2StreamDecoder decoder;
  decoder.DecodeStream(file);
  EXPECT_EQ(decoder.PageCount(), 1);
  EXPECT_EQ(decoder.Headers().size(), 4u);
  EXPECT_EQ(decoder.Segments().size(), 2u);  // page information and extension; no end-of-page object
  TVLXJBIG2Decoder entry;
  EXPECT_TRUE(entry.Decode(file));
}

TEST(TJBIG2StreamDecoder, RandomAccessReadsAllHeadersThenAllData) {
  Bytes file = {0x97, 0x4A, 0x42, 0x32, 0x0D, 0x0A, 0x1A, 0x0A, 0x02};  // random access, page count open
  Bytes ext = Segment(0, 62, {}, {1, 2, 3, 4, 5});
  Bytes page = Segment(1, 48, {}, PageInfo(6, 3, 4));
  // Headers: everything but the data.
  file = Concat({file, Bytes(ext.begin(), ext.end() - 5), Bytes(page.begin(), page.end() - 19), Segment(2, 51, {}, {}),
                 Bytes{1, 2, 3, 4, 5}, PageInfo(6, 3, 4)});
  TJBIG2StreamDecoder decoder;
  decoder.DecodeStream(file);
  EXPECT_EQ(decoder.PageCount(), -1);
  ASSERT_NE(decoder.FirstPageBitmap(), nullptr);
  EXPECT_EQ(decoder.FirstPageBitmap()->Width(), 6);
  EXPECT_EQ(decoder.FirstPageBitmap()->PixelAt(5, 2), 1);
  TVLXJBIG2Decoder entry;
  EXPECT_TRUE(entry.Decode(file));
}

TEST(TJBIG2StreamDecoder, GlobalSegmentsStayFindableByNumber) {
  TJBIG2StreamDecoder decoder;
  decoder.SetGlobals(Segment(5, 62, {}, {9, 9}));
  decoder.DecodeStream(Segment(6, 48, {5}, PageInfo(2, 2)));
  ASSERT_NE(decoder.SegmentByNumber(5), nullptr);
  EXPECT_EQ(decoder.SegmentByNumber(5)->Header().dataLength, 2);
  EXPECT_NE(decoder.FirstPageBitmap(), nullptr);
}

TEST(TJBIG2StreamDecoder, DamagedStreamsFail) {
  struct Case {
    const char* what;
    Bytes data;
  };
  Bytes hugePage = Segment(0, 48, {}, PageInfo(0x7FFFFFFF, 0x7FFFFFFF));
  Bytes longSegment = Segment(0, 48, {}, PageInfo(4, 4));
  longSegment[10] = 0x40;  // data length far beyond the stream
  Bytes unknownLength = Concat({Segment(0, 48, {}, PageInfo(4, 4)), Segment(1, 62, {}, {1})});
  for (int i = 0; i < 4; ++i) unknownLength[unknownLength.size() - 5 + i] = 0xFF;
  const Case cases[] = {
      {"empty", {}},
      {"no page information", Segment(0, 62, {}, {1})},
      {"page of another page number", Segment(0, 48, {}, PageInfo(4, 4), 2)},
      {"zero width", Segment(0, 48, {}, PageInfo(0, 4))},
      {"huge page", hugePage},
      {"data length past the end", longSegment},
      {"unknown length outside a generic region", unknownLength},
      {"tables and profiles skipped, page follows",
       Concat({Segment(0, 53, {}, {1, 2}), Segment(1, 52, {}, {3}), Segment(2, 48, {}, PageInfo(1, 1))})},
  };
  for (const Case& c : cases) {
    TVLXJBIG2Decoder decoder;
    bool expected = std::string(c.what) == "tables and profiles skipped, page follows";
    EXPECT_EQ(decoder.Decode(c.data), expected) << c.what;
    if (!expected) {
      EXPECT_EQ(decoder.width(), 0) << c.what;
    }
  }
}

Bytes RegionInfo(uint32_t w, uint32_t h, uint32_t x, uint32_t y, int flags) {
  Bytes d;
  Put32(d, w);
  Put32(d, h);
  Put32(d, x);
  Put32(d, y);
  d.push_back(static_cast<uint8_t>(flags));
  return d;
}

TEST(TJBIG2StreamDecoder, RegionsThatCannotBeMadeLeaveThePageAlone) {
  // A refinement region referring to two segments, one referring to a missing intermediate result,
  // and a halftone region without a pattern dictionary: nothing is composed, the decode goes on.
  Bytes refinementTwo = Concat({RegionInfo(4, 4, 0, 0, 4), Bytes{0x01, 0xAA, 0xBB}});
  Bytes halftone = RegionInfo(4, 4, 0, 0, 4);
  halftone.push_back(0);
  for (int i = 0; i < 4; ++i) Put32(halftone, i < 2 ? 1 : 0);
  Put16(halftone, 256);
  Put16(halftone, 0);
  Bytes stream =
      Concat({Segment(0, 48, {}, PageInfo(4, 4, 4)), Segment(1, 62, {}, {1}), Segment(2, 42, {0, 1}, refinementTwo),
              Segment(3, 42, {1}, refinementTwo), Segment(4, 22, {1}, halftone), Segment(5, 22, {}, halftone)});
  TVLXJBIG2Decoder decoder;
  ASSERT_TRUE(decoder.Decode(stream));
  for (int y = 0; y < 4; ++y) {
    Bytes row;
    decoder.ReadRow(y, row);
    EXPECT_EQ(row, Bytes(4, 1)) << "row " << y;
  }
}

// An end-of-file segment without the length field, as some writers leave it, still ends the stream.
TEST(TJBIG2StreamDecoder, EndOfFileWithoutLengthField) {
  Bytes file = {0x97, 0x4A, 0x42, 0x32, 0x0D, 0x0A, 0x1A, 0x0A, 0x01};
  Put32(file, 1);
  Bytes eof = Segment(1, 51, {}, {});
  file = Concat({file, Segment(0, 48, {}, PageInfo(4, 4)), Bytes(eof.begin(), eof.end() - 4)});
  TVLXJBIG2Decoder entry;
  EXPECT_TRUE(entry.Decode(file));
}

// Where the segments of an embedded or sequential stream end (after each segment's data), read
// independently of the decoder; empty for random-access files, which end only at their end.
std::set<size_t> SegmentEnds(const Bytes& d) {
  std::set<size_t> ends;
  size_t at = 0;
  auto need = [&](size_t n) { return at + n <= d.size(); };
  auto u32 = [&](size_t p) {
    return (uint32_t{d[p]} << 24) | (uint32_t{d[p + 1]} << 16) | (uint32_t{d[p + 2]} << 8) | uint32_t{d[p + 3]};
  };
  if (d.size() >= 9 && d[0] == 0x97 && d[1] == 0x4A) {
    if ((d[8] & 1) == 0) return ends;
    at = 9 + ((d[8] & 2) ? 0 : 4);
  }
  while (need(6)) {
    uint32_t number = u32(at);
    int type = d[at + 4] & 0x3F;
    bool bigPage = (d[at + 4] & 0x40) != 0;
    uint32_t count = d[at + 5] >> 5;
    at += 6;
    if (count == 7) {
      if (!need(3)) break;
      count = u32(at - 1) & 0x1FFFFFFF;
      at += 3 + (count + 8) / 8;
    }
    at += count * (number <= 256 ? 1 : number <= 65536 ? 2 : 4) + (bigPage ? 4 : 1);
    if (type == 51) ends.insert(at);
    if (!need(4)) break;
    uint32_t length = u32(at);
    at += 4 + length;
    ends.insert(at);
    if (type == 51) break;
  }
  return ends;
}

// Every cut of every corpus stream fails, apart from cuts that fall exactly between two segments:
// such a prefix is itself a well-formed stream with fewer segments, and is not decoded here.
TEST(TJBIG2StreamDecoder, EveryTruncationOfTheCorpusStreamsFails) {
  const auto& streams = JBIG2CorpusStreams();
  ASSERT_TRUE(testenv::HaveJudge("pdfimages")) << "pdfimages is missing: run scripts/setup";
  ASSERT_FALSE(streams.empty()) << "no JBIG2 stream found in " << testenv::CorpusDir() / "jbig2";
  for (const JBIG2CorpusStream& stream : streams) {
    SCOPED_TRACE(stream.name);
    const std::set<size_t> ends = SegmentEnds(stream.data);
    EXPECT_FALSE(ends.empty());
    for (size_t cut = 0; cut < stream.data.size(); ++cut) {
      if (ends.count(cut)) continue;
      TVLXJBIG2Decoder decoder;
      EXPECT_FALSE(
          decoder.Decode(Bytes(stream.data.begin(), stream.data.begin() + static_cast<long>(cut)), stream.globals))
          << "cut at " << cut;
    }
    const std::set<size_t> globalEnds = SegmentEnds(stream.globals);
    for (size_t cut = 1; cut < stream.globals.size(); ++cut) {
      if (globalEnds.count(cut)) continue;
      TVLXJBIG2Decoder decoder;
      EXPECT_FALSE(
          decoder.Decode(stream.data, Bytes(stream.globals.begin(), stream.globals.begin() + static_cast<long>(cut))))
          << "globals cut at " << cut;
    }
  }
}

// The symbol dictionary of a corpus stream moved into the globals: the text region of the page data
// still finds it by its number, and the picture is the same.
TEST(TJBIG2StreamDecoder, SymbolDictionaryFromTheGlobals) {
  std::optional<JBIG2CorpusStream> stream = JBIG2CorpusStreamNamed("bitmap-symbol");
  ASSERT_TRUE(testenv::HaveJudge("pdfimages")) << "pdfimages is missing: run scripts/setup";
  ASSERT_TRUE(stream.has_value()) << "the stream is missing from " << testenv::CorpusDir() / "jbig2";
  const std::set<size_t> endSet = SegmentEnds(stream->data);
  const std::vector<size_t> ends(endSet.begin(), endSet.end());
  ASSERT_EQ(ends.size(), 3u);  // page information, symbol dictionary, text region
  const Bytes& d = stream->data;
  Bytes globals(d.begin() + static_cast<long>(ends[0]), d.begin() + static_cast<long>(ends[1]));
  Bytes page = Concat({Bytes(d.begin(), d.begin() + static_cast<long>(ends[0])),
                       Bytes(d.begin() + static_cast<long>(ends[1]), d.end())});
  TVLXJBIG2Decoder whole, split;
  ASSERT_TRUE(whole.Decode(d));
  ASSERT_TRUE(split.Decode(page, globals));
  ASSERT_EQ(split.height(), whole.height());
  for (int y = 0; y < whole.height(); ++y) {
    Bytes a, b;
    whole.ReadRow(y, a);
    split.ReadRow(y, b);
    ASSERT_EQ(a, b) << "row " << y;
  }
  TVLXJBIG2Decoder withoutGlobals;
  ASSERT_TRUE(withoutGlobals.Decode(page));  // the text region's dictionary is missing: not decoded
  Bytes row;
  long black = 0;
  for (int y = 0; y < withoutGlobals.height(); ++y) {
    withoutGlobals.ReadRow(y, row);
    for (uint8_t v : row) black += v;
  }
  EXPECT_EQ(black, 0);
}

// MMR-coded all-white rows: each row is one vertical-mode code 1 against the all-white row above.
Bytes WhiteMmrRows(int rows, bool endOfBlock) {
  std::vector<bool> bits(static_cast<size_t>(rows), true);
  if (endOfBlock)
    for (int k = 0; k < 2; ++k)
      for (int i = 0; i < 12; ++i) bits.push_back(i == 11);
  Bytes out((bits.size() + 7) / 8, 0);
  for (size_t i = 0; i < bits.size(); ++i)
    if (bits[i]) out[i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
  return out;
}

// A pattern dictionary of eight all-white 2 x 2 patterns, MMR-coded.
Bytes WhitePatterns() {
  Bytes d = {0x01, 2, 2};
  Put32(d, 7);
  return Concat({d, WhiteMmrRows(2, false)});
}

// An MMR halftone region over the patterns whose Gray-coded planes are all 0: every cell draws
// pattern 0 (white) with REPLACE over the region's default black.
Bytes WhiteHalftone(uint32_t w, uint32_t h, uint32_t x, uint32_t y, uint32_t gridW, uint32_t gridH) {
  Bytes d = RegionInfo(w, h, x, y, 0);
  d.push_back(0x80 | (4 << 4) | 0x01);
  Put32(d, gridW);
  Put32(d, gridH);
  Put32(d, 0);
  Put32(d, 0);
  Put16(d, 512);
  Put16(d, 0);
  if (gridW < 100000 && gridH < 100000)
    for (int plane = 0; plane < 3; ++plane) d = Concat({d, WhiteMmrRows(static_cast<int>(gridH), true)});
  return d;
}

// A striped page of nine halftone regions with large grids: the grids, planes and regions of all
// nine together exceed what one decode may hold at once, but only one region's are alive at a time.
TEST(TJBIG2StreamDecoder, StripedHalftonePageCountsOnlyWhatIsAlive) {
  const uint32_t stripe = 244;
  Bytes stream =
      Concat({Segment(0, 48, {}, PageInfo(1700, 0xFFFFFFFF, 0, 0x8000 | stripe)), Segment(1, 16, {}, WhitePatterns())});
  uint32_t number = 2;
  for (uint32_t k = 0; k < 9; ++k) {
    stream = Concat({stream, Segment(number, 22, {1}, WhiteHalftone(1700, stripe, 0, k * stripe, 814, 814))});
    Bytes row;
    Put32(row, (k + 1) * stripe - 1);
    stream = Concat({stream, Segment(number + 1, 50, {}, row)});
    number += 2;
  }
  Bytes last;
  Put32(last, 2199);
  stream = Concat({stream, Segment(number, 50, {}, last)});
  TVLXJBIG2Decoder decoder;
  ASSERT_TRUE(decoder.Decode(stream));
  ASSERT_EQ(decoder.width(), 1700);
  ASSERT_EQ(decoder.height(), 2200);
  Bytes covered(1700, 1), below(1700, 0);
  std::fill(covered.begin(), covered.begin() + 1628, 0);  // 814 cells of 2 pixels
  for (int y = 0; y < 2200; ++y) {
    Bytes row;
    decoder.ReadRow(y, row);
    ASSERT_EQ(row, y < 9 * static_cast<int>(stripe) ? covered : below) << "row " << y;
  }
}

// Sizes near 2^32 on both sides: refused as damaged data, their product never formed in 64 bits.
TEST(TJBIG2StreamDecoder, HugeSidesAreRefusedWithoutOverflow) {
  const uint32_t big = 0xFFFFFFFFu;
  Bytes generic = Concat({RegionInfo(big, big, 0, 0, 0), Bytes{0x01}});  // MMR, no data
  const struct {
    const char* what;
    Bytes data;
  } cases[] = {
      {"page", Segment(0, 48, {}, PageInfo(big, big))},
      {"page of known height", Segment(0, 48, {}, PageInfo(big, big - 1))},
      {"page of unknown height", Segment(0, 48, {}, PageInfo(big, big, 0, 0xFFFF))},
      {"generic region", Concat({Segment(0, 48, {}, PageInfo(4, 4)), Segment(1, 38, {}, generic)})},
      {"halftone region", Concat({Segment(0, 48, {}, PageInfo(4, 4)), Segment(1, 16, {}, WhitePatterns()),
                                  Segment(2, 22, {1}, WhiteHalftone(big, big, 0, 0, 4, 4))})},
      {"halftone grid", Concat({Segment(0, 48, {}, PageInfo(4, 4)), Segment(1, 16, {}, WhitePatterns()),
                                Segment(2, 22, {1}, WhiteHalftone(4, 4, 0, 0, big, big))})},
  };
  for (const auto& c : cases) {
    TVLXJBIG2Decoder decoder;
    EXPECT_FALSE(decoder.Decode(c.data)) << c.what;
    EXPECT_EQ(decoder.width(), 0) << c.what;
  }
}

}  // namespace
