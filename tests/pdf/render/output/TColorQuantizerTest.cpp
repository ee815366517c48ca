#include "pdf/render/output/TColorQuantizer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

platform::Bitmap Row(const std::vector<uint32_t>& colours) {
  platform::Bitmap picture(int(colours.size()), 1, platform::PixelFormat::Bgr24);
  for (size_t x = 0; x < colours.size(); ++x) picture.SetPixel(int(x), 0, colours[x]);
  return picture;
}

uint32_t Rgb(uint8_t r, uint8_t g, uint8_t b) { return platform::MakeArgb(255, r, g, b); }

TEST(ColorQuantizer, ReducesDeepestNewestFirstAndAveragesDownwards) {
  struct Case {
    const char* name;
    int maxColors;
    std::vector<uint32_t> colours;
    std::vector<uint32_t> palette;  // the colours found, in tree order
    std::vector<int> indices;
  } cases[] = {
      // Blue's own branch (child 1) comes before red's (child 4); the two reds differ only in their
      // last bit, so their node is merged: (200 + 201) div 2 = 200.
      {"merge two reds",
       2,
       {Rgb(200, 0, 0), Rgb(201, 0, 0), Rgb(0, 0, 255)},
       {Rgb(0, 0, 255), Rgb(200, 0, 0)},
       {1, 1, 0}},
      // Five colours in five top branches: only the root can merge them, into one average.
      {"merge at the root",
       4,
       {Rgb(0, 0, 0), Rgb(255, 255, 255), Rgb(255, 0, 0), Rgb(0, 255, 0), Rgb(0, 0, 255)},
       {Rgb(102, 102, 102)},
       {0, 0, 0, 0, 0}},
      {"no reduction",
       256,
       {Rgb(9, 9, 9), Rgb(1, 1, 1), Rgb(0, 0, 0), Rgb(1, 1, 1)},
       {Rgb(0, 0, 0), Rgb(1, 1, 1), Rgb(9, 9, 9)},
       {2, 1, 0, 1}},
  };
  for (const Case& c : cases) {
    TColorQuantizer quantizer(c.maxColors, 8);
    const platform::Bitmap result = quantizer.Quantize(Row(c.colours));
    ASSERT_EQ(result.Format(), platform::PixelFormat::Indexed8) << c.name;
    ASSERT_EQ(result.Palette().size(), 256u);
    for (size_t i = 0; i < c.palette.size(); ++i) EXPECT_EQ(result.Palette()[i], c.palette[i]) << c.name << " " << i;
    EXPECT_EQ(result.Palette()[c.palette.size()], Rgb(0, 0, 0)) << "unused entries are black";
    for (size_t x = 0; x < c.indices.size(); ++x) EXPECT_EQ(result.GetIndex(int(x), 0), c.indices[x]) << c.name;
    EXPECT_EQ(quantizer.LeafCount(), int(c.palette.size())) << c.name;
  }
}

TEST(ColorQuantizer, ManyColoursStayWithinTheBudgetAndNearTheSource) {
  platform::Bitmap picture(300, 200, platform::PixelFormat::Bgr24);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 300; ++x)
      picture.SetPixel(x, y, Rgb(uint8_t(x * 255 / 299), uint8_t(y * 255 / 199), uint8_t((x + y) / 2)));
  TColorQuantizer quantizer(256, 8);
  const platform::Bitmap result = quantizer.Quantize(picture);
  EXPECT_LE(quantizer.LeafCount(), 256);
  double error = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 300; ++x) {
      const uint32_t a = picture.GetPixel(x, y), b = result.GetPixel(x, y);
      for (int shift : {0, 8, 16}) error += std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF));
    }
  EXPECT_LT(error / (300.0 * 200 * 3), 12.0) << "mean error per channel";
}

TEST(FastColorLookup, NearestByChannelSumsPerCell) {
  // (0,0,0) and (1,1,1) share a cell: each keeps its own entry. (6,6,6) is in that cell too but in
  // no entry: it takes the cell's first claim.
  TFastColorLookup lookup({Rgb(0, 0, 0), Rgb(1, 1, 1), Rgb(200, 10, 10), Rgb(10, 200, 10)});
  struct Case {
    uint8_t r, g, b;
    int index;
  } cases[] = {{0, 0, 0, 0}, {1, 1, 1, 1}, {6, 6, 6, 0}, {190, 30, 20, 2}, {100, 100, 5, 2}, {5, 220, 0, 3}};
  for (const Case& c : cases)
    EXPECT_EQ(lookup.Lookup(c.r, c.g, c.b), c.index) << int(c.r) << "," << int(c.g) << "," << int(c.b);
  // A tie goes to the first entry; the answer is then kept for the whole cell.
  TFastColorLookup tie({Rgb(0, 0, 100), Rgb(0, 0, 140)});
  EXPECT_EQ(tie.Lookup(0, 0, 120), 0);
  EXPECT_EQ(tie.Lookup(0, 0, 127), 0);
}

}  // namespace
