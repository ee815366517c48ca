// Glyph outlines of Type 1 and CFF fonts: every glyph of the URW base-35 fonts, as Type 1 programs and
// as OpenType CFF fonts, against FreeType's outline of the same glyph.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "FontTestSupport.h"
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
  void Move(double x, double y) {
    Finish();
    x_ = startX_ = x;
    y_ = startY_ = y;
    open_ = true;
  }
  void Line(double x, double y) {
    if (!open_) Move(x_, y_);
    if (Same(x, x_) && Same(y, y_)) return;
    current_.push_back({'L', {x, y}});
    x_ = x;
    y_ = y;
  }
  void Curve(double x1, double y1, double x2, double y2, double x3, double y3) {
    if (!open_) Move(x_, y_);
    current_.push_back({'C', {x1, y1, x2, y2, x3, y3}});
    x_ = x3;
    y_ = y3;
  }
  void Finish() {
    if (open_ && !current_.empty()) {
      Line(startX_, startY_);
      contours_.push_back(current_);
    }
    current_.clear();
    open_ = false;
  }
  std::vector<Contour> Take() {
    Finish();
    return std::move(contours_);
  }

 private:
  static bool Same(double a, double b) { return std::abs(a - b) <= 1.0 / 64; }
  std::vector<Contour> contours_;
  Contour current_;
  double x_ = 0, y_ = 0, startX_ = 0, startY_ = 0;
  bool open_ = false;
};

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

std::vector<Contour> FreeTypeContours(FT_Face face, unsigned glyph) {
  ContourCollector collector;
  if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return {};
  FT_Outline_Funcs funcs{};
  funcs.move_to = [](const FT_Vector* to, void* user) {
    static_cast<ContourCollector*>(user)->Move(to->x / 64.0, to->y / 64.0);
    return 0;
  };
  funcs.line_to = [](const FT_Vector* to, void* user) {
    static_cast<ContourCollector*>(user)->Line(to->x / 64.0, to->y / 64.0);
    return 0;
  };
  funcs.conic_to = [](const FT_Vector*, const FT_Vector*, void*) { return 1; };
  funcs.cubic_to = [](const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    static_cast<ContourCollector*>(user)->Curve(c1->x / 64.0, c1->y / 64.0, c2->x / 64.0, c2->y / 64.0, to->x / 64.0,
                                                to->y / 64.0);
    return 0;
  };
  FT_Outline_Decompose(&face->glyph->outline, &funcs, &collector);
  return collector.Take();
}

// Where the two outlines first differ, or "" when they agree within 1/64 unit.
std::string Difference(const std::vector<Contour>& expected, const std::vector<Contour>& actual) {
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
    const unsigned index =
        byName ? FT_Get_Name_Index(ft.face, const_cast<char*>(names[i].c_str())) : static_cast<unsigned>(i);
    const auto expected = FreeTypeContours(ft.face, index);
    CollectingCanvas canvas;
    decoder.DrawGlyph(&canvas, kIdentityMatrix, names[i], 0, 0);
    const auto actual = canvas.collector.Take();
    for (const Contour& c : actual) segments += c.size();
    const std::string difference = Difference(expected, actual);
    if (!difference.empty() && ++mismatched <= 3)
      ADD_FAILURE() << std::filesystem::path(file).filename() << " glyph " << names[i] << ": " << difference;
  }
  EXPECT_EQ(mismatched, 0) << file;
  EXPECT_GT(segments, names.size() * 3) << file;
}

std::vector<std::string> FontFiles(const char* dir, const char* extension) {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    if (entry.path().extension() == extension) files.push_back(entry.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

TEST(VellixType1Outline, EveryGlyphOfTheUrwType1ProgramsEqualsFreeTypes) {
  const auto files = FontFiles(fonttest::kUrwAfmDir, ".t1");
  ASSERT_EQ(files.size(), 35u);
  for (const std::string& file : files) {
    const fonttest::Type1Parts parts = fonttest::SplitType1File(testenv::ReadFile(file));
    TPDFStructure store;
    TPDFDictionary* dict = store.NewDictionary();
    dict->SetValue("Length1", store.NewNumeric(static_cast<double>(parts.cleartext.size())));
    dict->SetValue("Length2", store.NewNumeric(static_cast<double>(parts.encrypted.size())));
    dict->SetValue("Length3", store.NewNumeric(static_cast<double>(parts.trailing.size())));
    TPDFType1Decoder decoder;
    ASSERT_TRUE(decoder.LoadType1Stream(store.NewStreamOf(parts.cleartext + parts.encrypted + parts.trailing, dict)));
    decoder.ParseCleartext();
    decoder.ParsePrivate();
    ExpectSameOutlines(decoder, file, true);
  }
}

TEST(VellixType1Outline, EveryGlyphOfTheUrwOpenTypeFontsEqualsFreeTypes) {
  const auto files = FontFiles("/usr/share/fonts/opentype/urw-base35/", ".otf");
  ASSERT_EQ(files.size(), 35u);
  for (const std::string& file : files) {
    const std::string data = testenv::ReadFile(file);
    TVellixByteReader reader(data);
    TPDFType1Decoder decoder;
    ASSERT_EQ(decoder.LoadCFF(reader), 1);
    ExpectSameOutlines(decoder, file, false);
  }
}
