#include "pdf/render/interpreter/AnnotationAppearance.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "pdf/core/objects/PDFObjects.h"
#include "pdf/core/objects/VellixRoutines.h"

namespace {

// Points read from one list of a hostile file, at most.
constexpr int32_t kMaxNumbers = 200000;
constexpr int32_t kMaxStrokes = 1000;

std::string N(double v) { return FloatToPDFStr(std::isfinite(v) ? v : 0, 3) + " "; }

std::vector<double> Numbers(TPDFObject* object) {
  std::vector<double> values;
  auto* array = PDFCast<TPDFArray>(object);
  const int32_t count = array ? std::min(array->GetCount(), kMaxNumbers) : 0;
  for (int32_t i = 0; i < count; ++i) {
    auto* n = PDFCast<TPDFNumeric>(array->GetItemResolved(i));
    if (!n || !std::isfinite(n->GetValue())) return {};
    values.push_back(n->GetValue());
  }
  return values;
}

// The colour operator for an array of 1, 3 or 4 components; empty for none (a transparent colour).
std::string ColorOperator(const std::vector<double>& c, bool stroke) {
  std::string text;
  for (double v : c) text += N(std::clamp(v, 0.0, 1.0));
  if (c.size() == 1) return text + (stroke ? "G " : "g ");
  if (c.size() == 3) return text + (stroke ? "RG " : "rg ");
  if (c.size() == 4) return text + (stroke ? "K " : "k ");
  return {};
}

struct Border {
  double width = 1;
  std::vector<double> dash;
};

Border BorderOf(TPDFDictionary* annotation) {
  Border border;
  if (auto* bs = PDFCast<TPDFDictionary>(annotation->GetValue("BS", true))) {
    if (auto* w = PDFCast<TPDFNumeric>(bs->GetValue("W", true)); w && std::isfinite(w->GetValue()))
      border.width = std::clamp(w->GetValue(), 0.0, 1000.0);
    auto* style = PDFCast<TPDFName>(bs->GetValue("S", true));
    if (style && style->GetValue() == "D") {
      border.dash = Numbers(bs->GetValue("D", true));
      if (border.dash.empty()) border.dash = {3};
    }
    return border;
  }
  const std::vector<double> b = Numbers(annotation->GetValue("Border", true));
  if (b.size() >= 3) border.width = std::clamp(b[2], 0.0, 1000.0);
  return border;
}

std::string StrokeStyle(const Border& border, bool round) {
  std::string text = N(border.width) + "w ";
  if (round) text += "1 J 1 j ";
  if (!border.dash.empty()) {
    text += "[";
    for (double d : border.dash) text += N(std::clamp(d, 0.0, 1000.0));
    text += "] 0 d ";
  }
  return text;
}

// An ellipse inside the box by four Bezier quarters.
std::string Ellipse(double x1, double y1, double x2, double y2) {
  const double k = 0.5523, cx = (x1 + x2) / 2, cy = (y1 + y2) / 2, rx = (x2 - x1) / 2, ry = (y2 - y1) / 2;
  return N(cx + rx) + N(cy) + "m " + N(cx + rx) + N(cy + ry * k) + N(cx + rx * k) + N(cy + ry) + N(cx) + N(cy + ry) +
         "c " + N(cx - rx * k) + N(cy + ry) + N(cx - rx) + N(cy + ry * k) + N(cx - rx) + N(cy) + "c " + N(cx - rx) +
         N(cy - ry * k) + N(cx - rx * k) + N(cy - ry) + N(cx) + N(cy - ry) + "c " + N(cx + rx * k) + N(cy - ry) +
         N(cx + rx) + N(cy - ry * k) + N(cx + rx) + N(cy) + "c h ";
}

struct Quad {
  double x[4], y[4];  // upper-left, upper-right, lower-left, lower-right as files write them
};

std::vector<Quad> QuadsOf(TPDFDictionary* annotation) {
  const std::vector<double> v = Numbers(annotation->GetValue("QuadPoints", true));
  std::vector<Quad> quads;
  for (size_t i = 0; i + 8 <= v.size(); i += 8) {
    Quad q;
    for (int k = 0; k < 4; ++k) {
      q.x[k] = v[i + 2 * k];
      q.y[k] = v[i + 2 * k + 1];
    }
    quads.push_back(q);
  }
  return quads;
}

std::string TextMarkup(const std::string& kind, const std::vector<Quad>& quads, const std::string& stroke,
                       const std::string& fill) {
  std::string text;
  for (const Quad& q : quads) {
    // The line under the text runs along the lower edge, the upper edge above it.
    const double h = std::hypot(q.x[0] - q.x[2], q.y[0] - q.y[2]);
    if (!(h > 0)) continue;
    const double ux = (q.x[0] - q.x[2]) / h, uy = (q.y[0] - q.y[2]) / h;
    if (kind == "Highlight") {
      // The ends bulge out by a quarter of the height, as readers draw a marker's stroke.
      const double len = std::hypot(q.x[1] - q.x[0], q.y[1] - q.y[0]);
      const double e = h / 4, dx = len > 0 ? (q.x[1] - q.x[0]) / len * e : 0,
                   dy = len > 0 ? (q.y[1] - q.y[0]) / len * e : 0;
      text += fill + N(q.x[0]) + N(q.y[0]) + "m " + N(q.x[1]) + N(q.y[1]) + "l " + N(q.x[1] + dx) + N(q.y[1] + dy) +
              N(q.x[3] + dx) + N(q.y[3] + dy) + N(q.x[3]) + N(q.y[3]) + "c " + N(q.x[2]) + N(q.y[2]) + "l " +
              N(q.x[2] - dx) + N(q.y[2] - dy) + N(q.x[0] - dx) + N(q.y[0] - dy) + N(q.x[0]) + N(q.y[0]) + "c f ";
      continue;
    }
    const double w = std::max(h / 14, 0.5);
    const double at = kind == "StrikeOut" ? h * 0.375 : kind == "Squiggly" ? w / 2 : w * 1.5;
    const double ax = q.x[2] + ux * at, ay = q.y[2] + uy * at, bx = q.x[3] + ux * at, by = q.y[3] + uy * at;
    text += stroke + N(w) + "w ";
    if (kind == "Squiggly") {
      const double len = std::hypot(bx - ax, by - ay), step = h / 6;
      if (!(len > 0) || !(step > 0)) continue;
      const int teeth = int(std::min(len / step, 10000.0));
      const double dx = (bx - ax) / len, dy = (by - ay) / len;
      text += N(ax) + N(ay) + "m ";
      for (int i = 1; i <= teeth; ++i) {
        const double up = i % 2 ? step : 0;
        text += N(ax + dx * step * i + ux * up) + N(ay + dy * step * i + uy * up) + "l ";
      }
      text += "S ";
      continue;
    }
    text += N(ax) + N(ay) + "m " + N(bx) + N(by) + "l S ";
  }
  return text;
}

std::string Polyline(const std::vector<double>& v, bool close) {
  if (v.size() < 4) return {};
  std::string text = N(v[0]) + N(v[1]) + "m ";
  for (size_t i = 2; i + 1 < v.size(); i += 2) text += N(v[i]) + N(v[i + 1]) + "l ";
  return close ? text + "h " : text;
}

}  // namespace

TGeneratedAppearance GenerateAppearance(TPDFDictionary* annotation) {
  TGeneratedAppearance out;
  auto* subtypeName = PDFCast<TPDFName>(annotation->GetValue("Subtype", true));
  if (!subtypeName) return out;
  const std::string subtype = subtypeName->GetValue();
  double rect[4];
  auto* rectArray = PDFCast<TPDFArray>(annotation->GetValue("Rect", true));
  if (!rectArray || !rectArray->GetFiniteNumbers(4, rect)) return out;
  const double x1 = std::min(rect[0], rect[2]), x2 = std::max(rect[0], rect[2]);
  const double y1 = std::min(rect[1], rect[3]), y2 = std::max(rect[1], rect[3]);
  if (auto* ca = PDFCast<TPDFNumeric>(annotation->GetValue("CA", true)); ca && std::isfinite(ca->GetValue()))
    out.alpha = std::clamp(ca->GetValue(), 0.0, 1.0);
  std::vector<double> c = Numbers(annotation->GetValue("C", true));
  const bool hasC = annotation->GetValue("C", true) != nullptr;
  const std::vector<double> ic = Numbers(annotation->GetValue("IC", true));
  const Border border = BorderOf(annotation);

  if (subtype == "Highlight" || subtype == "Underline" || subtype == "StrikeOut" || subtype == "Squiggly") {
    if (!hasC) c = subtype == "Highlight" ? std::vector<double>{1, 1, 0} : std::vector<double>{0, 0, 0};
    if (subtype == "Highlight") out.blend = TPDFBlendMode::Multiply;
    out.content = TextMarkup(subtype, QuadsOf(annotation), ColorOperator(c, true), ColorOperator(c, false));
    return out;
  }
  const std::string stroke = ColorOperator(c, true), fill = ColorOperator(ic, false);
  // Nothing strokes without a colour or a width; an interior colour fills.
  const bool strokes = !stroke.empty() && border.width > 0;
  const std::string paint = strokes && !fill.empty() ? "b " : strokes ? "s " : !fill.empty() ? "f " : "n ";
  const double inset = strokes ? border.width / 2 : 0;
  if (subtype == "Square" || subtype == "Circle") {
    if (x2 - x1 <= 2 * inset || y2 - y1 <= 2 * inset) return out;
    const std::string shape =
        subtype == "Square" ? N(x1 + inset) + N(y1 + inset) + N(x2 - x1 - 2 * inset) + N(y2 - y1 - 2 * inset) + "re "
                            : Ellipse(x1 + inset, y1 + inset, x2 - inset, y2 - inset);
    out.content = stroke + fill + StrokeStyle(border, false) + shape + paint;
    return out;
  }
  if (subtype == "Line" || subtype == "PolyLine" || subtype == "Polygon") {
    const std::vector<double> v = Numbers(annotation->GetValue(subtype == "Line" ? "L" : "Vertices", true));
    const bool closed = subtype == "Polygon";
    const std::string path = Polyline(v, closed);
    if (path.empty() || !strokes) return out;
    out.content = stroke + fill + StrokeStyle(border, false) + path + (closed ? paint : "S ");
    return out;
  }
  if (subtype == "Ink") {
    if (!strokes) return out;
    auto* list = PDFCast<TPDFArray>(annotation->GetValue("InkList", true));
    const int32_t count = list ? std::min(list->GetCount(), kMaxStrokes) : 0;
    std::string paths;
    for (int32_t i = 0; i < count; ++i) paths += Polyline(Numbers(list->GetItemResolved(i)), false);
    if (paths.empty()) return out;
    out.content = stroke + StrokeStyle(border, true) + paths + "S ";
    return out;
  }
  if (subtype == "Text") {
    // A note icon of 20 x 20 points at the rectangle's upper-left corner, filled with the colour.
    if (!hasC) c = {1, 1, 0};
    const double left = x1, top = y2;
    out.content = ColorOperator(c, false) + "0 G 1 w 1 j " + N(left + 0.5) + N(top - 19.5) + "19 19 re b ";
    for (int i = 0; i < 4; ++i)
      out.content += N(left + 4) + N(top - 5 - i * 3.5) + "m " + N(left + 16) + N(top - 5 - i * 3.5) + "l ";
    out.content += "S ";
    return out;
  }
  return out;
}
