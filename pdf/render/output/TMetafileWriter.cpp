#include "pdf/render/output/TMetafileWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "pdf/render/output/TEMFWriter.h"
#include "pdf/render/output/TWMFWriter.h"

std::unique_ptr<TMetafileWriter> NewMetafileWriter(bool enhanced, int width, int height, double dpi, size_t maxBytes) {
  if (enhanced) return std::make_unique<TEMFWriter>(width, height, dpi, maxBytes);
  return std::make_unique<TWMFWriter>(width, height, dpi, maxBytes);
}

namespace metafile {

void Put16(std::string& out, int v) {
  const uint16_t u = static_cast<uint16_t>(v);
  out += char(u & 0xFF);
  out += char(u >> 8);
}

void Put32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out += char((v >> (8 * i)) & 0xFF);
}

void PutFloat(std::string& out, float v) {
  uint32_t u = 0;
  std::memcpy(&u, &v, 4);
  Put32(out, u);
}

void AppendDib(std::string& out, const platform::Bitmap& picture, bool alpha, size_t& headerSize, size_t& bitsSize) {
  const int w = picture.Width(), h = picture.Height();
  const bool argb = picture.Format() == platform::PixelFormat::Argb32;
  const bool keepAlpha = alpha && argb;
  const int bytesPerPixel = keepAlpha ? 4 : 3;
  const size_t row = (size_t(w) * bytesPerPixel + 3) & ~size_t(3);
  headerSize = 40;
  bitsSize = row * size_t(h);
  Put32(out, 40);
  Put32(out, static_cast<uint32_t>(w));
  Put32(out, static_cast<uint32_t>(h));  // positive: the last row first
  Put16(out, 1);
  Put16(out, bytesPerPixel * 8);
  Put32(out, 0);  // BI_RGB
  Put32(out, static_cast<uint32_t>(bitsSize));
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, 0);
  const platform::Bitmap* source = &picture;
  platform::Bitmap converted;
  if (!argb && picture.Format() != platform::PixelFormat::Bgr24) {
    converted = picture.ConvertTo(platform::PixelFormat::Argb32);
    source = &converted;
  }
  const bool sourceArgb = source->Format() == platform::PixelFormat::Argb32;
  std::string line(row, '\0');
  for (int y = h - 1; y >= 0; --y) {
    const uint8_t* p = source->Scanline(y);
    for (int x = 0; x < w; ++x) {
      uint8_t b, g, r, a = 255;
      if (sourceArgb) {
        b = p[4 * x];
        g = p[4 * x + 1];
        r = p[4 * x + 2];
        a = p[4 * x + 3];
      } else {
        b = p[3 * x];
        g = p[3 * x + 1];
        r = p[3 * x + 2];
      }
      char* q = &line[size_t(x) * bytesPerPixel];
      if (keepAlpha) {
        // Premultiplied, as the blend of a per-pixel alpha expects.
        q[0] = char(b * a / 255);
        q[1] = char(g * a / 255);
        q[2] = char(r * a / 255);
        q[3] = char(a);
      } else {
        // On white: what the picture looks like on a fresh page.
        q[0] = char((b * a + 255 * (255 - a)) / 255);
        q[1] = char((g * a + 255 * (255 - a)) / 255);
        q[2] = char((r * a + 255 * (255 - a)) / 255);
      }
    }
    out += line;
  }
}

namespace {

// Pieces a curve is cut into: enough that the chord stays within a tenth of a pixel of the curve.
int CurveSteps(const TPDFPoint& p0, const TPDFPoint& p1, const TPDFPoint& p2, const TPDFPoint& p3) {
  const double d = std::hypot(p1.x - p0.x, p1.y - p0.y) + std::hypot(p2.x - p1.x, p2.y - p1.y) +
                   std::hypot(p3.x - p2.x, p3.y - p2.y);
  if (!std::isfinite(d)) return 1;
  return std::clamp(static_cast<int>(std::ceil(std::sqrt(d * 2))), 1, 64);
}

}  // namespace

std::vector<std::vector<TPDFPoint>> FlattenPath(const TPDFGenericShape& path, std::vector<bool>* closed) {
  std::vector<std::vector<TPDFPoint>> figures;
  if (closed) closed->clear();
  TPDFPoint current{0, 0}, start{0, 0};
  // A segment after a closed figure starts a new one at the closed figure's start.
  bool newFigure = true;
  auto figure = [&]() -> std::vector<TPDFPoint>& {
    if (newFigure) {
      newFigure = false;
      figures.push_back({current});
      if (closed) closed->push_back(false);
    }
    return figures.back();
  };
  for (int i = 0; i < path.Count(); ++i) {
    const TPDFShapeCommand& c = path.Command(i);
    const auto& v = c.coords;
    switch (c.kind) {
      case sckMoveTo:
        current = start = {v[0], v[1]};
        newFigure = true;
        figure();
        break;
      case sckLineTo:
        current = {v[0], v[1]};
        figure().push_back(current);
        break;
      case sckCurveTo:
      case sckQuadCurveTo: {
        TPDFPoint p1{v[0], v[1]}, p2{v[2], v[3]}, p3{v[4], v[5]};
        if (c.kind == sckQuadCurveTo) {
          // The cubic of the same quadratic.
          const TPDFPoint q{v[0], v[1]}, e{v[2], v[3]};
          p1 = {current.x + 2.0 / 3 * (q.x - current.x), current.y + 2.0 / 3 * (q.y - current.y)};
          p2 = {e.x + 2.0 / 3 * (q.x - e.x), e.y + 2.0 / 3 * (q.y - e.y)};
          p3 = e;
        }
        const TPDFPoint p0 = current;
        const int n = CurveSteps(p0, p1, p2, p3);
        std::vector<TPDFPoint>& f = figure();
        for (int k = 1; k <= n; ++k) {
          const double t = double(k) / n, u = 1 - t;
          f.push_back({u * u * u * p0.x + 3 * u * u * t * p1.x + 3 * u * t * t * p2.x + t * t * t * p3.x,
                       u * u * u * p0.y + 3 * u * u * t * p1.y + 3 * u * t * t * p2.y + t * t * t * p3.y});
        }
        current = p3;
        break;
      }
      case sckClosePath:
        if (!figures.empty()) {
          if (closed) closed->back() = true;
          current = start;
          newFigure = true;
        }
        break;
      default:
        break;
    }
  }
  return figures;
}

}  // namespace metafile
