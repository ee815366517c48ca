#include "pdf/render/interpreter/ContentRun.h"

#include <cmath>
#include <stdexcept>

#include "pdf/core/objects/PDFObjects.h"
#include "pdf/core/objects/VellixRoutines.h"
#include "pdf/render/color/VellixFunctions.h"
#include "pdf/render/content/ContentLexer.h"
#include "pdf/render/interpreter/PatternPaint.h"
#include "pdf/render/interpreter/VellixRenderer.h"

TContentRun::TContentRun(TVellixRenderer& renderer, TPDFDevice& device, TPDFDictionary* resources)
    : renderer_(renderer), device_(device), resources_(resources) {
  operands_.reserve(100);
  stack_.reserve(100);
  if (renderer_.UseSavedState) {
    renderer_.UseSavedState = false;
    state_ = renderer_.SavedState;
    state_.TextMatrix = kIdentityMatrix;
    state_.TextLineMatrix = kIdentityMatrix;
  }
  state_.CTMCopy = renderer_.CTM;
  patternBase_ = renderer_.CTM;
}

void TContentRun::Run(std::string_view content, size_t& position) {
  SaveState();
  TContentLexer tokens(content);
  for (;;) {
    const TContentToken token = tokens.Next();
    position = tokens.Offset() + 1;
    if (token.IsEnd()) break;
    if (token.kind == TContentTokenKind::ArrayOpen) {
      // An array's items go onto the stack one by one; the operator after it knows how many.
      arrayCount_ = 0;
      for (TContentToken item = tokens.Next(); !item.IsEnd() && item.kind != TContentTokenKind::ArrayClose;
           item = tokens.Next()) {
        Push(item);
        ++arrayCount_;
      }
      position = tokens.Offset() + 1;
      continue;
    }
    if (token.kind != TContentTokenKind::Keyword) {
      Push(token);
      continue;
    }
    if (token.text == "BI") {
      size_t at = tokens.Offset() + 1;
      DrawInlineImage(content, at);
      tokens.SeekOffset(at > 0 ? at - 1 : 0);
      position = tokens.Offset() + 1;
      continue;
    }
    if (!Execute(token.text)) Push(token);
  }
}

void TContentRun::Push(const TContentToken& token) {
  if (!token.text.empty()) operands_.push_back(token);
}

double TContentRun::PopNumber() {
  if (operands_.empty()) return 0;
  const double v = operands_.back().number;
  operands_.pop_back();
  return std::isfinite(v) ? v : 0;
}

TPDFMatrix TContentRun::PopMatrix() {
  TPDFMatrix m;
  m.f = PopNumber();
  m.e = PopNumber();
  m.d = PopNumber();
  m.c = PopNumber();
  m.b = PopNumber();
  m.a = PopNumber();
  return m;
}

std::string TContentRun::PopString() {
  if (operands_.empty()) return {};
  std::string s(operands_.back().text);
  operands_.pop_back();
  return s;
}

TContentToken TContentRun::PopOperand() {
  if (operands_.empty()) return {};
  const TContentToken token = operands_.back();
  operands_.pop_back();
  return token;
}

TPDFPoint TContentRun::ToOutput(double x, double y) const { return TransformPoint(renderer_.CTM, x, y); }

void TContentRun::SaveState() {
  if (stack_.size() >= kMaxStateDepth) throw std::runtime_error("graphics states nested too deeply");
  device_.SaveState();
  stack_.push_back(state_);
}

void TContentRun::RestoreState() {
  // A Q without its q changes nothing, as in other readers.
  if (stack_.empty()) return;
  const double currentX = state_.CurrentX, currentY = state_.CurrentY;
  state_ = std::move(stack_.back());
  stack_.pop_back();
  device_.RestoreState();
  renderer_.CTM = state_.CTMCopy;
  // The path being built is no part of the graphics state: it keeps its points.
  if (pathBegun_) {
    state_.CurrentX = currentX;
    state_.CurrentY = currentY;
  }
}

// A path is painted under the matrix in force when it is painted, as other readers paint it: the points
// of a path that a cm or Q interrupts (malformed, but written by some producers) move with the matrix.
void TContentRun::PathUnderCurrentMatrix() {
  if (!pathBegun_ || path_.Count() == 0) {
    pathMatrix_ = renderer_.CTM;
    return;
  }
  if (pathMatrix_ == renderer_.CTM) return;
  TPDFMatrix undo, move;
  if (InvertMatrix(pathMatrix_, undo)) {
    MatrixMultiply(move, undo, renderer_.CTM);
    path_.Transform(move);
    const TPDFPoint current = TransformPoint(move, state_.CurrentX, state_.CurrentY);
    state_.CurrentX = current.x;
    state_.CurrentY = current.y;
  }
  pathMatrix_ = renderer_.CTM;
}

TContentRun::~TContentRun() {
  try {
    for (; !stack_.empty(); stack_.pop_back()) device_.RestoreState();
  } catch (...) {
    // Out of memory while unwinding: the output is lost anyway.
  }
}

TDevicePaint TContentRun::FillPaint() const {
  TDevicePaint paint;
  paint.color = state_.FillColor;
  paint.psColor = state_.FillPSColor;
  paint.alpha = state_.FillAlpha;
  paint.blend = state_.BlendMode;
  return paint;
}

TDevicePaint TContentRun::StrokePaint() const {
  TDevicePaint paint;
  paint.color = state_.StrokeColor;
  paint.psColor = state_.StrokePSColor;
  paint.alpha = state_.StrokeAlpha;
  paint.blend = state_.BlendMode;
  return paint;
}

TDeviceStroke TContentRun::StrokeStyle() const {
  TDeviceStroke stroke;
  stroke.ctm = renderer_.CTM;
  stroke.width = state_.LineWidth;
  stroke.cap = state_.LineCap;
  stroke.join = state_.LineJoin;
  stroke.miterLimit = state_.MiterLimit;
  stroke.dash = state_.DashArray;
  stroke.dashPhase = state_.DashPhase;
  return stroke;
}

std::unique_ptr<TPatternPaint> TContentRun::PatternOf(bool fill) {
  const bool pattern = (fill ? state_.FillColorSpace : state_.StrokeColorSpace) == "Pattern";
  if (!pattern || !device_.PaintsSources()) return nullptr;
  const TPatternSelection& selection = fill ? state_.FillPattern : state_.StrokePattern;
  return TPatternPaint::Make(renderer_, FindPattern(resources_, selection), selection, patternBase_);
}

void TContentRun::PaintPath(TPDFGenericShape& path, char what, int rule) {
  if (paintingEnabled_ && device_.Draws() && what != 'N') {
    TDevicePaint fill = FillPaint(), stroke = StrokePaint();
    std::unique_ptr<TPatternPaint> fillPattern = what != 'S' ? PatternOf(true) : nullptr;
    std::unique_ptr<TPatternPaint> strokePattern = what != 'F' ? PatternOf(false) : nullptr;
    if (fillPattern) fill.source = &fillPattern->Source();
    if (strokePattern) stroke.source = &strokePattern->Source();
    if (what == 'F') device_.FillPath(path, rule, fill);
    if (what == 'S') device_.StrokePath(path, StrokeStyle(), stroke);
    if (what == 'B') device_.FillStrokePath(path, rule, fill, StrokeStyle(), stroke);
  }
  // The clip takes the path after the paint, whether or not anything was painted.
  if (renderer_.pendingClipRule != 0 && device_.Draws()) device_.ClipPath(path, renderer_.pendingClipRule);
  renderer_.pendingClipRule = 0;
  path = TPDFGenericShape();
}

void TContentRun::Paint(char what, int rule, bool close) {
  PathUnderCurrentMatrix();
  if (close && pathBegun_) path_.ClosePath();
  PaintPath(path_, what, rule);
  pathBegun_ = false;
}

void TContentRun::SetDash() {
  state_.DashPhase = PopNumber();
  const size_t n = std::min(arrayCount_, operands_.size());
  std::vector<double> values(n);
  for (size_t i = n; i-- > 0;) values[i] = PopNumber();
  if (n % 2 == 1) values.insert(values.end(), values.begin(), values.end());
  state_.DashArray = std::move(values);
  arrayCount_ = 0;
}

void TContentRun::ExtGState(const std::string& name) {
  if (!resources_) return;
  TPDFDictionary* states = PDFCast<TPDFDictionary>(resources_->GetValue("ExtGState", true));
  if (!states) return;
  std::string_view key = name;
  if (!key.empty() && key.front() == '/') key.remove_prefix(1);
  TPDFDictionary* gs = PDFCast<TPDFDictionary>(states->GetValue(key, true));
  if (!gs) return;
  if (TPDFName* type = PDFCast<TPDFName>(gs->GetValue("Type", true)); type && type->GetValue() != "ExtGState") return;
  auto number = [gs](const char* k, auto apply) {
    if (TPDFNumeric* n = PDFCast<TPDFNumeric>(gs->GetValue(k, true)); n && std::isfinite(n->GetValue())) apply(n);
  };
  number("LW", [this](TPDFNumeric* n) { state_.LineWidth = n->GetValue(); });
  number("LC", [this](TPDFNumeric* n) { state_.LineCap = n->GetInteger(); });
  number("LJ", [this](TPDFNumeric* n) { state_.LineJoin = n->GetInteger(); });
  number("ML", [this](TPDFNumeric* n) { state_.MiterLimit = n->GetValue(); });
  number("CA", [this](TPDFNumeric* n) { state_.StrokeAlpha = n->GetValue(); });
  number("ca", [this](TPDFNumeric* n) { state_.FillAlpha = n->GetValue(); });
  if (TPDFObject* mask = gs->GetValue("SMask", true)) {
    if (auto* none = PDFCast<TPDFName>(mask); none && none->GetValue() == "None") device_.ClearSoftMask();
    if (auto* dict = PDFCast<TPDFDictionary>(mask)) SetSoftMask(dict);
  }
  // A list of blend modes names the preferred first; the first one known is taken.
  if (TPDFObject* bm = gs->GetValue("BM", true)) {
    if (auto* name = PDFCast<TPDFName>(bm)) state_.BlendMode = BlendModeFromName(name->GetValue());
    if (auto* list = PDFCast<TPDFArray>(bm); list && list->GetCount() > 0)
      if (auto* first = PDFCast<TPDFName>(list->GetItemResolved(0)))
        state_.BlendMode = BlendModeFromName(first->GetValue());
  }
  if (TPDFArray* font = PDFCast<TPDFArray>(gs->GetValue("Font", true)); font && font->GetCount() == 2) {
    TPDFIndRef* ref = PDFCast<TPDFIndRef>(font->GetItem(0));
    TPDFNumeric* size = PDFCast<TPDFNumeric>(font->GetItemResolved(1));
    if (ref && size) {
      state_.FontName = ref->ToText();
      state_.FontSize = size->GetValue();
    }
  }
}

bool TContentRun::Execute(std::string_view op) {
  if (op.size() > 3) return false;
  const std::string o(op);
  // Text operators are most of what a page runs, and none of the operators before them in the chain
  // below starts with T: they go to their handler first.
  if (o[0] == 'T' && ExecuteText(o)) return true;
  if (o == "q") {
    SaveState();
  } else if (o == "Q") {
    RestoreState();
    SelectStateFont();
  } else if (o == "cm") {
    const TPDFMatrix m = PopMatrix();
    MatrixMultiply(renderer_.CTM, m, renderer_.CTM);
    state_.CTMCopy = renderer_.CTM;
  } else if (o == "w") {
    // 0 stays 0: the thinnest line the output can draw, whatever the scale of the space it is set in.
    state_.LineWidth = PopNumber();
  } else if (o == "J") {
    state_.LineCap = static_cast<int32_t>(std::nearbyint(std::clamp(PopNumber(), -1e6, 1e6)));
  } else if (o == "j") {
    state_.LineJoin = static_cast<int32_t>(std::nearbyint(std::clamp(PopNumber(), -1e6, 1e6)));
  } else if (o == "M") {
    state_.MiterLimit = PopNumber();
  } else if (o == "d") {
    SetDash();
  } else if (o == "gs") {
    ExtGState(PopString());
  } else if (o == "Do") {
    DoXObject(PopString());
  } else if (o == "BMC") {
    BeginMarkedContent(PopString(), {});
  } else if (o == "BDC") {
    const std::string properties = PopString();
    BeginMarkedContent(PopString(), properties);
  } else if (o == "EMC") {
    EndMarkedContent();
  } else if (o == "sh") {
    PaintShading(PopString());
  } else if (o == "m") {
    PathUnderCurrentMatrix();
    const double y = PopNumber(), x = PopNumber();
    pathBegun_ = true;
    const TPDFPoint p = ToOutput(x, y);
    path_.MoveTo(p.x, p.y);
    state_.CurrentX = p.x;
    state_.CurrentY = p.y;
  } else if (o == "l") {
    PathUnderCurrentMatrix();
    const double y = PopNumber(), x = PopNumber();
    const TPDFPoint p = ToOutput(x, y);
    if (pathBegun_) path_.LineTo(p.x, p.y);
    state_.CurrentX = p.x;
    state_.CurrentY = p.y;
  } else if (o == "c" || o == "v" || o == "y") {
    PathUnderCurrentMatrix();
    double v[6];
    const int count = o == "c" ? 6 : 4;
    for (int i = count; i-- > 0;) v[i] = PopNumber();
    TPDFPoint p1, p2, p3;
    if (o == "c") {
      p1 = ToOutput(v[0], v[1]);
      p2 = ToOutput(v[2], v[3]);
      p3 = ToOutput(v[4], v[5]);
    } else if (o == "v") {
      p1 = {state_.CurrentX, state_.CurrentY};
      p2 = ToOutput(v[0], v[1]);
      p3 = ToOutput(v[2], v[3]);
    } else {
      p1 = ToOutput(v[0], v[1]);
      p2 = p3 = ToOutput(v[2], v[3]);
    }
    if (pathBegun_) path_.CurveTo(p1.x, p1.y, p2.x, p2.y, p3.x, p3.y);
    state_.CurrentX = p3.x;
    state_.CurrentY = p3.y;
  } else if (o == "re") {
    PathUnderCurrentMatrix();
    const double h = PopNumber(), w = PopNumber(), y = PopNumber(), x = PopNumber();
    pathBegun_ = true;
    const TPDFPoint a = ToOutput(x, y), b = ToOutput(x + w, y), c = ToOutput(x + w, y + h), d = ToOutput(x, y + h);
    path_.MoveTo(a.x, a.y);
    path_.LineTo(b.x, b.y);
    path_.LineTo(c.x, c.y);
    path_.LineTo(d.x, d.y);
    path_.ClosePath();
    state_.CurrentX = a.x;
    state_.CurrentY = a.y;
  } else if (o == "h") {
    if (pathBegun_) path_.ClosePath();
  } else if (o == "n") {
    Paint('N', 0, false);
  } else if (o == "W") {
    renderer_.pendingClipRule = 1;
  } else if (o == "W*") {
    renderer_.pendingClipRule = 2;
  } else if (o == "S") {
    Paint('S', 0, false);
  } else if (o == "s") {
    Paint('S', 0, true);
  } else if (o == "f" || o == "F") {
    Paint('F', 1, false);
  } else if (o == "f*") {
    Paint('F', 2, false);
  } else if (o == "B" || o == "B*") {
    Paint('B', o == "B" ? 1 : 2, false);
  } else if (o == "b" || o == "b*") {
    Paint('B', o == "b" ? 1 : 2, true);
  } else if (ExecuteText(o)) {
  } else if (o == "g" || o == "rg" || o == "k") {
    if (colorLocked) return false;
    state_.FillColorSpace = o == "g" ? "DeviceGray" : o == "rg" ? "DeviceRGB" : "DeviceCMYK";
    SetColor(true);
  } else if (o == "G" || o == "RG" || o == "K") {
    if (colorLocked) return false;
    state_.StrokeColorSpace = o == "G" ? "DeviceGray" : o == "RG" ? "DeviceRGB" : "DeviceCMYK";
    SetColor(false);
  } else if (o == "cs") {
    state_.FillColorSpace = SelectColorSpace(PopString());
  } else if (o == "CS") {
    state_.StrokeColorSpace = SelectColorSpace(PopString());
  } else if (o == "sc" || o == "scn") {
    if (colorLocked) return false;
    SetColor(true);
  } else if (o == "SC" || o == "SCN") {
    if (colorLocked) return false;
    SetColor(false);
  } else {
    return false;
  }
  return true;
}

// The mask's group is drawn now, with the matrix in force, from a fresh state; the device keeps the
// mask for the current state.
void TContentRun::SetSoftMask(TPDFDictionary* mask) {
  if (!device_.MakesSoftMasks() || !paintingEnabled_) return;
  auto* kind = PDFCast<TPDFName>(mask->GetValue("S", true));
  auto* group = PDFCast<TPDFStream>(mask->GetValue("G", true));
  if (!kind || !group || !group->GetDictionary()) return;
  TDeviceSoftMask soft;
  soft.luminosity = kind->GetValue() != "Alpha";
  if (soft.luminosity && kind->GetValue() != "Luminosity") return;
  if (auto* bc = PDFCast<TPDFArray>(mask->GetValue("BC", true))) {
    double v[4] = {0, 0, 0, 0};
    if (bc->GetCount() == 1 && bc->GetFiniteNumbers(1, v))
      soft.backdrop[0] = soft.backdrop[1] = soft.backdrop[2] = v[0];
    if (bc->GetCount() == 3 && bc->GetFiniteNumbers(3, v)) std::copy(v, v + 3, soft.backdrop);
    if (bc->GetCount() == 4 && bc->GetFiniteNumbers(4, v)) renderer_.colorManager.CMYKToRGB(v, soft.backdrop);
  }
  if (TPDFObject* tr = mask->GetValue("TR", true); tr && !PDFCast<TPDFName>(tr)) {
    if (std::unique_ptr<TPDFFunction> f = CreatePDFFunction(tr); f && f->OutputCount() >= 1) {
      soft.transfer.resize(256);
      for (int i = 0; i < 256; ++i) {
        TPDFDoubleArray in{i / 255.0}, out;
        f->Evaluate(in, out);
        const double v = out.empty() || !std::isfinite(out[0]) ? 0 : std::clamp(out[0], 0.0, 1.0);
        soft.transfer[size_t(i)] = static_cast<uint8_t>(std::lround(v * 255));
      }
    }
  }
  const TPDFGraphicsState saved = state_;
  state_ = TPDFGraphicsState();
  state_.CTMCopy = saved.CTMCopy;
  device_.BeginSoftMask(soft);
  try {
    DrawForm(group, PDFCast<TPDFIndRef>(mask->GetValue("G")) != nullptr);
  } catch (...) {
    device_.EndSoftMask();
    state_ = saved;
    throw;
  }
  device_.EndSoftMask();
  state_ = saved;
}
