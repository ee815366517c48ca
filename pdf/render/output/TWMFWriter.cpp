#include "pdf/render/output/TWMFWriter.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

using metafile::Put16;
using metafile::Put32;

namespace {

enum : uint16_t {
  META_EOF = 0x0000,
  META_SAVEDC = 0x001E,
  META_SETBKMODE = 0x0102,
  META_SETMAPMODE = 0x0103,
  META_SETPOLYFILLMODE = 0x0106,
  META_RESTOREDC = 0x0127,
  META_SELECTOBJECT = 0x012D,
  META_DELETEOBJECT = 0x01F0,
  META_SETWINDOWORG = 0x020B,
  META_SETWINDOWEXT = 0x020C,
  META_CREATEPENINDIRECT = 0x02FA,
  META_CREATEBRUSHINDIRECT = 0x02FC,
  META_POLYLINE = 0x0325,
  META_INTERSECTCLIPRECT = 0x0416,
  META_POLYPOLYGON = 0x0538,
  META_STRETCHDIB = 0x0F43,
};

// WMF counts points in 16 bits.
constexpr size_t kMaxPointsPerRecord = 16000;

struct Box {
  double left, top, right, bottom;
};

// A closed polygon cut to the box (one edge of the box after the other). Inside the box every point is
// wound as often as before, so figures cut one by one still fill alike under either rule.
std::vector<TPDFPoint> CutPolygon(std::vector<TPDFPoint> polygon, const Box& box) {
  auto cutBy = [&polygon](auto inside, auto cross) {
    if (polygon.empty()) return;
    std::vector<TPDFPoint> out;
    out.reserve(polygon.size() + 4);
    for (size_t i = 0; i < polygon.size(); ++i) {
      const TPDFPoint a = polygon[i], b = polygon[(i + 1) % polygon.size()];
      const bool ina = inside(a), inb = inside(b);
      if (ina) out.push_back(a);
      if (ina != inb) out.push_back(cross(a, b));
    }
    polygon = std::move(out);
  };
  auto atX = [](TPDFPoint a, TPDFPoint b, double x) {
    return TPDFPoint{x, a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x)};
  };
  auto atY = [](TPDFPoint a, TPDFPoint b, double y) {
    return TPDFPoint{a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y), y};
  };
  cutBy([&](TPDFPoint p) { return p.x >= box.left; }, [&](TPDFPoint a, TPDFPoint b) { return atX(a, b, box.left); });
  cutBy([&](TPDFPoint p) { return p.x <= box.right; }, [&](TPDFPoint a, TPDFPoint b) { return atX(a, b, box.right); });
  cutBy([&](TPDFPoint p) { return p.y >= box.top; }, [&](TPDFPoint a, TPDFPoint b) { return atY(a, b, box.top); });
  cutBy([&](TPDFPoint p) { return p.y <= box.bottom; },
        [&](TPDFPoint a, TPDFPoint b) { return atY(a, b, box.bottom); });
  return polygon;
}

// The pieces of a line of points that lie in the box (each segment cut by Liang and Barsky's rule).
std::vector<std::vector<TPDFPoint>> CutPolyline(const std::vector<TPDFPoint>& line, const Box& box) {
  std::vector<std::vector<TPDFPoint>> pieces;
  bool open = false;
  for (size_t i = 0; i + 1 < line.size(); ++i) {
    const TPDFPoint a = line[i], b = line[i + 1];
    const double dx = b.x - a.x, dy = b.y - a.y;
    double t0 = 0, t1 = 1;
    bool visible = true;
    for (const auto& [p, q] : {std::pair{-dx, a.x - box.left}, std::pair{dx, box.right - a.x},
                               std::pair{-dy, a.y - box.top}, std::pair{dy, box.bottom - a.y}}) {
      if (p == 0) {
        if (q < 0) visible = false;
        continue;
      }
      const double t = q / p;
      if (p < 0)
        t0 = std::max(t0, t);
      else
        t1 = std::min(t1, t);
    }
    if (!visible || t0 > t1) {
      open = false;
      continue;
    }
    const TPDFPoint from{a.x + t0 * dx, a.y + t0 * dy}, to{a.x + t1 * dx, a.y + t1 * dy};
    if (!open || t0 > 0) pieces.push_back({from});
    pieces.back().push_back(to);
    open = t1 >= 1;
  }
  return pieces;
}

}  // namespace

TWMFWriter::TWMFWriter(int width, int height, double dpi, size_t maxBytes)
    : TMetafileWriter(maxBytes),
      width_(std::clamp(width, 1, 32767)),
      height_(std::clamp(height, 1, 32767)),
      dpi_(dpi > 0 ? dpi : 72) {
  // As many logical units a pixel as 16-bit coordinates allow for the page, at most 16.
  scale_ = std::clamp(32000 / std::max(width_, height_), 1, 16);
  size_t at = Open(META_SETMAPMODE);
  Put16(body_, 8);  // MM_ANISOTROPIC
  Close(at);
  at = Open(META_SETWINDOWORG);
  Put16(body_, 0);
  Put16(body_, 0);
  Close(at);
  at = Open(META_SETWINDOWEXT);
  Put16(body_, height_ * scale_);  // y first
  Put16(body_, width_ * scale_);
  Close(at);
  at = Open(META_SETBKMODE);
  Put16(body_, 1);  // TRANSPARENT
  Close(at);
  // Players do not all keep to the window: nothing outside the page (printer's marks and slug beyond
  // the crop box) may show, so the page is the first clip and every later one is cut to it.
  at = Open(META_INTERSECTCLIPRECT);
  Put16(body_, height_ * scale_);
  Put16(body_, width_ * scale_);
  Put16(body_, 0);
  Put16(body_, 0);
  Close(at);
}

bool TWMFWriter::Room(size_t more) {
  if (truncated_) return false;
  if (body_.size() + more > maxBytes_) truncated_ = true;
  return !truncated_;
}

size_t TWMFWriter::Open(uint16_t function) {
  const size_t at = body_.size();
  Put32(body_, 0);
  Put16(body_, function);
  return at;
}

void TWMFWriter::Close(size_t at) {
  if ((body_.size() - at) % 2) body_ += '\0';
  const size_t words = (body_.size() - at) / 2;
  for (int i = 0; i < 4; ++i) body_[at + size_t(i)] = char((words >> (8 * i)) & 0xFF);
  maxRecordWords_ = std::max(maxRecordWords_, words);
}

int16_t TWMFWriter::Logical(double v) const {
  const double l = std::nearbyint(v * scale_);
  return static_cast<int16_t>(std::isfinite(l) ? std::clamp(l, -32768.0, 32767.0) : 0);
}

int TWMFWriter::NewSlot() {
  for (size_t i = 0; i < slots_.size(); ++i)
    if (!slots_[i]) {
      slots_[i] = true;
      slotsUsed_ = std::max(slotsUsed_, int(i) + 1);
      return int(i);
    }
  return -1;
}

// Selects the object just made and deletes the one it replaces.
void TWMFWriter::Replace(int& current, int made) {
  size_t at = Open(META_SELECTOBJECT);
  Put16(body_, made);
  Close(at);
  if (current >= 0) {
    at = Open(META_DELETEOBJECT);
    Put16(body_, current);
    Close(at);
    slots_[size_t(current)] = false;
  }
  current = made;
}

void TWMFWriter::SelectBrush(bool solid, TColor color) {
  if (brushKnown_ && brushSolid_ == solid && (!solid || brushColor_ == color)) return;
  const int slot = NewSlot();
  if (slot < 0) return;
  const size_t at = Open(META_CREATEBRUSHINDIRECT);
  Put16(body_, solid ? 0 : 1);  // BS_SOLID, BS_NULL
  Put32(body_, color & 0xFFFFFFu);
  Put16(body_, 0);
  Close(at);
  Replace(brushSlot_, slot);
  brushKnown_ = true;
  brushSolid_ = solid;
  brushColor_ = color;
}

void TWMFWriter::SelectPen(bool solid, const TMetafilePen& pen) {
  if (penKnown_ && penSolid_ == solid &&
      (!solid || (pen_.color == pen.color && pen_.width == pen.width && pen_.cap == pen.cap && pen_.join == pen.join)))
    return;
  const int slot = NewSlot();
  if (slot < 0) return;
  static constexpr int kCaps[3] = {0x200, 0x000, 0x100};     // flat, round, square
  static constexpr int kJoins[3] = {0x2000, 0x000, 0x1000};  // miter, round, bevel
  const size_t at = Open(META_CREATEPENINDIRECT);
  Put16(body_, solid ? (kCaps[std::clamp(pen.cap, 0, 2)] | kJoins[std::clamp(pen.join, 0, 2)]) : 5);  // PS_NULL
  Put16(body_, std::max<int>(1, Logical(pen.width)));
  Put16(body_, 0);
  Put32(body_, pen.color & 0xFFFFFFu);
  Close(at);
  Replace(penSlot_, slot);
  penKnown_ = true;
  penSolid_ = solid;
  pen_ = pen;
}

void TWMFWriter::FillMode(int rule) {
  const int mode = rule == 2 ? 1 : 2;  // ALTERNATE, WINDING
  if (mode == fillMode_) return;
  const size_t at = Open(META_SETPOLYFILLMODE);
  Put16(body_, mode);
  Close(at);
  fillMode_ = mode;
}

void TWMFWriter::SaveDC() {
  if (!Room(8)) return;
  Close(Open(META_SAVEDC));
  ++depth_;
}

void TWMFWriter::RestoreDC() {
  if (depth_ == 0 || truncated_) return;
  const size_t at = Open(META_RESTOREDC);
  Put16(body_, -1);
  Close(at);
  --depth_;
  // The restored context selects what was selected at its save: make the next paint select again.
  brushKnown_ = penKnown_ = false;
  fillMode_ = 0;
}

// Figures go into one POLYPOLYGON record as long as they fit, so holes stay holes.
void TWMFWriter::Polygons(const TPDFGenericShape& path) {
  // Nothing is drawn outside the page: players that size their picture by what is drawn would show it.
  std::vector<std::vector<TPDFPoint>> figures;
  for (std::vector<TPDFPoint>& f : metafile::FlattenPath(path))
    if (std::vector<TPDFPoint> cut = CutPolygon(std::move(f), {0, 0, double(width_), double(height_)}); cut.size() > 2)
      figures.push_back(std::move(cut));
  size_t first = 0;
  while (first < figures.size()) {
    size_t last = first, points = 0;
    while (last < figures.size() && (last == first || points + figures[last].size() <= kMaxPointsPerRecord) &&
           last - first < 4000) {
      points += std::min(figures[last].size(), kMaxPointsPerRecord);
      ++last;
    }
    const size_t at = Open(META_POLYPOLYGON);
    Put16(body_, int(last - first));
    for (size_t i = first; i < last; ++i) Put16(body_, int(std::min(figures[i].size(), kMaxPointsPerRecord)));
    for (size_t i = first; i < last; ++i) {
      const size_t n = std::min(figures[i].size(), kMaxPointsPerRecord);
      for (size_t k = 0; k < n; ++k) {
        Put16(body_, Logical(figures[i][k].x));
        Put16(body_, Logical(figures[i][k].y));
      }
    }
    Close(at);
    first = last;
  }
}

void TWMFWriter::Polylines(const TPDFGenericShape& path) {
  std::vector<bool> closed;
  std::vector<std::vector<TPDFPoint>> lines = metafile::FlattenPath(path, &closed);
  std::vector<std::vector<TPDFPoint>> figures;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::vector<TPDFPoint>& f = lines[i];
    if (closed[i] && f.size() > 1) f.push_back(f.front());
    if (f.size() == 1) f.push_back(f.front());
    for (std::vector<TPDFPoint>& piece : CutPolyline(f, {0, 0, double(width_), double(height_)}))
      figures.push_back(std::move(piece));
  }
  for (size_t i = 0; i < figures.size(); ++i) {
    std::vector<TPDFPoint>& f = figures[i];
    for (size_t from = 0; from + 1 < f.size(); from += kMaxPointsPerRecord - 1) {
      const size_t n = std::min(f.size() - from, kMaxPointsPerRecord);
      const size_t at = Open(META_POLYLINE);
      Put16(body_, int(n));
      for (size_t k = from; k < from + n; ++k) {
        Put16(body_, Logical(f[k].x));
        Put16(body_, Logical(f[k].y));
      }
      Close(at);
    }
  }
}

void TWMFWriter::Fill(const TPDFGenericShape& path, int rule, TColor color) {
  if (!Room(size_t(path.Count()) * 300 + 256)) return;
  FillMode(rule);
  SelectBrush(true, color);
  SelectPen(false, pen_);
  Polygons(path);
}

void TWMFWriter::Stroke(const TPDFGenericShape& path, const TMetafilePen& pen) {
  if (!Room(size_t(path.Count()) * 300 + 256)) return;
  SelectPen(true, pen);
  Polylines(path);
}

void TWMFWriter::FillStroke(const TPDFGenericShape& path, int rule, TColor color, const TMetafilePen& pen) {
  Fill(path, rule, color);
  Stroke(path, pen);
}

void TWMFWriter::Clip(const TPDFGenericShape& path, int) {
  if (!Room(64)) return;
  const std::vector<std::vector<TPDFPoint>> figures = metafile::FlattenPath(path);
  double l = 1e300, t = 1e300, r = -1e300, b = -1e300;
  for (const auto& f : figures)
    for (const TPDFPoint& p : f) {
      l = std::min(l, p.x);
      r = std::max(r, p.x);
      t = std::min(t, p.y);
      b = std::max(b, p.y);
    }
  l = std::max(l, 0.0);
  t = std::max(t, 0.0);
  r = std::min(r, double(width_));
  b = std::min(b, double(height_));
  if (l > r || t > b) l = r = t = b = 0;  // an empty clip shows nothing
  const size_t at = Open(META_INTERSECTCLIPRECT);
  Put16(body_, Logical(b));
  Put16(body_, Logical(r));
  Put16(body_, Logical(t));
  Put16(body_, Logical(l));
  Close(at);
}

void TWMFWriter::Picture(const platform::Bitmap& picture, const TPDFMatrix& m) {
  if (picture.Empty() || !Room(picture.DataSize() * 4 / 3 + 256)) return;
  const TPDFPoint ul = TransformPoint(m, 0, 1), lr = TransformPoint(m, 1, 0);
  const size_t at = Open(META_STRETCHDIB);
  Put32(body_, 0x00CC0020u);  // SRCCOPY
  Put16(body_, 0);            // DIB_RGB_COLORS
  Put16(body_, picture.Height());
  Put16(body_, picture.Width());
  Put16(body_, 0);
  Put16(body_, 0);
  const int16_t x0 = Logical(ul.x), y0 = Logical(ul.y);
  Put16(body_, Logical(lr.y) - y0);
  Put16(body_, Logical(lr.x) - x0);
  Put16(body_, y0);
  Put16(body_, x0);
  size_t headerSize = 0, bitsSize = 0;
  metafile::AppendDib(body_, picture, false, headerSize, bitsSize);
  Close(at);
}

std::string TWMFWriter::Finish() {
  while (depth_ > 0) RestoreDC();
  Close(Open(META_EOF));
  std::string out;
  // Placeable header: where the picture goes and how many logical units make an inch.
  std::string placeable;
  Put32(placeable, 0x9AC6CDD7u);
  Put16(placeable, 0);
  Put16(placeable, 0);
  Put16(placeable, 0);
  Put16(placeable, width_ * scale_);
  Put16(placeable, height_ * scale_);
  Put16(placeable, std::clamp(static_cast<int>(std::lround(dpi_ * scale_)), 1, 32767));
  Put32(placeable, 0);
  uint16_t checksum = 0;
  for (size_t i = 0; i < 20; i += 2) checksum ^= uint16_t(uint8_t(placeable[i]) | uint8_t(placeable[i + 1]) << 8);
  Put16(placeable, checksum);
  out += placeable;
  const size_t words = 9 + body_.size() / 2;
  Put16(out, 1);  // in memory
  Put16(out, 9);
  Put16(out, 0x0300);
  Put32(out, static_cast<uint32_t>(words));
  Put16(out, std::max(1, slotsUsed_));
  Put32(out, static_cast<uint32_t>(maxRecordWords_));
  Put16(out, 0);
  out += body_;
  body_.clear();
  return out;
}
