// Text drawn through the raster device with the document's glyph masks against the same text with
// every string's outlines filled: curved glyphs (a ring with a counter) and glyphs that reach into their
// neighbour, upright, turned, slanted and at positions between pixels. Text up to display size comes
// from the masks, close to the fill; display text is filled exactly where it stands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "pdf/render/device/TRasterDevice.h"
#include "pdf/render/fonts/TVellixFontCollection.h"
#include "pdf/render/interpreter/ContentRun.h"
#include "pdf/render/interpreter/VellixRenderer.h"
#include "tests/pdf/render/fonts/FontTestSupport.h"
#include "tests/pdf/render/render_test_objects.h"

namespace {

// Glyph 1 ("A") is a ring drawn with quadratic curves, its counter wound the other way; glyph 2 ("B")
// a slanted bar 900 units wide on an advance of 600, so that it overlaps the glyph after it.
std::string RingAndBarFont() {
  using namespace fonttest;
  FontBuilder font;
  const std::string ring = SimpleGlyph({7, 15}, {{500, 0, true},
                                                 {900, 0, false},
                                                 {900, 400, true},
                                                 {900, 800, false},
                                                 {500, 800, true},
                                                 {100, 800, false},
                                                 {100, 400, true},
                                                 {100, 0, false},
                                                 {500, 200, true},
                                                 {300, 200, false},
                                                 {300, 400, true},
                                                 {300, 600, false},
                                                 {500, 600, true},
                                                 {700, 600, false},
                                                 {700, 400, true},
                                                 {700, 200, false}});
  const std::string bar = SimpleGlyph({3}, {{0, 0, true}, {650, 0, true}, {900, 700, true}, {250, 700, true}});
  font.glyphs = {"", ring, bar};
  font.advances = {0, 800, 600};
  font.tables["cmap"] = CmapTable({{3, 1, CmapFormat4({{0x41, 0x42, static_cast<int16_t>(1 - 0x41)}})}});
  return font.Build();
}

constexpr const char* kResources = "<< /Font << /F1 12 0 R >> >>";

struct TextPicture {
  TVellixFontCollection fonts;
  rendertest::Objects objects;
  TVellixRenderer renderer{fonts};
  platform::Bitmap bitmap{240, 160, platform::PixelFormat::Bgr24};
  TPDFPinxel canvas;

  TextPicture() {
    fonttest::UseTestFontConfig();
    fonts.SetLoadFontPrograms(true);
    bitmap.Fill(0xFFFFFFFFu);
    canvas.AttachCanvas(bitmap, renderer.settings);
    objects.Stream("<< >>", RingAndBarFont(), 10);
    objects.Add(11,
                "<< /Type /FontDescriptor /FontName /Ring /Flags 32 /FontBBox [0 0 1000 1000] /ItalicAngle 0"
                " /Ascent 800 /Descent -200 /CapHeight 800 /StemV 80 /FontFile2 10 0 R >>");
    objects.Add(12,
                "<< /Type /Font /Subtype /TrueType /BaseFont /Ring /FirstChar 65 /LastChar 66 /Widths [800 600]"
                " /Encoding /WinAnsiEncoding /FontDescriptor 11 0 R >>");
  }

  // Draws the content with the glyph masks of the document's fonts, or with every outline filled.
  void Draw(const std::string& content, bool masks) {
    TRasterDevice device(canvas, masks ? &fonts.GlyphMasks : nullptr);
    TContentRun run(renderer, device, PDFCast<TPDFDictionary>(objects.Parse(kResources)));
    size_t position = 0;
    run.Run(content, position);
    canvas.Flush();
  }
};

// The largest difference of one channel.
int MaxDifference(const platform::Bitmap& a, const platform::Bitmap& b) {
  int most = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width() * 3; ++x)
      most = std::max(most, std::abs(int(a.Scanline(y)[x]) - int(b.Scanline(y)[x])));
  return most;
}

// The summed difference of the pictures against the ink of the second one.
double InkDifference(const platform::Bitmap& a, const platform::Bitmap& b) {
  double difference = 0, ink = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width() * 3; ++x) {
      difference += std::abs(int(a.Scanline(y)[x]) - int(b.Scanline(y)[x]));
      ink += 255 - b.Scanline(y)[x];
    }
  return ink > 0 ? difference / ink : 0;
}

bool Inked(const platform::Bitmap& picture) {
  for (int y = 0; y < picture.Height(); ++y)
    for (int x = 0; x < picture.Width(); ++x)
      if ((picture.GetPixel(x, y) & 0xFFFFFF) != 0xFFFFFF) return true;
  return false;
}

// The content drawn with the glyph masks allowed and with every glyph filled from its outline.
void DrawBothWays(const char* content, TextPicture& masked, TextPicture& filled) {
  masked.Draw(content, true);
  filled.Draw(content, false);
  EXPECT_TRUE(Inked(filled.bitmap));
}

TEST(GlyphMasks, DisplayTextIsDrawnExactlyAsItsOutlinesFill) {
  // Ems above 64 pixels, strings starting between pixels: no masks, the string's outline filled.
  const char* const cases[] = {
      "0 0 0.5 rg BT /F1 70 Tf 1 0 0 1 10.3 40.71 Tm (ABA) Tj ET",
      "BT /F1 72 Tf 0 1 -1 0 150.4 5.2 Tm (ABB) Tj ET",
      "BT /F1 66 Tf 1 0 0.31 1 10.61 60.13 Tm [(AB) -37.5 (A)] TJ ET",
      "BT /F1 100 Tf 1 0 0 0.9 3.3 40.45 Tm (BA) Tj ET",
  };
  for (const char* content : cases) {
    SCOPED_TRACE(content);
    TextPicture masked, filled;
    DrawBothWays(content, masked, filled);
    EXPECT_EQ(MaxDifference(masked.bitmap, filled.bitmap), 0);
    EXPECT_EQ(masked.fonts.GlyphMasks.Count(), 0u);
  }
}

TEST(GlyphMasks, TextUpToDisplaySizeComesFromMasksCloseToTheFill) {
  // Body sizes of 17 to 40 pixels an em and small text: upright, turned, slanted, stretched, strings
  // starting between pixels, glyphs reaching into their neighbours.
  const char* const cases[] = {
      "0 0 0.5 rg BT /F1 24 Tf 1 0 0 1 10.3 20.71 Tm (ABABBA) Tj 0 30.37 Td (BBAAB) Tj ET",
      "BT /F1 17 Tf 1 0 0 1 5.55 100.4 Tm [(AB) -37.5 (ABB) 12.25 (A)] TJ ET",
      "BT /F1 20 Tf 0 1 -1 0 120.4 10.2 Tm (ABBAB) Tj ET",
      "BT /F1 20 Tf 0 -1 1 0 150.6 140.9 Tm (ABBAB) Tj ET",
      "BT /F1 22 Tf 1 0 0.31 1 10.61 60.13 Tm (ABABAB) Tj ET",
      "BT /F1 20 Tf 0.866 0.5 -0.5 0.866 30.2 20.9 Tm (ABAB) Tj ET",
      "BT /F1 40 Tf 1 0 0 0.5 3.3 120.45 Tm (BAB) Tj ET",
      "BT /F1 9 Tf 1 0 0 1 10.3 20.71 Tm (AAAAAAAAA) Tj 0 10.37 Td (AAAAAAA) Tj ET",
      "BT /F1 12 Tf 0 1 -1 0 120.4 10.2 Tm (AAAAAAAAA) Tj ET",
      "BT /F1 14 Tf 1 0 0.31 1 10.61 60.13 Tm (AAAAAAA) Tj ET",
  };
  for (const char* content : cases) {
    SCOPED_TRACE(content);
    TextPicture masked, filled;
    DrawBothWays(content, masked, filled);
    EXPECT_GT(masked.fonts.GlyphMasks.Count(), 0u);
    // The masks cover by exact area where Cairo samples 15 rows a pixel, stand up to a 64th of a pixel
    // from their glyph's place, and where two glyphs meet in a pixel their coverages are composited
    // rather than united: a pixel may differ by a third at most, and on the whole the ink by little.
    EXPECT_LE(MaxDifference(masked.bitmap, filled.bitmap), 255 / 3);
    EXPECT_LE(InkDifference(masked.bitmap, filled.bitmap), 0.03);
  }
}

}  // namespace
