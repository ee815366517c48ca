// Glyph outlines: every glyph of two installed fonts against FreeType's, and the contour rules.
#include "pdf/render/fonts/TrueTypeOutline.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H
#include <gtest/gtest.h>

#include <cmath>

#include "../graphics/RecordingCanvas.h"
#include "FontTestSupport.h"

using namespace fonttest;

namespace {

// One drawing step in font units: kind (M, L, Q, C) and its points.
struct Step {
  char kind;
  std::vector<double> points;
};

int AddStep(char kind, void* user, std::initializer_list<const FT_Vector*> points) {
  Step step{kind, {}};
  for (const FT_Vector* p : points) {
    step.points.push_back(p->x / 64.0);
    step.points.push_back(p->y / 64.0);
  }
  static_cast<std::vector<Step>*>(user)->push_back(step);
  return 0;
}

// FreeType's outline of a glyph at one pixel per font unit (26.6 values, so 1/64 unit precision).
std::vector<Step> FreeTypeOutline(FT_Face face, unsigned glyph) {
  std::vector<Step> steps;
  if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return steps;
  FT_Outline_Funcs funcs{};
  funcs.move_to = [](const FT_Vector* to, void* user) { return AddStep('M', user, {to}); };
  funcs.line_to = [](const FT_Vector* to, void* user) { return AddStep('L', user, {to}); };
  funcs.conic_to = [](const FT_Vector* c, const FT_Vector* to, void* user) { return AddStep('Q', user, {c, to}); };
  funcs.cubic_to = [](const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    return AddStep('C', user, {c1, c2, to});
  };
  FT_Outline_Decompose(&face->glyph->outline, &funcs, &steps);
  return steps;
}

std::vector<Step> OurOutline(const TPDFTrueTypeParser& parser, int32_t glyph) {
  TPDFGenericShape shape;
  RecordGlyph(parser, glyph, kIdentityMatrix, shape);
  std::vector<Step> steps;
  for (int i = 0; i < shape.Count(); ++i) {
    const TPDFShapeCommand& c = shape.Command(i);
    switch (c.kind) {
      case sckMoveTo:
        steps.push_back({'M', {c.coords[0], c.coords[1]}});
        break;
      case sckLineTo:
        steps.push_back({'L', {c.coords[0], c.coords[1]}});
        break;
      case sckQuadCurveTo:
        steps.push_back({'Q', {c.coords[0], c.coords[1], c.coords[2], c.coords[3]}});
        break;
      default:
        break;  // ClosePath: FreeType ends each contour implicitly
    }
  }
  return steps;
}

// The left side bearing of a glyph as the font's 'hmtx' table gives it.
int SideBearing(FT_Face face, int32_t glyph) {
  FT_ULong length = 0;
  FT_Load_Sfnt_Table(face, TTAG_hmtx, 0, nullptr, &length);
  std::string hmtx(length, '\0');
  FT_Load_Sfnt_Table(face, TTAG_hmtx, 0, reinterpret_cast<FT_Byte*>(hmtx.data()), &length);
  const auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
  const size_t metrics = hhea->number_Of_HMetrics;
  const size_t g = static_cast<size_t>(glyph);
  const size_t at = g < metrics ? 4 * g + 2 : 4 * metrics + 2 * (g - metrics);
  if (at + 2 > hmtx.size()) return 0;
  return static_cast<int16_t>(static_cast<uint8_t>(hmtx[at]) << 8 | static_cast<uint8_t>(hmtx[at + 1]));
}

void ExpectSameOutlines(const char* file) {
  FT_Library library;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  FT_Face face;
  ASSERT_EQ(FT_New_Face(library, file, 0, &face), 0);
  // One pixel per font unit: FreeType's 26.6 values are then font units in 1/64.
  ASSERT_EQ(FT_Set_Char_Size(face, 0, face->units_per_EM * 64, 72, 72), 0);
  TPDFTrueTypeParser parser;
  parser.LoadFromString(testenv::ReadFile(file));
  ASSERT_EQ(parser.GlyphCount(), face->num_glyphs);
  int mismatched = 0, composites = 0;
  size_t steps = 0;
  for (int32_t g = 0; g < parser.GlyphCount(); ++g) {
    const auto expected = FreeTypeOutline(face, static_cast<unsigned>(g));
    auto actual = OurOutline(parser, g);
    // FreeType moves an outline so that its left edge lies at the 'hmtx' side bearing; where a font's
    // side bearing and bounding box disagree, the glyph data themselves are compared.
    const double shift = SideBearing(face, g) - parser.Glyph(g).xMin;
    if (!expected.empty() && shift != 0)
      for (Step& step : actual)
        for (size_t k = 0; k < step.points.size(); k += 2) step.points[k] += shift;
    composites += parser.Glyph(g).components.empty() ? 0 : 1;
    steps += actual.size();
    bool same = expected.size() == actual.size();
    size_t at = 0;
    for (; same && at < actual.size(); ++at) {
      same = expected[at].kind == actual[at].kind && expected[at].points.size() == actual[at].points.size();
      for (size_t k = 0; same && k < actual[at].points.size(); ++k)
        same = std::abs(expected[at].points[k] - actual[at].points[k]) <= 1.0 / 64;
    }
    if (!same && ++mismatched <= 5) {
      std::string detail;
      if (at > 0 && at <= actual.size() && at <= expected.size()) {
        const auto text = [](const Step& s) {
          std::string t(1, s.kind);
          for (double v : s.points) t += " " + std::to_string(v);
          return t;
        };
        detail = "; step " + std::to_string(at - 1) + ": " + text(actual[at - 1]) + " vs " + text(expected[at - 1]);
      }
      ADD_FAILURE() << file << ": glyph " << g << " differs (" << actual.size() << " steps, FreeType "
                    << expected.size() << ")" << detail;
    }
  }
  EXPECT_EQ(mismatched, 0) << file;
  EXPECT_GT(composites, 100) << file;
  EXPECT_GT(steps, 20000u) << file;
  FT_Done_Face(face);
  FT_Done_FreeType(library);
}

}  // namespace

TEST(TrueTypeOutline, EveryGlyphOfDejaVuSansEqualsFreeType) { ExpectSameOutlines(kDejaVuSans); }

TEST(TrueTypeOutline, EveryGlyphOfLiberationSerifEqualsFreeType) { ExpectSameOutlines(kLiberationSerif); }

TEST(TrueTypeOutline, ContoursWithOffCurvePoints) {
  struct Case {
    const char* what;
    std::vector<Pt> points;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"three off-curve points and one on-curve point",
       {{0, 0, true}, {100, 0, false}, {100, 100, false}, {0, 100, false}},
       // Three curves through the held-back points, the last ending at the first point.
       {"MoveTo 0 0", "QuadCurveTo 100 0 100 50", "QuadCurveTo 100 100 50 100", "QuadCurveTo 0 100 0 0", "ClosePath"}},
      {"starting off the curve, ending on it",
       {{100, 0, false}, {100, 100, true}, {0, 100, true}, {0, 0, true}},
       {"MoveTo 0 0", "QuadCurveTo 100 0 100 100", "LineTo 0 100", "LineTo 0 0", "ClosePath"}},
      {"all points off the curve",
       {{0, 0, false}, {100, 0, false}, {100, 100, false}, {0, 100, false}},
       {"MoveTo 0 50", "QuadCurveTo 0 0 50 0", "QuadCurveTo 100 0 100 50", "QuadCurveTo 100 100 50 100",
        "QuadCurveTo 0 100 0 50", "ClosePath"}},
      {"only on-curve points",
       {{0, 0, true}, {10, 0, true}, {10, 10, true}},
       {"MoveTo 0 0", "LineTo 10 0", "LineTo 10 10", "LineTo 0 0", "ClosePath"}},
  };
  for (const Case& c : cases) {
    FontBuilder font;
    font.glyphs = {SimpleGlyph({static_cast<uint16_t>(c.points.size() - 1)}, c.points)};
    font.advances = {500};
    TPDFTrueTypeParser parser;
    parser.LoadFromString(font.Build());
    TPDFGenericShape shape;
    RecordGlyph(parser, 0, kIdentityMatrix, shape);
    RecordingCanvas canvas;
    ReplayShape(canvas, shape, kIdentityMatrix);
    EXPECT_EQ(canvas.calls, c.calls) << c.what;
  }
}

TEST(TrueTypeOutline, CompositesScaleAndNestWithinACap) {
  const std::string square = SimpleGlyph({3}, {{0, 0, true}, {100, 0, true}, {100, 100, true}, {0, 100, true}});
  FontBuilder font;
  font.glyphs = {
      square,
      CompositeGlyph({{0, 10, 20, 0x0003 | 0x0008, {0x2000}}}),  // half size, moved
      CompositeGlyph({{1, 100, 0}}),                             // nested one level
      CompositeGlyph({{3, 0, 0}}),                               // itself
      CompositeGlyph({{0, 0, 0, 0x0001}}),                       // point numbers, not offsets
  };
  font.advances = {500};
  TPDFTrueTypeParser parser;
  parser.LoadFromString(font.Build());
  const auto calls = [&](int32_t glyph) {
    TPDFGenericShape shape;
    RecordGlyph(parser, glyph, kIdentityMatrix, shape);
    RecordingCanvas canvas;
    ReplayShape(canvas, shape, kIdentityMatrix);
    return canvas.calls;
  };
  EXPECT_EQ(calls(1), (std::vector<std::string>{"MoveTo 10 20", "LineTo 60 20", "LineTo 60 70", "LineTo 10 70",
                                                "LineTo 10 20", "ClosePath"}));
  EXPECT_EQ(calls(2).front(), "MoveTo 110 20");
  EXPECT_TRUE(calls(3).empty());
  EXPECT_EQ(calls(4).front(), "MoveTo 0 0");
}

// FreeType's outline of a glyph of a font held in memory, at one pixel per font unit.
std::vector<Step> FreeTypeOutlineOf(const std::string& font, unsigned glyph) {
  FT_Library library;
  if (FT_Init_FreeType(&library) != 0) return {};
  FT_Face face;
  std::vector<Step> steps;
  if (FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(font.data()), static_cast<FT_Long>(font.size()), 0,
                         &face) == 0) {
    if (FT_Set_Char_Size(face, 0, face->units_per_EM * 64, 72, 72) == 0) steps = FreeTypeOutline(face, glyph);
    FT_Done_Face(face);
  }
  FT_Done_FreeType(library);
  return steps;
}

bool SameSteps(const std::vector<Step>& a, const std::vector<Step>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].kind != b[i].kind || a[i].points.size() != b[i].points.size()) return false;
    for (size_t k = 0; k < a[i].points.size(); ++k)
      if (std::abs(a[i].points[k] - b[i].points[k]) > 1.0 / 64) return false;
  }
  return true;
}

TEST(TrueTypeOutline, AGlyphDrawsABoundedNumberOfPoints) {
  // A glyph of 4,000 points used by a composite 4,000 times, that composite used 4,000 times again:
  // millions of points, past what FreeType's outlines hold, so neither FreeType nor we draw them.
  std::vector<Pt> points;
  for (int i = 0; i < 4000; ++i) points.push_back({i, i % 2, true});
  FontBuilder font;
  font.glyphs = {SimpleGlyph({3999}, points), CompositeGlyph(std::vector<Component>(4000, Component{0})),
                 CompositeGlyph(std::vector<Component>(4000, Component{1}))};
  font.advances = {500};
  const std::string data = font.Build();
  TPDFTrueTypeParser parser;
  parser.LoadFromString(data);
  ASSERT_EQ(parser.Glyph(2).components.size(), 4000u);
  for (int32_t glyph : {1, 2}) {
    TPDFGenericShape shape;
    RecordGlyph(parser, glyph, kIdentityMatrix, shape);
    EXPECT_LE(static_cast<size_t>(shape.Count()), kMaxPointsPerGlyph + 3 * 4000u);
    EXPECT_TRUE(SameSteps(OurOutline(parser, glyph), FreeTypeOutlineOf(data, static_cast<unsigned>(glyph))));
  }
}

TEST(TrueTypeOutline, ComponentsUsedManyTimesOverDrawLikeFreeType) {
  // Each level uses the one below 16 times (offsets, and at the third level matching points): 4,096
  // squares, then 65,536, which passes FreeType's bound and draws nothing there or here.
  const std::string square = SimpleGlyph({3}, {{0, 0, true}, {8, 0, true}, {8, 8, true}, {0, 8, true}});
  std::vector<Component> row, grid, sheet, sheets;
  for (int16_t i = 0; i < 16; ++i) {
    row.push_back({0, static_cast<int16_t>(10 * i), 0});
    grid.push_back({1, 0, static_cast<int16_t>(10 * i)});
    // point 1 of what is drawn so far (the first square's lower right corner) takes point 0 of the grid
    sheet.push_back(i == 0 ? Component{2, 0, 0} : Component{2, static_cast<int16_t>(64 * 16 * (i - 1) + 1), 0, 0x0001});
    sheets.push_back({3, static_cast<int16_t>(2000 * (i % 4)), static_cast<int16_t>(2000 * (i / 4))});
  }
  FontBuilder font;
  font.glyphs = {square, CompositeGlyph(row), CompositeGlyph(grid), CompositeGlyph(sheet), CompositeGlyph(sheets)};
  font.advances = {500};
  const std::string data = font.Build();
  TPDFTrueTypeParser parser;
  parser.LoadFromString(data);
  for (int32_t glyph : {1, 2, 3, 4}) {
    SCOPED_TRACE(glyph);
    const auto ours = OurOutline(parser, glyph);
    const auto freeType = FreeTypeOutlineOf(data, static_cast<unsigned>(glyph));
    EXPECT_EQ(ours.size(), freeType.size());
    EXPECT_TRUE(SameSteps(ours, freeType));
    EXPECT_EQ(ours.empty(), glyph == 4);
  }
}
