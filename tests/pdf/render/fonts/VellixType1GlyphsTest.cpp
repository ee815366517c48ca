// Glyph outlines from command lines: what each command records, accents, flex, and drawing through the
// shape cache with the glyph scale, the offset and the caller's matrix.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <tuple>

#include "../graphics/RecordingCanvas.h"
#include "CFFTestSupport.h"
#include "Type1TestSupport.h"
#include "pdf/core/objects/PDFObjects.h"
#include "pdf/core/objects/VellixStructure.h"
#include "pdf/render/fonts/VellixByteReader.h"
#include "pdf/render/fonts/VellixType1.h"

using namespace fonttest;

namespace {

using Lines = std::vector<std::string>;

// Replays under the identity matrix, so the returned calls show the coordinates BuildShape itself
// stored, before any glyph scale, offset or caller's matrix. The result of BuildShape goes to
// complete only when the caller asks for it.
Lines Build(const Lines& commands, bool* complete = nullptr) {
  TPDFGenericShape shape;
  const bool result = TPDFType1Decoder::BuildShape(commands, shape);
  if (complete) *complete = result;
  RecordingCanvas canvas;
  ReplayShape(canvas, shape, kIdentityMatrix);
  return canvas.calls;
}

// "0 0 rmoveto 1000 0 rlineto 0 1000 rlineto endchar" as Type 2 bytes.
const std::string kSquareCorner = std::string("\x8b\x8b\x15\x1c\x03\xe8\x8b\x05\x8b\x1c\x03\xe8\x05\x0e", 14);

// Builds a CFF font of four glyphs where only glyph 1 has an outline; the tests reach it under the
// name "space". An empty fontMatrix draws the corner at its plain 1000 units.
std::unique_ptr<TPDFType1Decoder> Font(const std::string& fontMatrix = "") {
  CFFBuilder b;
  b.charStrings = {"", kSquareCorner, "", ""};
  b.fontMatrix = fontMatrix;
  const std::string data = b.Build();
  TVellixByteReader reader(data);
  auto decoder = std::make_unique<TPDFType1Decoder>();
  decoder->LoadCFF(reader);
  return decoder;
}

// A new canvas for each call keeps the returned lines to this one draw, so two draws of the same
// cached glyph can be compared separately.
Lines Draw(TPDFType1Decoder& decoder, std::string_view name, const TPDFMatrix& m, double x, double y,
           bool* result = nullptr) {
  RecordingCanvas canvas;
  const bool drawn = decoder.DrawGlyph(&canvas, m, name, x, y);
  if (result) *result = drawn;
  return canvas.calls;
}

}  // namespace

TEST(VellixType1Glyphs, CommandLinesRecordAPath) {
  // Deltas add up from the side bearing: hsbw(50,500) puts the pen at x 50, so rlineto(100,0) ends
  // at 150. A move after a figure counts from the pen, not from the figure's start: from (2,0),
  // rmoveto(5,5) lands on (7,5). flex sums its first two pairs into the first control point, 10+1
  // and 0+1 giving (11,1); t2flex has no such reference pair, and its last number, 50, moves
  // nothing. In the seac case 10 + 200 + 5 gives the accent's x of 215.
  struct Case {
    Lines commands;
    Lines calls;
    // True where the list holds an endchar, false where it simply runs out; the open figure is
    // closed in both cases.
    bool complete;
  } cases[] = {
      {{"hsbw(50,500)", "rmoveto(0,0)", "rlineto(100,0)", "rlineto(0,100)", "closepath", "endchar"},
       {"MoveTo 50 0", "LineTo 150 0", "LineTo 150 100", "ClosePath"},
       true},
      {{"sbw(5,7,500,0)", "rmoveto(1,1)", "rlineto(1,0)"}, {"MoveTo 6 8", "LineTo 7 8", "ClosePath"}, false},
      // A move closes the figure before it; the last figure is closed at endchar.
      {{"rmoveto(1,0)", "rlineto(1,0)", "rmoveto(5,5)", "rlineto(0,1)", "endchar", "rlineto(1,1)"},
       {"MoveTo 1 0", "LineTo 2 0", "ClosePath", "MoveTo 7 5", "LineTo 7 6", "ClosePath", "LineTo 8 7", "ClosePath"},
       true},
      {{"rmoveto(0,0)", "rrcurveto(1,2,3,4,5,6) rr"}, {"MoveTo 0 0", "CurveTo 1 2 4 6 9 12", "ClosePath"}, false},
      {{"rmoveto(0,0)", "flex(10,0,1,1,1,1,1,1,1,1,1,1,1,1)"},
       {"MoveTo 0 0", "CurveTo 11 1 12 2 13 3", "CurveTo 14 4 15 5 16 6", "ClosePath"},
       false},
      {{"rmoveto(0,0)", "t2flex(1,0,1,0,1,0,1,0,1,0,1,0,50)"},
       {"MoveTo 0 0", "CurveTo 1 0 2 0 3 0", "CurveTo 4 0 5 0 6 0", "ClosePath"},
       false},
      {{"setcurrentpoint(30,40)", "rlineto(1,1)"}, {"LineTo 31 41", "ClosePath"}, false},
      // Hints, unknown operators and left-over numbers draw nothing; missing values read as 0.
      {{"hstem(1,2)", "hintmask(1,0)", "Unknown: 13", "5", "rmoveto(,)", "rlineto(x,2"},
       {"MoveTo 0 0", "LineTo 0 2", "ClosePath"},
       false},
      // The accent starts at the base's side bearing plus its offset; its own hsbw moves nothing.
      {{"hsbw(10,600)", "rmoveto(0,0)", "rlineto(1,0)", "closepath", "endchar", "seac(30,200,300)", "hsbw(30,300)",
        "rmoveto(5,5)", "rlineto(1,0)", "closepath", "endchar"},
       {"MoveTo 10 0", "LineTo 11 0", "ClosePath", "MoveTo 215 305", "LineTo 216 305", "ClosePath"},
       true},
  };
  for (const Case& c : cases) {
    // Starts as the opposite of the expected value, so the check below fails if Build does not
    // write the result.
    bool complete = !c.complete;
    EXPECT_EQ(Build(c.commands, &complete), c.calls);
    EXPECT_EQ(complete, c.complete);
  }
}

// The offset joins the outline before the glyph scale and the caller's matrix act. With
// ScalingMatrix(2, 3) and offset 100 the corner lands at (1000 + 100) * 2 = 2200 and 1000 * 3 =
// 3000; at glyph scale 0.5 it lands at (1000 + 100) * 0.5 = 550.
TEST(VellixType1Glyphs, DrawingScalesMovesAndTransformsTheCachedOutline) {
  auto font = Font();
  bool result = false;
  EXPECT_EQ(Draw(*font, "space", kIdentityMatrix, 0, 0, &result),
            (Lines{"MoveTo 0 0", "LineTo 1000 0", "LineTo 1000 1000", "ClosePath"}));
  EXPECT_TRUE(result);
  // Cached: the same figure through another matrix and offset.
  EXPECT_EQ(Draw(*font, "space", ScalingMatrix(2, 3), 100, 0, &result),
            (Lines{"MoveTo 200 0", "LineTo 2200 0", "LineTo 2200 3000", "ClosePath"}));
  EXPECT_TRUE(result);
  // Glyph scale 0.5: the offset is moved before the scale.
  auto half = Font(Real("0.0005") + "\x8b\x8b" + Real("0.0005") + "\x8b\x8b");
  // The width scale is relative to 1,000 units per em: 0.0005 * 1000 = 0.5.
  EXPECT_EQ(half->GetWidthScale(), 0.5);
  EXPECT_EQ(Draw(*half, "space", kIdentityMatrix, 100, 0),
            (Lines{"MoveTo 50 0", "LineTo 550 0", "LineTo 550 500", "ClosePath"}));
}

// The result does not tell whether anything was drawn: an unknown name gives false on the first
// request and true on the second, with an empty canvas both times. This matches GetGlyphCommands,
// which answers 0 and then 1 for a missing glyph.
TEST(VellixType1Glyphs, MissingGlyphsAndRequestsWithoutACanvas) {
  auto font = Font();
  bool result = true;
  EXPECT_TRUE(Draw(*font, "nosuchglyph", kIdentityMatrix, 0, 0, &result).empty());
  EXPECT_FALSE(result);
  EXPECT_TRUE(Draw(*font, "nosuchglyph", kIdentityMatrix, 0, 0, &result).empty());
  EXPECT_TRUE(result);
  // A first request without a canvas still builds the outline for the next one.
  EXPECT_TRUE(font->DrawGlyph(nullptr, kIdentityMatrix, "space", 0, 0));
  EXPECT_EQ(Draw(*font, "space", kIdentityMatrix, 0, 0).size(), 4u);
}

namespace {

// The numbers of one recorded call ("LineTo 10 20" gives {10, 20}).
std::vector<double> Numbers(const std::string& call) {
  std::vector<double> values;
  // For a call without numbers, such as ClosePath, find returns npos and npos + 1 wraps to 0. The
  // whole word is then read, no double parses, and the list stays empty, which the rounding loops
  // below rely on.
  std::istringstream in(call.substr(call.find(' ') + 1));
  for (double v; in >> v;) values.push_back(v);
  return values;
}

}  // namespace

TEST(VellixType1Glyphs, FontDictMatricesScaleTheirOwnGlyphs) {
  const std::string zero2 = "\x8b\x8b";
  auto uniform = [&](const std::string& v) { return Real(v) + zero2 + Real(v) + zero2; };
  const std::string identity = "\x8c\x8b\x8b\x8c\x8b\x8b";  // 1 0 0 1 0 0
  // The offset follows the Top DICT's scale alone, the outline follows both matrices. In the
  // second case the top scale is 1 * 1000, so offset 10 lands at 10000; glyph 1 gets 1000 * 1000 *
  // 0.001 = 1000, while glyph 2, without a matrix of its own, gets 1e6. In the third, 0.002 gives
  // a top scale of 2: the offset becomes 20 and glyph 1's corner 1000 * 2 * 0.5 = 1000.
  struct Case {
    std::string top, fd0, fd1;
    // Glyph 1 lies in Font DICT 0, glyph 2 in Font DICT 1; drawn at offset 10, the corner (1000, 1000)
    // of the outline and the offset land at these x positions.
    double corner0, move0, corner1, move1;
  } cases[] = {
      {"", uniform("0.00048828125"), "", 488.28, 10, 1000, 10},   // 2,048 units per em
      {identity, uniform("0.001"), "", 1000, 10000, 1e6, 10000},  // the Top DICT's own scale stays
      {uniform("0.002"), uniform("0.5"), "", 1000, 20, 2000, 20},
      {"", Real("0.002") + zero2 + Real("0.002") + "\x8b", "", 1000, 10, 1000, 10},  // five numbers: none
      {"", "\x8b\x8b\x8b\x8b\x8b\x8b", uniform("0.002"), 1000, 10, 2000, 10},        // collapsed: none
  };
  for (const Case& c : cases) {
    CFFBuilder b;
    b.cid = true;
    b.strings = {"Adobe", "Identity"};
    b.charStrings = {"", kSquareCorner, kSquareCorner};
    // A format byte of 0, then one Font DICT index per glyph: 0, 0, 1. The explicit length is
    // needed because the bytes begin with zeros, which would end a C string at once.
    b.fdSelect = std::string("\x00\x00\x00\x01", 4);
    b.fdSubrs = {{}, {}};
    b.fontMatrix = c.top;
    b.fdMatrices = {c.fd0, c.fd1};
    const std::string data = b.Build();
    TVellixByteReader reader(data);
    TPDFType1Decoder font;
    font.LoadCFF(reader);
    for (const auto& [glyph, corner, move] :
         {std::tuple{"GID:1", c.corner0, c.move0}, std::tuple{"GID:2", c.corner1, c.move1}}) {
      const Lines calls = Draw(font, glyph, kIdentityMatrix, 10, 0);
      // The checks below index calls[0] and calls[2], so a shorter list has to stop the test here.
      ASSERT_EQ(calls.size(), 4u) << glyph;
      EXPECT_NEAR(Numbers(calls[0])[0], move, 0.01) << glyph << " " << c.corner0;
      // calls[2] is the line to the corner, whose x carries outline and offset together. Its y is
      // drawn at offset 0 and shows the outline's scale alone.
      EXPECT_NEAR(Numbers(calls[2])[0], corner + move, 0.01) << glyph << " " << c.corner0;
      EXPECT_NEAR(Numbers(calls[2])[1], corner, 0.01) << glyph << " " << c.corner0;
    }
  }
}

// The third matrix number adds to x in proportion to y: 1000 + 0.5 * 1000 = 1500 at the corner,
// while the point at y 0 keeps x 1000.
TEST(VellixType1Glyphs, AFontDictMatrixKeepsItsSkew) {
  CFFBuilder b;
  b.cid = true;
  b.strings = {"Adobe", "Identity"};
  b.charStrings = {"", kSquareCorner};
  b.fdSelect = std::string("\x00\x00\x00", 3);
  b.fdSubrs = {{}};
  b.fdMatrices = {Real("0.001") + "\x8b" + Real("0.0005") + Real("0.001") + "\x8b\x8b"};
  const std::string data = b.Build();
  TVellixByteReader reader(data);
  TPDFType1Decoder font;
  font.LoadCFF(reader);
  EXPECT_EQ(Draw(font, "GID:1", kIdentityMatrix, 0, 0),
            (Lines{"MoveTo 0 0", "LineTo 1000 0", "LineTo 1500 1000", "ClosePath"}));
}

// Here the matrix shapes the outline but leaves the offset alone: with 0.0005 the corner lands at
// 500 + 10 = 510 and the start stays at 10. The slant of 0.000167 adds 167 at y 1000, giving 1177.
TEST(VellixType1Glyphs, AType1ProgramsFontMatrixSlantsAndScalesItsGlyphs) {
  const std::string square = fonttest::T1("0 1000 hsbw 0 0 rmoveto 1000 0 rlineto 0 1000 rlineto closepath endchar");
  struct Case {
    std::string fontMatrix;
    Lines drawn;  // at offset 10
  } cases[] = {
      {"[0.001 0 0 0.001 0 0]", {"MoveTo 10 0", "LineTo 1010 0", "LineTo 1010 1000", "ClosePath"}},
      {"[0.001 0 0.000167 0.001 0 0]", {"MoveTo 10 0", "LineTo 1010 0", "LineTo 1177 1000", "ClosePath"}},
      {"{0.0005 0 0 0.0005 0 0}", {"MoveTo 10 0", "LineTo 510 0", "LineTo 510 500", "ClosePath"}},
      // Not six numbers, or collapsing the outline: the glyphs keep 1,000 units per em.
      {"[0.001 0 0 0.001 0]", {"MoveTo 10 0", "LineTo 1010 0", "LineTo 1010 1000", "ClosePath"}},
      {"[0 0 0 0 0 0]", {"MoveTo 10 0", "LineTo 1010 0", "LineTo 1010 1000", "ClosePath"}},
      {"[0.001 0 0 0.001 /x 0]", {"MoveTo 10 0", "LineTo 1010 0", "LineTo 1010 1000", "ClosePath"}},
  };
  for (const Case& c : cases) {
    const fonttest::Type1Parts parts = fonttest::SplitType1File(
        fonttest::Type1Program({{".notdef", fonttest::T1("0 0 hsbw endchar")}, {"A", square}}, {}, c.fontMatrix));
    // Declared before font, so the objects it creates are still there when the decoder is
    // destroyed.
    TPDFStructure store;
    TPDFDictionary* dict = store.NewDictionary();
    // The three lengths mark where the joined stream splits into its clear, encrypted and trailing
    // parts.
    dict->SetValue("Length1", store.NewNumeric(static_cast<double>(parts.cleartext.size())));
    dict->SetValue("Length2", store.NewNumeric(static_cast<double>(parts.encrypted.size())));
    dict->SetValue("Length3", store.NewNumeric(static_cast<double>(parts.trailing.size())));
    TPDFType1Decoder font;
    font.LoadType1Stream(store.NewStreamOf(parts.cleartext + parts.encrypted + parts.trailing, dict));
    // Holds for the malformed matrices too: a bad FontMatrix is ignored and does not fail the
    // parse.
    ASSERT_TRUE(font.ParseCleartext()) << c.fontMatrix;
    font.ParsePrivate();
    // Stays 1 even for the 0.0005 matrix, unlike a CFF Top DICT with a uniform scale, whose factor
    // shows up in the width scale.
    EXPECT_EQ(font.GetWidthScale(), 1.0) << c.fontMatrix;
    Lines drawn = Draw(font, "A", kIdentityMatrix, 10, 0);
    // Rounded to whole units: the slant lands at 1,167 + 10 within the doubles' rounding.
    for (std::string& call : drawn) {
      std::vector<double> v = Numbers(call);
      if (v.empty()) continue;
      call = call.substr(0, call.find(' ')) + " " + std::to_string(std::lround(v[0])) + " " +
             std::to_string(std::lround(v[1]));
    }
    EXPECT_EQ(drawn, c.drawn) << c.fontMatrix;
  }
}

// A uniform matrix becomes the width scale and so scales the offset as well: 0.002 gives 2, and
// offset 10 lands at 20. A skewed or uneven matrix leaves the width scale at 1 and acts on the
// outline alone: the skewed corner lands at 1000 + 500 + 10 = 1510, and the start stays at 10.
TEST(VellixType1Glyphs, ACFFTopMatrixBeyondAScaleShapesTheGlyphs) {
  const std::string zero = "\x8b";
  struct Case {
    std::string matrix;
    double widthScale;
    Lines drawn;  // at offset 10
  } cases[] = {
      {Real("0.001") + zero + Real("0.0005") + Real("0.001") + zero + zero,
       1,
       {"MoveTo 10 0", "LineTo 1010 0", "LineTo 1510 1000", "ClosePath"}},
      {Real("0.001") + zero + zero + Real("0.002") + zero + zero,
       1,
       {"MoveTo 10 0", "LineTo 1010 0", "LineTo 1010 2000", "ClosePath"}},
      {Real("0.002") + zero + zero + Real("0.002") + zero + zero,
       2,
       {"MoveTo 20 0", "LineTo 2020 0", "LineTo 2020 2000", "ClosePath"}},
  };
  for (const Case& c : cases) {
    auto font = Font(c.matrix);
    EXPECT_EQ(font->GetWidthScale(), c.widthScale);
    Lines drawn = Draw(*font, "space", kIdentityMatrix, 10, 0);
    for (std::string& call : drawn) {
      std::vector<double> v = Numbers(call);
      if (v.empty()) continue;
      // Two numbers are enough because the square has no curves.
      call = call.substr(0, call.find(' ')) + " " + std::to_string(std::lround(v[0])) + " " +
             std::to_string(std::lround(v[1]));
    }
    EXPECT_EQ(drawn, c.drawn);
  }
}
