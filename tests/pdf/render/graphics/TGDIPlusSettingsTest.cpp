#include "pdf/render/graphics/TGDIPlusSettings.h"

#include <gtest/gtest.h>

#include "pdf/render/graphics/ImageEncoders.h"

namespace {

TGDIPlusSettings Settings(bool antiAlias, bool keepImageQuality, std::string file = "gdiplus.dll") {
  TGDIPlusSettings s;
  s.libraryFile = std::move(file);
  s.flags[0] = antiAlias;
  s.flags[3] = keepImageQuality;
  return s;
}

TEST(TGDIPlusSettings, TheSwitchesChooseTheDrawingAndImageModes) {
  using I = TPDFInterpolation;
  struct Case {
    bool antiAlias, keep;
    TPDFQualityModes drawing, image;
  };
  const Case cases[] = {
      {true, false, {true, I::Bicubic, true}, {false, I::NearestNeighbor, true}},
      {true, true, {true, I::Bicubic, true}, {true, I::Bicubic, true}},
      {false, false, {false, I::NearestNeighbor, true}, {false, I::NearestNeighbor, true}},
      {false, true, {false, I::NearestNeighbor, true}, {false, I::NearestNeighbor, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "aa " << c.antiAlias << " keep " << c.keep);
    const TGDIPlusSettings s = Settings(c.antiAlias, c.keep);
    EXPECT_EQ(DrawingModes(s), c.drawing);
    EXPECT_EQ(ImageModes(s), c.image);
  }
}

TEST(TGDIPlusSettings, DefaultsAndTheCallerStartedName) {
  const TGDIPlusSettings defaults;
  EXPECT_TRUE(defaults.AntiAlias());
  EXPECT_TRUE(defaults.GDIPlusPageOutput());
  EXPECT_FALSE(defaults.KeepImageQuality());
  EXPECT_FALSE(defaults.LazyInit());
  EXPECT_TRUE(Settings(true, false, "LazyInit").LazyInit());
  EXPECT_FALSE(Settings(true, false, "lazyinit").LazyInit());
}

TEST(FindImageEncoder, MatchesTheMimeTypeExactly) {
  using F = platform::ImageFormat;
  struct Case {
    const char* mime;
    bool found;
    F format;
  };
  const Case cases[] = {
      {"image/bmp", true, F::Bmp},      {"image/png", true, F::Png},       {"image/tiff", true, F::Tiff},
      {"image/jpeg", true, F::Jpeg},    {"image/gif", true, F::Gif},       {"image/PNG", false, F::Unknown},
      {"Image/bmp", false, F::Unknown}, {"image/png ", false, F::Unknown}, {"", false, F::Unknown},
  };
  for (const Case& c : cases) {
    TPDFImageEncoder encoder{F::Jpeg};
    EXPECT_EQ(FindImageEncoder(c.mime, encoder), c.found) << c.mime;
    EXPECT_EQ(encoder.format, c.format) << c.mime;
  }
}

}  // namespace
