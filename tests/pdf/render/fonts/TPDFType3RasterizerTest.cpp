// Type 3 fonts: loading the procedures and FontMatrix, the reduced drawing, and running a glyph
// through the interpreter's runner (a fake here that writes down what it was asked to run).
#include <gtest/gtest.h>

#include "../graphics/RecordingCanvas.h"
#include "../render_test_objects.h"
#include "FontTestSupport.h"
#include "pdf/render/fonts/TPDFType3Rasterizer.h"
#include "pdf/render/fonts/TVellixFontCollection.h"

namespace {

// The dictionaries are built as PDF source text in a store owned by the fixture, so a font can be
// picked up by reference (10 0) as well as by pointer. The encoding is fixed: code 97 is square
// with width 750, code 98 is tri with width 500.
class Type3Test : public ::testing::Test {
 protected:
  void SetUp() override { fonttest::UseTestFontConfig(); }
  // A Type 3 font as object 10 with glyph procedures as objects 11, 12, ...
  TPDFDictionary* Font(const std::string& matrix, const std::vector<std::pair<std::string, std::string>>& procs,
                       const std::string& extraCharProcs = "") {
    // Numbers go out in vector order from 11, so two procedures become objects 11 and 12 and
    // CharProcs refers to them as "11 0 R" and "12 0 R".
    std::string charProcs = "<<";
    int32_t number = 11;
    for (const auto& [name, body] : procs) {
      objects.Stream("<< >>", body, number);
      charProcs += " /" + name + " " + std::to_string(number++) + " 0 R";
    }
    // The extra text goes in unchanged, which lets a test add an entry that is not a reference to
    // a stream.
    charProcs += extraCharProcs + " >>";
    return PDFCast<TPDFDictionary>(objects.Add(
        10, "<< /Type /Font /Subtype /Type3 /FontMatrix " + matrix + " /CharProcs " + charProcs +
                " /Encoding << /Differences [97 /square /tri] >> /FirstChar 97 /LastChar 98 /Widths [750 500] "
                "/FontBBox [0 0 750 750] >>"));
  }
  rendertest::Objects objects;
};

TEST_F(Type3Test, FontMatrixNeedsSixElements) {
  // A matrix counts only when it is an array of six. With five elements, or a plain number, the
  // identity stays. Within six, an element that is not a number keeps its identity value: /x in
  // fourth place becomes 1 while 2, 5 and 6 are taken.
  struct Case {
    const char* matrix;
    TPDFMatrix expected;
  } cases[] = {
      {"[0.001 0 0 0.001 0 0]", {0.001, 0, 0, 0.001, 0, 0}},
      {"[0.001 0 0 0.001 0]", {1, 0, 0, 1, 0, 0}},
      {"[2 0 0 /x 5 6]", {2, 0, 0, 1, 5, 6}},
      {"7", {1, 0, 0, 1, 0, 0}},
  };
  for (const Case& c : cases) {
    rendertest::Objects local;
    TPDFType3Rasterizer type3;
    type3.Load(PDFCast<TPDFDictionary>(local.Parse(std::string("<< /FontMatrix ") + c.matrix + " >>")));
    EXPECT_EQ(type3.FontMatrix(), c.expected) << c.matrix;
  }
}

TEST_F(Type3Test, ProceduresByGlyphName) {
  TPDFType3Rasterizer type3;
  // The name direct is listed in CharProcs but holds a string, so it is a known glyph with an
  // empty procedure, unlike a name that is not listed.
  type3.Load(Font("[1 0 0 1 0 0]", {{"square", "0 0 m 1 1 l f"}}, " /direct (not a stream)"));
  std::string content;
  type3.GetCharProc("square", content);
  EXPECT_EQ(content, "0 0 m 1 1 l f");
  // Names are compared with case, and a failed lookup must empty the output: content still holds
  // the square procedure from the call before.
  type3.GetCharProc("Square", content);
  EXPECT_EQ(content, "");
  type3.GetCharProc("direct", content);
  EXPECT_EQ(content, "");
  RecordingCanvas canvas;
  // A listed glyph counts as drawn even when its procedure is empty, and leaves an empty path. An
  // unlisted one returns false, so the caller can tell the two apart.
  EXPECT_TRUE(type3.DrawGlyph(&canvas, kIdentityMatrix, "direct", 0, 0));
  EXPECT_EQ(canvas.calls, std::vector<std::string>({"BeginPath"}));
  EXPECT_FALSE(type3.DrawGlyph(&canvas, kIdentityMatrix, "missing", 0, 0));
}

TEST_F(Type3Test, ReducedDrawing) {
  // Points are scaled by 2 and moved by (5, 7), so 100 0 becomes 205 7. A cm applies first: x 0
  // moved by 10 gives 25. The re operator adds nothing to the path, and inline image data up to EI
  // is passed over, so its x is not taken for an operator. Missing operands count as 0, filled
  // from the left: "9 m" is the point (0, 9), drawn at (5, 25).
  struct Case {
    const char* procedure;
    std::vector<std::string> calls;
  } cases[] = {
      {"0 0 m 100 0 l 100 100 l h f",
       {"BeginPath", "MoveTo 5 7", "LineTo 205 7", "LineTo 205 207", "ClosePath", "FillPath"}},
      {"0 0 100 100 re f", {"BeginPath", "FillPath"}},
      {"1 0 0 1 10 0 cm 0 0 m 1 2 3 4 5 6 c f", {"BeginPath", "MoveTo 25 7", "CurveTo 27 11 31 15 35 19", "FillPath"}},
      {"BI /W 1 /H 1 /IM true ID x EI 0 0 m f", {"BeginPath", "MoveTo 5 7", "FillPath"}},
      {"m l (a(b)c) 9 m", {"BeginPath", "MoveTo 5 7", "LineTo 5 7", "MoveTo 5 25"}},
  };
  for (const Case& c : cases) {
    rendertest::Objects local;
    // Each turn stores its procedure under number 30 again, and the CharProcs dictionary parsed
    // below refers to that number.
    objects.Stream("<< >>", c.procedure, 30);
    TPDFType3Rasterizer type3;
    type3.Load(PDFCast<TPDFDictionary>(objects.Parse("<< /CharProcs << /g 30 0 R >> >>")));
    RecordingCanvas canvas;
    // Glyph space scaled by 2, then moved by (5, 7).
    EXPECT_TRUE(type3.DrawGlyph(&canvas, TPDFMatrix{2, 0, 0, 2, 5, 7}, "g", 0, 0));
    EXPECT_EQ(canvas.calls, c.calls) << c.procedure;
  }
}

// Runs procedures as the interpreter would: writes down each one and, when asked, shows another
// glyph of a font from inside the procedure.
class FakeRunner : public TPDFType3GlyphRunner {
 public:
  void RunGlyphProcedure(std::string_view procedure, TPDFDictionary* resources, const TPDFMatrix& matrix) override {
    runs.push_back(std::string(procedure));
    lastResources = resources;
    lastMatrix = matrix;
    // Leaves a different font selected, as a procedure with its own Tf would, so that RunGlyph has
    // something to restore.
    if (selectOther && fonts) fonts->SelectFontRef(selectOther);
    // Calls back into RunGlyph, which calls this method again. Nothing here ends the recursion; it
    // relies on RunGlyph refusing to go deeper.
    if (nested && fonts) nested->RunGlyph(*this, *fonts, 10, "square", matrix);
  }
  std::vector<std::string> runs;
  TPDFDictionary* lastResources = nullptr;
  TPDFMatrix lastMatrix;
  TVellixFontCollection* fonts = nullptr;
  TPDFIndRef* selectOther = nullptr;
  TPDFType3Rasterizer* nested = nullptr;
};

TEST_F(Type3Test, GlyphsRunThroughTheInterpreterAndTheFontComesBack) {
  TPDFDictionary* font = Font("[0.001 0 0 0.001 0 0]", {{"square", "0 0 750 750 re f"}, {"tri", "0 0 m f"}});
  objects.Add(20, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  TVellixFontCollection fonts;
  // Without this the font gets no rasterizer and the cast below would yield null.
  fonts.SetLoadFontPrograms(true);
  fonts.SelectFontRef(objects.store.NewIndRef(10, 0));
  TPDFFontCollectionData* type3Font = fonts.CurrentFont;
  auto* type3 = dynamic_cast<TPDFType3Rasterizer*>(type3Font->Rasterizer.get());
  ASSERT_NE(type3, nullptr);
  EXPECT_EQ(type3Font->Widths[97], 750);
  EXPECT_EQ(type3Font->GlyphNames[97], "square");
  EXPECT_EQ(type3Font->GlyphNames[98], "tri");
  EXPECT_EQ(type3->GlyphNames().GetCount(), 2);

  FakeRunner runner;
  runner.fonts = &fonts;
  runner.selectOther = objects.store.NewIndRef(20, 0);
  // The glyph matrix is FontMatrix followed by the matrix passed in: 0.001 times 12 gives 0.012,
  // and the offset (100, 200) is kept.
  EXPECT_TRUE(type3->RunGlyph(runner, fonts, 10, "square", TPDFMatrix{12, 0, 0, 12, 100, 200}));
  ASSERT_EQ(runner.runs.size(), 1u);
  EXPECT_EQ(runner.runs[0], "0 0 750 750 re f");
  // The font has no Resources entry, and the runner is handed the font dictionary itself.
  EXPECT_EQ(runner.lastResources, font);
  EXPECT_EQ(runner.lastMatrix, (TPDFMatrix{0.012, 0, 0, 0.012, 100, 200}));
  // The runner switched to Helvetica in the middle of the glyph, so this holds only if RunGlyph
  // puts the selection back.
  EXPECT_EQ(fonts.CurrentFont, type3Font);
  EXPECT_EQ(fonts.Type3Depth, 0);
  // An unknown glyph is refused before the runner is called, so the number of runs stays at one.
  EXPECT_FALSE(type3->RunGlyph(runner, fonts, 10, "circle", kIdentityMatrix));
  EXPECT_EQ(runner.runs.size(), 1u);
}

TEST_F(Type3Test, GlyphsInsideGlyphsStopAtTheNestingCap) {
  Font("[1 0 0 1 0 0]", {{"square", "(a) Tj"}});
  TVellixFontCollection fonts;
  fonts.SetLoadFontPrograms(true);
  fonts.SelectFontRef(objects.store.NewIndRef(10, 0));
  auto* type3 = dynamic_cast<TPDFType3Rasterizer*>(fonts.CurrentFont->Rasterizer.get());
  ASSERT_NE(type3, nullptr);
  FakeRunner runner;
  runner.fonts = &fonts;
  runner.nested = type3;
  EXPECT_TRUE(type3->RunGlyph(runner, fonts, 10, "square", kIdentityMatrix));
  // Every run asks for one more inside it, so the count of runs equals the depth reached. The
  // refused innermost call does not make the outer one fail, and the depth counter is back at 0
  // once all have returned.
  EXPECT_EQ(runner.runs.size(), static_cast<size_t>(TPDFType3Rasterizer::kMaxNesting));
  EXPECT_EQ(fonts.Type3Depth, 0);
}

TEST_F(Type3Test, WithoutFontProgramsNoProceduresAreRead) {
  Font("[1 0 0 1 0 0]", {{"square", "0 0 m f"}});
  TVellixFontCollection fonts;
  // Font programs are off by default. The widths are still read, since text has to advance even
  // when nothing is drawn.
  fonts.SelectFontRef(objects.store.NewIndRef(10, 0));
  EXPECT_EQ(fonts.CurrentFont->Rasterizer, nullptr);
  EXPECT_EQ(fonts.CurrentFont->Widths[98], 500);
}

}  // namespace
