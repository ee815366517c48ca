#include "pdf/render/text/VellixExtractor.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>

#include "pdf/core/objects/PDFObjects.h"
#include "pdf/core/objects/VellixRoutines.h"
#include "pdf/core/objects/VellixStructure.h"
#include "pdf/render/content/ContentLexer.h"
#include "pdf/render/fonts/TPDFType3Rasterizer.h"
#include "pdf/render/fonts/TVellixFontCollection.h"
#include "pdf/render/fonts/VellixCMap.h"
#include "pdf/render/image/VellixInlineImage.h"
#include "pdf/render/interpreter/AnnotationAppearance.h"
#include "pdf/render/text/PageTextCharacters.h"
#include "pdf/render/text/VerticalColumns.h"

namespace {

constexpr std::u16string_view kBreak = u"\r\n";
// Widths of a font before any font is selected, and the one that marks a width as unknown.
constexpr double kDefaultWidth = 750.0;
constexpr double kDefaultSpaceWidth = 280.0;
// A page's text stops growing here (UTF-16 units); option 2 writes some fifty units per shown string,
// so a hostile content stream could otherwise ask for many times its own size.
constexpr size_t kMaxTextUnits = size_t(32) << 20;
// A gap in a TJ array is a word gap from half the font's space on, but never below the first nor above
// the second of these thousandths of the font size: a wide space glyph (a typewriter font, a font whose
// space is missing) would otherwise glue words that the page shows apart, and a narrow one (a display
// face) part a word set in pieces.
constexpr double kLeastWordGapThousandths = 100.0;
constexpr double kWordGapThousandths = 150.0;
// Where the text position jumps along its line (a table's next cell, a word set on its own), a gap
// of this many thousandths of the glyphs' size parts words, as pdftotext parts them.
constexpr double kJumpGapThousandths = 100.0;
// A glyph that shows the same text as one of the last ones shown, as large and this near to it (in
// sizes of the glyph, along its line and across it), is drawn over it: a bold look made by drawing a
// string several times a little apart, or a shadow. It is read once.
constexpr double kRepeatAlong = 0.1;
constexpr double kRepeatAcross = 0.2;
constexpr size_t kRecentGlyphs = 256;
// A line all of whose words are single letters set apart by jumps of the text position is a word set
// letter-spaced: gaps below this many times its narrowest one (and below kMaxLetterGap of the em)
// join its letters, as pdftotext joins them.
constexpr double kLetterGapSpread = 1.3;
constexpr double kMaxLetterGap = 0.4;
constexpr size_t kMaxLetterGaps = 1u << 20;
// Forms inside forms, form runs of one page, and saved graphics states one run keeps.
constexpr int kMaxFormDepth = 12;
constexpr int32_t kMaxFormRuns = 4096;
constexpr size_t kMaxSavedStates = 256;
// Placed characters one page may hand out.
constexpr size_t kMaxGlyphs = 500000;

// A PDF matrix a b c d e f; Multiply(m, n) applies m first, then n.
using Matrix = std::array<double, 6>;
constexpr Matrix kIdentity = {1, 0, 0, 1, 0, 0};

Matrix Multiply(const Matrix& m, const Matrix& n) {
  return {m[0] * n[0] + m[1] * n[2], m[0] * n[1] + m[1] * n[3],        m[2] * n[0] + m[3] * n[2],
          m[2] * n[1] + m[3] * n[3], m[4] * n[0] + m[5] * n[2] + n[4], m[4] * n[1] + m[5] * n[3] + n[5]};
}

void Apply(const Matrix& m, double x, double y, double& ox, double& oy) {
  ox = m[0] * x + m[2] * y + m[4];
  oy = m[1] * x + m[3] * y + m[5];
}

bool AllFinite(const Matrix& m) {
  for (const double v : m)
    if (!std::isfinite(v) || std::fabs(v) > 1e9) return false;
  return true;
}

bool EndsWith(const std::u16string& text, std::u16string_view tail) {
  return text.size() >= tail.size() && std::u16string_view(text).substr(text.size() - tail.size()) == tail;
}

void AppendBytes(std::u16string& out, std::string_view bytes) {
  for (const char c : bytes) out.push_back(static_cast<char16_t>(static_cast<uint8_t>(c)));
}

// "\r\n \r\n" becomes "\r\n" wherever it appears, also where a removal makes a new one.
std::u16string DropSpacedBreaks(const std::u16string& text) {
  std::u16string out;
  out.reserve(text.size());
  for (const char16_t c : text) {
    out.push_back(c);
    while (EndsWith(out, u"\r\n \r\n")) out.erase(out.size() - 5, 3);
  }
  return out;
}

// Joins the letters of letter-spaced lines: a line of three or more words of one character each, all
// parted by noted gaps (ascending positions of their spaces in the text).
std::u16string JoinLetterSpacedLines(const std::u16string& text, const std::vector<TLetterGap>& gaps) {
  if (gaps.size() < 2) return text;
  std::vector<bool> drop(text.size(), false);
  size_t next = 0;  // the first gap not behind the line
  for (size_t start = 0; start < text.size();) {
    size_t end = start;
    while (end < text.size() && text[end] != u'\r' && text[end] != u'\n') ++end;
    // The line's words, without the spaces before and after them.
    size_t first = start, stop = end;
    while (first < stop && text[first] == u' ') ++first;
    while (stop > first && text[stop - 1] == u' ') --stop;
    while (next < gaps.size() && gaps[next].at < first) ++next;
    size_t last = next;
    while (last < gaps.size() && gaps[last].at < stop) ++last;
    // Every space between them is a noted gap, and every word one character.
    bool letters = last - next >= 2;
    size_t word = 0, spaces = 0;
    for (size_t i = first; letters && i < stop; ++i) {
      if (text[i] == u' ') {
        letters = word == 1 && next + spaces < last && gaps[next + spaces].at == i;
        ++spaces;
        word = 0;
      } else if (!(text[i] >= 0xDC00 && text[i] < 0xE000)) {
        ++word;
      }
    }
    letters = letters && word == 1 && spaces == last - next;
    if (letters) {
      double least = gaps[next].gap;
      for (size_t g = next; g < last; ++g) least = std::min(least, gaps[g].gap);
      const double join = std::min(kLetterGapSpread * least, kMaxLetterGap);
      for (size_t g = next; g < last; ++g)
        if (gaps[g].gap < join) drop[gaps[g].at] = true;
    }
    start = end;
    while (start < text.size() && (text[start] == u'\r' || text[start] == u'\n')) ++start;
  }
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i)
    if (!drop[i]) out.push_back(text[i]);
  return out;
}

// Three line breaks in a row become one, again and again, so four end as two.
std::u16string CollapseBreaks(const std::u16string& text) {
  std::u16string out;
  out.reserve(text.size());
  for (const char16_t c : text) {
    out.push_back(c);
    while (EndsWith(out, u"\r\n\r\n\r\n")) out.erase(out.size() - 6, 4);
  }
  return out;
}

}  // namespace

// One extraction: the tokenizer over the content and the text state.
class TVellixExtractor::Run {
 public:
  Run(TVellixExtractor& owner, std::string_view content, int32_t option, std::u16string& text,
      TPDFDictionary* resources)
      : owner_(owner), fonts_(owner.fonts_), content_(content), option_(option), text_(text) {
    widths_.fill(kDefaultWidth);
    UseResources(resources);
  }

  // A form's run: the text state of the run that shows it, the form's resources and matrix.
  Run(const Run& parent, std::string_view content, TPDFDictionary* resources, const Matrix& ctm)
      : owner_(parent.owner_), fonts_(parent.fonts_), content_(content), option_(parent.option_), text_(parent.text_) {
    depth_ = parent.depth_ + 1;
    ctm_ = ctm;
    scale_ = parent.scale_;
    fontSize_ = parent.fontSize_;
    widths_ = parent.widths_;
    spaceCode_ = parent.spaceCode_;
    spaceWidth_ = parent.spaceWidth_;
    leading_ = parent.leading_;
    charSpacing_ = parent.charSpacing_;
    wordSpacing_ = parent.wordSpacing_;
    rawLeading_ = parent.rawLeading_;
    rawCharSpacing_ = parent.rawCharSpacing_;
    rawWordSpacing_ = parent.rawWordSpacing_;
    horizontalScale_ = parent.horizontalScale_;
    x_ = prevX_ = parent.x_;
    y_ = prevY_ = parent.y_;
    baseFont_ = parent.baseFont_;
    UseResources(resources);
  }

  void Execute() {
    for (;;) {
      const TContentToken token = tokens_.Next();
      if (token.IsEnd() || text_.size() > kMaxTextUnits) break;
      try {
        Handle(token);
      } catch (const std::exception&) {
        // A token that fails is given up; what it changed before the failure stays.
      }
      // An array leaves its closing "]" in the queue, not the "[".
      if (token.kind != TContentTokenKind::ArrayOpen) Push(token);
    }
  }

 private:
  // ---- tokens ----
  void Push(const TContentToken& token) {
    for (size_t i = queue_.size() - 1; i > 0; --i) queue_[i] = queue_[i - 1];
    queue_[0] = token;
    prevX_ = x_;
    prevY_ = y_;
  }

  // The operand `back` places before the operator (1: the token just before it).
  const TContentToken& Back(int back) const { return queue_[static_cast<size_t>(back - 1)]; }
  bool IsNumber(int back) const { return Back(back).kind == TContentTokenKind::Number; }
  double Number(int back) const { return Back(back).number; }
  double NumberOr(int back, double fallback) const { return IsNumber(back) ? Number(back) : fallback; }

  std::string DecodeString(std::string_view token) const {
    if (token.front() == '(') return owner_.store_.UnescapeLiteralString(token);
    return owner_.store_.DecodeHexString(token);
  }

  // ---- fonts and text ----
  bool HaveFont() const { return fonts_.CurrentFont != nullptr; }
  bool Composite() const { return fonts_.CurrentFont && fonts_.CurrentFont->IsComposite; }

  // The codes of a string of a composite font, split as its CMap says. A CMap the collection does
  // not know still advances the position as two-byte codes, so the text after it keeps its place.
  void CompositeCodes(std::string_view bytes, TVellixCodeList& codes) const {
    const TPDFFontCollectionData& font = *fonts_.CurrentFont;
    fonts_.DecodeCodes(bytes, codes);
    if (codes.empty() && bytes.size() >= 2 && !font.OneByteCodes) {
      for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        codes.push_back(static_cast<uint32_t>(static_cast<uint8_t>(bytes[i])) << 8 |
                        static_cast<uint8_t>(bytes[i + 1]));
    }
  }

  // Advance of a byte string in text space. A composite font's codes are measured one code at a time
  // with their CID widths.
  double TextWidth(std::string_view bytes) {
    double sum = 0;
    if (Composite()) {
      const TPDFFontCollectionData& font = *fonts_.CurrentFont;
      CompositeCodes(bytes, codes_);
      for (const uint32_t code : codes_) {
        const uint32_t cid = font.CodeToCID(code);
        sum += font.CIDWidth(cid) + charSpacing_;
        if (font.OneByteCodes && code == static_cast<uint32_t>(spaceCode_)) sum += wordSpacing_;
      }
    } else {
      for (const char c : bytes) {
        const auto code = static_cast<uint8_t>(c);
        sum += widths_[code] + charSpacing_;
        if (code == spaceCode_) sum += wordSpacing_;
      }
    }
    return sum * fontSize_ * scale_ / 1000;
  }

  // The current font writes down columns.
  bool Vertical() const { return Composite() && fonts_.CurrentFont->Vertical; }

  // Advance down a column of a byte string in text space (negative: the pen moves down).
  double ColumnAdvance(std::string_view bytes) {
    const TPDFFontCollectionData& font = *fonts_.CurrentFont;
    double sum = 0;
    CompositeCodes(bytes, codes_);
    for (const uint32_t code : codes_) {
      const uint32_t cid = font.CodeToCID(code);
      sum += font.VerticalMetric(cid, font.CIDWidth(cid)).advance * fontSize_ / 1000 + rawCharSpacing_;
      if (font.OneByteCodes && code == static_cast<uint32_t>(spaceCode_)) sum += rawWordSpacing_;
    }
    return sum;
  }

  // Advance of a byte string in text space as the page draws it (for the text matrix).
  double RawAdvance(std::string_view bytes) {
    double sum = 0;
    if (Composite()) {
      const TPDFFontCollectionData& font = *fonts_.CurrentFont;
      CompositeCodes(bytes, codes_);
      for (const uint32_t code : codes_) {
        const uint32_t cid = font.CodeToCID(code);
        sum += font.CIDWidth(cid) * fontSize_ / 1000 + rawCharSpacing_;
        if (font.OneByteCodes && code == static_cast<uint32_t>(spaceCode_)) sum += rawWordSpacing_;
      }
    } else {
      for (const char c : bytes) {
        const auto code = static_cast<uint8_t>(c);
        sum += widths_[code] * fontSize_ / 1000 + rawCharSpacing_;
        if (code == spaceCode_) sum += rawWordSpacing_;
      }
    }
    return sum * horizontalScale_;
  }

  void AdvanceMatrix(double tx) { tm_ = Multiply({1, 0, 0, 1, tx, 0}, tm_); }
  void AdvanceColumn(double ty) { tm_ = Multiply({1, 0, 0, 1, 0, ty}, tm_); }

  // Whether a point of text space lies on the page (the crop box); without a page area, or through a
  // matrix too wild to place anything, everything does.
  bool OnPage(const Matrix& m, double x, double y) const {
    if (!owner_.haveArea_ || !AllFinite(m)) return true;
    double px = 0, py = 0;
    Apply(m, x, y, px, py);
    const double* a = owner_.area_;
    return px >= a[0] && px <= a[2] && py >= a[1] && py <= a[3];
  }

  // Height of the middle of the font's glyph box above the base line, in text space; metrics that
  // would put it outside the em are not believed.
  double GlyphMiddle() const {
    const TPDFFontCollectionData& font = *fonts_.CurrentFont;
    const double middle = font.Ascent > font.Descent ? (font.Ascent + font.Descent) / 2000 : 0.25;
    return (std::isfinite(middle) ? std::clamp(middle, 0.0, 0.5) : 0.25) * fontSize_;
  }

  // Shows the codes of a string from the text matrix: each code whose glyph has its centre on the
  // page adds its text to `out` and goes to the glyph list with its place; a code whose glyph lies
  // off the page adds nothing, so a line running over the page's edge keeps the words it shows and
  // marks printed beside the page give none. True when any code lies on the page.
  bool ShowCodes(std::string_view bytes, std::u16string& out) {
    if (!HaveFont()) return false;
    if (bytes.empty()) return OnPage(Multiply(tm_, ctm_), 0, GlyphMiddle());
    std::vector<TPDFTextGlyph>* sink = option_ == 0 ? owner_.glyphs_ : nullptr;
    const Matrix m = Multiply(tm_, ctm_);
    const bool placed = AllFinite(m);
    const double middle = GlyphMiddle();
    bool any = false, repeated = false, shownAny = false;
    double offset = 0;
    // A code whose glyph has its centre (cx, cy) on the page: its text, and its place for the glyph
    // list: the start and end of its base line and the point the font size above its start, in text
    // space.
    const auto keep = [&](uint32_t code, double cx, double cy, const std::array<double, 6>& place, bool column,
                          double advance) {
      if (!OnPage(m, cx, cy)) return;
      any = true;
      fonts_.GetCodeUnicode(code, unit_);
      if (option_ == 0 && placed && !column && DrawnOver(m, cx, cy)) {
        repeated = true;
        return;
      }
      // A glyph without text (a space the font names no character) that moves the pen by a word gap
      // parts words as the gap would.
      if (unit_.empty() && option_ == 0 && !column && advance >= WordGap() / 1000 * fontSize_ * horizontalScale_ &&
          !out.empty() && out.back() != u' ')
        out += u' ';
      if (!unit_.empty()) shownAny = true;
      if (option_ == 0 && !unit_.empty()) MarkColumn(out, m, cx, cy, column);
      out += unit_;
      if (!sink || !placed || unit_.empty() || sink->size() >= kMaxGlyphs) return;
      TPDFTextGlyph glyph;
      glyph.text = unit_;
      Apply(m, place[0], place[1], glyph.x0, glyph.y0);
      Apply(m, place[2], place[3], glyph.x1, glyph.y1);
      double topX = 0, topY = 0;
      Apply(m, place[4], place[5], topX, topY);
      glyph.upX = topX - glyph.x0;
      glyph.upY = topY - glyph.y0;
      sink->push_back(std::move(glyph));
    };
    // One glyph of a line: its box runs along the base line for its width and up for the font size.
    const auto inLine = [&](uint32_t code, double glyphWidth, bool space) {
      const double width = glyphWidth * fontSize_ / 1000 * horizontalScale_;
      const double start = offset;
      offset += width + (rawCharSpacing_ + (space ? rawWordSpacing_ : 0)) * horizontalScale_;
      keep(code, start + width / 2, middle, {start, 0, start + width, 0, start, fontSize_}, false, offset - start);
    };
    // One glyph of a column: its cell is the glyph's width across, centred on the pen, and its advance
    // down; the text reads down the column.
    const auto inColumn = [&](uint32_t code, double glyphWidth, double glyphAdvance, bool space) {
      const double width = glyphWidth * fontSize_ / 1000;
      const double down = glyphAdvance * fontSize_ / 1000;
      const double start = offset;
      offset += down + rawCharSpacing_ + (space ? rawWordSpacing_ : 0);
      // Its base line runs down the left edge of the cell and its height across it, so the characters
      // of a column follow each other as those of a line do.
      keep(code, 0, start + down / 2, {-width / 2, start, -width / 2, start + down, width / 2, start}, true,
           offset - start);
    };
    if (Composite()) {
      const TPDFFontCollectionData& font = *fonts_.CurrentFont;
      CompositeCodes(bytes, codes_);
      const TVellixCodeList codes = codes_;
      for (const uint32_t code : codes) {
        const uint32_t cid = font.CodeToCID(code);
        const bool space = font.OneByteCodes && code == static_cast<uint32_t>(spaceCode_);
        if (Vertical())
          inColumn(code, font.CIDWidth(cid), font.VerticalMetric(cid, font.CIDWidth(cid)).advance, space);
        else
          inLine(code, font.CIDWidth(cid), space);
      }
    } else {
      for (const char c : bytes) {
        const auto code = static_cast<uint8_t>(c);
        inLine(code, widths_[code], code == spaceCode_);
      }
    }
    // A string drawn over one shown just before it leaves no space where the pen jumped back to it.
    if (repeated && !shownAny && out.empty() && arrayText_.empty() && !text_.empty() && text_.size() == jumpSpace_ &&
        text_.back() == u' ') {
      text_.pop_back();
      DropLetterGapsFrom(text_.size());
    }
    if (repeated || shownAny) jumpSpace_ = 0;
    return any;
  }

  // Marks where a column starts, or where horizontal text follows columns, before a character's text
  // (plain text only), and notes the column's place on the page.
  void MarkColumn(std::u16string& out, const Matrix& m, double cx, double cy, bool column) {
    if (!column) {
      if (owner_.inColumns_) out += kPassageEnd;
      owner_.inColumns_ = false;
      newColumn_ = true;
      return;
    }
    double px = cx, py = cy;
    if (AllFinite(m)) Apply(m, cx, cy, px, py);
    owner_.inColumns_ = true;
    if (newColumn_ || owner_.columns_.empty()) {
      out += kColumnMark;
      owner_.columns_.push_back({px, py, py});
      newColumn_ = false;
      return;
    }
    TTextColumn& place = owner_.columns_.back();
    place.top = std::max(place.top, py);
    place.bottom = std::min(place.bottom, py);
  }

  // Whether the glyph of unit_ centred at (cx, cy) of text space lies over a glyph of the same text and
  // size shown just before; if not, it is noted as shown.
  bool DrawnOver(const Matrix& m, double cx, double cy) {
    if (unit_.empty()) return false;
    double x = 0, y = 0;
    Apply(m, cx, cy, x, y);
    const double along = std::hypot(m[0], m[1]);
    const double size = std::fabs(fontSize_) * std::hypot(m[2], m[3]);
    if (!(along > 0) || !(size > 0)) return false;
    const double dirX = m[0] / along, dirY = m[1] / along;
    for (const Shown& g : recent_) {
      if (std::fabs(g.size - size) > 0.05 * size || g.text != unit_) continue;
      const double dx = x - g.x, dy = y - g.y;
      if (std::fabs(dx * dirX + dy * dirY) < kRepeatAlong * size &&
          std::fabs(dy * dirX - dx * dirY) < kRepeatAcross * size)
        return true;
    }
    if (recent_.size() < kRecentGlyphs)
      recent_.push_back({unit_, x, y, size});
    else
      recent_[recentNext_] = {unit_, x, y, size};
    recentNext_ = (recentNext_ + 1) % kRecentGlyphs;
    return false;
  }

  // Where the last glyph shown ends on the page, with the direction of its line (down its column for
  // vertical writing) and the gap that parts words there; a jump of the text position is measured
  // from it.
  void NotePenEnd() {
    const Matrix m = Multiply(tm_, ctm_);
    penValid_ = false;
    if (!AllFinite(m)) return;
    const bool vertical = Vertical();
    const double along = vertical ? std::hypot(m[2], m[3]) : std::hypot(m[0], m[1]);
    penSize_ = std::fabs(fontSize_) * (vertical ? std::hypot(m[0], m[1]) : std::hypot(m[2], m[3]));
    if (!(along > 0) || !(penSize_ > 0)) return;
    Apply(m, 0, 0, penX_, penY_);
    penDirX_ = vertical ? -m[2] / along : m[0] / along;
    penDirY_ = vertical ? -m[3] / along : m[1] / along;
    penColumn_ = vertical;
    penGap_ = WordGap() / 1000 * penSize_;
    penValid_ = true;
  }

  // For a new text position on the line the last glyph ended on: the gap between them along the line,
  // in sizes of that glyph (negative back over it or before it: a column left of the one just read).
  // Measured on the page from that glyph's own advance, so a run broken after a ligature glyph and set
  // again just behind it ("fi" "nish") stays one word whatever its matrices say. Unset for a position
  // on another line.
  std::optional<double> GapOnLine() const {
    if (!penValid_) return std::nullopt;
    const Matrix m = Multiply(tm_, ctm_);
    if (!AllFinite(m)) return std::nullopt;
    double x = 0, y = 0;
    Apply(m, 0, 0, x, y);
    const double dx = x - penX_, dy = y - penY_;
    const double along = dx * penDirX_ + dy * penDirY_;
    const double across = std::fabs(dy * penDirX_ - dx * penDirY_);
    if (!(across < 0.3 * penSize_)) return std::nullopt;
    return along / penSize_;
  }

  // Forgets the word gaps noted at or after a length the text was cut back to.
  void DropLetterGapsFrom(size_t length) {
    std::vector<TLetterGap>& gaps = owner_.letterGaps_;
    while (!gaps.empty() && gaps.back().at >= length) gaps.pop_back();
  }

  // Spaces and line breaks for a jump of the text position: on the line the last glyph ended on, only
  // a word gap counts; elsewhere as MarkMove says.
  void MarkJump(bool spaceDue, double dy, bool signedSecond) {
    std::optional<double> gap = GapOnLine();
    // Back up a column by more than a glyph: the top of the next column.
    if (gap && *gap < -1 && penColumn_) gap.reset();
    if (!gap && HaveFont() && (Vertical() || (penValid_ && penColumn_))) {
      // Off the column the last glyph ended in: the next column starts a line of its own.
      newColumn_ = true;
      if (option_ == 0 && !text_.empty() && !EndsWith(text_, kBreak)) text_ += kBreak;
      return;
    }
    if (!gap) return MarkMove(spaceDue, dy, signedSecond);
    if (option_ == 0 && std::fabs(*gap) >= kJumpGapThousandths / 1000 && !EndsWith(text_, kBreak) && !text_.empty() &&
        text_.back() != u' ') {
      text_ += u' ';
      jumpSpace_ = text_.size();
      if (*gap > 0 && owner_.letterGaps_.size() < kMaxLetterGaps)
        owner_.letterGaps_.push_back({text_.size() - 1, *gap});
    }
  }

  // The text of an inserted space code. It is always a space: a font without a space character
  // falls back to code 32, which may show a letter, or nothing in a subset.
  static std::u16string SpaceText() { return u" "; }

  double SpaceCodeWidth() {
    // A composite font has no one-byte space code to measure; its space width stands in.
    if (Composite()) return (spaceWidth_ + charSpacing_ + wordSpacing_) * fontSize_ * scale_ / 1000;
    const std::string one(1, static_cast<char>(spaceCode_));
    return TextWidth(one);
  }

  void ChooseSpace() {
    const TPDFFontCollectionData& font = *fonts_.CurrentFont;
    const TGlyphTexts& texts = font.Chars;
    if (texts[32] == " ") {
      spaceCode_ = 32;
    } else {
      spaceCode_ = 32;
      const bool lastIsSpace = font.LastChar < 255;
      for (int code = 0; code < 256; ++code) {
        if (texts[static_cast<size_t>(code)] == " " || (code == 255 && lastIsSpace)) {
          spaceCode_ = code;
          break;
        }
      }
    }
    // A width of zero or less is as unknown as the default one: a font without a space glyph (TeX's
    // fonts) would otherwise take every kern for a word gap.
    const double w = widths_[static_cast<size_t>(spaceCode_)];
    spaceWidth_ = texts[static_cast<size_t>(spaceCode_)] == " " && w != kDefaultWidth && w > 0 ? w : kDefaultSpaceWidth;
  }

  void UseResources(TPDFDictionary* resources) {
    resources_ = resources;
    fontDict_ = resources ? PDFCast<TPDFDictionary>(resources->GetValue("Font", true)) : nullptr;
  }

  std::string BaseFontOf(const std::string& name) {
    if (depth_ == 0) return owner_.LookupBaseFont(name);
    // A form's names are its own; the page's cache does not answer for them.
    if (fontDict_)
      if (auto* font = PDFCast<TPDFDictionary>(fontDict_->GetValue(name, true)))
        if (auto* base = PDFCast<TPDFName>(font->GetValue("BaseFont", true))) return base->GetValue();
    return {};
  }

  void SelectFont() {
    const std::string_view nameToken = Back(2).text;
    const std::string name = nameToken.empty() ? std::string() : std::string(nameToken.substr(1));
    if (option_ == 2) baseFont_ = BaseFontOf(name);
    TPDFDictionary* fontDict = fontDict_;
    if (!fontDict) return;
    TPDFObject* entry = fontDict->GetValue(name);
    if (auto* ref = PDFCast<TPDFIndRef>(entry)) {
      fonts_.SelectFontRef(ref);
    } else if (auto* direct = PDFCast<TPDFDictionary>(entry)) {
      // A font written straight into the resources is as good a font as a referenced one.
      fonts_.SelectFontDict(direct);
    } else {
      return;
    }
    if (!fonts_.CurrentFont) return;
    widths_ = fonts_.CurrentFont->Widths;
    // A Type 3 font's widths are in its own glyph space: in thousandths of the em they are what its
    // FontMatrix makes of them, as the page draws them.
    if (const auto* type3 = dynamic_cast<const TPDFType3Rasterizer*>(fonts_.CurrentFont->Rasterizer.get())) {
      const TPDFMatrix& fm = type3->FontMatrix();
      const double scale = fm.a * 1000;
      if (std::isfinite(scale) && std::fabs(scale) > 1e-6 && std::fabs(scale) < 1e6)
        for (double& w : widths_) w *= scale;
    }
    fontSize_ = NumberOr(1, 12.0);
    ChooseSpace();
  }

  // ---- output ----
  void OutputLine(double x, const std::u16string& shown) {
    AppendBytes(text_, FloatToPDFStr(x, 2));
    text_ += u',';
    AppendBytes(text_, FloatToPDFStr(y_, 2));
    text_ += u',';
    AppendBytes(text_, owner_.colour_);
    text_ += u',';
    AppendBytes(text_, FloatToPDFStr(fontSize_, 2));
    text_ += u",\"";
    AppendBytes(text_, baseFont_);
    text_ += u"\",\"";
    for (const char16_t c : shown) {
      if (c == u'"') text_ += u'\\';
      text_ += c;
    }
    text_ += u"\"\r\n";
  }

  void ShowString() {
    std::u16string shown;
    if (HaveFont() && Vertical()) {
      const double advance = ColumnAdvance(stringOperand_);
      if (ShowCodes(stringOperand_, shown)) {
        if (option_ == 0) text_ += shown;
        if (option_ == 2) OutputLine(x_, shown);
      }
      y_ += advance * scale_;
      AdvanceColumn(advance);
      NotePenEnd();
    } else if (HaveFont()) {
      const double advance = RawAdvance(stringOperand_);
      if (ShowCodes(stringOperand_, shown)) {
        if (option_ == 0) text_ += shown;
        if (option_ == 2) OutputLine(x_, shown);
      }
      x_ += TextWidth(stringOperand_);
      AdvanceMatrix(advance);
      NotePenEnd();
    }
    stringOperand_.clear();
  }

  void ReadArray() {
    arrayStartX_ = x_;
    arrayShown_ = false;
    std::u16string shown;
    for (;;) {
      const TContentToken token = tokens_.Next();
      if (token.IsEnd() || token.kind == TContentTokenKind::ArrayClose) {
        if (!token.IsEnd()) Push(token);
        return;
      }
      if (!HaveFont()) continue;
      if (token.IsString() && Vertical()) {
        const std::string bytes = DecodeString(token.text);
        const double advance = ColumnAdvance(bytes);
        shown.clear();
        if (ShowCodes(bytes, shown)) {
          arrayText_ += shown;
          arrayShown_ = true;
        }
        y_ += advance * scale_;
        AdvanceColumn(advance);
        NotePenEnd();
      } else if (token.kind == TContentTokenKind::Number && Vertical()) {
        // A number moves the pen down the column (a positive one further down).
        const double n = token.number;
        y_ -= n * scale_ * fontSize_ / 1000;
        AdvanceColumn(-n / 1000 * fontSize_);
      } else if (token.IsString()) {
        const std::string bytes = DecodeString(token.text);
        if (bytes.empty()) continue;
        // Letter-spaced words (a wide Tc) stay words: the spacing is the look, not a gap.
        const double advance = RawAdvance(bytes);
        shown.clear();
        if (ShowCodes(bytes, shown)) {
          arrayText_ += shown;
          arrayShown_ = true;
        }
        x_ += TextWidth(bytes);
        AdvanceMatrix(advance);
        NotePenEnd();
      } else if (token.kind == TContentTokenKind::Number) {
        const double n = token.number;
        x_ -= n * scale_ * fontSize_ / 1000;
        AdvanceMatrix(-n / 1000 * fontSize_ * horizontalScale_);
        if (-n > WordGap() && (arrayText_.empty() || arrayText_.back() != u' ')) arrayText_ += SpaceText();
      }
    }
  }

  // Spaces and line breaks for a jump of the text position (plain text only).
  void MarkMove(bool spaceDue, double dy, bool signedSecond) {
    if (option_ != 0 || EndsWith(text_, kBreak)) return;
    if (spaceDue && (text_.empty() || text_.back() != u' ')) {
      text_ += u' ';
      jumpSpace_ = text_.size();
    }
    const double line = 0.85 * fontSize_ * scale_;
    if (std::fabs(dy) >= line) text_ += kBreak;
    if ((signedSecond ? dy : std::fabs(dy)) >= 2 * line) text_ += kBreak;
  }

  // The least gap, in thousandths of the font size, that parts two words.
  double WordGap() const { return std::clamp(spaceWidth_ / 2, kLeastWordGapThousandths, kWordGapThousandths); }
  double HalfSpace() const { return WordGap() * scale_ * fontSize_ / 1000; }

  // ---- forms ----
  void ShowForm() {
    const std::string_view nameToken = Back(1).text;
    if (!resources_ || nameToken.size() < 2 || nameToken[0] != '/') return;
    auto* xobjects = PDFCast<TPDFDictionary>(resources_->GetValue("XObject", true));
    if (!xobjects) return;
    auto* form = PDFCast<TPDFStream>(xobjects->GetValue(std::string(nameToken.substr(1)), true));
    if (!form || !form->GetDictionary()) return;
    TPDFDictionary* dict = form->GetDictionary();
    auto* subtype = PDFCast<TPDFName>(dict->GetValue("Subtype", true));
    if (!subtype || subtype->GetValue() != "Form") return;
    std::vector<const void*>& open = owner_.formsOpen_;
    if (depth_ >= kMaxFormDepth || owner_.formRunsLeft_ <= 0 || std::find(open.begin(), open.end(), form) != open.end())
      return;
    --owner_.formRunsLeft_;
    Matrix matrix = kIdentity;
    if (auto* m = PDFCast<TPDFArray>(dict->GetValue("Matrix", true)); m && m->GetCount() == 6) {
      for (int32_t i = 0; i < 6; ++i)
        if (auto* n = PDFCast<TPDFNumeric>(m->GetItemResolved(i))) matrix[static_cast<size_t>(i)] = n->GetValue();
      if (!AllFinite(matrix)) matrix = kIdentity;
    }
    auto* formResources = PDFCast<TPDFDictionary>(dict->GetValue("Resources", true));
    const std::string content = form->Decode();
    if (content.empty()) return;
    // A form's text stands apart from the text around it.
    const size_t before = text_.size();
    if (option_ == 0 && !text_.empty() && text_.back() != u' ' && text_.back() != u'\n') text_ += u' ';
    const size_t marked = text_.size();
    TPDFFontCollectionData* font = fonts_.CurrentFont;
    open.push_back(form);
    {
      Run inner(*this, content, formResources ? formResources : resources_, Multiply(matrix, ctm_));
      inner.Execute();
    }
    open.pop_back();
    fonts_.CurrentFont = font;
    penValid_ = false;
    if (text_.size() == marked) {
      text_.resize(before);
      DropLetterGapsFrom(before);
    } else if (option_ == 0 && text_.back() != u' ' && text_.back() != u'\n')
      text_ += u' ';
  }

  void NextLineMatrix(double tx, double ty) {
    const Matrix next = Multiply({1, 0, 0, 1, tx, ty}, tlm_);
    if (AllFinite(next)) tm_ = tlm_ = next;
  }

  void Handle(const TContentToken& operand) {
    if (operand.IsString()) {
      stringOperand_ = DecodeString(operand.text);
      return;
    }
    if (operand.kind == TContentTokenKind::ArrayOpen) {
      ReadArray();
      return;
    }
    if (operand.kind != TContentTokenKind::Keyword) return;
    const std::string_view token = operand.text;
    if (token == "rg" || token == "g") {
      const bool gray = token == "g";
      // Components are not limited to 0..1; only values no integer can hold are cut.
      const auto part = [&](int back) {
        const double v = std::nearbyint(Number(back) * 255);
        return static_cast<int64_t>(std::isfinite(v) ? std::clamp(v, -1e12, 1e12) : 0.0);
      };
      const int64_t r = part(gray ? 1 : 3), g = part(gray ? 1 : 2), b = part(1);
      owner_.colour_ = "#" + VLXIntToHex(r * 65536 + g * 256 + b, 6);
    } else if (token == "BT") {
      lineX_ = lineY_ = 0;
      tm_ = tlm_ = kIdentity;
    } else if (token == "q") {
      if (saved_.size() < kMaxSavedStates)
        saved_.push_back(ctm_);
      else
        ++unsaved_;
    } else if (token == "Q") {
      if (unsaved_ > 0) {
        --unsaved_;
      } else if (!saved_.empty()) {
        ctm_ = saved_.back();
        saved_.pop_back();
      }
    } else if (token == "cm") {
      Matrix m;
      for (int i = 0; i < 6; ++i) {
        if (!IsNumber(6 - i)) return;
        m[static_cast<size_t>(i)] = Number(6 - i);
      }
      const Matrix next = Multiply(m, ctm_);
      if (AllFinite(next)) ctm_ = next;
    } else if (token == "Do") {
      ShowForm();
    } else if (token == "Tz") {
      horizontalScale_ = NumberOr(1, 100) / 100;
    } else if (token == "Tf") {
      SelectFont();
    } else if (token == "TJ") {
      if (option_ == 0) text_ += arrayText_;
      if (option_ == 2 && HaveFont() && (arrayShown_ || arrayText_.empty())) OutputLine(arrayStartX_, arrayText_);
      arrayText_.clear();
    } else if (token == "'" || token == "\"") {
      if (option_ == 0 && !EndsWith(text_, kBreak)) text_ += kBreak;
      newColumn_ = true;
      if (token == "\"") {
        rawWordSpacing_ = NumberOr(3, 0);
        rawCharSpacing_ = NumberOr(2, 0);
      }
      NextLineMatrix(0, -rawLeading_);
      ShowString();
    } else if (token == "Tj") {
      ShowString();
    } else if (token == "TL") {
      leading_ = NumberOr(1, 0) * scale_;
      rawLeading_ = NumberOr(1, 0);
    } else if (token == "Tw") {
      wordSpacing_ = NumberOr(1, 0) * scale_;
      rawWordSpacing_ = NumberOr(1, 0);
    } else if (token == "Tc") {
      charSpacing_ = NumberOr(1, 0) * scale_;
      rawCharSpacing_ = NumberOr(1, 0);
    } else if (token == "Tm") {
      Matrix m;
      bool numbers = true;
      for (int i = 0; i < 6; ++i) {
        numbers = numbers && IsNumber(6 - i);
        m[static_cast<size_t>(i)] = Number(6 - i);
      }
      if (numbers && AllFinite(m)) tm_ = tlm_ = m;
      if (Back(4).text == "0" && Back(5).text == "0" && Back(3).text == Back(6).text) scale_ = NumberOr(6, 1.0);
      const double nx = Number(2), ny = Number(1);
      MarkJump(std::fabs(nx - x_) >= HalfSpace(), ny - y_, false);
      x_ = lineX_ = nx;
      y_ = lineY_ = ny;
    } else if (token == "Td") {
      NextLineMatrix(Number(2), Number(1));
      x_ = lineX_ + Number(2) * scale_;
      y_ = lineY_ + Number(1) * scale_;
      lineX_ = x_;
      lineY_ = y_;
      MarkJump(std::fabs(x_ - prevX_) >= HalfSpace(), y_ - prevY_, true);
    } else if (token == "TD") {
      rawLeading_ = -NumberOr(1, 0);
      NextLineMatrix(Number(2), Number(1));
      x_ = lineX_ + Number(2) * scale_;
      leading_ = -NumberOr(1, 0) * scale_;
      y_ = lineY_ - leading_;
      lineX_ = x_;
      lineY_ = y_;
      MarkJump(x_ - prevX_ >= SpaceCodeWidth(), y_ - prevY_, true);
    } else if (token == "T*") {
      NextLineMatrix(0, -rawLeading_);
      x_ = lineX_;
      y_ -= leading_;
      lineY_ = y_;
      newColumn_ = true;
      if (option_ == 0) text_ += kBreak;
    } else if (token == "BI") {
      // The image's data may hold anything, "EI" and parentheses too: its end is found as the
      // renderer finds it.
      tokens_.SeekOffset(InlineImageEnd(content_, tokens_.Offset() + 1, resources_) - 1);
    } else if (token == "ID") {
      tokens_.SeekOffset(SkipInlineImageData(content_, tokens_.Offset() + 1) - 1);
    }
  }

  TVellixExtractor& owner_;
  TVellixFontCollection& fonts_;
  TPDFDictionary* resources_ = nullptr;
  TPDFDictionary* fontDict_ = nullptr;
  int depth_ = 0;
  std::string_view content_;
  TContentLexer tokens_{content_};
  int32_t option_;
  std::u16string& text_;

  double scale_ = 1.0;
  double fontSize_ = 12.0;
  std::array<double, 256> widths_{};
  int spaceCode_ = 32;
  double spaceWidth_ = kDefaultSpaceWidth;
  double leading_ = 0, charSpacing_ = 0, wordSpacing_ = 0;
  double x_ = 0, y_ = 0, lineX_ = 0, lineY_ = 0, prevX_ = 0, prevY_ = 0, arrayStartX_ = 0;
  // The page as drawn: transformation and text matrices, unscaled spacing, saved states.
  Matrix ctm_ = kIdentity, tm_ = kIdentity, tlm_ = kIdentity;
  double rawLeading_ = 0, rawCharSpacing_ = 0, rawWordSpacing_ = 0, horizontalScale_ = 1;
  std::vector<Matrix> saved_;
  size_t unsaved_ = 0;
  // The end of the last glyph shown, on the page (NotePenEnd).
  bool penValid_ = false;
  bool penColumn_ = false;
  // Plain text: whether the next character in a column starts a new column.
  bool newColumn_ = true;
  double penX_ = 0, penY_ = 0, penDirX_ = 1, penDirY_ = 0, penSize_ = 0, penGap_ = 0;
  std::string stringOperand_;
  std::u16string arrayText_;
  bool arrayShown_ = false;
  std::string baseFont_;
  std::array<TContentToken, 6> queue_{};
  // The last glyphs shown, on the page, to find one drawn over another (DrawnOver).
  struct Shown {
    std::u16string text;
    double x, y, size;
  };
  std::vector<Shown> recent_;
  size_t recentNext_ = 0;
  // The length of the text just after the space the last jump of the text position put there, until
  // a glyph is shown (0: none).
  size_t jumpSpace_ = 0;
  TVellixCodeList codes_;
  std::u16string unit_;
};

TVellixExtractor::TVellixExtractor(TPDFDictionary* resources, TPDFStructure& store, TVellixFontCollection& fonts)
    : resources_(resources), store_(store), fonts_(fonts) {}

std::string TVellixExtractor::LookupBaseFont(const std::string& resourceName) {
  const int32_t cached = baseFontKeys_.IndexOf(resourceName);
  if (cached >= 0) return baseFontValues_.Get(cached);
  std::string result;
  if (resources_) {
    if (auto* fontDict = PDFCast<TPDFDictionary>(resources_->GetValue("Font", true)))
      if (auto* font = PDFCast<TPDFDictionary>(fontDict->GetValue(resourceName, true)))
        if (auto* base = PDFCast<TPDFName>(font->GetValue("BaseFont", true))) result = base->GetValue();
  }
  baseFontKeys_.Add(resourceName);
  baseFontValues_.Add(result);
  return result;
}

void TVellixExtractor::SetPageArea(double left, double bottom, double right, double top) {
  haveArea_ = std::isfinite(left) && std::isfinite(bottom) && std::isfinite(right) && std::isfinite(top) &&
              right > left && top > bottom;
  area_[0] = left;
  area_[1] = bottom;
  area_[2] = right;
  area_[3] = top;
}

std::u16string TVellixExtractor::GeneratedAppearanceText(TPDFDictionary* annotation, TPDFDictionary* acroForm) {
  std::u16string text;
  if (!annotation) return text;
  const TGeneratedAppearance generated = GenerateAppearance(annotation, acroForm);
  if (generated.content.empty() || generated.baseFont.empty()) return text;
  TPDFDictionary*& resources = generatedFonts_[generated.baseFont];
  if (!resources)
    resources =
        PDFCast<TPDFDictionary>(store_.ParseObject("<< /Font << /F << /Type /Font /Subtype /Type1 /BaseFont /" +
                                                   generated.baseFont + " /Encoding /WinAnsiEncoding >> >> >>"));
  if (!resources) return text;
  // The content is drawn in page space, so the page's area holds for it as for the page's own text.
  TPDFDictionary* const pageResources = resources_;
  resources_ = resources;
  ExtractText(generated.content, 0, text);
  resources_ = pageResources;
  return text;
}

void TVellixExtractor::ExtractText(std::string_view content, int32_t option, std::u16string& text) {
  text.clear();
  colour_ = "#000000";
  if (option != 0 && option != 2) return;
  formRunsLeft_ = kMaxFormRuns;
  formsOpen_.clear();
  columns_.clear();
  inColumns_ = false;
  letterGaps_.clear();
  {
    Run run(*this, content, option, text, resources_);
    run.Execute();
  }
  // The letter gaps count in the run's own text, before the columns are put in their order.
  text = JoinLetterSpacedLines(text, letterGaps_);
  letterGaps_.clear();
  if (!columns_.empty()) text = OrderColumns(text, columns_);
  columns_.clear();
  CleanPageText(text);
  text = CollapseBreaks(DropSpacedBreaks(text));
  for (char16_t& c : text)
    if (c == 0) c = u' ';
  text = VLXWideTrimSpaces(text);
}
