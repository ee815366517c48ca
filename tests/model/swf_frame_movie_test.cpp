// Movies made to show one frame of another: their tags read back as the frame asks, and the header
// they carry stays a valid movie's.
#include "model/SWFFrameMovie.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <vector>

#include "model/SWFStreamReader.h"
#include "swf_builder.h"

namespace {

struct ReadTag {
  unsigned code;
  std::string data;
};

// The movie's header facts and its tags.
std::vector<ReadTag> TagsOf(const std::string& movie, TSWFStreamReader& reader) {
  std::istringstream in(movie);
  reader.LoadFromStream(in);
  const std::string& body = reader.GetBody();
  std::vector<ReadTag> tags;
  for (size_t at = 0; at + 2 <= body.size();) {
    const unsigned word = uint8_t(body[at]) | unsigned(uint8_t(body[at + 1])) << 8;
    size_t length = word & 0x3F, data = at + 2;
    if (length == 0x3F) {
      length = uint8_t(body[at + 2]) | size_t(uint8_t(body[at + 3])) << 8 | size_t(uint8_t(body[at + 4])) << 16 |
               size_t(uint8_t(body[at + 5])) << 24;
      data = at + 6;
    }
    tags.push_back({word >> 6, body.substr(data, length)});
    if (word >> 6 == 0) break;
    at = data + length;
  }
  return tags;
}

std::vector<testswf::Box> Boxes(int count) {
  std::vector<testswf::Box> boxes;
  for (int k = 0; k < count; ++k) boxes.push_back({10 + 20 * k, 10, 15, 30});
  return boxes;
}

TEST(SWFFrameMovie, ActionScript2MoviesGoToTheirFrameAndSaySo) {
  struct Case {
    int frames, asked, shown;
  };
  for (const Case c : {Case{12, 10, 10}, Case{5, 10, 4}, Case{12, -3, 0}}) {
    SCOPED_TRACE(std::to_string(c.frames) + " frames, frame " + std::to_string(c.asked));
    const std::string movie = testswf::FramesMovie(300, 100, Boxes(c.frames));
    const std::optional<TSWFFrameMovie> made = MakeSWFFrameMovie(movie, c.asked);
    ASSERT_TRUE(made.has_value());
    EXPECT_TRUE(made->reportsFrame);
    TSWFStreamReader reader;
    const std::vector<ReadTag> tags = TagsOf(made->movie, reader);
    EXPECT_FALSE(reader.Compressed());
    EXPECT_EQ(reader.FileLength(), made->movie.size());
    EXPECT_EQ(reader.FrameCount(), c.frames);
    // The first frame's own tags, then the actions.
    size_t firstShow = 0;
    while (firstShow < tags.size() && tags[firstShow].code != 1) ++firstShow;
    ASSERT_LT(firstShow, tags.size());
    ASSERT_GT(firstShow, 0u);
    const ReadTag& actions = tags[firstShow - 1];
    EXPECT_EQ(actions.code, 12u);
    // this.onEnterFrame = function () { trace(report); }, the goto, stop, trace(report), end.
    const std::string report = std::string{char(0x96), char(std::strlen(kSWFFrameReport) + 2), 0, 0} + kSWFFrameReport +
                               std::string{0, char(0x26)};
    const std::string expected =
        std::string{char(0x96), 6, 0, 0} + "this" + std::string{0, char(0x1C)} + std::string{char(0x96), 14, 0, 0} +
        "onEnterFrame" + std::string(1, 0) + std::string{char(0x9B), 5, 0, 0, 0, 0, char(report.size()), 0} + report +
        std::string{char(0x4F), char(0x81), 2, 0, char(c.shown), 0, char(0x07)} + report + std::string(1, 0);
    EXPECT_EQ(SWFFrameActions(c.shown), expected);
    EXPECT_EQ(actions.data, expected);
    // Everything else as it was.
    TSWFStreamReader original;
    std::vector<ReadTag> before = TagsOf(movie, original);
    before.insert(before.begin() + std::ptrdiff_t(firstShow - 1), actions);
    ASSERT_EQ(tags.size(), before.size());
    for (size_t i = 0; i < tags.size(); ++i) EXPECT_EQ(tags[i].data, before[i].data) << i;
  }
}

TEST(SWFFrameMovie, ActionScript3MoviesGatherTheirTimelineUpToTheFrame) {
  std::string movie = testswf::FramesMovie(300, 100, Boxes(12));
  // FileAttributes is the first tag after the 21-byte header: its flags byte says ActionScript 3.
  ASSERT_EQ(uint8_t(movie[21]), ((69u << 6) | 4) & 0xFF);
  movie[23] = char(0x08);
  const std::optional<TSWFFrameMovie> made = MakeSWFFrameMovie(movie, 10);
  ASSERT_TRUE(made.has_value());
  EXPECT_FALSE(made->reportsFrame);
  TSWFStreamReader reader;
  const std::vector<ReadTag> tags = TagsOf(made->movie, reader);
  EXPECT_EQ(reader.FrameCount(), 1);
  std::vector<unsigned> codes;
  for (const ReadTag& t : tags) codes.push_back(t.code);
  // Shapes 1 to 11 defined, placed and removed in turn, one frame end after the eleventh, and End.
  EXPECT_EQ(std::count(codes.begin(), codes.end(), 1u), 1);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), 2u), 11);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), 12u), 0);
  ASSERT_GE(codes.size(), 2u);
  EXPECT_EQ(codes[codes.size() - 2], 1u);
  EXPECT_EQ(codes.back(), 0u);
}

TEST(SWFFrameMovie, CompressedMoviesAndDamagedOnes) {
  const std::string movie = testswf::FramesMovie(300, 100, Boxes(3));
  // The same movie as "CWS": everything after the first 8 bytes deflated.
  uLongf size = compressBound(uLong(movie.size()));
  std::string packed(size, '\0');
  ASSERT_EQ(compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(movie.data() + 8),
                     uLong(movie.size() - 8)),
            Z_OK);
  const std::string cws = "CWS" + movie.substr(3, 5) + packed.substr(0, size);
  const std::optional<TSWFFrameMovie> fromCompressed = MakeSWFFrameMovie(cws, 2);
  const std::optional<TSWFFrameMovie> fromPlain = MakeSWFFrameMovie(movie, 2);
  ASSERT_TRUE(fromCompressed && fromPlain);
  EXPECT_EQ(fromCompressed->movie, fromPlain->movie);
  EXPECT_FALSE(MakeSWFFrameMovie(movie.substr(0, movie.size() / 2), 2).has_value());
  EXPECT_FALSE(MakeSWFFrameMovie("not a movie", 2).has_value());
}

}  // namespace
