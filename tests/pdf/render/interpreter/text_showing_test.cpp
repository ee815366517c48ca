// Text operators of the content interpreter: the text state they leave, what they paint with a small
// TrueType font and a Type 3 font made here, and the runs text output hands to the funnel.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "pdf/render/fonts/TVellixFontCollection.h"
#include "pdf/render/interpreter/ContentRun.h"
#include "pdf/render/interpreter/TextOperators.h"
#include "pdf/render/interpreter/VellixRenderer.h"
#include "tests/pdf/render/fonts/FontTestSupport.h"
#include "tests/pdf/render/output/EpsScript.h"
#include "tests/pdf/render/render_test_objects.h"

namespace {

struct FunnelRun {
  std::u16string text;
  std::string colour;
  double x, y, width;
  std::vector<double> values;
  bool joinedBefore;  // the funnel's join flag when the run arrived
};

class RecordingFunnel : public TPDFTextFunnel {
 public:
  void AddRun(const std::array<double, 6>&, const std::u16string& text, const std::string& colour, const std::string&,
              double, double x, double y, double width, double, const std::vector<double>& values) override {
    runs.push_back({text, colour, x, y, width, values, join_});
    join_ = true;
  }
  void AddImage(const TPDFTextFunnelImage&) override {}
  void Clear() override { runs.clear(); }
  void SetJoinNext(bool value) override { join_ = value; }
  bool JoinNext() const override { return join_; }
  void GetText(std::u16string&) override {}
  std::vector<FunnelRun> runs;

 private:
  bool join_ = true;
};

// Glyph 1 ("A", code 1 of the composite font) is the box 100..900 x 0..800, glyph 2 ("B") the box
// 200..800 x 0..600, in a font of 1000 units per em.
std::string BoxFont() {
  using namespace fonttest;
  FontBuilder font;
  auto box = [](int x0, int y0, int x1, int y1) {
    return SimpleGlyph({3}, {{x0, y0, true}, {x1, y0, true}, {x1, y1, true}, {x0, y1, true}});
  };
  font.glyphs = {"", box(100, 0, 900, 800), box(200, 0, 800, 600)};
  font.advances = {0, 1000, 1000};
  font.tables["cmap"] = CmapTable({{3, 1, CmapFormat4({{0x41, 0x42, static_cast<int16_t>(1 - 0x41)}})}});
  return font.Build();
}

// Widths from code 32: space 250, A and B as given.
std::string SimpleWidths(int a, int b) {
  std::string w = "[250";
  for (int c = 33; c < 65; ++c) w += " 0";
  return w + " " + std::to_string(a) + " " + std::to_string(b) + "]";
}

constexpr const char* kResources =
    "<< /Font << /F1 12 0 R /F2 13 0 R /C0 14 0 R /T3 20 0 R /J0 17 0 R >>"
    " /ExtGState << /GS1 << /Type /ExtGState /Font [13 0 R 24] >> >>"
    // Red left of x 80, blue from there: the glyphs at the left take red from it, while the shading's
    // middle colour (what a plain fill would stand in with) is blue.
    " /Pattern << /RedBlue << /PatternType 2 /Shading << /ShadingType 2 /ColorSpace /DeviceRGB"
    " /Coords [0 0 200 0] /Function << /FunctionType 3 /Domain [0 1] /Bounds [0.4] /Encode [0 1 0 1] /Functions"
    " [<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [1 0 0] /N 1 >>"
    " << /FunctionType 2 /Domain [0 1] /C0 [0 0 1] /C1 [0 0 1] /N 1 >>] >> >> >> >> >>";

struct TextRunner {
  TVellixFontCollection fonts;
  rendertest::Objects objects;
  TVellixRenderer renderer{fonts};
  platform::Bitmap bitmap{200, 100, platform::PixelFormat::Bgr24};
  TPDFPinxel canvas;
  RecordingFunnel funnel;

  TextRunner() {
    fontconfigReady();
    fonts.SetLoadFontPrograms(true);
    bitmap.Fill(0xFFFFFFFFu);
    canvas.AttachCanvas(bitmap, renderer.settings);
    objects.Stream("<< >>", BoxFont(), 10);
    objects.Add(11,
                "<< /Type /FontDescriptor /FontName /Box /Flags 32 /FontBBox [0 0 1000 1000] /ItalicAngle 0"
                " /Ascent 800 /Descent -200 /CapHeight 800 /StemV 80 /FontFile2 10 0 R >>");
    objects.Add(12, "<< /Type /Font /Subtype /TrueType /BaseFont /Box /FirstChar 32 /LastChar 66 /Widths " +
                        SimpleWidths(500, 500) + " /Encoding /WinAnsiEncoding /FontDescriptor 11 0 R >>");
    objects.Add(13, "<< /Type /Font /Subtype /TrueType /BaseFont /Box /FirstChar 32 /LastChar 66 /Widths " +
                        SimpleWidths(700, 700) + " /Encoding /WinAnsiEncoding /FontDescriptor 11 0 R >>");
    objects.Add(14,
                "<< /Type /Font /Subtype /Type0 /BaseFont /Box /Encoding /Identity-H /DescendantFonts [15 0 R]"
                " /ToUnicode 16 0 R >>");
    objects.Add(15,
                "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Box /CIDSystemInfo << /Registry (Adobe)"
                " /Ordering (Identity) /Supplement 0 >> /FontDescriptor 11 0 R /DW 1000 /CIDToGIDMap /Identity >>");
    objects.Stream("<< >>",
                   "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n1 begincodespacerange\n<0000> "
                   "<FFFF>\nendcodespacerange\n3 beginbfchar\n<0001> <0041>\n<0002> <0042>\n<0020> <0020>\nendbfchar\n"
                   "endcmap CMapName currentdict /CMap defineresource pop end end\n",
                   16);
    // Shift-JIS codes: 0x41 is CID 264, 0x82A0 CID 843; a ToUnicode CMap whose code space starts with
    // one-byte codes.
    objects.Add(17,
                "<< /Type /Font /Subtype /Type0 /BaseFont /Box /Encoding /90ms-RKSJ-H /DescendantFonts [18 0 R]"
                " /ToUnicode 19 0 R >>");
    objects.Add(18,
                "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Box /CIDSystemInfo << /Registry (Adobe)"
                " /Ordering (Japan1) /Supplement 2 >> /FontDescriptor 11 0 R /DW 1000 /W [264 [300] 843 [700]] >>");
    objects.Stream("<< >>",
                   "begincmap\n2 begincodespacerange\n<00> <80>\n<8140> <9FFC>\nendcodespacerange\n2 beginbfchar\n"
                   "<41> <0041>\n<82A0> <3042>\nendbfchar\nendcmap\n",
                   19);
    objects.Add(20,
                "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0]"
                " /CharProcs << /sq 21 0 R /nest 22 0 R /sel 23 0 R >> /Encoding << /Type /Encoding"
                " /Differences [97 /sq /nest /sel] >> /FirstChar 97 /LastChar 99 /Widths [1000 1000 1000]"
                " /Resources << /Font << /F1 12 0 R /T3 20 0 R >> >> >>");
    // The colour of the text paints the square: d1 locks it.
    objects.Stream("<< >>", "1000 0 0 0 800 800 d1 0 0 1 rg 0 0 800 800 re f", 21);
    // A glyph that shows itself again.
    objects.Stream("<< >>", "1000 0 0 0 800 800 d1 BT /T3 1 Tf (b) Tj ET", 22);
    // A glyph that selects another font before it paints.
    objects.Stream("<< >>", "1000 0 0 0 800 800 d1 BT /F1 1 Tf ET 0 0 800 800 re f", 23);
  }
  static void fontconfigReady() { fonttest::UseTestFontConfig(); }

  TPDFGraphicsState Run(const std::string& content) {
    const std::unique_ptr<TPDFDevice> device = renderer.MakeDevice(canvas);
    TContentRun run(renderer, *device, PDFCast<TPDFDictionary>(objects.Parse(kResources)));
    size_t position = 0;
    run.Run(content, position);
    canvas.Flush();
    return run.State();
  }
  // 'k' black, 'w' white, 'r' red, 'b' blue, '?' anything else.
  char At(int x, int y) const {
    const uint32_t p = bitmap.GetPixel(x, y) & 0xFFFFFF;
    if (p == 0) return 'k';
    if (p == 0xFFFFFF) return 'w';
    if (p == 0xFF0000) return 'r';
    if (p == 0x0000FF) return 'b';
    return '?';
  }
};

TEST(TextShowing, TextStateAndAdvance) {
  const struct {
    const char* content;
    double e, f;  // the text matrix's translation afterwards
  } cases[] = {
      {"BT /F1 10 Tf (AA) Tj ET", 10, 0},
      {"BT /F1 0 Tf (AA) Tj ET", 0, 0},                   // size 0 shows nothing and does not move
      {"BT /F1 10 Tf 50 Tz (AA) Tj ET", 5, 0},            // half the width
      {"BT /F1 10 Tf [(A) 500 (A)] TJ ET", 5, 0},         // 500 moves back half an em
      {"BT /F1 10 Tf 1 Tc (AA) Tj ET", 12, 0},            // char spacing on every glyph
      {"BT /F1 10 Tf 2 Tw (A A) Tj ET", 14.5, 0},         // word spacing on code 32 of a simple font
      {"BT /C0 10 Tf 2 Tw <000100200001> Tj ET", 30, 0},  // ... but not in a composite font
      {"BT /C0 10 Tf <00010002> Tj ET", 20, 0},           // two-byte codes: two glyphs, not four
      {"BT /J0 10 Tf <4182A0> Tj ET", 10, 0},             // one- and two-byte codes, widths by CID
      {"BT /F1 10 Tf 5 6 Td 0 -12 TD T* ET", 5, -18},
      {"BT /F1 10 Tf 14 TL (A) ' ET", 5, -14},
      {"BT /F1 10 Tf 2 1 (A A) \" ET", 17.5, 0},
      {"BT 2 0 0 2 3 4 Tm /F1 10 Tf (A) Tj ET", 13, 4},
      // A font set by an extended graphics state is made current by the restore of a state holding it.
      {"BT /F1 10 Tf q /GS1 gs q Q (A) Tj ET", 16.8, 0},
      {"BT /F1 10 Tf q /GS1 gs Q (A) Tj ET", 5, 0},
      {"BT /F1 10 Tf /Missing 10 Tf (A) Tj ET", 5, 0},  // a missing font leaves the previous one
  };
  for (const auto& c : cases) {
    TextRunner r;
    const TPDFGraphicsState s = r.Run(c.content);
    EXPECT_NEAR(s.TextMatrix.e, c.e, 1e-9) << c.content;
    EXPECT_NEAR(s.TextMatrix.f, c.f, 1e-9) << c.content;
  }
}

TEST(TextShowing, RenderModesPaintAndClip) {
  // Glyph A at size 50 from x 10 covers x 15..55 and y 60..100 (y grows downwards on this canvas);
  // the second A covers x 40..80 (advance 25), the second glyph of the composite font x 65..105.
  const struct {
    const char* content;
    char inside, edge, outside, second;
  } cases[] = {
      {"1 0 0 rg BT /F1 50 Tf 10 60 Td (A) Tj ET", 'r', 'r', 'w', 'w'},
      {"1 0 0 RG 6 w BT 1 Tr /F1 50 Tf 10 60 Td (A) Tj ET", 'w', 'r', 'w', 'w'},
      {"1 0 0 rg 0 0 1 RG 6 w BT 2 Tr /F1 50 Tf 10 60 Td (A) Tj ET", 'r', 'b', 'w', 'w'},
      {"BT 3 Tr /F1 50 Tf 10 60 Td (A) Tj ET", 'w', 'w', 'w', 'w'},
      // Clipping text: nothing painted by mode 7; the fill afterwards shows only inside the glyphs,
      // and the glyphs of both strings of the text object make up the clip.
      {"BT 7 Tr /F1 50 Tf 10 60 Td (A) Tj (A) Tj ET 0 0 1 rg 0 0 200 100 re f", 'b', 'b', 'w', 'b'},
      {"BT 7 Tr /F1 50 Tf 10 60 Td (A) Tj ET", 'w', 'w', 'w', 'w'},
      {"BT 4 Tr /F1 50 Tf 10 60 Td (A) Tj ET 1 0 0 rg 0 0 200 100 re f", 'r', 'r', 'w', 'w'},
      // The clip lasts until the state is restored.
      {"q BT 7 Tr /F1 50 Tf 10 60 Td (A) Tj ET Q 0 0 1 rg 0 0 200 100 re f", 'b', 'b', 'b', 'b'},
      // Glyphs in a pattern colour are painted with the pattern.
      {"/Pattern cs /RedBlue scn BT /F1 50 Tf 10 60 Td (A) Tj ET", 'r', 'r', 'w', 'w'},
      // A composite font draws its glyphs by glyph index.
      {"1 0 0 rg BT /C0 50 Tf 10 60 Td <00010001> Tj ET", 'r', 'r', 'w', 'r'},
  };
  for (const auto& c : cases) {
    TextRunner r;
    r.Run(c.content);
    const std::string got{r.At(35, 80), r.At(16, 62), r.At(35, 30), r.At(75, 80)};
    EXPECT_EQ(got, std::string({c.inside, c.edge, c.outside, c.second})) << c.content;
  }
}

// The glyph outlines a page builds count against its budget: once it is spent, the rest of the page's
// text is not drawn, and the renderer says so. The budget is made small here, two box outlines of six
// commands; a font's glyph of a quarter of a million points shown a few dozen times spends the real one.
TEST(TextShowing, GlyphOutlinesStopAtThePagesBudget) {
  const struct {
    const char* mode;
    const char* after;
    char drawn;
  } cases[] = {
      {"0", "", 'r'},
      {"2", "", 'r'},
      {"7", " 0 0 1 rg 0 0 200 100 re f", 'b'},
  };
  for (const auto& c : cases) {
    TextRunner r;
    r.renderer.placed.glyphOutlineCommandsLeft = 12;
    // Three boxes 75.15 apart (x 15..55, 90.15..130.15, 165.3..205.3): each at its own place within the
    // pixel, so that each needs its outline, drawn from a glyph mask or filled.
    r.Run(std::string("1 0 0 rg BT ") + c.mode + " Tr /F1 50 Tf 10 60 Td [(A) -1003 (A) -1003 (A)] TJ ET" + c.after);
    EXPECT_EQ(std::string({r.At(35, 80), r.At(110, 80), r.At(185, 80)}), std::string({c.drawn, c.drawn, 'w'}))
        << c.mode;
    EXPECT_EQ(r.renderer.errorText,
              "Rendering incomplete: the page's glyph outlines are too large; the rest of its text is not drawn");
  }
}

TEST(TextShowing, Type3GlyphsRunThroughTheInterpreter) {
  {
    // At size 50 each square is 40 x 40 and the advance 50; the text colour paints it.
    TextRunner r;
    const TPDFGraphicsState s = r.Run("1 0 0 rg BT /T3 50 Tf 10 10 Td (aa) Tj ET");
    EXPECT_NEAR(s.TextMatrix.e, 110, 1e-9);
    EXPECT_EQ(std::string({r.At(30, 30), r.At(80, 30), r.At(55, 30), r.At(30, 55)}), "rrww");
    EXPECT_EQ(r.renderer.errorText, "");
  }
  {
    // The procedure selects F1; the Type 3 font stays current for the next string (advance 50, not 25).
    TextRunner r;
    const TPDFGraphicsState s = r.Run("BT /T3 50 Tf (c) Tj (a) Tj ET");
    EXPECT_NEAR(s.TextMatrix.e, 100, 1e-9);
    EXPECT_EQ(r.At(75, 20), 'k');
  }
  {
    // A glyph that shows itself draws nothing of itself there: it ends at once, not at the nesting
    // limit (a glyph showing two of itself would run 2^12 times before).
    TextRunner r;
    const TPDFGraphicsState s = r.Run("BT /T3 50 Tf (b) Tj ET");
    EXPECT_NEAR(s.TextMatrix.e, 50, 1e-9);
    EXPECT_EQ(r.renderer.errorText, "");
  }
}

TEST(TextShowing, TextOutputCollectsRuns) {
  struct Expected {
    std::u16string text;
    double x, width;
    bool joinedBefore;
  };
  const struct {
    const char* content;
    std::vector<Expected> runs;
  } cases[] = {
      // A, space, B: two runs; the second starts after the space's advance; the space ends joining.
      {"BT /F1 10 Tf (A B) Tj ET", {{u"A", 0, 500, true}, {u"B", 750, 500, false}}},
      // A number of TJ ends the run; a kern lets the next join, a word gap parts the words.
      {"BT /F1 10 Tf [(AB) 50 (A)] TJ ET", {{u"AB", 0, 1000, true}, {u"A", 950, 500, true}}},
      {"BT /F1 10 Tf [(AB) -3000 (A)] TJ ET", {{u"AB", 0, 1000, true}, {u"A", 4000, 500, false}}},
      // A code without Unicode text keeps the others of its string.
      {"BT /C0 10 Tf <000100990002> Tj ET", {{u"AB", 0, 3000, true}}},
      {"BT /C0 10 Tf <000100200002> Tj ET", {{u"A", 0, 1000, false}, {u"B", 2000, 1000, false}}},
      {"BT /J0 10 Tf <4182A0> Tj ET", {{u"A\u3042", 0, 1000, true}}},
      {"BT /F1 0 Tf (A) Tj ET", {}},
  };
  for (const auto& c : cases) {
    TextRunner r;
    r.renderer.outputKind = rkText;
    r.renderer.SetTextFunnel(&r.funnel);
    r.Run(c.content);
    ASSERT_EQ(r.funnel.runs.size(), c.runs.size()) << c.content;
    for (size_t i = 0; i < c.runs.size(); ++i) {
      const FunnelRun& got = r.funnel.runs[i];
      EXPECT_EQ(got.text, c.runs[i].text) << c.content;
      EXPECT_NEAR(got.x, c.runs[i].x, 1e-9) << c.content;
      EXPECT_NEAR(got.width, c.runs[i].width, 1e-9) << c.content;
      EXPECT_EQ(got.joinedBefore, c.runs[i].joinedBefore) << c.content << " run " << i;
      EXPECT_EQ(got.values.size(), got.text.size()) << c.content;
      EXPECT_EQ(got.colour, "#000000");
      EXPECT_NEAR(got.y, -200, 1e-9);
    }
  }
  // No funnel: nothing is collected and nothing fails.
  TextRunner r;
  r.renderer.outputKind = rkText;
  EXPECT_NEAR(r.Run("BT /F1 10 Tf (A B) Tj ET").TextMatrix.e, 12.5, 1e-9);
}

TEST(TextShowing, EpsOutputDrawsGlyphsInUserSpace) {
  TextRunner r;
  r.renderer.outputKind = rkEPS;
  r.renderer.eps = std::make_unique<TPDFEPSExport>();
  r.renderer.eps->Start(0, 0, 200, 100);
  // Glyph A (fill and stroke) at x 15..55, y 30..70; the Type 3 square at x 70..110, y 30..70; a
  // translation by the content moves both by 50 to the right through the writer's own matrix.
  r.Run("1 0 0 rg 0 0 1 RG 6 w q 1 0 0 1 50 0 cm BT 2 Tr /F1 50 Tf 10 30 Td (A) Tj 0 Tr /T3 50 Tf 50 0 Td (a) Tj ET Q");
  r.renderer.eps->Finish();
  EXPECT_EQ(r.renderer.errorText, "");
  int exitCode = -1;
  std::string log;
  const platform::Bitmap page = epstest::RenderEps(r.renderer.eps->Text(), exitCode, log);
  ASSERT_EQ(exitCode, 0) << log;
  ASSERT_EQ(page.Width(), 200);
  ASSERT_EQ(page.Height(), 100);
  auto rgb = [&page](int x, int userY) { return page.GetPixel(x, 100 - userY) & 0xFFFFFF; };
  EXPECT_EQ(rgb(85, 50), 0xFF0000u);   // inside A
  EXPECT_EQ(rgb(66, 70), 0x0000FFu);   // A's outline is stroked
  EXPECT_EQ(rgb(140, 50), 0xFF0000u);  // the Type 3 square in the text colour
  EXPECT_EQ(rgb(35, 50), 0xFFFFFFu);   // nothing where the untranslated text would be
}

// Under the sanitizers: no overflow reaches the canvas, and the transformation is restored.
TEST(TextShowing, AbsurdValuesFailNowhere) {
  const char* contents[] = {
      "BT /F1 1e300 Tf (AAAA) Tj ET",
      "BT /F1 10 Tf 1e300 Tz (AAAA) Tj ET 0 0 1 1 re f",
      "BT /F1 10 Tf [(A) 1e308 (A) -1e308 (A)] TJ ET",
      "BT 1e300 0 0 1e300 1e300 1e300 Tm /F1 10 Tf 7 Tr (AB) Tj ET 0 0 10 10 re f",
      "BT /C0 10 Tf <0001000200> Tj /C0 -10 Tf <0001> Tj ET",
      "BT /T3 1e-300 Tf (aaa) Tj /T3 -50 Tf (a) Tj ET",
      "BT /F1 10 Tf 2 1 \" (A) ' TJ Tj ET",
  };
  for (const char* content : contents) {
    TextRunner r;
    r.Run(content);
    EXPECT_EQ(r.renderer.CTM, kIdentityMatrix) << content;
    EXPECT_EQ(r.renderer.errorText, "") << content;
  }
}

TEST(TextShowing, ColorToHex) {
  EXPECT_EQ(ColorToHex(RGBColor(0x12, 0xAB, 0x0F)), "#12AB0F");
  EXPECT_EQ(ColorToHex(RGBColor(255, 255, 255)), "#FFFFFF");
  EXPECT_EQ(ColorToHex(0), "#000000");
}

}  // namespace
