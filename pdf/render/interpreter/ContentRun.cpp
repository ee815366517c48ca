#include "pdf/render/interpreter/ContentRun.h"

#include <cmath>
#include <stdexcept>

#include "pdf/core/objects/PDFObjects.h"
#include "pdf/core/objects/VellixRoutines.h"
#include "pdf/render/graphics/TPDFPinxel.h"
#include "pdf/render/interpreter/ContentTokenizer.h"
#include "pdf/render/interpreter/VellixRenderer.h"
#include "pdf/render/output/VellixEPS.h"

TContentRun::TContentRun(TVellixRenderer& renderer, TPDFPinxel& canvas, TPDFDictionary* resources)
    : renderer_(renderer),
      canvas_(canvas),
      eps_(renderer.outputKind == rkEPS ? renderer.eps.get() : nullptr),
      resources_(resources) {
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
  TContentTokenizer tokens(content);
  for (;;) {
    const std::string_view token = tokens.Next();
    position = tokens.Position();
    if (token.empty()) break;
    if (token == "[") {
      arrayCount_ = 0;
      for (std::string_view item = tokens.Next(); !item.empty() && item != "]"; item = tokens.Next()) {
        Push(item);
        ++arrayCount_;
      }
      position = tokens.Position();
      continue;
    }
    if (token == "BI") {
      size_t at = tokens.Position();
      DrawInlineImage(content, at);
      tokens.Seek(at);
      position = tokens.Position();
      continue;
    }
    if (!Execute(token)) Push(token);
  }
}

void TContentRun::Push(std::string_view token) {
  if (!token.empty()) operands_.emplace_back(token);
}

double TContentRun::PopNumber() {
  if (operands_.empty()) return 0;
  const double v = PDFStrToFloat(operands_.back());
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
  std::string s = std::move(operands_.back());
  operands_.pop_back();
  return s;
}

TPDFPoint TContentRun::ToOutput(double x, double y) const { return TransformPoint(renderer_.CTM, x, y); }

void TContentRun::SaveState() {
  if (stack_.size() >= kMaxStateDepth) throw std::runtime_error("graphics states nested too deeply");
  if (eps_)
    eps_->SaveGState();
  else
    state_.ClipRegion = canvas_.SaveClip();
  stack_.push_back(state_);
}

void TContentRun::RestoreState() {
  if (!stack_.empty()) {
    state_ = std::move(stack_.back());
    stack_.pop_back();
  }
  if (eps_)
    eps_->RestoreGState();
  else
    canvas_.RestoreClip(state_.ClipRegion);
  renderer_.CTM = state_.CTMCopy;
}

void TContentRun::ApplyStrokeState() {
  canvas_.SetStrokeAlpha(state_.StrokeAlpha);
  canvas_.SetStrokeColor(state_.StrokeColor);
  const TPDFPoint a = ToOutput(0, 0), b = ToOutput(0, state_.LineWidth);
  canvas_.SetLineWidth(std::hypot(b.x - a.x, b.y - a.y));
  TPDFDashArray dash;
  double phase = state_.DashPhase;
  const double w = state_.LineWidth;
  for (double v : state_.DashArray) dash.push_back(static_cast<float>(w > 0 ? v / w : v));
  if (w > 0) phase /= w;
  canvas_.SetDash(dash, phase);
  canvas_.SetLineJoin(state_.LineJoin);
  canvas_.SetLineCap(state_.LineCap);
  canvas_.SetMiterLimit(state_.MiterLimit);
}

void TContentRun::ApplyFillState(int rule) {
  canvas_.SetFillAlpha(state_.FillAlpha);
  if (rule != 0) canvas_.SetFillRule(rule);
  canvas_.SetFillColor(state_.FillColor);
}

void TContentRun::BeginPathOnce() {
  if (pathBegun_) return;
  canvas_.BeginPath();
  pathBegun_ = true;
}

// what: 'S' stroke, 'F' fill, 'B' both.
void TContentRun::PaintEPS(char what, int rule, bool close) {
  if (close) eps_->ClosePathCommand();
  auto colour = [this](const std::string& command) {
    if (!command.empty()) eps_->SetColor(command);
  };
  if (what != 'S') {
    colour(state_.FillPSColor);
    if (paintingEnabled_) eps_->FillCommand(rule == 2);
  }
  if (what != 'F') {
    colour(state_.StrokePSColor);
    if (paintingEnabled_) eps_->StrokeCommand();
  }
  pathBegun_ = false;
}

void TContentRun::Paint(char what, int rule, bool close) {
  if (eps_) return PaintEPS(what, rule, close);
  if (!paintingEnabled_) {
    canvas_.EndPath();
    pathBegun_ = false;
    return;
  }
  if (PaintWithPattern(what, rule, close)) return;
  if (what != 'F') ApplyStrokeState();
  if (what != 'S') ApplyFillState(rule);
  if (close) canvas_.ClosePath();
  if (what == 'S') canvas_.StrokePath();
  if (what == 'F') canvas_.FillPath();
  if (what == 'B') canvas_.FillStrokePath();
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
  if (o == "q") {
    SaveState();
  } else if (o == "Q") {
    RestoreState();
    SelectStateFont();
  } else if (o == "cm") {
    const TPDFMatrix m = PopMatrix();
    if (eps_) {
      const double values[6] = {m.a, m.b, m.c, m.d, m.e, m.f};
      eps_->Concat(values);
      return true;
    }
    MatrixMultiply(renderer_.CTM, m, renderer_.CTM);
    state_.CTMCopy = renderer_.CTM;
  } else if (o == "w") {
    const double w = PopNumber();
    if (eps_) {
      eps_->SetLineWidth(w);
      return true;
    }
    state_.LineWidth = w == 0 ? 72 / renderer_.resolution : w;
  } else if (o == "J") {
    state_.LineCap = static_cast<int32_t>(std::nearbyint(std::clamp(PopNumber(), -1e6, 1e6)));
    if (eps_) eps_->SetLineCap(state_.LineCap);
  } else if (o == "j") {
    state_.LineJoin = static_cast<int32_t>(std::nearbyint(std::clamp(PopNumber(), -1e6, 1e6)));
    if (eps_) eps_->SetLineJoin(state_.LineJoin);
  } else if (o == "M") {
    state_.MiterLimit = PopNumber();
    if (eps_) eps_->SetMiterLimit(state_.MiterLimit);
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
  } else if (eps_ && ExecuteEPSPath(o)) {
  } else if (o == "m") {
    const double y = PopNumber(), x = PopNumber();
    BeginPathOnce();
    const TPDFPoint p = ToOutput(x, y);
    canvas_.MoveTo(p.x, p.y);
    state_.CurrentX = p.x;
    state_.CurrentY = p.y;
  } else if (o == "l") {
    const double y = PopNumber(), x = PopNumber();
    const TPDFPoint p = ToOutput(x, y);
    canvas_.LineTo(p.x, p.y);
    state_.CurrentX = p.x;
    state_.CurrentY = p.y;
  } else if (o == "c" || o == "v" || o == "y") {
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
    canvas_.CurveTo(p1.x, p1.y, p2.x, p2.y, p3.x, p3.y);
    state_.CurrentX = p3.x;
    state_.CurrentY = p3.y;
  } else if (o == "re") {
    const double h = PopNumber(), w = PopNumber(), y = PopNumber(), x = PopNumber();
    BeginPathOnce();
    const TPDFPoint a = ToOutput(x, y), b = ToOutput(x + w, y), c = ToOutput(x + w, y + h), d = ToOutput(x, y + h);
    canvas_.MoveTo(a.x, a.y);
    canvas_.LineTo(b.x, b.y);
    canvas_.LineTo(c.x, c.y);
    canvas_.LineTo(d.x, d.y);
    canvas_.ClosePath();
    state_.CurrentX = a.x;
    state_.CurrentY = a.y;
  } else if (o == "h") {
    canvas_.ClosePath();
  } else if (o == "n") {
    canvas_.EndPath();
    pathBegun_ = false;
  } else if (o == "W") {
    canvas_.Clip(1);
  } else if (o == "W*") {
    canvas_.Clip(2);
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

// Path construction and clipping for EPS output: the operands as they stand, in user space.
bool TContentRun::ExecuteEPSPath(const std::string& o) {
  auto begin = [this] {
    if (!pathBegun_) eps_->NewPath();
    pathBegun_ = true;
  };
  if (o == "m") {
    const double y = PopNumber(), x = PopNumber();
    begin();
    eps_->MoveToPoint(x, y);
  } else if (o == "l") {
    const double y = PopNumber(), x = PopNumber();
    eps_->LineToPoint(x, y);
  } else if (o == "c") {
    double v[6];
    for (int i = 6; i-- > 0;) v[i] = PopNumber();
    eps_->CurveToPoints(v[0], v[1], v[2], v[3], v[4], v[5]);
  } else if (o == "v" || o == "y") {
    double v[4];
    for (int i = 4; i-- > 0;) v[i] = PopNumber();
    if (o == "v")
      eps_->CurveFromCurrent(v[0], v[1], v[2], v[3]);
    else
      eps_->CurveToEnd(v[0], v[1], v[2], v[3]);
  } else if (o == "re") {
    const double h = PopNumber(), w = PopNumber(), y = PopNumber(), x = PopNumber();
    begin();
    eps_->MoveToPoint(x, y);
    eps_->LineToPoint(x + w, y);
    eps_->LineToPoint(x + w, y + h);
    eps_->LineToPoint(x, y + h);
    eps_->ClosePathCommand();
  } else if (o == "h") {
    // Written, so that a closed subpath that is stroked keeps its closing segment.
    eps_->ClosePathCommand();
  } else if (o == "n") {
    pathBegun_ = false;
  } else if (o == "W" || o == "W*") {
    eps_->ClipCommand(o == "W*");
  } else {
    return false;
  }
  return true;
}
