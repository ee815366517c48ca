/*
 * Decodes the packed data of mesh shadings into triangles and paints those triangles into a pixel
 * source. ReadMeshTriangles checks the bit layout and passes a shared BitReader to the reader for
 * the shading type; patches are cut into triangles as well, so one painter serves the four types.
 * MakeMeshSource then moves the triangles to device space and adds them up in a MeshSource, whose
 * Row hands out finished pixels. A vertex carries either a parameter t, looked up in a colour
 * table when painting, or a ready colour, where argb 0 means that there is none.
 */
#include "pdf/render/shading/MeshShading.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "pdf/core/objects/PDFObjects.h"
#include "pdf/render/shading/TPDFShading.h"

namespace {

// Lattice rows longer than this are no lattice a file would hold.
constexpr int32_t kMaxVerticesPerRow = 1 << 20;
// Each patch becomes this many by this many quadrilaterals, two triangles each.
constexpr int kPatchSteps = 8;
// The number of steps asked for when the shading's function is sampled into a colour table.
constexpr int kTableSize = 1024;

// Bits of the shading's data, most significant first.
class BitReader {
 public:
  // Keeps a reference, so the data must outlive the reader.
  explicit BitReader(const std::string& data) : data_(data) {}
  bool Has(uint64_t bits) const { return position_ + bits <= uint64_t(data_.size()) * 8; }
  // Past the end of the data the bits read as 0 and the position still advances. Callers ask Has
  // first, so that a cut-off record is dropped and not completed with zeros.
  uint64_t Read(int bits) {
    uint64_t value = 0;
    for (int i = 0; i < bits; ++i) {
      const uint64_t at = position_++;
      const uint8_t byte = at / 8 < data_.size() ? static_cast<uint8_t>(data_[size_t(at / 8)]) : 0;
      value = (value << 1) | ((byte >> (7 - at % 8)) & 1);
    }
    return value;
  }
  // Moves up to the next byte boundary: position 13 becomes 16, and 16 stays 16.
  void Align() { position_ = (position_ + 7) / 8 * 8; }

 private:
  const std::string& data_;
  uint64_t position_ = 0;
};

bool ValidBits(int bits, std::initializer_list<int> allowed) {
  return std::find(allowed.begin(), allowed.end(), bits) != allowed.end();
}

// How one vertex is packed. The decode array holds the x range, the y range and then one range per
// component, as pairs of low and high. VertexBits leaves out the flag: 16-bit coordinates with
// three 8-bit components take 32 + 24 = 56 bits.
struct Layout {
  int coordinateBits = 0, componentBits = 0, flagBits = 0;
  int components = 0;  // values a vertex carries: 1 (the function's input) or the space's components
  std::vector<double> decode;
  uint64_t VertexBits() const { return uint64_t(2 * coordinateBits) + uint64_t(components) * uint64_t(componentBits); }
};

double Scale(uint64_t value, int bits, double low, double high) {
  // The largest value that fits in the bits, so that it maps exactly to the high end. With 8 bits
  // and the range -100 to 100, the value 51 gives -100 + 51 * 200 / 255 = -60. ldexp also copes
  // with 32 bits, where shifting an int would overflow.
  const double max = std::ldexp(1.0, bits) - 1;
  return low + double(value) * (high - low) / max;
}

// Turns raw bits into vertices. It shares the BitReader with the Read functions, so each call
// moves their position too, and calls must follow the order of the data: coordinates first, then
// colours.
class MeshReader {
 public:
  MeshReader(TPDFShading& shading, const Layout& layout, BitReader& bits)
      : shading_(shading), layout_(layout), bits_(bits) {}

  TMeshVertex Point() {
    TMeshVertex v;
    v.x = Scale(bits_.Read(layout_.coordinateBits), layout_.coordinateBits, layout_.decode[0], layout_.decode[1]);
    v.y = Scale(bits_.Read(layout_.coordinateBits), layout_.coordinateBits, layout_.decode[2], layout_.decode[3]);
    return v;
  }

  void Colour(TMeshVertex& v) {
    double values[32] = {};
    for (int k = 0; k < layout_.components; ++k)
      values[k] = Scale(bits_.Read(layout_.componentBits), layout_.componentBits, layout_.decode[size_t(4 + 2 * k)],
                        layout_.decode[size_t(5 + 2 * k)]);
    // With a function the single component is its input. It stays a number here, so that painting
    // can interpolate t and look the colour up afterwards.
    if (!shading_.Functions.empty()) {
      v.t = values[0];
      return;
    }
    try {
      v.argb = shading_.colors.ToArgb(values);
    } catch (const std::exception&) {
      // A colour that cannot be converted is marked with 0 and the reading goes on; its bits are
      // already consumed, so the next vertex starts in the right place.
      v.argb = 0;
    }
  }

  TMeshVertex Vertex() {
    TMeshVertex v = Point();
    Colour(v);
    return v;
  }

 private:
  TPDFShading& shading_;
  const Layout& layout_;
  BitReader& bits_;
};

// The point at fraction f from a to b, with t and the three colour channels interpolated alike.
// The result is opaque, unless either end has no colour: then the mark 0 is passed on. Channels 0
// and 255 at f = 0.5 give 127.5, rounded to 128.
TMeshVertex Mix(const TMeshVertex& a, const TMeshVertex& b, double f) {
  TMeshVertex m;
  m.x = a.x + (b.x - a.x) * f;
  m.y = a.y + (b.y - a.y) * f;
  m.t = a.t + (b.t - a.t) * f;
  m.argb = 0xFF000000u;
  if (a.argb == 0 || b.argb == 0) {
    m.argb = 0;
  } else {
    for (int shift = 0; shift < 24; shift += 8) {
      const double ca = (a.argb >> shift) & 255, cb = (b.argb >> shift) & 255;
      m.argb |= uint32_t(std::lround(ca + (cb - ca) * f)) << shift;
    }
  }
  return m;
}

struct XY {
  double x, y;
};

// The four weights add up to 1 for any t. At t = 0 the result is p0 and at t = 1 it is p3, so
// curves with common end points meet there.
XY Bezier(const XY& p0, const XY& p1, const XY& p2, const XY& p3, double t) {
  const double s = 1 - t;
  const double a = s * s * s, b = 3 * s * s * t, c = 3 * s * t * t, d = t * t * t;
  return {a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y};
}

// A Coons patch from its twelve boundary points (p00 p01 p02 p03 p13 p23 p33 p32 p31 p30 p20 p10) and
// its corner colours (c00 c03 c33 c30), divided into triangles.
void DividePatch(const std::array<XY, 12>& b, const std::array<TMeshVertex, 4>& c, std::vector<TMeshTriangle>& out) {
  // Adds the surface between the two v sides to the one between the two u sides, then subtracts
  // the bilinear blend of the corners, which was counted twice. At u = v = 0 this is p00 + p00 -
  // p00 = p00, and along an edge the result is that edge's own curve.
  auto surface = [&b](double u, double v) {
    const XY c1 = Bezier(b[0], b[11], b[10], b[9], u);  // v = 0: p00 p10 p20 p30
    const XY c2 = Bezier(b[3], b[4], b[5], b[6], u);    // v = 1: p03 p13 p23 p33
    const XY d1 = Bezier(b[0], b[1], b[2], b[3], v);    // u = 0: p00 p01 p02 p03
    const XY d2 = Bezier(b[9], b[8], b[7], b[6], v);    // u = 1: p30 p31 p32 p33
    const double x = (1 - v) * c1.x + v * c2.x + (1 - u) * d1.x + u * d2.x -
                     ((1 - u) * (1 - v) * b[0].x + (1 - u) * v * b[3].x + u * (1 - v) * b[9].x + u * v * b[6].x);
    const double y = (1 - v) * c1.y + v * c2.y + (1 - u) * d1.y + u * d2.y -
                     ((1 - u) * (1 - v) * b[0].y + (1 - u) * v * b[3].y + u * (1 - v) * b[9].y + u * v * b[6].y);
    return XY{x, y};
  };
  auto vertex = [&](int i, int j) {
    const double u = double(i) / kPatchSteps, v = double(j) / kPatchSteps;
    // colours: c00 at (0, 0), c03 at (0, 1), c33 at (1, 1), c30 at (1, 0)
    TMeshVertex m = Mix(Mix(c[0], c[3], u), Mix(c[1], c[2], u), v);
    // The position replaces whatever Mix made from the corners, whose x and y are never filled in;
    // just their colour or t matters.
    const XY p = surface(u, v);
    m.x = p.x;
    m.y = p.y;
    return m;
  };
  // Just two rows of grid points are kept, since each strip of quadrilaterals needs its upper and
  // lower row. A full patch gives 8 * 8 * 2 = 128 triangles, fewer when the limit on triangles is
  // reached.
  std::array<TMeshVertex, kPatchSteps + 1> previous;
  for (int i = 0; i <= kPatchSteps; ++i) previous[size_t(i)] = vertex(i, 0);
  for (int j = 1; j <= kPatchSteps; ++j) {
    std::array<TMeshVertex, kPatchSteps + 1> row;
    for (int i = 0; i <= kPatchSteps; ++i) row[size_t(i)] = vertex(i, j);
    for (int i = 0; i < kPatchSteps && out.size() + 2 <= kMaxMeshTriangles; ++i) {
      out.push_back({{previous[size_t(i)], previous[size_t(i) + 1], row[size_t(i)]}});
      out.push_back({{previous[size_t(i) + 1], row[size_t(i) + 1], row[size_t(i)]}});
    }
    previous = row;
  }
}

// Flag 0 starts a new triangle from three records; other flags join one new vertex to a side of
// the last triangle. After A B C, vertex D with flag 1 gives B C D, and then E with flag 2 gives B
// D E. Each record is padded to a whole byte.
void ReadFreeForm(MeshReader& mesh, BitReader& bits, const Layout& layout, std::vector<TMeshTriangle>& out) {
  const uint64_t recordBits = uint64_t(layout.flagBits) + layout.VertexBits();
  bool haveTriangle = false;
  TMeshTriangle last;
  while (bits.Has(recordBits) && out.size() < kMaxMeshTriangles) {
    const uint64_t flag = bits.Read(layout.flagBits) & 3;
    TMeshVertex v = mesh.Vertex();
    bits.Align();
    if (flag == 0) {
      TMeshTriangle t;
      t.v[0] = v;
      for (int k = 1; k < 3; ++k) {
        if (!bits.Has(recordBits)) return;
        // The second and third records of a new triangle have flags too. They are read to stay in
        // step, and their values are ignored.
        bits.Read(layout.flagBits);
        t.v[k] = mesh.Vertex();
        bits.Align();
      }
      last = t;
    } else {
      // Without an earlier triangle there is no side to extend, so this vertex is dropped and
      // reading continues with the next record.
      if (!haveTriangle) continue;
      last = flag == 1 ? TMeshTriangle{{last.v[1], last.v[2], v}} : TMeshTriangle{{last.v[0], last.v[2], v}};
    }
    haveTriangle = true;
    out.push_back(last);
  }
}

// Joins each row of vertices to the one above it, with two triangles per cell: two rows of three
// vertices make two cells and four triangles. An incomplete last row is dropped. perRow must be at
// least 2, which the caller checks; with 0 the loop would consume no bits and never end.
void ReadLattice(MeshReader& mesh, BitReader& bits, const Layout& layout, int32_t perRow,
                 std::vector<TMeshTriangle>& out) {
  std::vector<TMeshVertex> above, row;
  while (out.size() < kMaxMeshTriangles) {
    row.clear();
    for (int32_t i = 0; i < perRow; ++i) {
      if (!bits.Has(layout.VertexBits())) return;
      row.push_back(mesh.Vertex());
      bits.Align();
    }
    if (!above.empty())
      for (size_t i = 0; i + 1 < row.size() && out.size() + 2 <= kMaxMeshTriangles; ++i) {
        out.push_back({{above[i], above[i + 1], row[i]}});
        out.push_back({{above[i + 1], row[i + 1], row[i]}});
      }
    // The finished row becomes the upper one, and the old storage is cleared and reused in the
    // next round.
    above.swap(row);
  }
}

void ReadPatches(MeshReader& mesh, BitReader& bits, const Layout& layout, bool tensor,
                 std::vector<TMeshTriangle>& out) {
  std::array<XY, 12> boundary{};
  std::array<TMeshVertex, 4> corners{};
  bool havePatch = false;
  const uint64_t colourBits = uint64_t(layout.components) * uint64_t(layout.componentBits);
  while (out.size() < kMaxMeshTriangles && bits.Has(uint64_t(layout.flagBits))) {
    const uint64_t flag = bits.Read(layout.flagBits) & 3;
    // A patch with flag 0 brings its 12 boundary points and 4 colours; a joined one takes 4 points
    // and 2 colours from its predecessor. With 16-bit coordinates and three 8-bit components that
    // is 12 * 32 + 4 * 24 = 480 bits against 8 * 32 + 2 * 24 = 304. A tensor patch has 4 more
    // points.
    const int newPoints = (flag == 0 ? 12 : 8) + (tensor ? 4 : 0);
    const int newColours = flag == 0 ? 4 : 2;
    if (!bits.Has(uint64_t(newPoints) * 2 * uint64_t(layout.coordinateBits) + uint64_t(newColours) * colourBits))
      return;
    std::array<XY, 12> next{};
    std::array<TMeshVertex, 4> nextCorners{};
    int first = 0;
    if (flag != 0) {
      if (!havePatch) return;
      // The flag picks the side of the previous patch that becomes the first side of this one:
      // flag 1 takes points 3 to 6, flag 2 points 6 to 9, and flag 3 points 9, 10, 11 and 0. The
      // two corner colours of that side come along in the same order.
      for (int i = 0; i < 4; ++i) next[size_t(i)] = boundary[size_t((int(flag) * 3 + i) % 12)];
      nextCorners[0] = corners[size_t(flag)];
      nextCorners[1] = corners[size_t((flag + 1) % 4)];
      first = 4;
    }
    for (int i = first; i < 12; ++i) {
      const TMeshVertex p = mesh.Point();
      next[size_t(i)] = {p.x, p.y};
    }
    if (tensor)
      for (int i = 0; i < 4; ++i) mesh.Point();  // the inner points; the patch is drawn from its boundary
    // New colours fill the last places: all four for flag 0, and corners 2 and 3 for a joined
    // patch.
    for (int k = 4 - newColours; k < 4; ++k) mesh.Colour(nextCorners[size_t(k)]);
    boundary = next;
    corners = nextCorners;
    havePatch = true;
    DividePatch(boundary, corners, out);
  }
}

// The triangles' colours summed per pixel, each weighted by the part of the pixel it covers (4 x 4
// samples), so that triangles sharing an edge fill its pixels together without a seam and the mesh's
// outline is smoothed like any other edge.
class MeshSource : public TPDFPixelSource {
 public:
  // Covers the device pixels from x0, y0 up to but not including x1, y1. Four floats are kept per
  // pixel, starting at 0, which means uncovered.
  MeshSource(int x0, int y0, int x1, int y1) : x0_(x0), y0_(y0), width_(x1 - x0), height_(y1 - y0) {
    sums_.assign(size_t(width_) * size_t(height_) * 4, 0.0f);
  }

  void Row(int y, int x, int count, uint32_t* out) override {
    for (int i = 0; i < count; ++i) {
      const int px = x + i - x0_, py = y - y0_;
      if (px < 0 || px >= width_ || py < 0 || py >= height_) {
        out[i] = 0;
        continue;
      }
      const float* sum = &sums_[(size_t(py) * size_t(width_) + size_t(px)) * 4];
      // Where triangles overlap, the coverage exceeds 1 and the sum is scaled back to an average:
      // two full layers with red 255 and 0 give 128. Below 1 the colours stay weighted by
      // coverage, so the pixel is premultiplied: half covered by red 255 gives alpha 128 and red
      // 128.
      const float scale = sum[3] > 1 ? 1 / sum[3] : 1;
      uint32_t pixel = uint32_t(std::lround(std::min(sum[3], 1.0f) * 255)) << 24;
      for (int k = 0; k < 3; ++k) pixel |= uint32_t(std::clamp(std::lround(sum[k] * scale), 0L, 255L)) << (16 - 8 * k);
      out[i] = pixel;
    }
  }

  // Adds the triangle (device pixels).
  void Fill(const TMeshVertex (&v)[3], const std::vector<uint32_t>* table, double t0, double t1) {
    // Twice the signed area. The weights below divide by it, so both turning directions work. The
    // negated test also turns away NaN, and triangles with almost no area are skipped before that
    // division.
    const double area = (v[1].x - v[0].x) * (v[2].y - v[0].y) - (v[2].x - v[0].x) * (v[1].y - v[0].y);
    if (!(std::fabs(area) > 1e-12) || !std::isfinite(area)) return;
    // Without a table one colourless corner drops the whole triangle. With a table the decision
    // falls pixel by pixel further down.
    if (!table && (v[0].argb == 0 || v[1].argb == 0 || v[2].argb == 0)) return;
    const double left = std::min({v[0].x, v[1].x, v[2].x}), right = std::max({v[0].x, v[1].x, v[2].x});
    const double top = std::min({v[0].y, v[1].y, v[2].y}), bottom = std::max({v[0].y, v[1].y, v[2].y});
    // Clamped before they become integers: far-away corners are no pixels.
    const int xa = int(std::floor(std::clamp(left - x0_, 0.0, double(width_))));
    // The lower limit of -1 makes the loop empty for a triangle wholly to the left of the area.
    // For one wholly to the right, xa becomes width_ and lies beyond xb. The rows work the same
    // way.
    const int xb = std::min(width_ - 1, int(std::ceil(std::clamp(right - x0_, -1.0, double(width_)))));
    const int ya = int(std::floor(std::clamp(top - y0_, 0.0, double(height_))));
    const int yb = std::min(height_ - 1, int(std::ceil(std::clamp(bottom - y0_, -1.0, double(height_)))));
    // The share of each corner at a point: 1 at the corner itself, 0 on the opposite side, and
    // negative beyond that side. The three add up to 1.
    auto weights = [&v, area](double cx, double cy, double w[3]) {
      w[0] = ((v[1].x - cx) * (v[2].y - cy) - (v[2].x - cx) * (v[1].y - cy)) / area;
      w[1] = ((v[2].x - cx) * (v[0].y - cy) - (v[0].x - cx) * (v[2].y - cy)) / area;
      w[2] = 1 - w[0] - w[1];
    };
    for (int py = ya; py <= yb; ++py)
      for (int px = xa; px <= xb; ++px) {
        int covered = 0;
        double w[3];
        for (int sy = 0; sy < 4; ++sy)
          for (int sx = 0; sx < 4; ++sx) {
            weights(x0_ + px + (sx + 0.5) / 4, y0_ + py + (sy + 0.5) / 4, w);
            // A sample exactly on a shared edge counts for both triangles. The coverage may then
            // exceed 1, which Row evens out.
            if (w[0] >= 0 && w[1] >= 0 && w[2] >= 0) ++covered;
          }
        if (covered == 0) continue;
        // The colour at the pixel's centre, or at the nearest point of the triangle.
        weights(x0_ + px + 0.5, y0_ + py + 0.5, w);
        double total = 0;
        // The centre of a partly covered pixel may lie outside the triangle. Negative shares are
        // set to 0 and the rest brought back to a sum of 1: 0.75, 0.5, -0.25 becomes 0.6, 0.4, 0.
        // The total cannot be 0, because shares that add up to 1 include a positive one.
        for (double& k : w) total += (k = std::max(k, 0.0));
        for (double& k : w) k /= total;
        uint32_t colour = 0;
        if (table) {
          const double t = w[0] * v[0].t + w[1] * v[1].t + w[2] * v[2].t;
          // Places t within the range of the table: with t0 = 0, t1 = 2 and 1025 entries, t = 0.5
          // gives s = 0.25 and entry 256. If the mesh has a single t, the first entry is used.
          const double s = t1 != t0 ? std::clamp((t - t0) / (t1 - t0), 0.0, 1.0) : 0;
          colour = (*table)[size_t(std::lround(s * double(table->size() - 1)))];
          if (colour == 0) continue;
        }
        float* sum = &sums_[(size_t(py) * size_t(width_) + size_t(px)) * 4];
        const float coverage = covered / 16.0f;
        for (int k = 0; k < 3; ++k) {
          const int shift = 16 - 8 * k;
          const double c = table ? double((colour >> shift) & 255)
                                 : w[0] * ((v[0].argb >> shift) & 255) + w[1] * ((v[1].argb >> shift) & 255) +
                                       w[2] * ((v[2].argb >> shift) & 255);
          sum[k] += coverage * float(c);
        }
        sum[3] += coverage;
      }
  }

 private:
  int x0_, y0_, width_, height_;
  std::vector<float> sums_;  // red, green, blue (0 ... 255) and coverage per pixel
};

}  // namespace

// Appends the triangles in the shading's own coordinates. False comes with a text in problem; data
// that ends early is no error, and the triangles read so far are kept.
bool ReadMeshTriangles(TPDFShading& shading, TPDFObject* object, std::vector<TMeshTriangle>& triangles,
                       std::string& problem) {
  if (TPDFIndRef* ref = PDFCast<TPDFIndRef>(object)) object = ref->GetTarget();
  TPDFStream* stream = PDFCast<TPDFStream>(object);
  if (!stream || !stream->GetDictionary()) {
    problem = "a mesh shading must be a stream";
    return false;
  }
  TPDFDictionary* dict = stream->GetDictionary();
  Layout layout;
  layout.coordinateBits = dict->GetInteger("BitsPerCoordinate", 0);
  layout.componentBits = dict->GetInteger("BitsPerComponent", 0);
  layout.flagBits = dict->GetInteger("BitsPerFlag", 0);
  // With functions each vertex holds just the function's input, whatever the number of components
  // in the colour space.
  layout.components = shading.Functions.empty() ? shading.colors.Components() : 1;
  if (!ValidBits(layout.coordinateBits, {1, 2, 4, 8, 12, 16, 24, 32}) ||
      !ValidBits(layout.componentBits, {1, 2, 4, 8, 12, 16}) ||
      (shading.Type != 5 && !ValidBits(layout.flagBits, {2, 4, 8}))) {
    problem = "unusable bit counts";
    return false;
  }
  TPDFArray* decode = PDFCast<TPDFArray>(dict->GetValue("Decode", true));
  // Two numbers for x, two for y and two per component are needed: 10 for three components, 6 with
  // a function. Extra entries are ignored, and an entry that is no finite number counts as 0.
  if (!decode || decode->GetCount() < 4 + 2 * layout.components) {
    problem = "unusable Decode";
    return false;
  }
  for (int32_t i = 0; i < 4 + 2 * layout.components; ++i) {
    TPDFNumeric* n = PDFCast<TPDFNumeric>(decode->GetItemResolved(i));
    layout.decode.push_back(n && std::isfinite(n->GetValue()) ? n->GetValue() : 0);
  }
  const std::string data = stream->Decode();
  BitReader bits(data);
  MeshReader mesh(shading, layout, bits);
  switch (shading.Type) {
    case 4:
      ReadFreeForm(mesh, bits, layout, triangles);
      break;
    case 5: {
      const int32_t perRow = dict->GetInteger("VerticesPerRow", 0);
      if (perRow < 2 || perRow > kMaxVerticesPerRow) {
        problem = "unusable VerticesPerRow";
        return false;
      }
      ReadLattice(mesh, bits, layout, perRow, triangles);
      break;
    }
    case 6:
    case 7:
      ReadPatches(mesh, bits, layout, shading.Type == 7, triangles);
      break;
    default:
      problem = "not a mesh shading";
      return false;
  }
  return true;
}

// Returns nullptr for an empty area or one with too many pixels, so the caller has to test the
// result.
std::unique_ptr<TPDFPixelSource> MakeMeshSource(TPDFShading& shading, const std::vector<TMeshTriangle>& triangles,
                                                const TPDFMatrix& shadingToDevice, int x0, int y0, int x1, int y1) {
  if (x1 <= x0 || y1 <= y0 || int64_t(x1 - x0) * int64_t(y1 - y0) > kMaxMeshPixels) return nullptr;
  auto source = std::make_unique<MeshSource>(x0, y0, x1, y1);
  std::vector<uint32_t> table;
  double t0 = 0, t1 = 1;
  if (!shading.Functions.empty()) {
    bool first = true;
    for (const TMeshTriangle& t : triangles)
      for (const TMeshVertex& v : t.v) {
        // The table spans just the t values that occur in the mesh, so its steps are as fine as
        // possible. Without triangles the range stays 0 to 1.
        t0 = first ? v.t : std::min(t0, v.t);
        t1 = first ? v.t : std::max(t1, v.t);
        first = false;
      }
    const int steps = shading.SampleBudget(kTableSize);
    table.resize(size_t(steps) + 1);
    for (int i = 0; i <= steps; ++i)
      if (!shading.ColorAt(t0 + (t1 - t0) * i / steps, 0, table[size_t(i)])) table[size_t(i)] = 0;
  }
  for (const TMeshTriangle& t : triangles) {
    // Works on a copy, because the triangles stay in shading space. Colour and t are carried over
    // unchanged.
    TMeshVertex v[3] = {t.v[0], t.v[1], t.v[2]};
    for (TMeshVertex& p : v) {
      const TPDFPoint d = TransformPoint(shadingToDevice, p.x, p.y);
      p.x = d.x;
      p.y = d.y;
    }
    source->Fill(v, table.empty() ? nullptr : &table, t0, t1);
  }
  return source;
}
