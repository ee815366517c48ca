// The Type 1 charstring interpreter: one glyph's charstring becomes the decoder's command list, which
// doubles as the operand stack. Also the per-glyph cache of command lists that both interpreters share.
#include <array>
#include <cmath>

#include "pdf/core/objects/VellixRoutines.h"
#include "pdf/render/fonts/VellixFontConst.h"
#include "pdf/render/fonts/VellixType1.h"

struct TPDFType1Decoder::Type1Run {
  // Results of othersubroutines, for the pop operator.
  std::vector<std::string> psStack;
  bool flexActive = false;
  int32_t flexCount = 0;
  std::array<std::string, 7> flexX;
  std::array<std::string, 7> flexY;
  // Number lines at the end of the command list, the operands still waiting.
  size_t waiting = 0;
  size_t steps = 0;
  bool failed = false;
};

int32_t TPDFType1Decoder::GetGlyphCommands(std::string_view GlyphName) {
  if (auto cached = commandCache_.find(GlyphName); cached != commandCache_.end()) {
    commands_ = cached->second;
    return 1;
  }
  const int32_t result = fontKind_ == 2 ? DecodeType2Glyph(GlyphName) : DecodeType1Glyph(GlyphName);
  if (cachedLines_ + commands_.size() <= kMaxCachedLines) {
    cachedLines_ += commands_.size() + 1;
    commandCache_.emplace(std::string(GlyphName), commands_);
  }
  return result;
}

bool TPDFType1Decoder::GlyphAdvance(std::string_view GlyphName, double& advance) {
  if (fontKind_ == 2) return Type2GlyphAdvance(GlyphName, advance);
  if (fontKind_ != 1 || !GetGlyphCommands(GlyphName)) return false;
  for (const std::string& line : commands_) {
    const bool hsbw = line.rfind("hsbw(", 0) == 0;
    if (!hsbw && line.rfind("sbw(", 0) != 0) continue;
    // hsbw(sbx,wx) and sbw(sbx,sby,wx,wy): the advance is the value after the side bearing.
    size_t at = line.find(',');
    if (!hsbw && at != std::string::npos) at = line.find(',', at + 1);
    if (at == std::string::npos) return false;
    const double wx = PDFStrToFloat(line.substr(at + 1, line.find_first_of(",)", at + 1) - at - 1));
    if (!std::isfinite(wx)) return false;
    advance = wx * glyphScale_;
    return true;
  }
  return false;
}

int32_t TPDFType1Decoder::DecodeType1Glyph(std::string_view GlyphName) {
  commands_.clear();
  const std::string data = DecryptCharString(GetCharString(GlyphName));
  if (data.empty()) return 0;
  Type1Run run;
  RunType1CharString(run, data, 0);
  if (run.failed) {
    commands_.clear();
    return 0;
  }
  return 1;
}

void TPDFType1Decoder::RunType1CharString(Type1Run& run, std::string_view data, int32_t depth) {
  auto push = [&](std::string text) {
    commands_.push_back(std::move(text));
    if (++run.waiting > kMaxType1Operands) run.failed = true;
  };
  auto take = [&]() -> std::string {
    if (commands_.empty()) return {};
    std::string text = std::move(commands_.back());
    commands_.pop_back();
    if (run.waiting > 0) --run.waiting;
    return text;
  };
  auto append = [&](std::string line) {
    commands_.push_back(std::move(line));
    run.waiting = 0;
  };
  auto takeInt = [&]() { return VLXStrToIntDef(take(), 0); };

  const size_t n = data.size();
  size_t pos = 0;
  while (pos < n && !run.failed) {
    if (++run.steps > kMaxGlyphSteps) {
      run.failed = true;
      break;
    }
    const uint8_t v = static_cast<uint8_t>(data[pos++]);
    if (v >= 32) {
      if (v <= 246) {
        push(std::to_string(static_cast<int32_t>(v) - 139));
      } else if (v <= 254) {
        if (pos >= n) break;
        const int32_t w = static_cast<uint8_t>(data[pos++]);
        push(std::to_string(v <= 250 ? (v - 247) * 256 + w + 108 : -(v - 251) * 256 - w - 108));
      } else {
        if (n - pos < 4) break;
        uint32_t u = 0;
        for (int k = 0; k < 4; ++k) u = (u << 8) | static_cast<uint8_t>(data[pos++]);
        push(std::to_string(static_cast<int32_t>(u)));
      }
      continue;
    }
    int32_t op = v;
    if (v == 12) {
      if (pos >= n) break;
      op = 1200 + static_cast<uint8_t>(data[pos++]);
    }
    switch (op) {
      case 1: {  // hstem
        const std::string dy = take(), y = take();
        append("hstem(" + y + "," + dy + ")");
        break;
      }
      case 3: {  // vstem
        const std::string dx = take(), x = take();
        append("vstem(" + x + "," + dx + ")");
        break;
      }
      case 4:     // vmoveto
      case 21:    // rmoveto
      case 22: {  // hmoveto
        std::string dx = "0", dy = "0";
        if (op == 4) dy = take();
        if (op == 22) dx = take();
        if (op == 21) {
          dy = take();
          dx = take();
        }
        if (run.flexActive && run.flexCount < 7) {
          run.flexX[static_cast<size_t>(run.flexCount)] = dx;
          run.flexY[static_cast<size_t>(run.flexCount)] = dy;
        } else {
          append("rmoveto(" + dx + "," + dy + ")");
        }
        break;
      }
      case 5: {
        const std::string dy = take(), dx = take();
        append("rlineto(" + dx + "," + dy + ")");
        break;
      }
      case 6:
        append("rlineto(" + take() + ",0)");
        break;
      case 7:
        append("rlineto(0," + take() + ")");
        break;
      case 8: {
        std::array<std::string, 6> a;
        for (int k = 5; k >= 0; --k) a[static_cast<size_t>(k)] = take();
        append("rrcurveto(" + a[0] + "," + a[1] + "," + a[2] + "," + a[3] + "," + a[4] + "," + a[5] + ") rr");
        break;
      }
      case 9:
        append("closepath");
        break;
      case 10: {
        const int32_t number = takeInt();
        // Beyond the depth cap the call is skipped: a subroutine that calls itself ends here.
        if (depth < kMaxCallDepth) RunType1CharString(run, GetSubr(number), depth + 1);
        break;
      }
      case 13: {
        const std::string wx = take(), sbx = take();
        append("hsbw(" + sbx + "," + wx + ")");
        break;
      }
      case 14:
        append("endchar");
        break;
      case 30: {
        const std::string dx3 = take(), dy2 = take(), dx2 = take(), dy1 = take();
        append("rrcurveto(0," + dy1 + "," + dx2 + "," + dy2 + "," + dx3 + ",0) vh");
        break;
      }
      case 31: {
        const std::string dy3 = take(), dy2 = take(), dx2 = take(), dx1 = take();
        append("rrcurveto(" + dx1 + ",0," + dx2 + "," + dy2 + ",0," + dy3 + ") hv");
        break;
      }
      case 1200:
        append("dotsection");
        break;
      case 1201:
        append("vstem3");
        break;
      case 1202:
        append("hstem3");
        break;
      case 1206: {  // seac
        const int32_t achar = takeInt(), bchar = takeInt();
        const std::string ady = take(), adx = take(), asb = take();
        TGlyphNames standard;
        EncodingGlyphNames(kStandardEncoding, standard);
        auto nameOf = [&](int32_t code) -> std::string {
          if (code < 0 || code > 255) return {};
          const std::string& name = standard[static_cast<size_t>(code)];
          return name == ".notdef" ? std::string() : name;
        };
        const std::string base = nameOf(bchar), accent = nameOf(achar);
        if (base.empty() || accent.empty() || depth >= kMaxCallDepth) break;
        const std::string baseData = DecryptCharString(GetCharString(base));
        const std::string accentData = DecryptCharString(GetCharString(accent));
        RunType1CharString(run, baseData, depth + 1);
        append("seac(" + asb + "," + adx + "," + ady + ")");
        RunType1CharString(run, accentData, depth + 1);
        break;
      }
      case 1207: {
        const std::string wy = take(), wx = take(), sby = take(), sbx = take();
        append("sbw(" + sbx + "," + sby + "," + wx + "," + wy + ")");
        break;
      }
      case 1212: {
        const double a = PDFStrToFloat(take());
        const double b = PDFStrToFloat(take());
        push(FloatToPDFStr(a == 0 ? 0 : b / a, 6));
        break;
      }
      case 1216: {  // callothersubr
        const int32_t number = takeInt();
        take();  // the argument count
        if (number == 1) {
          run.flexActive = true;
          run.flexCount = 0;
        } else if (number == 2) {
          ++run.flexCount;
        } else if (number == 0) {
          const std::string y = take(), x = take();
          take();  // the flex depth
          if (run.flexCount == 7) {
            std::string line = "flex(";
            for (size_t k = 0; k < 7; ++k) line += (k ? "," : "") + run.flexX[k] + "," + run.flexY[k];
            append(line + ")");
          }
          run.flexActive = false;
          run.flexCount = 0;
          if (run.psStack.size() < kMaxType1Operands) {
            run.psStack.push_back(y);
            run.psStack.push_back(x);
          }
        } else if (number == 3 && run.psStack.size() < kMaxType1Operands) {
          run.psStack.push_back("3");
        }
        break;
      }
      case 1217:  // pop
        if (run.psStack.empty()) {
          push("0");
        } else {
          push(std::move(run.psStack.back()));
          run.psStack.pop_back();
        }
        break;
      case 1233: {
        const std::string y = take(), x = take();
        append("setcurrentpoint(" + x + "," + y + ")");
        break;
      }
      default:
        break;
    }
  }
}
