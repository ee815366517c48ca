#include "production/PdfLinkGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

struct Case {
  std::string name;
  TPdfBox link, visible;
  int rotation;
  TPageRect picture, expected;
};

TEST(PdfLinkGeometry, LinkBoxesFollowThePicturesScaleCropAndTurn) {
  const TPdfBox page{0, 0, 600, 800};
  const TPdfBox link{100, 700, 200, 760};
  const std::vector<Case> cases = {
      {"upright, picture at half size and moved", link, page, 0, {10, 20, 300, 400}, {60, 40, 50, 30}},
      {"turned clockwise", link, page, 90, {0, 0, 800, 600}, {700, 100, 60, 100}},
      {"upside down", link, page, 180, {0, 0, 600, 800}, {400, 700, 100, 60}},
      {"turned anticlockwise", link, page, 270, {0, 0, 800, 600}, {40, 400, 60, 100}},
      {"negative turn", link, page, -90, {0, 0, 800, 600}, {40, 400, 60, 100}},
      {"a full turn is none", link, page, 360, {0, 0, 600, 800}, {100, 40, 100, 60}},
      {"crop box", {100, 700, 200, 720}, {50, 50, 562, 742}, 0, {0, 0, 512, 692}, {50, 22, 100, 20}},
      {"corners in any order", {200, 760, 100, 700}, {600, 800, 0, 0}, 0, {0, 0, 600, 800}, {100, 40, 100, 60}},
      {"cut to the shown page", {-50, 700, 100, 760}, page, 0, {0, 0, 600, 800}, {0, 40, 100, 60}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TPageRect r;
    ASSERT_TRUE(LinkRectOnBookPage(c.link, c.visible, c.rotation, c.picture, r));
    EXPECT_NEAR(r.left, c.expected.left, 1e-9);
    EXPECT_NEAR(r.top, c.expected.top, 1e-9);
    EXPECT_NEAR(r.width, c.expected.width, 1e-9);
    EXPECT_NEAR(r.height, c.expected.height, 1e-9);
  }
}

TEST(PdfLinkGeometry, NothingLeftOrUnusableNumbersGiveNoLink) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const TPdfBox page{0, 0, 600, 800};
  const TPageRect picture{0, 0, 600, 800};
  TPageRect r;
  EXPECT_FALSE(LinkRectOnBookPage({700, 10, 800, 20}, page, 0, picture, r));  // beside the page
  EXPECT_FALSE(LinkRectOnBookPage({100, 10, 100, 20}, page, 0, picture, r));  // no width
  EXPECT_FALSE(LinkRectOnBookPage({nan, 10, 100, 20}, page, 0, picture, r));
  EXPECT_FALSE(LinkRectOnBookPage({0, 10, inf, 20}, page, 0, picture, r));
  EXPECT_FALSE(LinkRectOnBookPage({0, 10, 100, 20}, {0, 0, 0, 0}, 0, picture, r));
  EXPECT_FALSE(LinkRectOnBookPage({0, 10, 100, 20}, page, 0, {0, 0, 0, 800}, r));
}

TEST(PdfLinkGeometry, TheCropBoxIsCutToTheMediaBox) {
  const TPdfBox shown = VisiblePageBox({0, 0, 612, 792}, {-20, 50, 700, 742});
  EXPECT_EQ((std::vector<double>{shown.left, shown.bottom, shown.right, shown.top}),
            (std::vector<double>{0, 50, 612, 742}));
  // A crop box apart from the media box shows the media box.
  const TPdfBox apart = VisiblePageBox({0, 0, 612, 792}, {700, 800, 900, 1000});
  EXPECT_EQ((std::vector<double>{apart.left, apart.bottom, apart.right, apart.top}),
            (std::vector<double>{0, 0, 612, 792}));
}

}  // namespace
