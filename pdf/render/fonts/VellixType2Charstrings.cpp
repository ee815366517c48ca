// The Type 2 charstring interpreter of CFF fonts: path operators become the relative commands of the
// decoder's command list, hints are written down as text, the width is read and dropped.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <optional>

#include "pdf/core/objects/VellixRoutines.h"
#include "pdf/render/fonts/VellixFontConst.h"
#include "pdf/render/fonts/VellixType1.h"

// Executes a Type 2 charstring and turns it into the text commands that BuildShape reads.
// RunType2CharString decodes the bytes: numbers go on the stack as text, operators go to
// Type2Operator, which writes commands, calls back for subroutines and accent pieces, or passes
// other escaped operators to Type2Arithmetic. Nested runs share one of these structs, so operands,
// stem count and step count carry across calls. DecodeType2Glyph keeps the commands, whereas
// Type2GlyphAdvance runs the same bytes only for the width. Failure is a flag that stops the
// nested loops, after which the caller drops the result.
struct TPDFType1Decoder::Type2Run {
  std::vector<std::string> stack;  // bottom first
  std::array<std::string, 33> transient;
  // One entry per run of charstring bytes: whether the width may still come.
  std::vector<bool> widthPending;
  // The width operand the charstring gave (added to nominalWidthX), when it gave one.
  std::optional<double> width;
  // Stems declared so far in the glyph: a hint mask covers all of them wherever it stands.
  int32_t stems = 0;
  // Counted across nested runs, so that subroutines calling many others are bounded in total and
  // not just in depth.
  size_t steps = 0;
  // Has to start non-zero: the shift and xor steps of the generator would keep a zero state at
  // zero.
  uint32_t randomState = 0x2545F491u;
  bool failed = false;
};

namespace {

using Run = std::vector<std::string>;

// The raw value 98304 (0x00018000) gives "1.500000". The longest result, "-32768.000000", fits the
// buffer easily.
std::string Fixed1616(int32_t raw) {
  char buffer[48];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, raw / 65536.0, std::chars_format::fixed, 6).ptr;
  return std::string(buffer, end);
}

// Operands stay text from the charstring to the command line; only results of arithmetic go
// through a double and are formatted here.
std::string Computed(double v) { return FloatToPDFStr(v, 6); }
double Value(const std::string& text) { return PDFStrToFloat(text); }

// Charstrings store subroutine numbers shifted down by this amount so that small lists get short
// operands. With 500 subroutines the operand -107 means index 0. The list size decides the shift,
// so it must be the size of the very list that is indexed.
int32_t Bias(size_t count) {
  if (count < 1240) return 107;
  if (count > 33899) return 32768;
  return 1131;
}

std::string Join(std::initializer_list<std::string> values) {
  std::string out;
  bool first = true;
  for (const std::string& v : values) {
    if (!first) out.push_back(',');
    out += v;
    first = false;
  }
  return out;
}

}  // namespace

// The leading hsbw line sets BuildShape's start point to 0,0. A missing charstring returns 0 with
// just that line in the list, a failed run returns 0 with an empty list. A run that ends without
// endchar still returns 1; BuildShape then reports the shape as incomplete.
int32_t TPDFType1Decoder::DecodeType2Glyph(std::string_view GlyphName) {
  commands_.clear();
  commands_.push_back("hsbw(0,0)");
  const std::string data = GetCharString(GlyphName);
  if (data.empty()) return 0;
  Type2Run run;
  RunType2CharString(run, data, 0);
  if (run.failed) {
    commands_.clear();
    return 0;
  }
  return 1;
}

// On a false return advance is untouched. A nominal width of 600 and an operand of -80 give 520
// before scaling; a charstring without a width operand gets the default width instead.
bool TPDFType1Decoder::Type2GlyphAdvance(std::string_view GlyphName, double& advance) {
  const std::string data = GetCharString(GlyphName);
  if (data.empty()) return false;
  // The run writes the command list; the glyph being drawn keeps its own.
  std::vector<std::string> kept = std::move(commands_);
  commands_.clear();
  Type2Run run;
  RunType2CharString(run, data, 0);
  commands_ = std::move(kept);
  if (run.failed) return false;
  WidthDefaults widths = topWidths_;
  if (cidKeyed_) {
    // A negative index is mapped to the list size, so it fails the range test on the next line and
    // the widths fall back to a default-constructed set.
    const size_t fd = currentFD_ >= 0 ? static_cast<size_t>(currentFD_) : fontDictWidths_.size();
    widths = fd < fontDictWidths_.size() ? fontDictWidths_[fd] : WidthDefaults{};
  }
  const double width = run.width ? widths.nominalWidth + *run.width : widths.defaultWidth;
  // Operands come from the font's own arithmetic, so an infinite or NaN sum is turned away before
  // it reaches the caller's layout.
  if (!std::isfinite(width)) return false;
  advance = width * glyphScale_;
  return true;
}

// In a font with a selected font dict the numbers refer to that dict's list. An index past the
// known dicts uses an empty list and doesn't fall back to localSubrs_. The empty string stands for
// "no such subroutine", and the call operator skips it.
std::string TPDFType1Decoder::GetLocalSubr(int32_t Number) const {
  const std::vector<std::string>* list = &localSubrs_;
  if (currentFD_ >= 0) {
    static const std::vector<std::string> kNone;
    list = static_cast<size_t>(currentFD_) < fontDictSubrs_.size() ? &fontDictSubrs_[static_cast<size_t>(currentFD_)]
                                                                   : &kNone;
  }
  // Added in 64 bits, because a number near the int32_t limit plus the bias would overflow.
  const int64_t index = static_cast<int64_t>(Number) + Bias(list->size());
  if (index < 0 || index >= static_cast<int64_t>(list->size())) return {};
  return (*list)[static_cast<size_t>(index)];
}

std::string TPDFType1Decoder::GetGlobalSubr(int32_t Number) const {
  const int64_t index = static_cast<int64_t>(Number) + Bias(globalSubrs_.size());
  if (index < 0 || index >= static_cast<int64_t>(globalSubrs_.size())) return {};
  return globalSubrs_[static_cast<size_t>(index)];
}

// Operands left by the caller are visible to the subroutine and what it leaves is visible to the
// caller. Truncated numbers end the current run quietly without setting the failure flag.
void TPDFType1Decoder::RunType2CharString(Type2Run& run, std::string_view data, int32_t depth) {
  // Paired with the pop at the end: the loop is left only by break or by its condition, so the
  // entries stay balanced with the call depth.
  run.widthPending.push_back(true);
  const size_t n = data.size();
  size_t pos = 0;
  auto push = [&](std::string text) {
    if (run.stack.size() >= kMaxType2Operands) {
      run.failed = true;
      return;
    }
    run.stack.push_back(std::move(text));
  };
  while (pos < n && !run.failed) {
    if (++run.steps > kMaxGlyphSteps) {
      run.failed = true;
      break;
    }
    const uint8_t v = static_cast<uint8_t>(data[pos++]);
    if (v >= 32 && v <= 246) {
      // One byte covers -107 to 107: 32 gives -107, 139 gives 0 and 246 gives 107.
      push(std::to_string(static_cast<int32_t>(v) - 139));
    } else if (v >= 247 && v <= 254) {
      if (pos >= n) break;
      const int32_t w = static_cast<uint8_t>(data[pos++]);
      // Two bytes continue where one byte stops: 247 0 is 108, 250 255 is 1131, 251 0 is -108 and
      // 254 255 is -1131.
      push(std::to_string(v <= 250 ? (v - 247) * 256 + w + 108 : -(v - 251) * 256 - w - 108));
    } else if (v == 28) {
      if (n - pos < 2) break;
      // High byte first, with the sign from the cast: FF 38 gives -200.
      const auto value =
          static_cast<int16_t>((static_cast<uint8_t>(data[pos]) << 8) | static_cast<uint8_t>(data[pos + 1]));
      pos += 2;
      push(std::to_string(value));
    } else if (v == 255) {
      if (n - pos < 4) break;
      uint32_t u = 0;
      for (int k = 0; k < 4; ++k) u = (u << 8) | static_cast<uint8_t>(data[pos++]);
      push(Fixed1616(static_cast<int32_t>(u)));
    } else if (v == 12) {
      if (pos >= n) break;
      // Two-byte operators are numbered 1200 plus the second byte, so 12 34 arrives as 1234 and
      // can't collide with one-byte operators. pos goes by reference because mask operators
      // consume bytes that follow them.
      Type2Operator(run, 1200 + static_cast<uint8_t>(data[pos++]), data, pos, depth);
    } else {
      Type2Operator(run, v, data, pos, depth);
    }
  }
  run.widthPending.pop_back();
}

void TPDFType1Decoder::Type2Operator(Type2Run& run, int32_t op, std::string_view data, size_t& pos, int32_t depth) {
  std::vector<std::string>& s = run.stack;
  size_t bottom = 0;  // operands are read from the bottom by path and hint operators
  // Reading past the last operand yields empty text, so a short stack leaves an empty field in the
  // command and never indexes out of range.
  auto next = [&]() -> std::string { return bottom < s.size() ? s[bottom++] : std::string(); };
  auto remaining = [&]() { return s.size() > bottom ? s.size() - bottom : 0; };
  auto top = [&]() -> std::string {
    if (s.empty()) return {};
    std::string t = std::move(s.back());
    s.pop_back();
    return t;
  };
  auto widthPending = [&]() -> bool { return !run.widthPending.empty() && run.widthPending.back(); };
  auto clearWidth = [&]() {
    if (!run.widthPending.empty()) run.widthPending.back() = false;
  };
  // The first operand is the glyph's width: skipped for the outline, kept for the advance.
  auto takeWidth = [&]() {
    // The first width found in a run stays, so the charstring of an accent piece can't replace it.
    // The operand is stepped over even when it isn't recorded.
    if (widthPending() && !s.empty() && !run.width) run.width = Value(s.front());
    ++bottom;
  };
  auto stemHints = [&](const char* name) {
    // Stems come in pairs, so an odd count reveals a width in front: 50 10 20 30 40 is width 50
    // and two stems.
    if (widthPending() && s.size() % 2 == 1) takeWidth();
    clearWidth();
    // Counts at least one stem per operator, even with fewer than two operands. The total sets the
    // length of later masks.
    run.stems += std::max<int32_t>(1, static_cast<int32_t>(remaining() / 2));
    std::string line = std::string(name) + "(";
    for (size_t k = bottom; k < s.size(); ++k) line += (k > bottom ? "," : "") + s[k];
    commands_.push_back(line + ")");
    s.clear();
  };
  // The tag follows the closing parenthesis, where BuildShape doesn't read; it marks the source
  // operator without affecting the outline.
  auto curve = [&](const std::string& a, const std::string& b, const std::string& c, const std::string& d,
                   const std::string& e, const std::string& f, const char* tag) {
    commands_.push_back("rrcurveto(" + Join({a, b, c, d, e, f}) + ")" + tag);
  };

  switch (op) {
    case 1:
    case 18:
      stemHints("hstem");
      break;
    case 3:
    case 23:
      stemHints("vstem");
      break;
    case 19:
    case 20: {
      // Operands waiting before a mask are vertical stems whose own operator was left out. They
      // have to be counted before the mask length is worked out.
      if (op == 19 && !s.empty()) stemHints("vstem");
      if (op == 20 && !s.empty()) stemHints("vstem");
      // One bit per stem, rounded up to whole bytes: 8 stems take 1 byte, 9 take 2.
      size_t bytes = static_cast<size_t>((run.stems + 7) / 8);
      if (op == 19 && bytes == 0) bytes = 1;
      std::string line = op == 19 ? "hintmask(" : "cntrmask(";
      for (int32_t k = 0; k < run.stems; ++k) {
        const size_t at = pos + static_cast<size_t>(k / 8);
        // The highest bit belongs to the first stem: A0 with three stems gives hintmask(1,0,1).
        // Bits past the end of the data read as 0.
        const bool bit = at < data.size() && (static_cast<uint8_t>(data[at]) & (0x80 >> (k % 8))) != 0;
        line += std::string(k ? "," : "") + (bit ? "1" : "0");
      }
      commands_.push_back(line + ")");
      // Mask bytes are data; left in place, they would be decoded as numbers and operators.
      pos = std::min(data.size(), pos + bytes);
      break;
    }
    case 21: {
      // 450 10 20 becomes rmoveto(10,20) with 450 as the width. Once the width is settled an extra
      // bottom operand is still skipped, but not recorded.
      if (s.size() % 2 == 1) {  // the width, or an operand too many
        takeWidth();
        clearWidth();
      }
      const std::string dx = next(), dy = next();
      commands_.push_back("rmoveto(" + dx + "," + dy + ")");
      s.clear();
      break;
    }
    case 22:
    case 4: {
      // One distance is expected, so an even count means that a width precedes it: 500 30 is width
      // 500 and a move by 30.
      if (widthPending() && s.size() % 2 == 0 && !s.empty()) takeWidth();
      clearWidth();
      const std::string d = next();
      commands_.push_back(op == 22 ? "rmoveto(" + d + ",0)" : "rmoveto(0, " + d + ")");
      s.clear();
      break;
    }
    case 5:
      while (remaining() >= 2) {
        const std::string dx = next(), dy = next();
        commands_.push_back("rlineto(" + dx + "," + dy + ")");
      }
      s.clear();
      break;
    case 6:
    case 7: {
      // Directions alternate within one operator: 10 20 30 under operator 6 gives rlineto(10,0),
      // rlineto(0,20), rlineto(30,0).
      bool horizontal = op == 6;
      while (remaining() > 0) {
        const std::string d = next();
        commands_.push_back(horizontal ? "rlineto(" + d + ",0)" : "rlineto(0," + d + ")");
        horizontal = !horizontal;
      }
      s.clear();
      break;
    }
    case 8: {
      while (remaining() >= 6) {
        // Separate declarators are evaluated left to right. As arguments of one call, the next()
        // calls could run in any order and swap coordinates.
        const std::string a = next(), b = next(), c = next(), d = next(), e = next(), f = next();
        curve(a, b, c, d, e, f, " rr");
      }
      // Only the operands used by whole curves go; a remainder stays on the stack for the next
      // operator.
      s.erase(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(bottom));
      break;
    }
    case 24:
      // Eight is a curve's six plus the two reserved for the final line: 14 operands give two
      // curves and one line.
      while (remaining() >= 8) {
        const std::string a = next(), b = next(), c = next(), d = next(), e = next(), f = next();
        curve(a, b, c, d, e, f, "");
      }
      {
        const std::string dx = next(), dy = next();
        commands_.push_back("rlineto(" + dx + "," + dy + ") cl");
      }
      s.clear();
      break;
    case 25:
      // Here six operands are held back for the final curve: 10 give two lines and one curve.
      while (remaining() >= 8) {
        const std::string dx = next(), dy = next();
        commands_.push_back("rlineto(" + dx + "," + dy + ")");
      }
      {
        const std::string a = next(), b = next(), c = next(), d = next(), e = next(), f = next();
        curve(a, b, c, d, e, f, " lc");
      }
      s.clear();
      break;
    case 26:
    case 27: {
      std::string first = "0";
      // The extra value is the cross-direction start of the first curve only. Operands 1 2 3 4 5
      // give rrcurveto(1,2,3,4,0,5) for operator 26 and rrcurveto(2,1,3,4,5,0) for operator 27.
      if (s.size() % 2 == 1) first = next();
      while (remaining() >= 4) {
        const std::string a = next(), b = next(), c = next(), d = next();
        if (op == 26)
          curve(first, a, b, c, "0", d, " vv");
        else
          curve(a, first, b, c, d, "0", " hh");
        first = "0";
      }
      s.clear();
      break;
    }
    case 30:
    case 31: {
      // Curves alternate between a vertical and a horizontal start; the last one takes the extra value
      // when the count is odd. Counts that fit neither form draw nothing.
      const size_t count = s.size();
      const bool vertical = op == 30;
      const char* prefix = vertical ? " vh" : " hv";
      auto curveFrom = [&](bool verticalStart, const char* tag) {
        const std::string a1 = next(), a2 = next(), a3 = next(), a4 = next();
        // Exactly one operand is left only behind the last curve's four, so earlier curves end
        // straight along their axis. Operator 31 with 10 20 30 40 5 gives
        // rrcurveto(10,0,20,30,5,40).
        const std::string e = remaining() == 1 ? next() : std::string("0");
        const std::string full = std::string(prefix) + tag;
        if (verticalStart)
          curve("0", a1, a2, a3, a4, e, full.c_str());
        else
          curve(a1, "0", a2, a3, e, a4, full.c_str());
      };
      // Counts such as 4, 5, 12 and 13 have an odd number of curves, 8, 9, 16 and 17 an even
      // number. The test for at least 4 comes first because the unsigned subtraction would wrap
      // below it.
      if (count >= 4 && ((count - 4) % 8 == 0 || (count - 4) % 8 == 1)) {
        curveFrom(vertical, "1");
        while (remaining() >= 8) {
          curveFrom(!vertical, "2");
          curveFrom(vertical, "3");
        }
      } else if (count >= 8 && (count % 8 == 0 || count % 8 == 1)) {
        while (remaining() >= 8) {
          curveFrom(vertical, "4");
          curveFrom(!vertical, "5");
        }
      }
      s.clear();
      break;
    }
    case 10:
    case 29: {
      // Only the number is popped; the operands beneath it stay for the subroutine.
      const int32_t number = VLXStrToIntDef(top(), 0);
      const std::string subr = op == 10 ? GetLocalSubr(number) : GetGlobalSubr(number);
      // Beyond the depth cap the call is skipped: a subroutine that calls itself ends here.
      if (depth < kMaxCallDepth && !subr.empty()) RunType2CharString(run, subr, depth + 1);
      break;
    }
    case 11:
      // Nothing to do: the caller goes on when the subroutine's bytes run out.
      break;
    case 14: {
      // One operand is a lone width; five are a width followed by the four of an accented
      // composite. It is erased so that the size test below sees only the composite's operands.
      if (widthPending() && (s.size() == 1 || s.size() == 5)) {
        takeWidth();
        s.erase(s.begin());
        bottom = 0;
      }
      clearWidth();
      if (s.size() >= 4) {
        bottom = s.size() - 4;
        const std::string adx = next(), ady = next();
        // Both codes refer to the standard encoding, whatever encoding the font itself has.
        const int32_t bchar = VLXStrToIntDef(next(), -1), achar = VLXStrToIntDef(next(), -1);
        s.clear();
        TGlyphNames standard;
        EncodingGlyphNames(kStandardEncoding, standard);
        auto nameOf = [&](int32_t code) -> std::string {
          if (code < 0 || code > 255) return {};
          const std::string& name = standard[static_cast<size_t>(code)];
          return name == ".notdef" ? std::string() : name;
        };
        const std::string base = nameOf(bchar), accent = nameOf(achar);
        const int32_t fd = currentFD_;
        const std::string baseData = base.empty() ? std::string() : GetCharString(base);
        const std::string accentData = accent.empty() ? std::string() : GetCharString(accent);
        // Both pieces run with the composite's own font dict, so the index is put back after the
        // two lookups.
        currentFD_ = fd;
        // Either both pieces are drawn or neither is.
        if (!baseData.empty() && !accentData.empty() && depth < kMaxCallDepth) {
          RunType2CharString(run, baseData, depth + 1);
          // Operands the base left over must not become the accent's first operands. The seac line
          // between the two runs then moves BuildShape's current point to the accent's offset.
          s.clear();
          commands_.push_back("seac(0," + adx + "," + ady + ")");
          RunType2CharString(run, accentData, depth + 1);
        }
      }
      s.clear();
      // Pieces add endchar lines of their own; repeats are harmless, as BuildShape closes a figure
      // only when one is open.
      commands_.push_back("endchar");
      break;
    }
    case 1234: {  // hflex
      const std::string dx1 = next(), dx2 = next(), dy2 = next(), dx3 = next(), dx4 = next(), dx5 = next(),
                        dx6 = next();
      commands_.push_back(
          "t2flex(" + Join({dx1, "0", dx2, dy2, dx3, "0", dx4, "0", dx5, Computed(-Value(dy2)), dx6, "0", "50"}) + ")");
      s.clear();
      break;
    }
    case 1235: {  // flex
      std::string line = "t2flex(";
      for (int k = 0; k < 13; ++k) line += (k ? "," : "") + next();
      commands_.push_back(line + ")");
      s.clear();
      break;
    }
    case 1236: {  // hflex1
      const std::string dx1 = next(), dy1 = next(), dx2 = next(), dy2 = next(), dx3 = next(), dx4 = next(),
                        dx5 = next(), dy5 = next(), dx6 = next();
      commands_.push_back("t2flex(" +
                          Join({dx1, dy1, dx2, dy2, dx3, "0", dx4, "0", dx5, dy5, dx6,
                                Computed(-(Value(dy1) + Value(dy2) + Value(dy5))), "50"}) +
                          ")");
      s.clear();
      break;
    }
    case 1237: {  // flex1
      std::array<std::string, 10> d;
      double dx = 0, dy = 0;
      for (size_t k = 0; k < 10; ++k) {
        d[k] = next();
        (k % 2 ? dy : dx) += Value(d[k]);
      }
      const std::string d6 = next();
      // The last operand follows the axis with the larger total, and the other axis returns to its
      // start. Totals of 100 and 8 end in d6,-8; on a tie d6 is vertical.
      std::string last = std::fabs(dx) > std::fabs(dy) ? d6 + "," + Computed(-dy) : Computed(-dx) + "," + d6;
      std::string line = "t2flex(";
      for (size_t k = 0; k < 10; ++k) line += d[k] + ",";
      commands_.push_back(line + last + ",50)");
      s.clear();
      break;
    }
    default:
      if (op >= 1200) {
        Type2Arithmetic(run, op);
      } else {
        // Recorded as text that BuildShape doesn't match; the operands stay on the stack.
        commands_.push_back("Unknown: " + std::to_string(op));
      }
      break;
  }
}

// The operand popped first is the one pushed last, so binary operators work as b op a. Results
// return to the stack as text.
void TPDFType1Decoder::Type2Arithmetic(Type2Run& run, int32_t op) {
  std::vector<std::string>& s = run.stack;
  auto top = [&]() -> std::string {
    if (s.empty()) return {};
    std::string t = std::move(s.back());
    s.pop_back();
    return t;
  };
  auto pushValue = [&](double v) { s.push_back(Computed(v)); };
  auto pushFlag = [&](bool f) { s.push_back(f ? "1" : "0"); };
  switch (op) {
    case 1203: {
      const double a = Value(top()), b = Value(top());
      pushFlag(a != 0 && b != 0);
      break;
    }
    case 1204: {
      const double a = Value(top()), b = Value(top());
      pushFlag(a != 0 || b != 0);
      break;
    }
    case 1205:
      pushFlag(Value(top()) == 0);
      break;
    case 1209:
      pushValue(std::fabs(Value(top())));
      break;
    case 1210: {
      const double a = Value(top()), b = Value(top());
      pushValue(b + a);
      break;
    }
    case 1211: {
      // 7 3 gives 4, since a is 3 and b is 7.
      const double a = Value(top()), b = Value(top());
      pushValue(b - a);
      break;
    }
    case 1212: {
      const double a = Value(top()), b = Value(top());
      // Division by zero gives 0, which keeps infinities out of the coordinates.
      pushValue(a == 0 ? 0 : b / a);
      break;
    }
    case 1214:
      pushValue(-Value(top()));
      break;
    case 1215: {
      const double a = Value(top()), b = Value(top());
      pushFlag(a == b);
      break;
    }
    case 1218:
      top();
      break;
    case 1220: {
      const int32_t i = VLXStrToIntDef(top(), -1);
      std::string value = top();
      // Both operands are gone even if the index is outside 0 to 32; the value is then dropped.
      if (i >= 0 && i <= 32) run.transient[static_cast<size_t>(i)] = std::move(value);
      break;
    }
    case 1221: {
      const int32_t i = VLXStrToIntDef(top(), -1);
      // An index out of range pushes nothing, and a slot not yet written gives empty text.
      if (i >= 0 && i <= 32) s.push_back(run.transient[static_cast<size_t>(i)]);
      break;
    }
    case 1222: {
      const double t2 = Value(top()), t1 = Value(top());
      std::string s2 = top(), s1 = top();
      // With 5 6 1 2 on the stack, 1 is not greater than 2, so 5 stays.
      s.push_back(t1 > t2 ? std::move(s2) : std::move(s1));
      break;
    }
    case 1223: {
      // A fixed-seed generator: the same glyph draws the same way every time.
      run.randomState ^= run.randomState << 13;
      run.randomState ^= run.randomState >> 17;
      run.randomState ^= run.randomState << 5;
      const double r = (run.randomState % 65536) / 65536.0;
      // Zero becomes 1, which keeps the result above 0 and at most 1.
      pushValue(r == 0 ? 1 : r);
      break;
    }
    case 1224: {
      const double a = Value(top()), b = Value(top());
      pushValue(b * a);
      break;
    }
    case 1226: {
      const double a = Value(top());
      pushValue(a < 0 ? 0 : std::sqrt(a));
      break;
    }
    case 1227: {
      std::string a = top();
      s.push_back(a);
      s.push_back(std::move(a));
      break;
    }
    case 1228: {
      std::string a = top(), b = top();
      s.push_back(std::move(a));
      s.push_back(std::move(b));
      break;
    }
    case 1229: {
      const int32_t i = VLXStrToIntDef(top(), -1);
      if (i < 0) {
        // A negative index copies the top element, as index 0 does.
        s.push_back(s.empty() ? std::string() : s.back());
      } else if (static_cast<size_t>(i) < s.size()) {
        // Counted from the top after the index itself is popped: 7 8 9 with index 2 copies 7.
        s.push_back(s[s.size() - 1 - static_cast<size_t>(i)]);
      } else {
        s.push_back({});
      }
      break;
    }
    case 1230: {
      const int32_t j = VLXStrToIntDef(top(), -1);
      const int32_t count = VLXStrToIntDef(top(), -1);
      if (count <= 0 || s.size() < 2) break;
      const size_t m = std::min(static_cast<size_t>(count), s.size());
      // The second modulo makes a negative j positive: -1 over three elements becomes a shift of
      // 2.
      const int64_t shift =
          ((static_cast<int64_t>(j) % static_cast<int64_t>(m)) + static_cast<int64_t>(m)) % static_cast<int64_t>(m);
      // The last shift elements move to the front of the group: a b c with j = 1 becomes c a b,
      // with j = -1 it becomes b c a.
      std::rotate(s.end() - static_cast<std::ptrdiff_t>(m), s.end() - static_cast<std::ptrdiff_t>(shift), s.end());
      break;
    }
    default:
      break;
  }
  // Pushes in this method bypass the limit check of the number decoder, so the size is tested once
  // after the operator.
  if (s.size() > kMaxType2Operands) run.failed = true;
}
