#include "pdf/render/interpreter/AnnotationAppearance.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <vector>

#include "pdf/core/objects/PDFObjects.h"
#include "pdf/core/objects/VellixRoutines.h"
#include "pdf/render/content/ContentLexer.h"
#include "pdf/render/fonts/StandardFontTables.h"

namespace {

// Points read from one list of a hostile file, at most.
constexpr int32_t kMaxNumbers = 200000;
constexpr int32_t kMaxStrokes = 1000;
// Options of a choice field, and values or indexes it selects, read at most.
constexpr int32_t kMaxOptions = 10000;
constexpr size_t kMaxFreeTextBytes = 64 * 1024;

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

// The ending /LE names at (x, y) of a line whose unit direction (dx, dy) points into the line. The
// sizes follow the border width as other readers draw them; a closed ending fills with the interior
// colour when there is one.
std::string LineEnding(const std::string& kind, double x, double y, double dx, double dy, double w, bool filled) {
  const std::string closedPaint = filled ? "b " : "s ";
  auto arrow = [&](double ux, double uy, bool close) {
    const double r = std::max(1.0, w), angle = std::atan2(uy, ux), c = std::cos(angle), s = std::sin(angle);
    const double ax = x + 8.8 * r * c - 4.5 * r * s, ay = y + 8.8 * r * s + 4.5 * r * c;
    const double bx = x + 8.8 * r * c + 4.5 * r * s, by = y + 8.8 * r * s - 4.5 * r * c;
    return N(ax) + N(ay) + "m " + N(x) + N(y) + "l " + N(bx) + N(by) + "l " + (close ? "h " + closedPaint : "S ");
  };
  if (kind == "Square") {
    const double r = std::max(2.5, w * 2.5);
    return N(x - r) + N(y - r) + N(2 * r) + N(2 * r) + "re " + closedPaint;
  }
  if (kind == "Circle") {
    const double r = std::max(2.5, w * 2.5);
    return Ellipse(x - r, y - r, x + r, y + r) + closedPaint;
  }
  if (kind == "Diamond") {
    const double r = std::max(2.5, w * 2.5);
    return N(x) + N(y + r) + "m " + N(x + r) + N(y) + "l " + N(x) + N(y - r) + "l " + N(x - r) + N(y) + "l h " +
           closedPaint;
  }
  if (kind == "OpenArrow") return arrow(dx, dy, false);
  if (kind == "ClosedArrow") return arrow(dx, dy, true);
  if (kind == "ROpenArrow") return arrow(-dx, -dy, false);
  if (kind == "RClosedArrow") return arrow(-dx, -dy, true);
  if (kind == "Butt") {
    const double r = std::max(3.0, w * 3);
    return N(x - dy * r) + N(y + dx * r) + "m " + N(x + dy * r) + N(y - dx * r) + "l S ";
  }
  if (kind == "Slash") {
    const double r = std::max(5.0, w * 5), angle = std::atan2(dy, dx) - std::acos(-1.0) / 6;
    const double vx = -std::sin(angle) * r, vy = std::cos(angle) * r;
    return N(x + vx) + N(y + vy) + "m " + N(x - vx) + N(y - vy) + "l S ";
  }
  return {};
}

// The endings of an open line through the points (x0 y0 x1 y1 ...): /LE's first name at the first
// point, its second at the last.
std::string LineEndings(TPDFDictionary* annotation, const std::vector<double>& v, double w, bool filled) {
  auto* le = PDFCast<TPDFArray>(annotation->GetValue("LE", true));
  if (!le || le->GetCount() != 2 || v.size() < 4) return {};
  auto name = [le](int32_t i) {
    auto* n = PDFCast<TPDFName>(le->GetItemResolved(i));
    return n ? n->GetValue() : std::string();
  };
  const size_t n = v.size() / 2 * 2;
  auto direction = [](double fromX, double fromY, double toX, double toY, double& dx, double& dy) {
    const double len = std::hypot(toX - fromX, toY - fromY);
    if (!(len > 0)) return false;
    dx = (toX - fromX) / len;
    dy = (toY - fromY) / len;
    return true;
  };
  std::string text;
  double dx = 0, dy = 0;
  if (direction(v[0], v[1], v[2], v[3], dx, dy)) text += LineEnding(name(0), v[0], v[1], dx, dy, w, filled);
  if (direction(v[n - 2], v[n - 1], v[n - 4], v[n - 3], dx, dy))
    text += LineEnding(name(1), v[n - 2], v[n - 1], dx, dy, w, filled);
  return text;
}

// What /DA says: the font resource name, the size and the text colour operator.
struct DefaultAppearance {
  std::string font;
  double size = 0;
  std::vector<double> color;
};

DefaultAppearance ReadDefaultAppearance(std::string_view da) {
  DefaultAppearance out;
  TContentLexer lexer(da);
  std::vector<TContentToken> operands;
  for (TContentToken t = lexer.Next(); !t.IsEnd() && operands.size() < 64; t = lexer.Next()) {
    if (t.kind != TContentTokenKind::Keyword) {
      operands.push_back(t);
      continue;
    }
    const size_t n = operands.size();
    if (t.text == "Tf" && n >= 2 && operands[n - 2].kind == TContentTokenKind::Name) {
      out.font = std::string(operands[n - 2].text.substr(1));
      out.size = std::isfinite(operands[n - 1].number) ? std::clamp(operands[n - 1].number, 0.0, 1000.0) : 0;
    }
    const size_t want = t.text == "g" ? 1 : t.text == "rg" ? 3 : t.text == "k" ? 4 : 0;
    if (want > 0 && n >= want) {
      out.color.clear();
      for (size_t i = n - want; i < n; ++i) out.color.push_back(operands[i].number);
    }
    operands.clear();
  }
  return out;
}

// The standard font a /DA font name stands for, as readers take the short names of form fields.
struct StandardChoice {
  int32_t index;
  const char* baseFont;
};

StandardChoice StandardFontOf(const std::string& name) {
  if (name == "Cour") return {1, "Courier"};
  if (name == "TiRo") return {9, "Times-Roman"};
  return {5, "Helvetica"};
}

// The annotation's text in WinAnsi bytes: UTF-16 (with its byte order mark) or PDFDocEncoding, which
// agrees with WinAnsi on the printable Latin characters; what WinAnsi lacks becomes "?".
std::string WinAnsiText(const std::string& bytes) {
  std::string out;
  if (bytes.size() >= 2 && uint8_t(bytes[0]) == 0xFE && uint8_t(bytes[1]) == 0xFF) {
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
      const unsigned code = unsigned(uint8_t(bytes[i])) << 8 | uint8_t(bytes[i + 1]);
      out.push_back(code < 256 ? char(code) : '?');
    }
  } else {
    out = bytes;
  }
  return out;
}

std::string LiteralString(std::string_view text) {
  std::string out = "(";
  for (char c : text) {
    if (c == '(' || c == ')' || c == '\\') out.push_back('\\');
    if (c == '\r') {
      out += "\\r";
      continue;
    }
    out.push_back(c);
  }
  return out + ")";
}

// Lines of at most `maxWidth`: broken at line ends and, where a line is too wide, after its last
// space that fits (or inside a word that is wider than the line).
std::vector<std::string> BreakLines(const std::string& text, const TGlyphWidths& widths, double size, double maxWidth) {
  constexpr size_t kMaxLines = 1000;
  std::vector<std::string> lines;
  auto width = [&](char c) { return widths[uint8_t(c)] * size / 1000; };
  size_t start = 0;
  while (start < text.size() && lines.size() < kMaxLines) {
    double w = 0;
    size_t end = start, lastSpace = std::string::npos;
    while (end < text.size() && text[end] != '\n' && text[end] != '\r') {
      const double next = w + width(text[end]);
      if (next > maxWidth && end > start) break;
      if (text[end] == ' ') lastSpace = end;
      w = next;
      ++end;
    }
    if (end < text.size() && text[end] != '\n' && text[end] != '\r') {
      // Too wide: the break goes after the last space, else inside the word.
      if (lastSpace != std::string::npos) end = lastSpace + 1;
      lines.push_back(text.substr(start, end - start));
      start = end;
      continue;
    }
    lines.push_back(text.substr(start, end - start));
    if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
    start = end + 1;
  }
  return lines;
}

// Free text: the box filled with /C, its border in the text colour, and /Contents set in lines from
// the top, in the font and size of /DA (12 points when it says 0), aligned by /Q.
void FreeText(TPDFDictionary* annotation, double x1, double y1, double x2, double y2, const Border& border,
              const std::vector<double>& c, TGeneratedAppearance& out) {
  std::string da;
  if (auto* s = PDFCast<TPDFString>(annotation->GetValue("DA", true))) da = s->GetValue();
  const DefaultAppearance look = ReadDefaultAppearance(da);
  const StandardChoice font = StandardFontOf(look.font);
  std::string text;
  if (auto* s = PDFCast<TPDFString>(annotation->GetValue("Contents", true))) text = WinAnsiText(s->GetValue());
  // More than a box can show is not laid out.
  if (text.size() > kMaxFreeTextBytes) text.resize(kMaxFreeTextBytes);
  int32_t q = 0;
  if (auto* n = PDFCast<TPDFNumeric>(annotation->GetValue("Q", true)); n && std::isfinite(n->GetValue()))
    q = std::clamp(n->GetInteger(), 0, 2);
  const double w = x2 - x1, h = y2 - y1, b = border.width;
  std::string textColor = ColorOperator(look.color, false), lineColor = ColorOperator(look.color, true);
  if (textColor.empty()) textColor = "0 g ", lineColor = "0 G ";

  std::string content = "q 1 0 0 1 " + N(x1) + N(y1) + "cm ";
  if (const std::string fill = ColorOperator(c, false); !fill.empty()) content += fill + "0 0 " + N(w) + N(h) + "re f ";
  if (b > 0) content += StrokeStyle(border, false) + lineColor + N(b / 2) + N(b / 2) + N(w - b) + N(h - b) + "re S ";
  content += N(b) + N(b) + N(w - 2 * b) + N(h - 2 * b) + "re W n ";

  const double padding = 2 * b, innerW = w - 2 * padding, innerH = h - 2 * padding;
  const double size = look.size > 0 ? look.size : 12, lineHeight = size * 1.2, baseline = size * 0.8;
  TGlyphNames names;
  EncodingGlyphNames(kWinAnsiEncoding, names);
  TGlyphWidths widths{};
  StandardWidths(font.index, names, widths);
  content += "BT /F " + N(size) + "Tf " + textColor + N(padding) + N(padding + innerH - baseline + lineHeight) + "Td ";
  double previousX = 0;
  for (const std::string& line : BreakLines(text, widths, size, innerW)) {
    double lineWidth = 0;
    for (char ch : line) lineWidth += widths[uint8_t(ch)] * size / 1000;
    const double x = q == 1 ? (innerW - lineWidth) / 2 : q == 2 ? innerW - lineWidth : 0;
    content += N(x - previousX) + N(-lineHeight) + "Td " + LiteralString(line) + " Tj ";
    previousX = x;
  }
  content += "ET Q ";
  out.content = content;
  out.baseFont = font.baseFont;
}

// An entry of a form field's widget, as the fields above it hand it down.
TPDFObject* FieldEntry(TPDFDictionary* widget, std::string_view key) {
  constexpr int kMaxFieldDepth = 32;
  TPDFDictionary* field = widget;
  for (int depth = 0; field && depth < kMaxFieldDepth; ++depth) {
    if (TPDFObject* value = field->GetValue(key, true)) return value;
    field = PDFCast<TPDFDictionary>(field->GetValue("Parent", true));
  }
  return nullptr;
}

std::string TextOf(TPDFObject* value) {
  if (auto* s = PDFCast<TPDFString>(value)) return WinAnsiText(s->GetValue());
  if (auto* n = PDFCast<TPDFName>(value)) return n->GetValue();
  return {};
}

// The widget's background (/MK /BG) and border (/MK /BC, as wide as /BS or /Border say).
std::string FieldFrame(TPDFDictionary* widget, double w, double h, double& border) {
  auto* mk = PDFCast<TPDFDictionary>(widget->GetValue("MK", true));
  std::string frame;
  border = 0;
  if (!mk) return frame;
  if (const std::string bg = ColorOperator(Numbers(mk->GetValue("BG", true)), false); !bg.empty())
    frame += bg + "0 0 " + N(w) + N(h) + "re f ";
  if (const std::string bc = ColorOperator(Numbers(mk->GetValue("BC", true)), true); !bc.empty()) {
    border = BorderOf(widget).width;
    if (border > 0)
      frame += bc + N(border) + "w " + N(border / 2) + N(border / 2) + N(w - border) + N(h - border) + "re S ";
  }
  return frame;
}

// The options of a choice field as shown (the second of an export and display pair), and the
// export value each stands for.
void ChoiceOptions(TPDFDictionary* widget, std::vector<std::string>& shown, std::vector<std::string>& exported) {
  auto* options = PDFCast<TPDFArray>(FieldEntry(widget, "Opt"));
  const int32_t count = options ? std::min(options->GetCount(), kMaxOptions) : 0;
  for (int32_t i = 0; i < count; ++i) {
    TPDFObject* item = options->GetItemResolved(i);
    if (auto* pair = PDFCast<TPDFArray>(item); pair && pair->GetCount() >= 2) {
      exported.push_back(TextOf(pair->GetItemResolved(0)));
      shown.push_back(TextOf(pair->GetItemResolved(1)));
    } else {
      exported.push_back(TextOf(item));
      shown.push_back(exported.back());
    }
  }
}

// The options a list box shows selected: /I by index, else /V by export value.
std::vector<bool> SelectedOptions(TPDFDictionary* widget, const std::vector<std::string>& exported) {
  std::vector<bool> selected(exported.size(), false);
  if (auto* indexes = PDFCast<TPDFArray>(FieldEntry(widget, "I"))) {
    for (int32_t i = 0; i < std::min(indexes->GetCount(), kMaxOptions); ++i)
      if (auto* n = PDFCast<TPDFNumeric>(indexes->GetItemResolved(i)); n && std::isfinite(n->GetValue()))
        if (n->GetValue() >= 0 && n->GetValue() < double(selected.size())) selected[size_t(n->GetValue())] = true;
    return selected;
  }
  TPDFObject* value = FieldEntry(widget, "V");
  std::unordered_set<std::string> values;
  if (auto* list = PDFCast<TPDFArray>(value)) {
    for (int32_t i = 0; i < std::min(list->GetCount(), kMaxOptions); ++i)
      values.insert(TextOf(list->GetItemResolved(i)));
  } else if (value) {
    values.insert(TextOf(value));
  }
  for (size_t k = 0; k < exported.size(); ++k) selected[k] = values.count(exported[k]) > 0;
  return selected;
}

// Text fields, combo boxes and list boxes: the value (or the options) in the font, size and colour of
// /DA, over /MK's background and within its border, laid out as other readers lay them out: one line
// centred in the height, or lines from the top 1.11 times the size apart. An automatic size (0) fits a
// single line to the box and is 12 points for lines.
void FieldAppearance(TPDFDictionary* widget, TPDFDictionary* acroForm, double x1, double y1, double x2, double y2,
                     TGeneratedAppearance& out) {
  auto* type = PDFCast<TPDFName>(FieldEntry(widget, "FT"));
  if (!type || (type->GetValue() != "Tx" && type->GetValue() != "Ch")) return;
  int32_t flags = 0;
  if (auto* ff = PDFCast<TPDFNumeric>(FieldEntry(widget, "Ff")); ff && std::isfinite(ff->GetValue()))
    flags = static_cast<int32_t>(std::clamp(ff->GetValue(), 0.0, 2147483647.0));
  constexpr int32_t kMultiline = 1 << 12, kPassword = 1 << 13, kCombo = 1 << 17;
  const bool text = type->GetValue() == "Tx", list = !text && !(flags & kCombo);

  std::vector<std::string> lines;
  std::vector<bool> selected;
  size_t first = 0;
  if (list) {
    std::vector<std::string> exported;
    ChoiceOptions(widget, lines, exported);
    selected = SelectedOptions(widget, exported);
    if (auto* top = PDFCast<TPDFNumeric>(FieldEntry(widget, "TI")); top && std::isfinite(top->GetValue()))
      first = static_cast<size_t>(std::clamp(top->GetValue(), 0.0, double(lines.size())));
  } else {
    std::string value = TextOf(FieldEntry(widget, "V"));
    if (!text) {
      // A combo box shows the display text of the option its value exports.
      std::vector<std::string> shown, exported;
      ChoiceOptions(widget, shown, exported);
      for (size_t k = 0; k < exported.size(); ++k)
        if (exported[k] == value) value = shown[k];
    }
    // A password is not shown.
    if (text && (flags & kPassword)) value.clear();
    if (value.size() > kMaxFreeTextBytes) value.resize(kMaxFreeTextBytes);
    lines.push_back(value);
  }
  const bool inLines = list || (text && (flags & kMultiline));

  std::string da;
  if (auto* s = PDFCast<TPDFString>(FieldEntry(widget, "DA"))) da = s->GetValue();
  if (da.empty() && acroForm)
    if (auto* s = PDFCast<TPDFString>(acroForm->GetValue("DA", true))) da = s->GetValue();
  const DefaultAppearance look = ReadDefaultAppearance(da);
  const StandardChoice font = StandardFontOf(look.font);
  TGlyphNames names;
  EncodingGlyphNames(kWinAnsiEncoding, names);
  TGlyphWidths widths{};
  StandardWidths(font.index, names, widths);
  auto width = [&](const std::string& line, double size) {
    double sum = 0;
    for (char ch : line) sum += widths[uint8_t(ch)] * size / 1000;
    return sum;
  };
  const double w = x2 - x1, h = y2 - y1;
  double size = look.size;
  if (size <= 0 && inLines) size = 12;
  if (size <= 0) {
    const double unit = width(lines[0], 1);
    size = std::max(1.0, h - 4);
    if (unit > 0) size = std::clamp((w - 4) / unit, 1.0, size);
  }
  int32_t q = 0;
  if (auto* n = PDFCast<TPDFNumeric>(FieldEntry(widget, "Q")); n && std::isfinite(n->GetValue()))
    q = std::clamp(n->GetInteger(), 0, 2);

  double border = 0;
  std::string content = "q 1 0 0 1 " + N(x1) + N(y1) + "cm " + FieldFrame(widget, w, h, border);
  content += N(border) + N(border) + N(w - 2 * border) + N(h - 2 * border) + "re W n ";
  if (text && (flags & kMultiline)) lines = BreakLines(lines[0], widths, size, w - 4);
  const double lineHeight = size / 0.9;
  std::string textColor = ColorOperator(look.color, false);
  if (textColor.empty()) textColor = "0 g ";
  std::string shown;
  for (size_t i = first, row = 0; i < lines.size(); ++i, ++row) {
    const double baseline = inLines ? h - 2 - (row + 1) * lineHeight : (h - size) / 2 + 0.21 * size;
    if (baseline + size < 0) break;  // below the box
    const double lineWidth = width(lines[i], size);
    const double x = q == 1 ? (w - lineWidth) / 2 : q == 2 ? w - 2 - lineWidth : 2;
    if (list && i < selected.size() && selected[i])
      content += "0.6 0.75 0.85 rg 1 " + N(baseline - 0.25 * size) + N(w - 2) + N(lineHeight) + "re f ";
    shown += "1 0 0 1 " + N(x) + N(baseline) + "Tm " + LiteralString(lines[i]) + " Tj ";
  }
  content += "BT /F " + N(size) + "Tf " + textColor + shown + "ET Q ";
  out.content = content;
  out.baseFont = font.baseFont;
}

}  // namespace

TGeneratedAppearance GenerateAppearance(TPDFDictionary* annotation, TPDFDictionary* acroForm) {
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
    // Without /C the marks are black, highlights too, as other readers draw them.
    if (!hasC) c = {0, 0, 0};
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
    if (!closed) out.content += LineEndings(annotation, v, border.width, !fill.empty());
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
  if (subtype == "Widget") {
    FieldAppearance(annotation, acroForm, x1, y1, x2, y2, out);
    return out;
  }
  if (subtype == "FreeText") {
    FreeText(annotation, x1, y1, x2, y2, border, c, out);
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
