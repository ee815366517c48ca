/*
 * Builds the text of a PDF content stream operator by operator in a buffer. Setters such as
 * SetFont and SetTextColor write nothing: they store a finished operator string and raise its
 * dirty flag. The drawing methods then write the flagged strings they depend on, add their own
 * operators and call Flush, which passes the painter to the OnFlush handler. A stored operator
 * changed without raising its flag therefore does not reach the stream until something else raises
 * it.
 */
#include "pdf/core/page/TPDFPainter.h"

#include <cmath>

#include "pdf/core/objects/VellixRoutines.h"
#include "pdf/core/page/TPDFFont.h"

namespace {

// NaN is tested first because its comparisons are all false, so it would otherwise be returned
// unchanged and end up in a colour operator.
double Clamp01(double v) {
  if (std::isnan(v) || v < 0) return 0;
  return v > 1 ? 1 : v;
}

constexpr double kDegreesToRadians = 0.017453292519943295;

}  // namespace

TPDFPainter::TPDFPainter(TPDFPageTree* pageTree) : pageTree_(pageTree) {
  Reset();
  lineCap_ = 0;
  lineJoin_ = 0;
  lineWidth_ = 1.0;
  miterLimit_ = 10.0;
}

// The trailing space lets callers join operands and the operator name without adding separators.
std::string TPDFPainter::FormatNumber(double value) const { return FloatToPDFStr(value, precision_) + " "; }

void TPDFPainter::ResetState() {
  fillOp_ = "0 0 0 rg";
  strokeOp_ = "0 0 0 RG";
  lineOp_ = "1 w";
  dashOp_ = "[] 0 d";
  scaleOp_ = "100 Tz";
  riseOp_ = "0 Ts";
  spacingOp_ = "0 Tw 0 Tc";
  textStrokeOp_ = "0 0 0 RG";
  underline = 0;
}

void TPDFPainter::MarkAllDirty() {
  renderModeDirty_ = fontDirty_ = fillDirty_ = strokeDirty_ = lineDirty_ = dashDirty_ = scaleDirty_ = riseDirty_ =
      spacingDirty_ = true;
}

// The emptied buffer holds no state operators any more, so every flag is raised and the next
// drawing writes its state again.
void TPDFPainter::Reset() {
  ResetState();
  font_ = nullptr;
  size_ = 0;
  fontOp_.clear();
  buffer_.clear();
  MarkAllDirty();
  Flush();
}

void TPDFPainter::SetContent(std::string_view text) {
  buffer_.assign(text);
  // Keeps the next operator written from running into the last token of the given text.
  if (!buffer_.empty() && buffer_.back() != ' ') buffer_.push_back(' ');
}

std::string TPDFPainter::GetContent() const {
  if (!buffer_.empty() && buffer_.back() == '\n') return buffer_;
  return buffer_ + "\n";
}

void TPDFPainter::WriteRaw(std::string_view text, uint8_t terminator) {
  // Empty text writes nothing at all, not even the terminator.
  if (text.empty()) return;
  buffer_.append(text);
  if (terminator != 0) buffer_.push_back(static_cast<char>(terminator));
}

void TPDFPainter::WriteNumber(double value) { WriteRaw(FormatNumber(value), 0); }

// Escapes what would end or change a literal string: a(b) with suffix Tj becomes (a\(b\))Tj. Other
// bytes pass unchanged, so the text must already be in the font's single-byte codes.
void TPDFPainter::WriteStringOperand(std::string_view text, std::string_view suffix) {
  std::string out = "(";
  for (char c : text) {
    switch (c) {
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      case '(':
        out += "\\(";
        break;
      case ')':
        out += "\\)";
        break;
      case '\\':
        out += "\\\\";
        break;
      default:
        out.push_back(c);
    }
  }
  out += ")";
  out += suffix;
  WriteOperator(out);
}

void TPDFPainter::Flush() {
  if (OnFlush) OnFlush(*this);
}

void TPDFPainter::SetFont(TPDFFont* font, double size) {
  // The negated test also catches NaN.
  if (!(size > 0)) size = 1;
  font_ = font;
  size_ = size;
  // A 12 point font gets a 0.75 point underline.
  underlineWidth_ = size * 6.25 / 100;
  fontOp_ = "/" + (font ? font->resourceName : std::string()) + " " + FormatNumber(size) + "Tf";
  fontDirty_ = true;
  fillDirty_ = true;
}

void TPDFPainter::SetTextColor(double red, double green, double blue) {
  const std::string numbers = FormatNumber(Clamp01(red)) + FormatNumber(Clamp01(green)) + FormatNumber(Clamp01(blue));
  fillOp_ = numbers + "rg";
  textStrokeOp_ = numbers + "RG";
  fillDirty_ = true;
}

void TPDFPainter::SetLineWidth(double width) {
  lineWidth_ = width;
  lineOp_ = FormatNumber(miterLimit_) + "M " + FormatNumber(width) + "w " + std::to_string(lineCap_) + " J " +
            std::to_string(lineJoin_) + " j";
  lineDirty_ = true;
}

// The match succeeds only when DrawText wrote no state operator since the last ET. Joining is
// harmless to placement, as Tm sets an absolute position.
void TPDFPainter::BeginText() {
  if (buffer_.size() >= 3 && buffer_.compare(buffer_.size() - 3, 3, "ET\n") == 0) {
    // The new text continues the text object that the previous text closed.
    buffer_.resize(buffer_.size() - 3);
    return;
  }
  WriteOperator("BT");
}

void TPDFPainter::DrawText(std::string_view text, double x, double y) {
  double width = 0;
  if (underline >= 1 && underline <= 4) width = GetTextWidth(text);
  if (renderModeDirty_) {
    WriteOperator(std::to_string(renderMode_) + " Tr");
    renderModeDirty_ = false;
  }
  if (fontDirty_) WriteOperator(fontOp_);
  if (fillDirty_) WriteOperator(fillOp_);
  if (scaleDirty_) WriteOperator(scaleOp_);
  if (riseDirty_) WriteOperator(riseOp_);
  if (spacingDirty_) WriteOperator(spacingOp_);
  BeginText();
  WriteOperator("1 0 0 1 " + FormatNumber(x) + FormatNumber(y) + "Tm");
  WriteStringOperand(text, "Tj");
  WriteOperator("ET");
  fontDirty_ = fillDirty_ = scaleDirty_ = riseDirty_ = spacingDirty_ = false;

  if (underline >= 1 && underline <= 4) {
    // Underlines borrow the stroke colour, width and dash. The caller's values are put back
    // afterwards and flagged again, because the stream still holds the borrowed ones.
    const std::string savedStroke = strokeOp_;
    const std::string savedDash = dashOp_;
    const double savedWidth = lineWidth_;
    strokeOp_ = textStrokeOp_;
    strokeDirty_ = true;
    SetLineWidth(underlineWidth_);
    dashOp_ = "[] 0 d";
    dashDirty_ = true;
    auto line = [&](double at) { DrawLine(x, at, x + width, at); };
    switch (underline) {
      case 1:
        // Offsets scale with the font: at size 12 the line lies 1.5 points below the baseline, and
        // the second line of case 2 lies 3 points below.
        line(y - size_ * 12.5 / 100);
        break;
      case 2:
        line(y - size_ * 12.5 / 100);
        line(y - size_ * 25 / 100);
        break;
      case 3:
        line(y + 0.3 * size_);
        break;
      case 4:
        line(y + GetTextAscent() + size_ * 12.5 / 100);
        break;
    }
    SetLineWidth(savedWidth);
    dashOp_ = savedDash;
    dashDirty_ = true;
    strokeOp_ = savedStroke;
    strokeDirty_ = true;
  }
  Flush();
}

void TPDFPainter::DrawLine(double x1, double y1, double x2, double y2) {
  if (strokeDirty_) WriteOperator(strokeOp_);
  if (lineDirty_) WriteOperator(lineOp_);
  if (dashDirty_) WriteOperator(dashOp_);
  WriteOperator(FormatNumber(x1) + FormatNumber(y1) + "m " + FormatNumber(x2) + FormatNumber(y2) + "l S");
  Flush();
  strokeDirty_ = lineDirty_ = dashDirty_ = false;
}

// The transform is undone by its inverse, not by a q/Q pair, so state written inside DrawText
// stays in force and agrees with the cleared flags. The inverse rotation must come before the
// inverse shift, since each cm applies in the current coordinates. Eight digits keep the rounding
// left over from this small.
void TPDFPainter::DrawRotatedText(std::string_view text, double x, double y, double angle) {
  const int32_t savedPrecision = precision_;
  precision_ = 8;
  auto transform = [&](double a, double e, double f) {
    WriteOperator(FormatNumber(std::cos(a)) + FormatNumber(std::sin(a)) + FormatNumber(-std::sin(a)) +
                  FormatNumber(std::cos(a)) + FormatNumber(e) + FormatNumber(f) + "cm");
  };
  const double a = angle * kDegreesToRadians;
  bool drawn = false;
  try {
    transform(a, x, y);
    DrawText(text, 0, 0);
    drawn = true;
  } catch (...) {
    // The transform is undone here too, so that later drawing is not left rotated.
    transform(-a, 0, 0);
    WriteOperator("1 0 0 1 " + FormatNumber(-x) + FormatNumber(-y) + "cm");
    precision_ = savedPrecision;
    throw;
  }
  transform(-a, 0, 0);
  WriteOperator("1 0 0 1 " + FormatNumber(-x) + FormatNumber(-y) + "cm");
  // DrawText flushed while the rotation was still open; this passes on the operators that close
  // it.
  if (drawn) Flush();
  precision_ = savedPrecision;
}

double TPDFPainter::GetTextWidth(std::string_view text) const {
  if (!font_) return 0;
  double sum = 0;
  // Widths are in thousandths of the font size: codes 500 and 600 wide at size 12 give 13.2
  // points. The unsigned type keeps codes above 127 from turning negative.
  for (unsigned char c : text) sum += font_->GetCharWidth(c);
  return sum * size_ / 1000;
}

double TPDFPainter::GetTextHeight() const {
  if (!font_) return 0;
  return (font_->bboxTop - font_->bboxBottom) * size_ / 1000;
}

double TPDFPainter::GetTextAscent() const {
  if (!font_) return 0;
  return font_->ascent * size_ / 1000;
}
