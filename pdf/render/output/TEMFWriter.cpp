#include "pdf/render/output/TEMFWriter.h"

#include <algorithm>
#include <cmath>

using metafile::Put16;
using metafile::Put32;
using metafile::PutFloat;

namespace {

enum : uint32_t {
  EMR_HEADER = 1,
  EMR_POLYBEZIER = 2,
  EMR_POLYBEZIERTO = 5,
  EMR_POLYLINETO = 6,
  EMR_EOF = 14,
  EMR_SETBKMODE = 18,
  EMR_SETPOLYFILLMODE = 19,
  EMR_MOVETOEX = 27,
  EMR_SAVEDC = 33,
  EMR_RESTOREDC = 34,
  EMR_SETWORLDTRANSFORM = 35,
  EMR_SELECTOBJECT = 37,
  EMR_CREATEBRUSHINDIRECT = 39,
  EMR_DELETEOBJECT = 40,
  EMR_BEGINPATH = 59,
  EMR_ENDPATH = 60,
  EMR_CLOSEFIGURE = 61,
  EMR_FILLPATH = 62,
  EMR_STROKEANDFILLPATH = 63,
  EMR_STROKEPATH = 64,
  EMR_SELECTCLIPPATH = 67,
  EMR_SETMITERLIMIT = 58,
  EMR_STRETCHDIBITS = 81,
  EMR_EXTCREATEPEN = 95,
  EMR_ALPHABLEND = 114,
};

// Sixteenths of a pixel, scaled back by the world transform (which, unlike a mapping mode, every player
// applies to pen widths too).
constexpr int kUnitsPerPixel = 16;
constexpr uint32_t kBrushHandle = 1, kPenHandle = 2;
constexpr uint32_t kNullBrush = 0x80000005u, kNullPen = 0x80000008u;

}  // namespace

TEMFWriter::TEMFWriter(int width, int height, double dpi, size_t maxBytes)
    : TMetafileWriter(maxBytes), width_(std::max(1, width)), height_(std::max(1, height)), dpi_(dpi > 0 ? dpi : 72) {
  const size_t at = Open(EMR_SETWORLDTRANSFORM);
  for (float f : {1.f / kUnitsPerPixel, 0.f, 0.f, 1.f / kUnitsPerPixel, 0.f, 0.f}) PutFloat(body_, f);
  Close(at);
  WithInt(EMR_SETBKMODE, 1);  // TRANSPARENT
}

bool TEMFWriter::Room(size_t more) {
  if (truncated_) return false;
  if (body_.size() + more > maxBytes_) truncated_ = true;
  return !truncated_;
}

size_t TEMFWriter::Open(uint32_t type) {
  const size_t at = body_.size();
  Put32(body_, type);
  Put32(body_, 0);
  ++records_;
  return at;
}

void TEMFWriter::Close(size_t at) {
  while ((body_.size() - at) % 4) body_ += '\0';
  const uint32_t size = static_cast<uint32_t>(body_.size() - at);
  for (int i = 0; i < 4; ++i) body_[at + 4 + size_t(i)] = char((size >> (8 * i)) & 0xFF);
}

void TEMFWriter::Simple(uint32_t type) { Close(Open(type)); }

void TEMFWriter::WithInt(uint32_t type, uint32_t value) {
  const size_t at = Open(type);
  Put32(body_, value);
  Close(at);
}

int32_t TEMFWriter::Logical(double v) const {
  const double l = std::nearbyint(v * kUnitsPerPixel);
  return static_cast<int32_t>(std::isfinite(l) ? std::clamp(l, -1e9, 1e9) : 0);
}

// A bounds rectangle the records carry; players recompute what they need, so the whole page stands.
void TEMFWriter::PutBounds() {
  Put32(body_, 0);
  Put32(body_, 0);
  Put32(body_, static_cast<uint32_t>(width_ - 1));
  Put32(body_, static_cast<uint32_t>(height_ - 1));
}

void TEMFWriter::SaveDC() {
  if (!Room(8)) return;
  Simple(EMR_SAVEDC);
  ++depth_;
}

void TEMFWriter::RestoreDC() {
  if (depth_ == 0 || truncated_) return;
  WithInt(EMR_RESTOREDC, static_cast<uint32_t>(-1));
  --depth_;
  haveBrush_ = havePen_ = false;
  fillMode_ = 0;
}

void TEMFWriter::Path(const TPDFGenericShape& path) {
  Simple(EMR_BEGINPATH);
  // Runs of curves or lines go into one record each.
  std::vector<int32_t> run;
  uint32_t runType = 0;
  auto flush = [&] {
    if (run.empty()) return;
    const size_t at = Open(runType);
    PutBounds();
    Put32(body_, static_cast<uint32_t>(run.size() / 2));
    for (int32_t v : run) Put32(body_, static_cast<uint32_t>(v));
    Close(at);
    run.clear();
  };
  TPDFPoint current{0, 0};
  for (int i = 0; i < path.Count(); ++i) {
    const TPDFShapeCommand& c = path.Command(i);
    const auto& v = c.coords;
    if (c.kind == sckMoveTo || c.kind == sckClosePath) {
      flush();
      if (c.kind == sckMoveTo) {
        const size_t at = Open(EMR_MOVETOEX);
        Put32(body_, static_cast<uint32_t>(Logical(v[0])));
        Put32(body_, static_cast<uint32_t>(Logical(v[1])));
        Close(at);
        current = {v[0], v[1]};
      } else {
        Simple(EMR_CLOSEFIGURE);
      }
      continue;
    }
    const uint32_t type = c.kind == sckLineTo ? EMR_POLYLINETO : EMR_POLYBEZIERTO;
    if (type != runType) flush();
    runType = type;
    if (c.kind == sckLineTo) {
      run.insert(run.end(), {Logical(v[0]), Logical(v[1])});
      current = {v[0], v[1]};
    } else if (c.kind == sckCurveTo) {
      for (int k = 0; k < 6; ++k) run.push_back(Logical(v[k]));
      current = {v[4], v[5]};
    } else if (c.kind == sckQuadCurveTo) {
      const double c1x = current.x + 2.0 / 3 * (v[0] - current.x), c1y = current.y + 2.0 / 3 * (v[1] - current.y);
      const double c2x = v[2] + 2.0 / 3 * (v[0] - v[2]), c2y = v[3] + 2.0 / 3 * (v[1] - v[3]);
      run.insert(run.end(), {Logical(c1x), Logical(c1y), Logical(c2x), Logical(c2y), Logical(v[2]), Logical(v[3])});
      current = {v[2], v[3]};
    }
  }
  flush();
  Simple(EMR_ENDPATH);
}

void TEMFWriter::FillMode(int rule) {
  const int mode = rule == 2 ? 1 : 2;  // ALTERNATE, WINDING
  if (mode == fillMode_) return;
  WithInt(EMR_SETPOLYFILLMODE, static_cast<uint32_t>(mode));
  fillMode_ = mode;
}

void TEMFWriter::SelectBrush(TColor color) {
  if (haveBrush_ && brush_ == color) return;
  WithInt(EMR_SELECTOBJECT, kNullBrush);
  if (brushMade_) WithInt(EMR_DELETEOBJECT, kBrushHandle);
  brushMade_ = true;
  const size_t at = Open(EMR_CREATEBRUSHINDIRECT);
  Put32(body_, kBrushHandle);
  Put32(body_, 0);  // BS_SOLID
  Put32(body_, color & 0xFFFFFFu);
  Put32(body_, 0);
  Close(at);
  WithInt(EMR_SELECTOBJECT, kBrushHandle);
  haveBrush_ = true;
  brush_ = color;
}

void TEMFWriter::SelectPen(const TMetafilePen& pen) {
  if (havePen_ && pen_.color == pen.color && pen_.width == pen.width && pen_.cap == pen.cap && pen_.join == pen.join &&
      pen_.miterLimit == pen.miterLimit)
    return;
  WithInt(EMR_SELECTOBJECT, kNullPen);
  if (penMade_) WithInt(EMR_DELETEOBJECT, kPenHandle);
  penMade_ = true;
  static constexpr uint32_t kCaps[3] = {0x200, 0x000, 0x100};     // flat, round, square
  static constexpr uint32_t kJoins[3] = {0x2000, 0x000, 0x1000};  // miter, round, bevel
  const uint32_t style = 0x10000u | kCaps[std::clamp(pen.cap, 0, 2)] | kJoins[std::clamp(pen.join, 0, 2)];
  const size_t at = Open(EMR_EXTCREATEPEN);
  Put32(body_, kPenHandle);
  Put32(body_, 0);  // no bitmap: offBmi, cbBmi, offBits, cbBits
  Put32(body_, 0);
  Put32(body_, 0);
  Put32(body_, 0);
  Put32(body_, style);
  Put32(body_, static_cast<uint32_t>(std::max(1, Logical(pen.width))));
  Put32(body_, 0);  // BS_SOLID
  Put32(body_, pen.color & 0xFFFFFFu);
  Put32(body_, 0);
  Put32(body_, 0);  // no style entries
  Close(at);
  WithInt(EMR_SELECTOBJECT, kPenHandle);
  if (!havePen_ || pen_.miterLimit != pen.miterLimit) {
    const size_t m = Open(EMR_SETMITERLIMIT);
    Put32(body_, static_cast<uint32_t>(std::clamp(std::lround(pen.miterLimit), 1L, 1000L)));
    Close(m);
  }
  havePen_ = true;
  pen_ = pen;
}

void TEMFWriter::Fill(const TPDFGenericShape& path, int rule, TColor color) {
  if (!Room(size_t(path.Count()) * 64 + 256)) return;
  FillMode(rule);
  SelectBrush(color);
  Path(path);
  const size_t at = Open(EMR_FILLPATH);
  PutBounds();
  Close(at);
}

// Strokes are drawn figure by figure as Bezier chains (a straight segment is a Bezier along itself):
// outside a path nothing closes an open figure, whatever the player.
void TEMFWriter::Stroke(const TPDFGenericShape& path, const TMetafilePen& pen) {
  if (!Room(size_t(path.Count()) * 64 + 256)) return;
  SelectPen(pen);
  std::vector<int32_t> chain;
  TPDFPoint current{0, 0}, start{0, 0};
  auto flush = [&] {
    if (chain.size() >= 8) {
      const size_t at = Open(EMR_POLYBEZIER);
      PutBounds();
      Put32(body_, static_cast<uint32_t>(chain.size() / 2));
      for (int32_t v : chain) Put32(body_, static_cast<uint32_t>(v));
      Close(at);
    }
    chain.clear();
  };
  auto begin = [&] {
    if (chain.empty()) chain.insert(chain.end(), {Logical(current.x), Logical(current.y)});
  };
  auto curve = [&](TPDFPoint c1, TPDFPoint c2, TPDFPoint end) {
    begin();
    chain.insert(chain.end(),
                 {Logical(c1.x), Logical(c1.y), Logical(c2.x), Logical(c2.y), Logical(end.x), Logical(end.y)});
    current = end;
  };
  auto line = [&](TPDFPoint end) {
    curve({current.x + (end.x - current.x) / 3, current.y + (end.y - current.y) / 3},
          {current.x + (end.x - current.x) * 2 / 3, current.y + (end.y - current.y) * 2 / 3}, end);
  };
  for (int i = 0; i < path.Count(); ++i) {
    const TPDFShapeCommand& c = path.Command(i);
    const auto& v = c.coords;
    switch (c.kind) {
      case sckMoveTo:
        flush();
        current = start = {v[0], v[1]};
        break;
      case sckLineTo:
        line({v[0], v[1]});
        break;
      case sckCurveTo:
        curve({v[0], v[1]}, {v[2], v[3]}, {v[4], v[5]});
        break;
      case sckQuadCurveTo:
        curve({current.x + 2.0 / 3 * (v[0] - current.x), current.y + 2.0 / 3 * (v[1] - current.y)},
              {v[2] + 2.0 / 3 * (v[0] - v[2]), v[3] + 2.0 / 3 * (v[1] - v[3])}, {v[2], v[3]});
        break;
      case sckClosePath:
        if (!chain.empty()) line(start);
        flush();
        current = start;
        break;
      default:
        break;
    }
  }
  flush();
}

void TEMFWriter::FillStroke(const TPDFGenericShape& path, int rule, TColor color, const TMetafilePen& pen) {
  if (!Room(size_t(path.Count()) * 64 + 256)) return;
  FillMode(rule);
  SelectBrush(color);
  SelectPen(pen);
  Path(path);
  const size_t at = Open(EMR_STROKEANDFILLPATH);
  PutBounds();
  Close(at);
}

void TEMFWriter::Clip(const TPDFGenericShape& path, int rule) {
  if (!Room(size_t(path.Count()) * 64 + 64)) return;
  FillMode(rule);
  Path(path);
  WithInt(EMR_SELECTCLIPPATH, 1);  // RGN_AND
}

void TEMFWriter::Picture(const platform::Bitmap& picture, const TPDFMatrix& m) {
  if (picture.Empty() || !Room(picture.DataSize() * 4 / 3 + 256)) return;
  // The picture's corners in output pixels: upper-left is the unit square's (0, 1).
  const TPDFPoint ul = TransformPoint(m, 0, 1), ur = TransformPoint(m, 1, 1), ll = TransformPoint(m, 0, 0);
  const bool alpha = picture.Format() == platform::PixelFormat::Argb32 && picture.HasTransparency();
  const int32_t x = Logical(ul.x), y = Logical(ul.y), cx = Logical(ur.x) - x, cy = Logical(ll.y) - y;
  const size_t at = Open(alpha ? EMR_ALPHABLEND : EMR_STRETCHDIBITS);
  PutBounds();
  std::string dib;
  size_t headerSize = 0, bitsSize = 0;
  metafile::AppendDib(dib, picture, alpha, headerSize, bitsSize);
  const uint32_t fixed = alpha ? 108 : 80;
  if (alpha) {
    Put32(body_, static_cast<uint32_t>(x));
    Put32(body_, static_cast<uint32_t>(y));
    Put32(body_, static_cast<uint32_t>(cx));
    Put32(body_, static_cast<uint32_t>(cy));
    Put32(body_, 0x01FF0000u);  // AC_SRC_OVER, constant alpha 255, AC_SRC_ALPHA
    Put32(body_, 0);            // xSrc, ySrc
    Put32(body_, 0);
    // The source's transform (identity) and background colour.
    for (float f : {1.f, 0.f, 0.f, 1.f, 0.f, 0.f}) PutFloat(body_, f);
    Put32(body_, 0);
    Put32(body_, 0);  // DIB_RGB_COLORS
    Put32(body_, fixed);
    Put32(body_, static_cast<uint32_t>(headerSize));
    Put32(body_, static_cast<uint32_t>(fixed + headerSize));
    Put32(body_, static_cast<uint32_t>(bitsSize));
    Put32(body_, static_cast<uint32_t>(picture.Width()));
    Put32(body_, static_cast<uint32_t>(picture.Height()));
  } else {
    Put32(body_, static_cast<uint32_t>(x));
    Put32(body_, static_cast<uint32_t>(y));
    Put32(body_, 0);  // xSrc, ySrc
    Put32(body_, 0);
    Put32(body_, static_cast<uint32_t>(picture.Width()));
    Put32(body_, static_cast<uint32_t>(picture.Height()));
    Put32(body_, fixed);
    Put32(body_, static_cast<uint32_t>(headerSize));
    Put32(body_, static_cast<uint32_t>(fixed + headerSize));
    Put32(body_, static_cast<uint32_t>(bitsSize));
    Put32(body_, 0);            // DIB_RGB_COLORS
    Put32(body_, 0x00CC0020u);  // SRCCOPY
    Put32(body_, static_cast<uint32_t>(cx));
    Put32(body_, static_cast<uint32_t>(cy));
  }
  body_ += dib;
  Close(at);
}

std::string TEMFWriter::Finish() {
  while (depth_ > 0) {
    WithInt(EMR_RESTOREDC, static_cast<uint32_t>(-1));
    --depth_;
  }
  // EMR_EOF: no palette entries.
  size_t at = Open(EMR_EOF);
  Put32(body_, 0);
  Put32(body_, 16);
  Put32(body_, 20);
  Close(at);

  std::string out;
  constexpr uint32_t kHeaderSize = 108;
  Put32(out, EMR_HEADER);
  Put32(out, kHeaderSize);
  // Bounds in device pixels, the frame in hundredths of a millimetre at the page's resolution.
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, static_cast<uint32_t>(width_ - 1));
  Put32(out, static_cast<uint32_t>(height_ - 1));
  const double mm100 = 2540.0 / dpi_;
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, static_cast<uint32_t>(std::lround((width_ - 1) * mm100)));
  Put32(out, static_cast<uint32_t>(std::lround((height_ - 1) * mm100)));
  Put32(out, 0x464D4520u);  // " EMF"
  Put32(out, 0x00010000u);
  Put32(out, static_cast<uint32_t>(kHeaderSize + body_.size()));
  Put32(out, records_ + 1);
  Put16(out, 3);  // handles: the reserved one, the brush, the pen
  Put16(out, 0);
  Put32(out, 0);  // no description
  Put32(out, 0);
  Put32(out, 0);  // no palette
  // The reference device is the page itself: its pixels and its size in millimetres and micrometres.
  Put32(out, static_cast<uint32_t>(width_));
  Put32(out, static_cast<uint32_t>(height_));
  Put32(out, static_cast<uint32_t>(std::max(1L, std::lround(width_ * 25.4 / dpi_))));
  Put32(out, static_cast<uint32_t>(std::max(1L, std::lround(height_ * 25.4 / dpi_))));
  Put32(out, 0);  // no pixel format
  Put32(out, 0);
  Put32(out, 0);  // not OpenGL
  Put32(out, static_cast<uint32_t>(std::lround(width_ * 25400 / dpi_)));
  Put32(out, static_cast<uint32_t>(std::lround(height_ * 25400 / dpi_)));
  out += body_;
  body_.clear();
  return out;
}
