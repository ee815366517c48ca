/*
 * Loads a Type 3 font's matrix and glyph procedures, then draws a glyph in one of two ways. Load
 * fills two parallel lists, names and decoded procedure texts, which both ways read through
 * GetCharProc. DrawGlyph tokenizes the text itself and sends only path operators to a canvas,
 * while RunGlyph hands the text to an outside interpreter and guards against endless nesting. Load
 * has to come first, since with empty lists both return false.
 */
#include "pdf/render/fonts/TPDFType3Rasterizer.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "pdf/core/objects/PDFObjects.h"
#include "pdf/render/fonts/TVellixFontCollection.h"

namespace {

bool IsWhite(char c) { return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32; }
// An operator or name needs no white space before these: "/F1(ab)" splits into "/F1" and "(ab)".
bool EndsToken(char c) { return IsWhite(c) || c == '(' || c == '/' || c == '<' || c == '[' || c == ']'; }

// The next token of a glyph procedure from pos; empty at the end.
std::string_view NextToken(std::string_view text, size_t& pos) {
  while (pos < text.size() && IsWhite(text[pos])) ++pos;
  if (pos >= text.size()) return {};
  const size_t start = pos;
  const char c = text[pos];
  if (c == '(') {
    // Nested parentheses belong to the string: in "(a(b)c)" the depth goes 1, 2, 1, 0 and only the
    // last one ends it.
    int depth = 0;
    while (pos < text.size()) {
      const char k = text[pos++];
      if (k == '\\') {
        ++pos;
      } else if (k == '(') {
        ++depth;
      } else if (k == ')' && --depth == 0) {
        break;
      }
    }
  } else if (c == '<') {
    const size_t close = text.find('>', pos);
    pos = close == std::string_view::npos ? text.size() : close + 1;
  } else if (c == '\'' || c == '[' || c == ']') {
    ++pos;
  } else {
    // The first character is taken unchecked because '/' is itself an end mark; without this step
    // a name would give an empty token, which callers read as the end.
    ++pos;
    while (pos < text.size() && !EndsToken(text[pos])) ++pos;
  }
  // A backslash as the last character moves pos one past the end, hence the min.
  return text.substr(start, std::min(pos, text.size()) - start);
}

// A number token whatever the locale; anything else counts as 0.
double Number(std::string_view token) {
  // from_chars does not accept a leading plus sign.
  if (!token.empty() && token.front() == '+') token.remove_prefix(1);
  double value = 0;
  const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
  if (token.empty() || error != std::errc() || end != token.data() + token.size() || !std::isfinite(value)) return 0;
  return value;
}

}  // namespace

TPDFType3Rasterizer::TPDFType3Rasterizer() = default;

void TPDFType3Rasterizer::Load(TPDFDictionary* FontDict) {
  fontDict_ = FontDict;
  if (!FontDict) return;
  // Indirect references go through OnFindObject when it is set, otherwise to the reference's own
  // target.
  auto resolve = [this](TPDFObject* value) -> TPDFObject* {
    auto* reference = PDFCast<TPDFIndRef>(value);
    if (!reference) return value;
    return OnFindObject ? OnFindObject(reference) : reference->GetTarget();
  };
  if (auto* matrix = PDFCast<TPDFArray>(resolve(FontDict->GetValue("FontMatrix"))); matrix && matrix->GetCount() == 6) {
    // An entry that is not a finite number leaves its slot as it was, which is the identity value
    // on a first load.
    double* slots[6] = {&fontMatrix_.a, &fontMatrix_.b, &fontMatrix_.c, &fontMatrix_.d, &fontMatrix_.e, &fontMatrix_.f};
    for (int32_t i = 0; i < 6; ++i)
      if (auto* n = PDFCast<TPDFNumeric>(resolve(matrix->GetItem(i))); n && std::isfinite(n->GetValue()))
        *slots[i] = n->GetValue();
  }
  auto* charProcs = PDFCast<TPDFDictionary>(resolve(FontDict->GetValue("CharProcs")));
  if (!charProcs) return;
  for (int32_t i = 0; i < charProcs->GetCount() && i < kMaxGlyphs; ++i) {
    TPDFName* key = nullptr;
    TPDFObject* value = nullptr;
    charProcs->GetEntry(i, key, value);
    if (!key) continue;
    std::string text;
    auto* reference = PDFCast<TPDFIndRef>(value);
    if (auto* stream = reference ? PDFCast<TPDFStream>(resolve(reference)) : nullptr) {
      if (OnDecrypt) OnDecrypt(stream, reference);
      if (!stream->Decode(text)) text.clear();
      if (OnEncrypt) OnEncrypt(stream, reference);
    }
    // Both lists grow together even when no text could be decoded, so an index in one fits the
    // other.
    glyphNames_.Add(key->GetValue());
    procedures_.Add(text);
  }
}

void TPDFType3Rasterizer::GetCharProc(std::string_view GlyphName, std::string& Content) const {
  Content.clear();
  // With duplicate names the first entry wins.
  for (int32_t i = 0; i < glyphNames_.GetCount(); ++i) {
    if (glyphNames_.Get(i) == GlyphName) {
      Content = procedures_.Get(i);
      return;
    }
  }
}

bool TPDFType3Rasterizer::DrawGlyph(TPDFGenericCanvas* Canvas, const TPDFMatrix& Matrix, std::string_view GlyphName,
                                    double X, double Y) {
  if (glyphNames_.IndexOf(GlyphName) < 0 || !Canvas) return false;
  std::string procedure;
  GetCharProc(GlyphName, procedure);
  TPDFMatrix matrix;
  // The shift by X, Y comes before Matrix: with X = 5, Y = 0 and an identity Matrix, "10 20 m"
  // moves to (15, 20). fontMatrix_ takes no part here.
  MatrixMultiply(matrix, TPDFMatrix{1, 0, 0, 1, X, Y}, Matrix);
  Canvas->BeginPath();
  std::vector<double> stack;
  auto pop = [&stack]() {
    // Missing operands count as 0, so a short operand list still draws.
    if (stack.empty()) return 0.0;
    const double v = stack.back();
    stack.pop_back();
    return v;
  };
  size_t pos = 0;
  for (size_t count = 0; count < kMaxTokens; ++count) {
    const std::string_view token = NextToken(procedure, pos);
    if (token.empty()) break;
    if (token == "m" || token == "l") {
      // Operands come off in reverse order, y before x.
      const double y = pop();
      const double x = pop();
      const TPDFPoint p = TransformPoint(matrix, x, y);
      if (token == "m")
        Canvas->MoveTo(p.x, p.y);
      else
        Canvas->LineTo(p.x, p.y);
    } else if (token == "c") {
      double v[6];
      for (int i = 5; i >= 0; --i) v[i] = pop();
      const TPDFPoint p1 = TransformPoint(matrix, v[0], v[1]);
      const TPDFPoint p2 = TransformPoint(matrix, v[2], v[3]);
      const TPDFPoint p3 = TransformPoint(matrix, v[4], v[5]);
      Canvas->CurveTo(p1.x, p1.y, p2.x, p2.y, p3.x, p3.y);
    } else if (token == "h") {
      Canvas->ClosePath();
    } else if (token == "f") {
      Canvas->FillPath();
    } else if (token == "cm") {
      TPDFMatrix m;
      m.f = pop();
      m.e = pop();
      m.d = pop();
      m.c = pop();
      m.b = pop();
      m.a = pop();
      TPDFMatrix result;
      // The new matrix acts before the current one: after "2 0 0 2 0 0 cm", x = 10 becomes 20 and
      // only then goes through the earlier matrix.
      MatrixMultiply(result, m, matrix);
      matrix = result;
    } else if (token == "BI") {
      // Inline images inside glyphs are drawn by the renderer's interpreter; here they are skipped.
      const size_t end = procedure.find("EI", pos);
      pos = end == std::string::npos ? procedure.size() : end + 2;
    } else if (std::isalpha(static_cast<unsigned char>(token[0])) || token[0] == '\'' || token[0] == '"') {
      // Other operators are ignored, but their operands must go.
      stack.clear();
    } else if (stack.size() < 64) {
      stack.push_back(Number(token));
    }
  }
  return true;
}

bool TPDFType3Rasterizer::RunGlyph(TPDFType3GlyphRunner& Runner, TVellixFontCollection& Fonts, int32_t FontNumber,
                                   std::string_view GlyphName, const TPDFMatrix& TextMatrix) {
  if (glyphNames_.IndexOf(GlyphName) < 0) return false;
  // A glyph procedure may show text in this or another Type 3 font, whose glyphs may do the same.
  if (Fonts.Type3Depth >= kMaxNesting) return false;
  std::string procedure;
  GetCharProc(GlyphName, procedure);
  TPDFMatrix glyphMatrix;
  // With a FontMatrix scale of 0.001 and a TextMatrix scale of 12, glyph x = 500 becomes 0.5, then
  // 6.
  MatrixMultiply(glyphMatrix, fontMatrix_, TextMatrix);
  ++Fonts.Type3Depth;
  Runner.RunGlyphProcedure(procedure, fontDict_, glyphMatrix);
  --Fonts.Type3Depth;
  Fonts.SelectFontByNumber(FontNumber);
  return true;
}
