#include "pdf/render/graphics/TPDFGenericShape.h"

#include <gtest/gtest.h>

#include "RecordingCanvas.h"

namespace {

using Calls = std::vector<std::string>;

TEST(TPDFGenericShape, RecordsCommandsWithTheirPointsInOrder) {
  TPDFGenericShape shape;
  shape.MoveTo(1, 2);
  shape.LineTo(3, 4);
  shape.CurveTo(5, 6, 7, 8, 9, 10);
  shape.QuadCurveTo(11, 12, 13, 14);
  shape.ClosePath();
  ASSERT_EQ(shape.Count(), 5);
  const uint8_t kinds[] = {1, 2, 3, 4, 5};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(shape.Command(i).kind, kinds[i]) << i;
  EXPECT_EQ(shape.Command(2).coords, (std::array<double, 6>{5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(shape.Command(3).coords, (std::array<double, 6>{11, 12, 13, 14, 0, 0}));
}

TEST(TPDFGenericShape, GrowsByTwentyOnceTheCountReachesTheCapacity) {
  TPDFGenericShape shape;
  EXPECT_EQ(shape.Capacity(), 20);
  struct Step {
    int appended;
    int capacity;
  };
  const Step steps[] = {{1, 20}, {19, 20}, {20, 40}, {21, 40}, {39, 40}, {40, 60}};
  int done = 0;
  for (const Step& step : steps) {
    while (done < step.appended) {
      shape.LineTo(done, done);
      ++done;
    }
    EXPECT_EQ(shape.Count(), step.appended);
    EXPECT_EQ(shape.Capacity(), step.capacity) << "after " << step.appended;
    EXPECT_GT(shape.Capacity(), shape.Count());
  }
  EXPECT_EQ(shape.Command(39).coords[0], 39);
}

TEST(TPDFGenericShape, ReplayTransformsEveryPointAndCallsTheSameNumberedOperation) {
  TPDFGenericShape shape;
  shape.MoveTo(1, 2);
  shape.LineTo(3, 4);
  shape.CurveTo(1, 0, 0, 1, 1, 1);
  shape.QuadCurveTo(2, 0, 0, 2);
  shape.ClosePath();
  for (uint8_t kind : {0, 6, 7, 8, 9, 200}) shape.Append({kind, {1, 1, 1, 1, 1, 1}});

  struct Case {
    const char* name;
    TPDFMatrix matrix;
    Calls want;
  };
  const Case cases[] = {
      {"identity",
       kIdentityMatrix,
       {"MoveTo 1 2", "LineTo 3 4", "CurveTo 1 0 0 1 1 1", "QuadCurveTo 2 0 0 2", "ClosePath", "BeginPath",
        "StrokePath", "FillPath", "FillStrokePath"}},
      {"glyph space to device",
       TPDFMatrix{0.5, 0, 0, -0.5, 100, 200},
       {"MoveTo 100.5 199", "LineTo 101.5 198", "CurveTo 100.5 200 100 199.5 100.5 199.5",
        "QuadCurveTo 101 200 100 199", "ClosePath", "BeginPath", "StrokePath", "FillPath", "FillStrokePath"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingCanvas canvas;
    ReplayShape(canvas, shape, c.matrix);
    EXPECT_EQ(canvas.calls, c.want);
  }
}

TEST(TPDFGenericShape, ReplayingAnEmptyShapeCallsNothing) {
  RecordingCanvas canvas;
  ReplayShape(canvas, TPDFGenericShape{}, TPDFMatrix{2, 0, 0, 2, 5, 5});
  EXPECT_TRUE(canvas.calls.empty());
}

}  // namespace
