// Glyph outlines of Type 1 and CFF fonts: every glyph of the URW base-35 fonts, as Type 1 programs and
// as OpenType CFF fonts, against FreeType's outline of the same glyph.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "CFFTestSupport.h"
#include "FontTestSupport.h"
#include "Type1TestSupport.h"
#include "pdf/core/objects/PDFObjects.h"
#include "pdf/core/objects/VellixStructure.h"
#include "pdf/render/fonts/VellixByteReader.h"
#include "pdf/render/fonts/VellixType1.h"
#include "test_env.h"

namespace {

// A segment of a contour: 'L' or 'C' and its points (control points first, the end point last).
struct Segment {
  char kind;
  std::vector<double> points;
};
using Contour = std::vector<Segment>;

// Collects contours the same way from both sides: a contour starts at each move, a zero-length line
// is dropped, the contour is closed by a line back to its start where it does not end there, and
// contours without segments are dropped.
class ContourCollector {
 public:
  // Finishing first stores the previous contour even when no ClosePath came before this move.
  void Move(double x, double y) {
    Finish();
    x_ = startX_ = x;
    y_ = startY_ = y;
    open_ = true;
  }
  void Line(double x, double y) {
    // A line after a closed figure without a new move opens a contour at the last point reached.
    if (!open_) Move(x_, y_);
    // A dropped line leaves x_ and y_ as they were, so a run of tiny steps is measured from the
    // last kept point and is not lost once it adds up to more than 1/64.
    if (Same(x, x_) && Same(y, y_)) return;
    current_.push_back({'L', {x, y}});
    x_ = x;
    y_ = y;
  }
  void Curve(double x1, double y1, double x2, double y2, double x3, double y3) {
    // Unlike a line, a curve is kept whatever its length.
    if (!open_) Move(x_, y_);
    current_.push_back({'C', {x1, y1, x2, y2, x3, y3}});
    x_ = x3;
    y_ = y3;
  }
  void Finish() {
    if (open_ && !current_.empty()) {
      // Has to run while open_ is still true: otherwise Line would call Move, whose Finish clears
      // current_ before the contour is stored. Where the contour already ends at its start, Line
      // drops this segment. A second Finish in a row finds open_ false and adds nothing.
      Line(startX_, startY_);
      contours_.push_back(current_);
    }
    current_.clear();
    open_ = false;
  }
  std::vector<Contour> Take() {
    // No move follows the last contour, so it would be missing without this call.
    Finish();
    return std::move(contours_);
  }

 private:
  // 1/64 is one step of FreeType's 26.6 coordinates, the finest difference its side can express.
  static bool Same(double a, double b) { return std::abs(a - b) <= 1.0 / 64; }
  std::vector<Contour> contours_;
  Contour current_;
  double x_ = 0, y_ = 0, startX_ = 0, startY_ = 0;
  bool open_ = false;
};

// Feeds the decoder's drawing into the same collector that FreeType's callbacks fill. Painting
// calls are ignored because only the geometry is compared, and a quadratic curve fails the test
// since Type 1 and CFF outlines are cubic.
class CollectingCanvas : public TPDFGenericCanvas {
 public:
  ContourCollector collector;
  void BeginPath() override {}
  void MoveTo(double X, double Y) override { collector.Move(X, Y); }
  void LineTo(double X, double Y) override { collector.Line(X, Y); }
  void CurveTo(double X1, double Y1, double X2, double Y2, double X3, double Y3) override {
    collector.Curve(X1, Y1, X2, Y2, X3, Y3);
  }
  void QuadCurveTo(double, double, double, double) override { ADD_FAILURE() << "no quadratic curves here"; }
  void ClosePath() override { collector.Finish(); }
  void StrokePath() override {}
  void FillPath() override {}
  void FillStrokePath() override {}
  bool DrawGraphic(const platform::Bitmap&, double, double, double, double, double, double) override { return false; }
};

// Returns coordinates in font units, provided the face was sized as FreeTypeFace does it. A glyph
// that fails to load gives an empty list, which then shows up as a differing contour count if the
// decoder drew something.
std::vector<Contour> FreeTypeContours(FT_Face face, unsigned glyph) {
  ContourCollector collector;
  // Hinting would move points to the pixel grid, and the comparison allows no more than 1/64 unit.
  if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return {};
  // Zeroed so that shift and delta leave the coordinates unchanged. The callbacks capture nothing,
  // as plain C function pointers require, and get the collector through the user pointer.
  FT_Outline_Funcs funcs{};
  funcs.move_to = [](const FT_Vector* to, void* user) {
    static_cast<ContourCollector*>(user)->Move(to->x / 64.0, to->y / 64.0);
    return 0;
  };
  funcs.line_to = [](const FT_Vector* to, void* user) {
    static_cast<ContourCollector*>(user)->Line(to->x / 64.0, to->y / 64.0);
    return 0;
  };
  // A nonzero return makes FT_Outline_Decompose stop.
  funcs.conic_to = [](const FT_Vector*, const FT_Vector*, void*) { return 1; };
  funcs.cubic_to = [](const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    static_cast<ContourCollector*>(user)->Curve(c1->x / 64.0, c1->y / 64.0, c2->x / 64.0, c2->y / 64.0, to->x / 64.0,
                                                to->y / 64.0);
    return 0;
  };
  FT_Outline_Decompose(&face->glyph->outline, &funcs, &collector);
  return collector.Take();
}

// The order of the contours does not change the filled area (FreeType draws the accent of an
// accented CFF glyph first), so both sides are compared in the order of their starting points.
void SortContours(std::vector<Contour>& contours) {
  // Finish ends each contour at its start, so the last two numbers of its last segment are the
  // starting point for both lines and curves. Coordinates are rounded to 1/8 unit so that tiny
  // differences between the sides do not reorder them: x 10.00 and 10.02 both give 80, and y
  // decides. Full ties keep their drawing order. back() needs non-empty contours, which Finish
  // guarantees.
  std::stable_sort(contours.begin(), contours.end(), [](const Contour& a, const Contour& b) {
    const std::vector<double>& pa = a.back().points;
    const std::vector<double>& pb = b.back().points;
    return std::lround(pa[pa.size() - 2] * 8) != std::lround(pb[pb.size() - 2] * 8)
               ? pa[pa.size() - 2] < pb[pb.size() - 2]
               : std::lround(pa.back() * 8) < std::lround(pb.back() * 8);
  });
}

// Where the two outlines first differ, or "" when they agree within 1/64 unit.
std::string Difference(std::vector<Contour> expected, std::vector<Contour> actual) {
  SortContours(expected);
  SortContours(actual);
  if (expected.size() != actual.size())
    return std::to_string(actual.size()) + " contours, FreeType " + std::to_string(expected.size());
  for (size_t c = 0; c < expected.size(); ++c) {
    if (expected[c].size() != actual[c].size())
      return "contour " + std::to_string(c) + ": " + std::to_string(actual[c].size()) + " segments, FreeType " +
             std::to_string(expected[c].size());
    for (size_t s = 0; s < expected[c].size(); ++s) {
      const Segment& e = expected[c][s];
      const Segment& a = actual[c][s];
      bool same = e.kind == a.kind && e.points.size() == a.points.size();
      // Testing same first keeps k within a.points when the two segments differ in kind or length.
      for (size_t k = 0; same && k < e.points.size(); ++k) same = std::abs(e.points[k] - a.points[k]) <= 1.0 / 64;
      if (!same) {
        std::string text = "contour " + std::to_string(c) + " segment " + std::to_string(s) + ": " + a.kind;
        for (double v : a.points) text += " " + std::to_string(v);
        text += " / FreeType ";
        text += e.kind;
        for (double v : e.points) text += " " + std::to_string(v);
        return text;
      }
    }
  }
  return {};
}

struct FreeTypeFace {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  explicit FreeTypeFace(const std::string& file) {
    if (FT_Init_FreeType(&library) != 0) return;
    if (FT_New_Face(library, file.c_str(), 0, &face) != 0) face = nullptr;
    // One pixel per font unit: FreeType's 26.6 values are then font units in 1/64.
    if (face) FT_Set_Char_Size(face, 0, face->units_per_EM * 64, 72, 72);
  }
  ~FreeTypeFace() {
    // The face belongs to the library, so it has to go first.
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
};

// Compares every glyph of the decoder with FreeType's glyph of the same name (Type 1) or index (CFF).
void ExpectSameOutlines(TPDFType1Decoder& decoder, const std::string& file, bool byName) {
  FreeTypeFace ft(file);
  ASSERT_NE(ft.face, nullptr) << file;
  int mismatched = 0;
  size_t segments = 0;
  const std::vector<std::string> names = decoder.GlyphNames();
  for (size_t i = 0; i < names.size(); ++i) {
    // For CFF the position in GlyphNames is the glyph index. For Type 1 the lookup by name makes
    // the order of the two lists irrelevant; FreeType answers 0 for a name it does not know, so
    // such a glyph is compared with glyph 0.
    const unsigned index =
        byName ? FT_Get_Name_Index(ft.face, const_cast<char*>(names[i].c_str())) : static_cast<unsigned>(i);
    const auto expected = FreeTypeContours(ft.face, index);
    CollectingCanvas canvas;
    decoder.DrawGlyph(&canvas, kIdentityMatrix, names[i], 0, 0);
    const auto actual = canvas.collector.Take();
    for (const Contour& c : actual) segments += c.size();
    const std::string difference = Difference(expected, actual);
    // Every mismatch is counted, but only the first three are printed, so a broad failure stays
    // readable.
    if (!difference.empty() && ++mismatched <= 3)
      ADD_FAILURE() << std::filesystem::path(file).filename() << " glyph " << names[i] << ": " << difference;
  }
  EXPECT_EQ(mismatched, 0) << file;
  // Two empty outlines count as equal, so without this check a run where neither side draws would
  // pass. It asks for more than three segments per glyph on average.
  EXPECT_GT(segments, names.size() * 3) << file;
}

std::vector<std::string> FontFiles(const char* dir, const char* extension) {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    if (entry.path().extension() == extension) files.push_back(entry.path().string());
  // Directory order is unspecified; sorting makes failures appear in the same order on each run.
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

// A Type 1 font as a FontFile stream, read into the decoder.
void LoadType1(TPDFStructure& store, TPDFType1Decoder& decoder, const std::string& file) {
  const fonttest::Type1Parts parts = fonttest::SplitType1File(file);
  TPDFDictionary* dict = store.NewDictionary();
  dict->SetValue("Length1", store.NewNumeric(static_cast<double>(parts.cleartext.size())));
  dict->SetValue("Length2", store.NewNumeric(static_cast<double>(parts.encrypted.size())));
  dict->SetValue("Length3", store.NewNumeric(static_cast<double>(parts.trailing.size())));
  // A failing ASSERT_TRUE leaves this helper only. The calling test is marked as failed but
  // carries on with the unparsed decoder.
  ASSERT_TRUE(decoder.LoadType1Stream(store.NewStreamOf(parts.cleartext + parts.encrypted + parts.trailing, dict)));
  decoder.ParseCleartext();
  decoder.ParsePrivate();
}

TEST(VellixType1Outline, AccentsFlexAndHintReplacementAsFreeTypeDrawsThem) {
  using fonttest::T1;
  // The flex and hint-replacement subroutines every Type 1 font carries, and one of hints.
  const std::vector<std::string> subrs{T1("3 0 callothersubr pop pop setcurrentpoint return"),
                                       T1("0 1 callothersubr return"),
                                       T1("0 2 callothersubr return"),
                                       T1("return"),
                                       T1("1 3 callothersubr pop callsubr return"),
                                       T1("0 50 hstem return")};
  // Seven moves, each recorded by subroutine 2; the first is the reference point. Then come the
  // flex height 50 and the absolute end point. From (100,100) the moves add up to 150 and 0, which
  // is the (250,100) given here.
  const std::string flex =
      "1 callsubr 50 0 rmoveto 2 callsubr 10 20 rmoveto 2 callsubr 20 10 rmoveto 2 callsubr "
      "20 0 rmoveto 2 callsubr 20 0 rmoveto 2 callsubr 20 -10 rmoveto 2 callsubr "
      "10 -20 rmoveto 2 callsubr 50 250 100 0 callsubr ";
  const std::string program = fonttest::Type1Program(
      {{".notdef", T1("0 0 hsbw endchar")},
       {"A", T1("50 600 hsbw 0 0 rmoveto 100 0 rlineto 0 100 rlineto closepath endchar")},
       {"acute", T1("30 300 hsbw 5 5 rmoveto 10 0 rlineto 0 10 rlineto closepath endchar")},
       {"Aacute", T1("50 600 hsbw 30 200 300 65 194 seac")},
       {"B", T1("0 600 hsbw 100 100 rmoveto " + flex +
                "5 4 callsubr 0 -100 rlineto -150 0 rlineto closepath "
                "300 300 rmoveto 10 20 30 40 50 60 rrcurveto 5 6 7 8 vhcurveto 1 2 3 4 hvcurveto closepath "
                "endchar")}},
      subrs);
  // FreeType opens a path while the decoder takes a stream, so the same bytes are also written to
  // a file.
  testenv::TempDir dir;
  testenv::WriteFile(dir / "fixture.t1", program);
  TPDFStructure store;
  TPDFType1Decoder decoder;
  LoadType1(store, decoder, program);
  ASSERT_EQ(decoder.GlyphNames().size(), 5u);
  // Fills Commands() for the count below, which shows that the seven moves became one flex line
  // and were not left as separate moves.
  decoder.GetGlyphCommands("B");
  EXPECT_EQ(std::count(decoder.Commands().begin(), decoder.Commands().end(),
                       "flex(50,0,10,20,20,10,20,0,20,0,20,-10,10,-20)"),
            1);
  ExpectSameOutlines(decoder, (dir / "fixture.t1").string(), true);
}

TEST(VellixType1Outline, Type2OperatorsAsFreeTypeDrawsThem) {
  using fonttest::T2;
  fonttest::CFFBuilder b;
  // Charset format 0, followed by a two-byte SID for each glyph after .notdef: five entries for
  // six charstrings.
  std::string charset(1, '\0');
  for (uint32_t sid : {34u, 125u, 171u, 35u, 36u}) fonttest::U16(charset, sid);  // A acute Aacute B C
  b.charset = charset;
  // Nine stems in the glyph, the hint masks in a subroutine; every flex form; curves of every count.
  b.localSubrs = {T2("hintmask #FF #80 10 0 rlineto return"), T2("10 20 rlineto return")};
  // Five horizontal and four vertical stems make nine, so each mask takes two bytes. The stem
  // count has to carry into the subroutines, or the second mask byte would be read as an operator.
  // With so few subroutines the bias is 107: -107 calls number 0 and -106 number 1.
  b.globalSubrs = {T2("cntrmask #00 #00 return")};
  // The order follows the charset. Aacute ends with a four-operand endchar, which acts like seac,
  // after its width 600. In the last glyph an extra operand joins the groups of four: 13 for
  // hvcurveto is three curves plus a final delta, 9 for vvcurveto is a leading dx and two curves.
  // From (50,50), 1 2 3 4 5 vhcurveto gives (50,51), (52,54) and (56,59).
  b.charStrings = {
      T2("endchar"),
      T2("600 50 0 rmoveto 100 0 rlineto 0 100 rlineto -100 0 rlineto endchar"),
      T2("5 5 rmoveto 10 0 rlineto 0 10 rlineto endchar"),
      T2("600 200 300 65 194 endchar"),
      T2("1 2 3 4 5 6 7 8 9 10 hstemhm 1 2 3 4 5 6 7 8 vstemhm 100 100 rmoveto -107 callsubr -106 callsubr "
         "-107 callgsubr 10 20 30 40 50 60 70 80 90 100 110 120 50 flex 10 20 30 40 50 60 70 hflex "
         "10 5 20 6 30 40 50 7 60 hflex1 10 5 20 6 30 7 40 8 50 9 60 flex1 "
         "10 20 30 40 50 60 70 80 rcurveline 10 20 30 40 50 60 70 80 rlinecurve -300 -40 -50 hlineto "
         "endchar"),
      T2("50 50 rmoveto 1 2 3 4 5 vhcurveto 1 2 3 4 5 6 7 8 9 10 11 12 13 hvcurveto 1 2 3 4 5 6 7 8 vhcurveto "
         "1 2 3 4 5 6 7 8 9 vvcurveto 1 2 3 4 5 hhcurveto -20 -30 -40 -50 rlineto 200 hmoveto 10 20 vlineto "
         "endchar"),
  };
  const std::string cff = b.Build();
  testenv::TempDir dir;
  testenv::WriteFile(dir / "fixture.cff", cff);
  TVellixByteReader reader(cff);
  TPDFType1Decoder decoder;
  ASSERT_EQ(decoder.LoadCFF(reader), 1);
  ASSERT_EQ(decoder.GlyphNames().size(), 6u);
  ExpectSameOutlines(decoder, (dir / "fixture.cff").string(), false);
}

TEST(VellixType1Outline, EveryGlyphOfTheUrwType1ProgramsEqualsFreeTypes) {
  const auto files = FontFiles(fonttest::kUrwAfmDir, ".t1");
  // An incomplete font set fails here; an empty list would otherwise pass without comparing
  // anything.
  ASSERT_EQ(files.size(), 35u);
  for (const std::string& file : files) {
    // A new store and decoder per file, so nothing cached for one font can answer for the next.
    TPDFStructure store;
    TPDFType1Decoder decoder;
    LoadType1(store, decoder, testenv::ReadFile(file));
    ExpectSameOutlines(decoder, file, true);
  }
}

TEST(VellixType1Outline, EveryGlyphOfTheUrwOpenTypeFontsEqualsFreeTypes) {
  const auto files = FontFiles("/usr/share/fonts/opentype/urw-base35/", ".otf");
  ASSERT_EQ(files.size(), 35u);
  for (const std::string& file : files) {
    const std::string data = testenv::ReadFile(file);
    // The reader covers the whole .otf file, whereas the fixture above is bare CFF data; LoadCFF
    // has to accept both.
    TVellixByteReader reader(data);
    TPDFType1Decoder decoder;
    ASSERT_EQ(decoder.LoadCFF(reader), 1);
    ExpectSameOutlines(decoder, file, false);
  }
}
