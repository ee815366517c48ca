#include "pdf/render/text/VellixTextFunnel.h"

#include <cmath>

#include "pdf/core/objects/VellixRoutines.h"
#include "pdf/render/text/PageTextCharacters.h"

namespace {

// A page that shows more separate pieces than this is hostile or broken; each further run that would
// start a block is dropped (joining is a scan over the blocks, so their number bounds the work).
constexpr size_t kMaxBlocks = 100000;
constexpr size_t kMaxImages = 100000;

TPDFFunnelPoint Apply(const std::array<double, 6>& m, double x, double y) {
  return {m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]};
}

double Distance(const TPDFFunnelPoint& a, const TPDFFunnelPoint& b) { return std::hypot(a.x - b.x, a.y - b.y); }

std::string MatrixKey(const std::array<double, 6>& m) {
  return FloatToPDFStr(m[0], 4) + FloatToPDFStr(m[1], 4) + FloatToPDFStr(m[2], 4) + FloatToPDFStr(m[3], 4);
}

void AppendWide(std::u16string& out, const std::string& bytes) {
  for (const char c : bytes) out.push_back(static_cast<char16_t>(static_cast<uint8_t>(c)));
}

// The output grows in steps, as a buffer that is cut to size at the end.
void Put(std::u16string& out, const std::u16string& piece) {
  if (out.capacity() - out.size() < piece.size() + 20) out.reserve(out.capacity() + piece.size() + 1024);
  out += piece;
}

}  // namespace

double TVellixTextFunnel::OutX(double v) const {
  v *= unitsFactor;
  return originCorner == 2 || originCorner == 3 ? pageWidth - v : v;
}

double TVellixTextFunnel::OutY(double v) const {
  v *= unitsFactor;
  return originCorner == 1 || originCorner == 2 ? pageHeight - v : v;
}

void TVellixTextFunnel::AddRun(const std::array<double, 6>& matrix, const std::u16string& shown,
                               const std::string& colour, const std::string& fontName, double size, double x, double y,
                               double width, double height, const std::vector<double>& shownValues) {
  std::u16string text = shown;
  std::vector<double> values = shownValues;
  if (values.size() == text.size())
    CleanPageText(text, values);
  else
    CleanPageText(text);
  if (text.empty() && !shown.empty()) {
    joinNext_ = true;
    return;
  }
  const TPDFFunnelPoint s = Apply(matrix, x, y);
  const std::string key = MatrixKey(matrix);
  const TPDFFunnelPoint c1 = s, c2 = Apply(matrix, x + width, y), c3 = Apply(matrix, x + width, y + height),
                        c4 = Apply(matrix, x, y + height);
  const auto sameLook = [&](const Block& b) {
    return b.fontName == fontName && b.matrixKey == key && b.colour == colour;
  };

  Block* target = nullptr;
  bool space = false;
  double d = 0;
  if (joinNext_) {
    for (Block& b : blocks_) {
      if (sameLook(b) && Distance(b.corners[1], s) < size / 5) {
        target = &b;
        break;
      }
    }
    if (!target) {
      for (Block& b : blocks_) {
        if (!sameLook(b) || !(std::fabs(b.corners[1].y - s.y) < 2.0)) continue;
        const double dist = Distance(b.corners[1], s);
        if (!(dist < size)) continue;
        if (!blockDetails) {
          target = &b;
          d = dist;
          space = !(dist < 0.3 * size * threshold / 0.7);
        }
        break;
      }
    }
  }
  joinNext_ = true;

  if (target) {
    if (space) {
      target->text.push_back(u' ');
      target->values.push_back(d);
    }
    target->text += text;
    for (const double v : values) target->values.push_back(v * matrix[0]);
    target->corners[1] = c2;
    target->corners[2] = c3;
    return;
  }
  if (blocks_.size() >= kMaxBlocks) return;
  Block b;
  b.corners[0] = c1;
  b.corners[1] = c2;
  b.corners[2] = c3;
  b.corners[3] = c4;
  b.text = text;
  b.values.reserve(values.size());
  for (const double v : values) b.values.push_back(v * matrix[0]);
  b.fontName = fontName;
  b.matrixKey = key;
  b.colour = colour;
  b.size = size;
  blocks_.push_back(std::move(b));
}

void TVellixTextFunnel::AddImage(const TPDFTextFunnelImage& image) {
  if (images_.size() < kMaxImages) images_.push_back(image);
}

void TVellixTextFunnel::Clear() {
  blocks_.clear();
  images_.clear();
}

void TVellixTextFunnel::GetText(std::u16string& text) {
  text.clear();
  text.reserve(1024);
  std::u16string piece;
  for (const Block& b : blocks_) {
    piece.clear();
    piece += u'"';
    AppendWide(piece, b.fontName);
    piece += u"\",";
    AppendWide(piece, b.colour);
    piece += u',';
    AppendWide(piece, FloatToPDFStr(b.size, 2));
    for (const TPDFFunnelPoint& c : b.corners) {
      piece += u',';
      AppendWide(piece, FloatToPDFStr(OutX(c.x), 4));
      piece += u',';
      AppendWide(piece, FloatToPDFStr(OutY(c.y), 4));
    }
    piece += u",\"";
    for (const char16_t ch : b.text) {
      if (ch == u'\r') {
        piece += u' ';
        continue;
      }
      if (ch == u'"') piece += u'\\';
      piece += ch;
    }
    piece += u"\"\r\n";
    if (charDetails) {
      // A block without values (the renderer sends none) gets an empty line, so lines stay paired.
      for (size_t i = 0; i < b.values.size(); ++i) {
        if (i) piece += u',';
        AppendWide(piece, FloatToPDFStr(OutX(b.values[i]), 4));
      }
      piece += u"\r\n";
    }
    Put(text, piece);
  }
  text.shrink_to_fit();
}
