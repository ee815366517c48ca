// Bitmaps without pixels in every segment kind (jbig2_empty_streams.h): a stream holding them decodes to
// the page its other segments draw; only a page without pixels fails, and it fails cleanly. jbig2dec
// refuses every bitmap without pixels (and reads a page of unknown height otherwise), so it judges only
// the streams the expected pages are drawn with.
#include <gtest/gtest.h>

#include "jbig2_empty_streams.h"
#include "jbig2_judge.h"
#include "judges.h"
#include "test_env.h"

namespace {

using namespace jbig2test;

class EmptyBitmaps : public ::testing::TestWithParam<EmptyBitmapStream> {};

TEST_P(EmptyBitmaps, DecodeToTheRestOfThePage) {
  const EmptyBitmapStream& c = GetParam();
  bool ok = false;
  const Bitmap page = Decoded(c.stream, &ok);
  ASSERT_EQ(ok, c.page.has_value());
  if (!c.page) return;
  EXPECT_EQ(Picture(page), Picture(*c.page));
  if (!c.judged) return;
  ASSERT_TRUE(testenv::HaveJudge("jbig2dec")) << "jbig2dec is missing: run scripts/setup";
  std::string message;
  EXPECT_EQ(Picture(Jbig2decPage(c.stream, &message)), Picture(*c.page)) << message;
}

INSTANTIATE_TEST_SUITE_P(EverySegmentKind, EmptyBitmaps, ::testing::ValuesIn(EmptyBitmapStreams()),
                         [](const ::testing::TestParamInfo<EmptyBitmapStream>& info) { return info.param.name; });

}  // namespace
