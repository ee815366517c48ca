#include "pdf/render/shading/ShadingPixelSources.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "pdf/render/shading/TPDFShading.h"

namespace {

// Colours of a one-input shading sampled at this many steps along its domain; neighbouring samples
// are blended, so a long gradient shows no bands.
constexpr int kTableSize = 1024;
// Samples of a function-based shading per side of its domain at most.
constexpr int kMaxGridSide = 256;

uint32_t Blend(uint32_t a, uint32_t b, double f) {
  if (a == 0 || b == 0) return f < 0.5 ? a : b;  // a colour left out is not blended into its neighbour
  uint32_t out = 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    const double ca = (a >> shift) & 255, cb = (b >> shift) & 255;
    out |= uint32_t(std::lround(ca + (cb - ca) * f)) << shift;
  }
  return out;
}

class ShadingSource : public TPDFPixelSource {
 public:
  ShadingSource(TPDFShading& shading, const TPDFMatrix& deviceToShading, bool withBackground)
      : shading_(shading),
        toShading_(deviceToShading),
        outside_(withBackground && shading.HasBackground ? shading.Background : 0) {}

  void Row(int y, int x, int count, uint32_t* out) override {
    for (int i = 0; i < count; ++i) {
      const TPDFPoint p = TransformPoint(toShading_, x + i + 0.5, y + 0.5);
      if (shading_.HasBBox &&
          (p.x < shading_.BBox[0] || p.x > shading_.BBox[2] || p.y < shading_.BBox[1] || p.y > shading_.BBox[3])) {
        out[i] = 0;
        continue;
      }
      out[i] = ColorAt(p);
    }
  }

 protected:
  virtual uint32_t ColorAt(const TPDFPoint& p) = 0;

  TPDFShading& shading_;
  TPDFMatrix toShading_;
  uint32_t outside_;
};

// Kinds 2 and 3: a colour table over the parameter s, 0 at the start and 1 at the end of the domain.
class ParametricSource : public ShadingSource {
 public:
  ParametricSource(TPDFShading& shading, const TPDFMatrix& deviceToShading, bool withBackground,
                   TShadingTable* keptTable)
      : ShadingSource(shading, deviceToShading, withBackground), steps_(shading.SampleBudget(kTableSize)) {
    if (keptTable && keptTable->size() == size_t(steps_) + 1) {
      table_ = *keptTable;
      return;
    }
    table_.resize(size_t(steps_) + 1);
    const double t0 = shading.Domain[0], t1 = shading.Domain[1];
    for (int i = 0; i <= steps_; ++i) {
      uint32_t argb = 0;
      if (!shading.ColorAt(t0 + (t1 - t0) * i / steps_, 0, argb)) argb = 0;
      table_[size_t(i)] = argb;
    }
    if (keptTable) *keptTable = table_;
  }

 protected:
  uint32_t ColorOfParameter(double s) {
    if (!std::isfinite(s)) return outside_;
    if (s < 0) {
      if (!shading_.Extend[0]) return outside_;
      s = 0;
    } else if (s > 1) {
      if (!shading_.Extend[1]) return outside_;
      s = 1;
    }
    const double at = s * steps_;
    const int i = std::min(int(at), steps_ - 1);
    return Blend(table_[size_t(i)], table_[size_t(i) + 1], at - i);
  }

  int steps_;
  TShadingTable table_;
};

class AxialSource : public ParametricSource {
 public:
  using ParametricSource::ParametricSource;

 protected:
  uint32_t ColorAt(const TPDFPoint& p) override {
    const double* c = shading_.Coords;
    const double dx = c[2] - c[0], dy = c[3] - c[1];
    const double length2 = dx * dx + dy * dy;
    if (!(length2 > 0)) return outside_;
    return ColorOfParameter(((p.x - c[0]) * dx + (p.y - c[1]) * dy) / length2);
  }
};

// The circles of a radial shading run from (x0, y0, r0) at s = 0 to (x1, y1, r1) at s = 1; a point takes
// the colour of the largest s whose circle passes through it with a radius of at least 0, among the s
// that the extension allows.
class RadialSource : public ParametricSource {
 public:
  using ParametricSource::ParametricSource;

 protected:
  bool Allowed(double s) const {
    const double* c = shading_.Coords;
    if (c[2] + s * (c[5] - c[2]) < 0) return false;
    return (s >= 0 || shading_.Extend[0]) && (s <= 1 || shading_.Extend[1]);
  }

  uint32_t ColorAt(const TPDFPoint& p) override {
    const double* c = shading_.Coords;
    const double cdx = c[3] - c[0], cdy = c[4] - c[1], dr = c[5] - c[2];
    const double px = p.x - c[0], py = p.y - c[1];
    // |p - centre(s)| = radius(s):  a s^2 - 2 b s + k = 0
    const double a = cdx * cdx + cdy * cdy - dr * dr;
    const double b = px * cdx + py * cdy + c[2] * dr;
    const double k = px * px + py * py - c[2] * c[2];
    if (std::fabs(a) < 1e-12 * std::max(1.0, cdx * cdx + cdy * cdy + dr * dr)) {
      if (b == 0) return outside_;
      const double s = k / (2 * b);
      return Allowed(s) ? ColorOfParameter(s) : outside_;
    }
    const double discriminant = b * b - a * k;
    if (discriminant < 0) return outside_;
    const double root = std::sqrt(discriminant);
    double s1 = (b + root) / a, s2 = (b - root) / a;
    if (s1 < s2) std::swap(s1, s2);
    if (Allowed(s1)) return ColorOfParameter(s1);
    if (Allowed(s2)) return ColorOfParameter(s2);
    return outside_;
  }
};

// Kind 1: the function sampled on a grid over its domain, blended between the grid's points.
class FunctionSource : public ShadingSource {
 public:
  FunctionSource(TPDFShading& shading, const TPDFMatrix& deviceToDomain, const TPDFMatrix& domainToDevice,
                 bool withBackground)
      : ShadingSource(shading, deviceToDomain, withBackground) {
    const double* d = shading.Domain;
    const double xLength = std::hypot(domainToDevice.a, domainToDevice.b) * (d[1] - d[0]);
    const double yLength = std::hypot(domainToDevice.c, domainToDevice.d) * (d[3] - d[2]);
    auto side = [](double length) {
      return std::isfinite(length) ? std::clamp(int(std::min(length, 1e6) / 2) + 2, 2, kMaxGridSide) : kMaxGridSide;
    };
    columns_ = side(xLength);
    rows_ = side(yLength);
    const int budget = shading.SampleBudget(kMaxGridSide * kMaxGridSide);
    while (columns_ * rows_ > budget && (columns_ > 2 || rows_ > 2)) {
      columns_ = std::max(2, columns_ / 2);
      rows_ = std::max(2, rows_ / 2);
    }
    grid_.resize(size_t(columns_) * size_t(rows_));
    for (int j = 0; j < rows_; ++j)
      for (int i = 0; i < columns_; ++i) {
        uint32_t argb = 0;
        const double u = d[0] + (d[1] - d[0]) * i / (columns_ - 1), v = d[2] + (d[3] - d[2]) * j / (rows_ - 1);
        if (!shading.ColorAt(u, v, argb)) argb = 0;
        grid_[size_t(j) * size_t(columns_) + size_t(i)] = argb;
      }
  }

  void Row(int y, int x, int count, uint32_t* out) override {
    const double* d = shading_.Domain;
    for (int n = 0; n < count; ++n) {
      const TPDFPoint p = TransformPoint(toShading_, x + n + 0.5, y + 0.5);  // domain space
      if (shading_.HasBBox) {
        const TPDFPoint s = TransformPoint(shading_.Matrix, p);
        if (s.x < shading_.BBox[0] || s.x > shading_.BBox[2] || s.y < shading_.BBox[1] || s.y > shading_.BBox[3]) {
          out[n] = 0;
          continue;
        }
      }
      if (!(p.x >= d[0] && p.x <= d[1] && p.y >= d[2] && p.y <= d[3])) {
        out[n] = outside_;
        continue;
      }
      const double fx = (p.x - d[0]) / (d[1] - d[0]) * (columns_ - 1);
      const double fy = (p.y - d[2]) / (d[3] - d[2]) * (rows_ - 1);
      if (!std::isfinite(fx) || !std::isfinite(fy)) {
        out[n] = outside_;
        continue;
      }
      const int i = std::clamp(int(fx), 0, columns_ - 2), j = std::clamp(int(fy), 0, rows_ - 2);
      const uint32_t* row0 = &grid_[size_t(j) * size_t(columns_)];
      const uint32_t* row1 = row0 + columns_;
      const uint32_t top = Blend(row0[i], row0[i + 1], fx - i), bottom = Blend(row1[i], row1[i + 1], fx - i);
      out[n] = Blend(top, bottom, fy - j);
    }
  }

 protected:
  uint32_t ColorAt(const TPDFPoint&) override { return 0; }

 private:
  int columns_ = 2, rows_ = 2;
  std::vector<uint32_t> grid_;
};

}  // namespace

std::unique_ptr<TPDFPixelSource> MakeShadingSource(TPDFShading& shading, const TPDFMatrix& shadingToDevice,
                                                   bool withBackground, TShadingTable* keptTable) {
  if (shading.Type == 1) {
    TPDFMatrix domainToDevice, deviceToDomain;
    MatrixMultiply(domainToDevice, shading.Matrix, shadingToDevice);
    if (!InvertMatrix(domainToDevice, deviceToDomain)) return nullptr;
    return std::make_unique<FunctionSource>(shading, deviceToDomain, domainToDevice, withBackground);
  }
  TPDFMatrix deviceToShading;
  if (!InvertMatrix(shadingToDevice, deviceToShading)) return nullptr;
  if (shading.Type == 2) return std::make_unique<AxialSource>(shading, deviceToShading, withBackground, keptTable);
  if (shading.Type == 3) return std::make_unique<RadialSource>(shading, deviceToShading, withBackground, keptTable);
  return nullptr;
}
