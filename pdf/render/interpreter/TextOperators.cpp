// The text operators of a content run: the text state, the choice of the current font and the showing
// of strings. Glyph outlines of one string are added to one path, which is then painted by the text
// rendering mode; Type 3 glyphs run their procedures through the interpreter; for text output the
// Unicode text goes to the renderer's funnel in runs with their positions.
#include "pdf/render/interpreter/TextOperators.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "pdf/core/objects/PDFObjects.h"
#include "pdf/core/objects/VellixRoutines.h"
#include "pdf/core/objects/VellixStructure.h"
#include "pdf/render/fonts/TPDFType3Rasterizer.h"
#include "pdf/render/fonts/TVellixFontCollection.h"
#include "pdf/render/fonts/VellixCMap.h"
#include "pdf/render/fonts/VellixTrueTypeRasterizer.h"
#include "pdf/render/fonts/VellixType1.h"
#include "pdf/render/interpreter/ContentRun.h"
#include "pdf/render/interpreter/PatternPaint.h"
#include "pdf/render/interpreter/VellixRenderer.h"

std::string ColorToHex(TColor color) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", ColorRed(color), ColorGreen(color), ColorBlue(color));
  return text;
}

// Runs a Type 3 glyph procedure for the font's rasterizer through the content run that shows it.
class TContentGlyphRunner : public TPDFType3GlyphRunner {
 public:
  explicit TContentGlyphRunner(TContentRun& run) : run_(run) {}
  void RunGlyphProcedure(std::string_view Procedure, TPDFDictionary* Resources,
                         const TPDFMatrix& GlyphMatrix) override {
    run_.RunGlyphProcedure(Procedure, Resources, GlyphMatrix);
  }

 private:
  TContentRun& run_;
};

namespace {

// Path commands one text object may keep for its clip; a page that asks for more clips with what
// was kept.
constexpr int kMaxTextClipCommands = 1 << 21;

// Hands a glyph outline on to the drawing target and keeps a copy for the text clip.
class TClipRecorder : public TPDFGenericCanvas {
 public:
  TClipRecorder(TPDFGenericCanvas& target, TPDFGenericShape& clip) : target_(target), clip_(clip) {}
  void BeginPath() override { target_.BeginPath(); }
  void MoveTo(double X, double Y) override {
    target_.MoveTo(X, Y);
    if (Room()) clip_.MoveTo(X, Y);
  }
  void LineTo(double X, double Y) override {
    target_.LineTo(X, Y);
    if (Room()) clip_.LineTo(X, Y);
  }
  void CurveTo(double X1, double Y1, double X2, double Y2, double X3, double Y3) override {
    target_.CurveTo(X1, Y1, X2, Y2, X3, Y3);
    if (Room()) clip_.CurveTo(X1, Y1, X2, Y2, X3, Y3);
  }
  void QuadCurveTo(double X1, double Y1, double X2, double Y2) override {
    target_.QuadCurveTo(X1, Y1, X2, Y2);
    if (Room()) clip_.QuadCurveTo(X1, Y1, X2, Y2);
  }
  void ClosePath() override {
    target_.ClosePath();
    if (Room()) clip_.ClosePath();
  }
  void StrokePath() override { target_.StrokePath(); }
  void FillPath() override { target_.FillPath(); }
  void FillStrokePath() override { target_.FillStrokePath(); }
  bool DrawGraphic(const platform::Bitmap& Graphic, double X1, double Y1, double X2, double Y2, double X3,
                   double Y3) override {
    return target_.DrawGraphic(Graphic, X1, Y1, X2, Y2, X3, Y3);
  }

 private:
  bool Room() const { return clip_.Count() < kMaxTextClipCommands; }
  TPDFGenericCanvas& target_;
  TPDFGenericShape& clip_;
};

// Collects the glyph outlines of one string into one path.
class TShapeRecorder : public TPDFGenericCanvas {
 public:
  explicit TShapeRecorder(TPDFGenericShape& shape) : shape_(shape) {}
  void BeginPath() override { shape_.Clear(); }
  void MoveTo(double X, double Y) override { shape_.MoveTo(X, Y); }
  void LineTo(double X, double Y) override { shape_.LineTo(X, Y); }
  void CurveTo(double X1, double Y1, double X2, double Y2, double X3, double Y3) override {
    shape_.CurveTo(X1, Y1, X2, Y2, X3, Y3);
  }
  void QuadCurveTo(double X1, double Y1, double X2, double Y2) override { shape_.QuadCurveTo(X1, Y1, X2, Y2); }
  void ClosePath() override { shape_.ClosePath(); }
  void StrokePath() override {}
  void FillPath() override {}
  void FillStrokePath() override {}
  bool DrawGraphic(const platform::Bitmap&, double, double, double, double, double, double) override { return false; }

 private:
  TPDFGenericShape& shape_;
};

bool Finite(const TPDFMatrix& m) {
  return std::isfinite(m.a) && std::isfinite(m.b) && std::isfinite(m.c) && std::isfinite(m.d) && std::isfinite(m.e) &&
         std::isfinite(m.f);
}

// Glyph units per unit of unscaled text space: a thousandth of the em for every font but Type 3, whose
// glyph space its FontMatrix maps (0.001 is the usual scale, so again 1000).
double GlyphUnitsPerEm(const TPDFType3Rasterizer* type3) {
  if (!type3) return 1000;
  const TPDFMatrix& fm = type3->FontMatrix();
  const double scale = std::hypot(fm.a, fm.b);
  if (!std::isfinite(scale) || scale < 1e-9 || scale > 1e9) return 1000;
  return 1 / scale;
}

// The Unicode text of a code stands for nothing a reader could search for.
bool Unreadable(const std::u16string& text) {
  if (text.empty()) return true;
  for (char16_t c : text)
    if (c < u' ') return true;
  return false;
}

// The built-in code-to-CID map of a Shift-JIS CMap (its resource number); 0 for a CMap whose codes are
// the CIDs themselves.
int32_t ShiftJISCIDMap(const std::string& cmapName) {
  if (cmapName == "90msp-RKSJ-H") return 11102;
  if (cmapName == "90ms-RKSJ-H") return 11103;
  return 0;
}

}  // namespace

bool TContentRun::ExecuteText(const std::string& o) {
  TPDFGraphicsState& s = state_;
  auto nextLine = [&s](double tx, double ty) {
    MatrixMultiply(s.TextLineMatrix, TranslationMatrix(tx, ty), s.TextLineMatrix);
    s.TextMatrix = s.TextLineMatrix;
  };
  if (o == "BT") {
    s.TextMatrix = s.TextLineMatrix = kIdentityMatrix;
    textClip_ = TPDFGenericShape();
    textClipPending_ = false;
  } else if (o == "ET") {
    ApplyTextClip();
  } else if (o == "Tf") {
    s.FontSize = PopNumber();
    s.FontName = PopString();
    SelectStateFont();
  } else if (o == "Tm") {
    s.TextMatrix = s.TextLineMatrix = PopMatrix();
  } else if (o == "Td" || o == "TD") {
    const double ty = PopNumber(), tx = PopNumber();
    if (o == "TD") s.Leading = -ty;
    nextLine(tx, ty);
  } else if (o == "T*") {
    nextLine(0, -s.Leading);
  } else if (o == "TL") {
    s.Leading = PopNumber();
  } else if (o == "Tc") {
    s.CharSpacing = PopNumber();
  } else if (o == "Tw") {
    s.WordSpacing = PopNumber();
  } else if (o == "Tz") {
    s.HorizontalScaling = PopNumber();
  } else if (o == "Ts") {
    s.Rise = PopNumber();
  } else if (o == "Tr") {
    s.RenderMode = static_cast<int32_t>(std::nearbyint(std::clamp(PopNumber(), -1e6, 1e6)));
  } else if (o == "Tj") {
    arrayCount_ = 1;
    ShowText();
  } else if (o == "TJ") {
    if (arrayCount_ > 0) ShowText();
  } else if (o == "'") {
    nextLine(0, -s.Leading);
    arrayCount_ = 1;
    ShowText();
  } else if (o == "\"") {
    nextLine(0, -s.Leading);
    const TContentToken text = PopOperand();
    s.CharSpacing = PopNumber();
    s.WordSpacing = PopNumber();
    Push(text);
    arrayCount_ = 1;
    ShowText();
  } else if (o == "d1") {
    // A glyph that sets its own bounding box paints in the colour of the text that shows it.
    colorLocked = true;
  } else {
    return false;
  }
  return true;
}

void TContentRun::SelectStateFont() {
  TVellixFontCollection* fonts = renderer_.Fonts();
  if (!fonts) return;
  const std::string& name = state_.FontName;
  if (name.size() > 2 && name.compare(name.size() - 2, 2, " R") == 0) {
    // A font set by an extended graphics state: "number generation R".
    TPDFStructure* store = resources_ ? &resources_->Owner() : renderer_.page ? &renderer_.page->Owner() : nullptr;
    int number = 0, generation = 0;
    char r = 0;
    if (store && std::sscanf(name.c_str(), "%d %d %c", &number, &generation, &r) == 3 && r == 'R' && number > 0) {
      TPDFIndRef reference(*store, number, generation);
      fonts->SelectFontRef(&reference);
    }
    return;
  }
  if (!resources_ || name.empty() || name.front() != '/') return;
  TPDFDictionary* fontResources = PDFCast<TPDFDictionary>(resources_->GetValue("Font", true));
  if (!fontResources) return;
  TPDFObject* entry = fontResources->GetValue(std::string_view(name).substr(1), false);
  if (TPDFIndRef* reference = PDFCast<TPDFIndRef>(entry))
    fonts->SelectFontRef(reference);
  else if (TPDFDictionary* dictionary = PDFCast<TPDFDictionary>(entry))
    fonts->SelectFontDict(dictionary);
}

void TContentRun::ApplyTextClip() {
  if (!textClipPending_) return;
  textClipPending_ = false;
  device_.ClipPath(textClip_, 1);
  textClip_ = TPDFGenericShape();
}

void TContentRun::RunGlyphProcedure(std::string_view procedure, TPDFDictionary* fontDict,
                                    const TPDFMatrix& glyphMatrix) {
  if (procedure.empty() || renderer_.contentNesting >= TVellixRenderer::kMaxContentNesting) return;
  // A glyph that shows text in its own font (or in a font whose glyph shows this one) would draw itself
  // without end: such a glyph draws nothing of itself. Fonts whose glyphs show many glyphs of other
  // fonts multiply their runs, so the page has a budget of them.
  TPlacedObjects& placed = renderer_.placed;
  if (fontDict && std::find(placed.formsOpen.begin(), placed.formsOpen.end(), fontDict) != placed.formsOpen.end())
    return;
  if (placed.glyphRunsLeft <= 0) throw std::runtime_error("too many Type 3 glyphs drawn on the page");
  --placed.glyphRunsLeft;
  placed.formsOpen.push_back(fontDict);
  SaveState();
  TPDFDictionary* const savedDefault = renderer_.defaultResources;
  const TPDFMatrix savedCTM = renderer_.CTM;
  renderer_.defaultResources = resources_;
  renderer_.CTM = glyphMatrix;
  renderer_.SavedState = state_;
  renderer_.UseSavedState = true;
  renderer_.RenderContent(device_, fontDict, false, procedure);
  renderer_.UseSavedState = false;
  RestoreState();
  placed.formsOpen.pop_back();
  renderer_.CTM = savedCTM;
  renderer_.defaultResources = savedDefault;
}

void TContentRun::ShowText() {
  TVellixFontCollection* fonts = renderer_.Fonts();
  TPDFFontCollectionData* font = fonts ? fonts->CurrentFont : nullptr;
  const double size = state_.FontSize;
  TPDFStructure* store = resources_ ? &resources_->Owner() : renderer_.page ? &renderer_.page->Owner() : nullptr;
  if (!font || size == 0 || !std::isfinite(size) || !store) return;
  const bool textOutput = !device_.Draws();
  TPDFTextFunnel* funnel = device_.TextFunnel();
  TPDFGenericShape glyphs;
  TShapeRecorder target(glyphs);
  TPDFFontRasterizer* rasterizer = font->Rasterizer.get();
  auto* type3 = dynamic_cast<TPDFType3Rasterizer*>(rasterizer);
  const bool clipping = state_.RenderMode >= 4 && state_.RenderMode <= 7 && !type3;
  TClipRecorder recorder(target, textClip_);
  TPDFGenericCanvas& drawTo = clipping ? static_cast<TPDFGenericCanvas&>(recorder) : target;
  if (clipping && paintingEnabled_ && !textOutput) textClipPending_ = true;
  // Simple-font widths are in thousandths of the em whatever the font program's own units; a program
  // that scales its glyphs scales the position it is given too, so only that position is divided.
  double widthScale = rasterizer ? rasterizer->GetWidthScale() : 1;
  if (!(widthScale != 0) || !std::isfinite(widthScale)) widthScale = 1;
  const size_t count = std::min(arrayCount_, operands_.size());
  const size_t first = operands_.size() - count;

  // E: glyph units per em of the glyph outlines; G: glyph units of the advance per unit of text space
  // divided by the font size. For all fonts but Type 3 both are 1000.
  const double E = type3 ? 1 : 1000;
  const double G = GlyphUnitsPerEm(type3);
  const double absSize = std::fabs(size);
  const double spacingUnits = G / absSize;
  const double rise = state_.Rise * spacingUnits;

  // Text space: the text matrix on the current transformation; then the font size and horizontal
  // scaling; then glyph space (the FontMatrix of a Type 3 font, thousandths of the em otherwise).
  const TPDFMatrix savedCTM = renderer_.CTM;
  TPDFMatrix textSpace;
  MatrixMultiply(textSpace, state_.TextMatrix, savedCTM);
  MatrixMultiply(textSpace, TPDFMatrix{size * state_.HorizontalScaling / 100, 0, 0, size, 0, 0}, textSpace);
  TPDFMatrix glyphSpace;
  if (type3) {
    MatrixMultiply(glyphSpace, type3->FontMatrix(), textSpace);
    type3->FillColor = static_cast<int32_t>(state_.FillColor);
  } else {
    MatrixMultiply(glyphSpace, ScalingMatrix(1 / E, 1 / E), textSpace);
  }
  const bool drawable = Finite(glyphSpace);
  renderer_.CTM = glyphSpace;
  struct RestoreCTM {
    TVellixRenderer& renderer;
    TPDFMatrix ctm;
    ~RestoreCTM() { renderer.CTM = ctm; }
  } restoreCTM{renderer_, savedCTM};

  double fontHeight = 0;
  if (funnel) {
    const TPDFPoint a = TransformPoint(glyphSpace, 0, 0), b = TransformPoint(glyphSpace, 0, G);
    fontHeight = std::hypot(b.x - a.x, b.y - a.y);
  }
  double H = 0, runStart = 0;
  // Half a space, at most 0.15 em, in thousandths of the text size: the gap that parts two words.
  double spaceWidth = 280;
  if (!font->IsComposite && !type3 && font->Widths[32] > 0 && std::isfinite(font->Widths[32]))
    spaceWidth = font->Widths[32];
  const double wordGap = std::min(spaceWidth / 2, 150.0);
  std::u16string collected;
  std::vector<double> values;
  auto addRun = [&] {
    const std::array<double, 6> m{glyphSpace.a, glyphSpace.b, glyphSpace.c, glyphSpace.d, glyphSpace.e, glyphSpace.f};
    funnel->AddRun(m, collected, ColorToHex(state_.FillColor), font->FontName, fontHeight, runStart,
                   font->Descent + rise, H - runStart, font->Ascent - font->Descent, values);
    collected.clear();
    values.clear();
  };
  // One character's text for the funnel.
  auto collect = [&](const std::u16string& text, double advance) {
    // A space ends the word being collected and begins none of its own.
    if (text == u" ") {
      if (!collected.empty()) {
        if (font->IsComposite) funnel->SetJoinNext(false);
        addRun();
      }
      funnel->SetJoinNext(false);
      runStart = H + advance;
      return;
    }
    collected += text;
    values.resize(collected.size());
    values.back() = advance;
  };
  const bool draw = !textOutput && paintingEnabled_ && rasterizer && drawable;
  // Plainly filled glyphs may go to the device one by one, to be drawn from its rasterized glyphs.
  const bool glyphByGlyph = draw && !type3 && state_.RenderMode == 0 && state_.FillColorSpace != "Pattern";
  const TDevicePaint glyphPaint = glyphByGlyph ? FillPaint() : TDevicePaint();
  TPDFGenericShape oneGlyph;
  TShapeRecorder oneTarget(oneGlyph);
  TContentGlyphRunner glyphRunner(*this);
  // Vertical writing: the pen moves down the column (V, in glyph units) and each glyph hangs from
  // its own origin above it.
  const bool vertical = font->IsComposite && font->Vertical && !type3;
  double V = 0;
  double glyphX = 0, glyphY = 0;
  // Outlines built count against the page's budget; once it is spent, no further glyph is drawn.
  int64_t& outlineCommandsLeft = renderer_.placed.glyphOutlineCommandsLeft;
  auto spend = [&](int commands) {
    outlineCommandsLeft -= commands;
    if (outlineCommandsLeft <= 0)
      renderer_.NoteError(
          "Rendering incomplete: the page's glyph outlines are too large; the rest of its text is "
          "not drawn");
  };
  auto drawGlyph = [&](const std::string& glyphName) {
    if (type3) {
      // The glyph procedure runs in glyph space moved to the pen position.
      const TPDFMatrix& fm = type3->FontMatrix();
      TPDFMatrix at;
      MatrixMultiply(at, TranslationMatrix(fm.a * H + fm.c * rise, fm.b * H + fm.d * rise), textSpace);
      type3->RunGlyph(glyphRunner, *fonts, font->ObjectNumber, glyphName, at);
      // The procedure may have selected other fonts; a font given as a direct dictionary has no
      // number to be found again by.
      fonts->CurrentFont = font;
      renderer_.CTM = glyphSpace;
      return;
    }
    if (outlineCommandsLeft <= 0) return;
    const double x = vertical ? glyphX : H, y = vertical ? glyphY : rise;
    if (glyphByGlyph) {
      // The outline is built only when the device has no mask of the glyph yet, or fills it instead.
      bool built = false;
      auto outline = [&]() -> const TPDFGenericShape* {
        if (!built) {
          oneTarget.BeginPath();
          rasterizer->DrawGlyph(&oneTarget, glyphSpace, glyphName, x / widthScale, y / widthScale);
          built = true;
          spend(oneGlyph.Count());
        }
        return &oneGlyph;
      };
      const TDeviceGlyph glyph{font, glyphName, glyphSpace, TransformPoint(glyphSpace, x, y),
                               TShapeOnDemand::Of(outline)};
      if (!device_.FillGlyph(glyph, glyphPaint)) {
        outline();
        for (int i = 0; i < oneGlyph.Count(); ++i) glyphs.Append(oneGlyph.Command(i));
      }
    } else {
      const int before = glyphs.Count();
      rasterizer->DrawGlyph(&drawTo, glyphSpace, glyphName, x / widthScale, y / widthScale);
      spend(glyphs.Count() - before);
    }
  };
  // A font drawn from an installed font by character names its glyphs by their Unicode character.
  const bool byCharacter = dynamic_cast<TPDFSimpleTrueTypeRasterizer*>(rasterizer) != nullptr;

  // A CID-keyed CFF program finds its glyphs by CID through its own charset; one with glyph names takes
  // the CIDs for glyph indexes.
  auto* cffProgram = dynamic_cast<TPDFType1Decoder*>(rasterizer);
  const bool cffNamesCIDs = font->IsComposite && font->CIDToGIDMap.empty() && cffProgram && cffProgram->CIDKeyed();
  TVellixCodeList codes;
  std::u16string unicode;
  const int32_t cidMap = font->IsComposite ? ShiftJISCIDMap(font->CMapName) : 0;
  for (size_t i = first; i < operands_.size(); ++i) {
    const TContentToken& token = operands_[i];
    std::string bytes;
    if (token.kind == TContentTokenKind::LiteralString) {
      bytes = store->UnescapeLiteralString(token.text);
    } else if (token.kind == TContentTokenKind::HexString) {
      bytes = store->DecodeHexString(token.text);
    } else {
      const double n = token.number;
      if (funnel) {
        const bool ended = !collected.empty();
        if (ended) addRun();
        // An adjustment wider than a word gap parts words as a space would; a kern keeps them joined.
        if (-n > wordGap)
          funnel->SetJoinNext(false);
        else if (ended)
          funnel->SetJoinNext(true);
      }
      if (std::isfinite(n)) (vertical ? V : H) -= n * G / 1000;
      runStart = H;
      continue;
    }
    if (font->IsComposite) {
      // Codes as the font's CMap splits the string: a two-byte code is one character. A Shift-JIS
      // CMap splits by its own table even when a ToUnicode CMap is present, and its codes are not
      // CIDs: widths and glyphs are found by the CID the table gives.
      codes.clear();
      if (!cidMap || font->EncodingCMap || !CMapDecodeCodes(font->CMapName, font->CIDSystemInfo, bytes, codes))
        fonts->DecodeCodes(bytes, codes);
      const double spacing = state_.CharSpacing * spacingUnits;
      for (const uint32_t code : codes) {
        const uint32_t cid = font->CodeToCID(code);
        double advance = font->CIDWidths ? font->CIDWidth(cid) : E;
        const TPDFFontCollectionData::TVerticalMetric column =
            vertical ? font->VerticalMetric(cid, advance) : TPDFFontCollectionData::TVerticalMetric{};
        advance += spacing;
        if (draw) {
          std::string glyphName;
          if (byCharacter) {
            fonts->GetCodeCharacter(code, unicode);
            uint32_t character = unicode.empty() ? 0 : unicode[0];
            if (unicode.size() >= 2 && character >= 0xD800 && character < 0xDC00 && unicode[1] >= 0xDC00 &&
                unicode[1] < 0xE000)
              character = 0x10000 + ((character - 0xD800) << 10) + (unicode[1] - 0xDC00);
            if (character != 0) glyphName = "CID:" + std::to_string(character);
          } else if (font->CIDToGIDMap.empty()) {
            glyphName = (cffNamesCIDs ? "CID:" : "GID:") + std::to_string(cid);
          } else if (size_t(cid) * 2 + 1 < font->CIDToGIDMap.size()) {
            const auto hi = static_cast<uint8_t>(font->CIDToGIDMap[size_t(cid) * 2]);
            const auto lo = static_cast<uint8_t>(font->CIDToGIDMap[size_t(cid) * 2 + 1]);
            glyphName = "GID:" + std::to_string(hi << 8 | lo);
          }
          if (vertical) {
            glyphX = H - column.originX;
            glyphY = V - column.originY + rise;
          }
          // A code beyond the end of the CIDToGIDMap has no glyph and draws nothing.
          if (!glyphName.empty()) drawGlyph(glyphName);
        }
        if (funnel && vertical) {
          // A character of a column is a run of its own, boxed like any glyph from its own origin.
          fonts->GetCodeUnicode(code, unicode);
          if (!Unreadable(unicode)) {
            const std::array<double, 6> m{glyphSpace.a, glyphSpace.b, glyphSpace.c,
                                          glyphSpace.d, glyphSpace.e, glyphSpace.f};
            const double width = advance - spacing;
            funnel->SetJoinNext(false);
            funnel->AddRun(m, unicode, ColorToHex(state_.FillColor), font->FontName, fontHeight, H - column.originX,
                           V - column.originY + font->Descent + rise, width, font->Ascent - font->Descent,
                           std::vector<double>(unicode.size(), width));
          }
        } else if (funnel) {
          fonts->GetCodeUnicode(code, unicode);
          // A code without readable text adds none; the others of the string keep theirs.
          if (!Unreadable(unicode)) collect(unicode, advance);
        }
        if (vertical)
          V += column.advance + spacing;
        else
          H += advance;
      }
    } else {
      for (const char byte : bytes) {
        const auto c = static_cast<uint8_t>(byte);
        double advance = font->Widths[c] + state_.CharSpacing * spacingUnits;
        if (c == 32) advance += state_.WordSpacing * spacingUnits;
        if (draw) drawGlyph(font->GlyphNames[c]);
        if (funnel) {
          fonts->GetCodeUnicode(c, unicode);
          if (!unicode.empty()) collect(unicode, advance);
        }
        H += advance;
      }
    }
  }
  if (funnel && !collected.empty() && (collected != u" " || !funnel->JoinNext())) addRun();

  const double tx = absSize * H / G * state_.HorizontalScaling / 100;
  const double ty = vertical ? absSize * V / G : 0;
  if (std::isfinite(tx) && std::isfinite(ty))
    MatrixMultiply(state_.TextMatrix, TranslationMatrix(tx, ty), state_.TextMatrix);
  renderer_.CTM = savedCTM;
  arrayCount_ = 0;
  if (!textOutput) PaintText(glyphs);
}

// Paints the glyph path of one string by the text rendering mode; modes 4 to 7 keep the outlines for
// the clip that the end of the text object applies.
void TContentRun::PaintText(const TPDFGenericShape& glyphs) {
  const int32_t mode = state_.RenderMode;
  const bool fill = mode == 0 || mode == 2 || mode == 4 || mode == 6;
  const bool stroke = mode == 1 || mode == 2 || mode == 5 || mode == 6;
  if (!paintingEnabled_ || (!fill && !stroke) || glyphs.Count() == 0) return;
  // Glyphs in a pattern colour paint like any other path in it.
  TDevicePaint fillPaint = FillPaint(), strokePaint = StrokePaint();
  std::unique_ptr<TPatternPaint> fillPattern = fill ? PatternOf(true) : nullptr;
  std::unique_ptr<TPatternPaint> strokePattern = stroke ? PatternOf(false) : nullptr;
  if (fillPattern) fillPaint.source = &fillPattern->Source();
  if (strokePattern) strokePaint.source = &strokePattern->Source();
  if (fill && stroke)
    device_.FillStrokePath(glyphs, 1, fillPaint, StrokeStyle(), strokePaint);
  else if (fill)
    device_.FillPath(glyphs, 1, fillPaint);
  else
    device_.StrokePath(glyphs, StrokeStyle(), strokePaint);
}
