// Glyph outlines of Type 1 and CFF fonts: the command list of a glyph is recorded once as a path in
// glyph space and replayed through the caller's matrix for every use of the glyph.
#include <array>

#include "pdf/core/objects/VellixRoutines.h"
#include "pdf/render/fonts/VellixType1.h"

namespace {

// The values of a command line: the texts between "(" and the following "," or ")".
template <size_t N>
std::array<double, N> Values(std::string_view line) {
  std::array<double, N> values{};
  const size_t open = line.find('(');
  if (open == std::string_view::npos) return values;
  size_t pos = open + 1;
  for (size_t k = 0; k < N && pos <= line.size(); ++k) {
    size_t end = line.find_first_of(",)", pos);
    if (end == std::string_view::npos) end = line.size();
    values[k] = PDFStrToFloat(line.substr(pos, end - pos));
    pos = end + 1;
  }
  return values;
}

}  // namespace

bool TPDFType1Decoder::BuildShape(const std::vector<std::string>& Commands, TPDFGenericShape& Shape) {
  double x = 0, y = 0, sbx = 0, sby = 0;
  bool accent = false, complete = false, figure = false;
  auto close = [&]() {
    if (figure) Shape.ClosePath();
    figure = false;
  };
  auto curve = [&](double dx1, double dy1, double dx2, double dy2, double dx3, double dy3) {
    const double x1 = x + dx1, y1 = y + dy1, x2 = x1 + dx2, y2 = y1 + dy2;
    x = x2 + dx3;
    y = y2 + dy3;
    Shape.CurveTo(x1, y1, x2, y2, x, y);
    figure = true;
  };
  for (const std::string& line : Commands) {
    const std::string_view command = std::string_view(line).substr(0, line.find('('));
    if (command == "hsbw") {
      const auto v = Values<2>(line);
      sbx = v[0];
      if (!accent) {
        x = sbx;
        y = 0;
      }
    } else if (command == "sbw") {
      const auto v = Values<4>(line);
      sbx = v[0];
      sby = v[1];
      if (!accent) {
        x = sbx;
        y = sby;
      }
    } else if (command == "rmoveto") {
      const auto v = Values<2>(line);
      close();
      x += v[0];
      y += v[1];
      Shape.MoveTo(x, y);
    } else if (command == "setcurrentpoint") {
      const auto v = Values<2>(line);
      x = v[0];
      y = v[1];
    } else if (command == "rlineto") {
      const auto v = Values<2>(line);
      x += v[0];
      y += v[1];
      Shape.LineTo(x, y);
      figure = true;
    } else if (command == "rrcurveto") {
      const auto v = Values<6>(line);
      curve(v[0], v[1], v[2], v[3], v[4], v[5]);
    } else if (command == "flex") {
      const auto v = Values<14>(line);
      curve(v[0] + v[2], v[1] + v[3], v[4], v[5], v[6], v[7]);
      curve(v[8], v[9], v[10], v[11], v[12], v[13]);
    } else if (command == "t2flex") {
      const auto v = Values<13>(line);
      curve(v[0], v[1], v[2], v[3], v[4], v[5]);
      curve(v[6], v[7], v[8], v[9], v[10], v[11]);
    } else if (command == "closepath") {
      close();
    } else if (command == "endchar") {
      // CFF outlines have no closepath: their last figure ends here, which matters when text is stroked.
      close();
      complete = true;
    } else if (command == "seac") {
      const auto v = Values<3>(line);
      accent = true;
      x = sbx + v[1];
      y = sby + v[2];
    }
  }
  close();
  return complete;
}

bool TPDFType1Decoder::DrawGlyph(TPDFGenericCanvas* Canvas, const TPDFMatrix& Matrix, std::string_view GlyphName,
                                 double X, double Y) {
  const TPDFGenericShape* shape = nullptr;
  std::unique_ptr<TPDFGenericShape> uncached;
  bool result = true;
  if (auto cached = shapeCache_.find(GlyphName); cached != shapeCache_.end()) {
    shape = cached->second.get();
  } else {
    // The outline is built on the first request even without a canvas, so that a later request with
    // one finds it.
    auto built = std::make_unique<TPDFGenericShape>();
    GetGlyphCommands(GlyphName);
    result = BuildShape(commands_, *built);
    shape = built.get();
    if (cachedLines_ + static_cast<size_t>(built->Count()) <= kMaxCachedLines) {
      cachedLines_ += static_cast<size_t>(built->Count()) + 1;
      shapeCache_.emplace(std::string(GlyphName), std::move(built));
    } else {
      uncached = std::move(built);
    }
  }
  TPDFMatrix m;
  if (const TPDFMatrix* own = OutlineMatrix(GlyphName)) {
    // The caller divided the offset by the width scale, so it is multiplied back.
    MatrixMultiply(m, TranslationMatrix(X * glyphScale_, Y * glyphScale_), Matrix);
    MatrixMultiply(m, *own, m);
  } else {
    m = Matrix;
    if (glyphScale_ != 1.0) MatrixMultiply(m, ScalingMatrix(glyphScale_, glyphScale_), m);
    MatrixMultiply(m, TranslationMatrix(X, Y), m);
  }
  if (Canvas) ReplayShape(*Canvas, *shape, m);
  return result;
}
