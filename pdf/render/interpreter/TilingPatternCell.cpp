#include "pdf/render/interpreter/TilingPatternCell.h"

#include <algorithm>
#include <cmath>

#include "pdf/core/objects/PDFObjects.h"
#include "pdf/render/device/TRasterDevice.h"
#include "pdf/render/graphics/TPDFPinxel.h"
#include "pdf/render/interpreter/VellixRenderer.h"

namespace {

// Tiling patterns drawn inside tiling patterns' cells, at most.
constexpr size_t kMaxCellNesting = 2;

bool ReadNumbers(TPDFDictionary* dict, std::string_view key, int count, double* out) {
  TPDFArray* array = PDFCast<TPDFArray>(dict->GetValue(key, true));
  return array && array->GetFiniteNumbers(count, out);
}

double ReadNumber(TPDFDictionary* dict, std::string_view key) {
  TPDFNumeric* n = PDFCast<TPDFNumeric>(dict->GetValue(key, true));
  return n && std::isfinite(n->GetValue()) ? n->GetValue() : 0;
}

class TilingSource : public TPDFPixelSource {
 public:
  // A cell whose pixels do not sit on the device's is sampled between its four nearest pixels.
  explicit TilingSource(std::shared_ptr<const TTilingCell> cell) : cell_(std::move(cell)) {}

  void Row(int y, int x, int count, uint32_t* out) override {
    for (int i = 0; i < count; ++i) {
      const TPDFPoint p = TransformPoint(cell_->deviceToCell, x + i + 0.5, y + 0.5);
      if (!std::isfinite(p.x) || !std::isfinite(p.y) || std::fabs(p.x) > 1e9 || std::fabs(p.y) > 1e9) {
        out[i] = 0;
        continue;
      }
      if (!cell_->smooth) {
        out[i] = At(int64_t(std::floor(p.x)), int64_t(std::floor(p.y)));
        continue;
      }
      const double fx = p.x - 0.5, fy = p.y - 0.5;
      const int64_t u = int64_t(std::floor(fx)), v = int64_t(std::floor(fy));
      const double wx = fx - double(u), wy = fy - double(v);
      const uint32_t c00 = At(u, v), c10 = At(u + 1, v), c01 = At(u, v + 1), c11 = At(u + 1, v + 1);
      uint32_t pixel = 0;
      for (int shift = 0; shift < 32; shift += 8) {
        const double top = ((c00 >> shift) & 255) * (1 - wx) + ((c10 >> shift) & 255) * wx;
        const double bottom = ((c01 >> shift) & 255) * (1 - wx) + ((c11 >> shift) & 255) * wx;
        pixel |= uint32_t(std::lround(top * (1 - wy) + bottom * wy)) << shift;
      }
      out[i] = pixel;
    }
  }

 private:
  uint32_t At(int64_t u, int64_t v) const {
    u %= cell_->width;
    v %= cell_->height;
    if (u < 0) u += cell_->width;
    if (v < 0) v += cell_->height;
    return cell_->pixels[size_t(v) * size_t(cell_->width) + size_t(u)];
  }

  std::shared_ptr<const TTilingCell> cell_;
};

// What a pattern that cannot be drawn paints: nothing.
class NothingSource : public TPDFPixelSource {
 public:
  void Row(int, int, int count, uint32_t* out) override { std::fill(out, out + count, 0u); }
};

// The cell's content drawn onto a bitmap of the given background; the cell's own drawing errors go to
// the page's error text.
platform::Bitmap DrawCell(TVellixRenderer& renderer, TPDFStream* pattern, const TPDFMatrix& patternToCell,
                          const double* bbox, double xStep, double yStep, bool repeatAround, int width, int height,
                          uint32_t background) {
  platform::Bitmap bitmap(width, height, platform::PixelFormat::Bgr24);
  bitmap.Fill(background);
  TPDFPinxel canvas;
  canvas.AttachCanvas(bitmap, renderer.settings);
  if (canvas.Mode() != pmFull) return bitmap;
  const TPDFMatrix savedCTM = renderer.CTM;
  const int reach = repeatAround ? 1 : 0;
  for (int j = -reach; j <= reach; ++j)
    for (int i = -reach; i <= reach; ++i) {
      TPDFMatrix copyToCell;
      MatrixMultiply(copyToCell, TranslationMatrix(i * xStep, j * yStep), patternToCell);
      // Each copy is clipped to its own BBox.
      const TPDFPoint corners[4] = {
          TransformPoint(copyToCell, bbox[0], bbox[1]), TransformPoint(copyToCell, bbox[2], bbox[1]),
          TransformPoint(copyToCell, bbox[2], bbox[3]), TransformPoint(copyToCell, bbox[0], bbox[3])};
      canvas.BeginPath();
      canvas.MoveTo(corners[0].x, corners[0].y);
      for (int k = 1; k < 4; ++k) canvas.LineTo(corners[k].x, corners[k].y);
      canvas.ClosePath();
      const TPDFClipRegion before = canvas.SaveClip();
      canvas.Clip(1);
      canvas.EndPath();
      renderer.CTM = copyToCell;
      renderer.UseSavedState = false;
      TRasterDevice device(canvas);
      renderer.RenderContent(device, pattern, true, {});
      canvas.RestoreClip(before);
    }
  renderer.CTM = savedCTM;
  canvas.Flush();
  return bitmap;
}

}  // namespace

std::unique_ptr<TPDFPixelSource> MakeTilingSource(TVellixRenderer& renderer, TPDFStream* pattern,
                                                  const TPDFMatrix& patternToDevice, uint32_t uncolouredArgb) {
  TPDFDictionary* dict = pattern ? pattern->GetDictionary() : nullptr;
  if (!dict) return nullptr;
  TTilingPatternWork& work = renderer.tilingPatterns;
  for (const TTilingPatternWork::Entry& e : work.cells)
    if (e.pattern == pattern && e.patternToDevice == patternToDevice && e.uncolouredArgb == uncolouredArgb)
      return std::make_unique<TilingSource>(e.cell);
  auto& inProgress = work.inProgress;
  // A cell that paints with its own pattern (or patterns nested too deep) would never end: the shape
  // it fills stays empty, as other readers leave it, and the page's note says so.
  if (std::find(inProgress.begin(), inProgress.end(), pattern) != inProgress.end()) {
    renderer.NoteError("A tiling pattern that paints with itself was left out");
    return std::make_unique<NothingSource>();
  }
  if (inProgress.size() >= kMaxCellNesting) {
    renderer.NoteError("Tiling patterns nested too deeply were left out");
    return std::make_unique<NothingSource>();
  }
  double bbox[4];
  if (!ReadNumbers(dict, "BBox", 4, bbox)) return nullptr;
  if (bbox[0] > bbox[2]) std::swap(bbox[0], bbox[2]);
  if (bbox[1] > bbox[3]) std::swap(bbox[1], bbox[3]);
  const double xStep = std::fabs(ReadNumber(dict, "XStep")), yStep = std::fabs(ReadNumber(dict, "YStep"));
  if (!(xStep > 0) || !(yStep > 0) || !(bbox[2] > bbox[0]) || !(bbox[3] > bbox[1])) return nullptr;
  double m[6];
  TPDFMatrix matrix;
  if (ReadNumbers(dict, "Matrix", 6, m)) matrix = {m[0], m[1], m[2], m[3], m[4], m[5]};
  TPDFMatrix toDevice;
  MatrixMultiply(toDevice, matrix, patternToDevice);

  // One cell spans the steps from the BBox's lower-left corner, at about the device's scale.
  const double scale = std::sqrt(std::fabs(toDevice.a * toDevice.d - toDevice.b * toDevice.c));
  if (!(scale > 0) || !std::isfinite(scale)) return nullptr;
  // A step that is a whole number of pixels up to rounding errors is that number.
  const int width = int(std::clamp(std::ceil(xStep * scale - 1e-6), 1.0, double(kMaxTilingCellSide)));
  const int height = int(std::clamp(std::ceil(yStep * scale - 1e-6), 1.0, double(kMaxTilingCellSide)));
  const double sx = width / xStep, sy = height / yStep;
  // Pattern space onto the cell's pixels, y down.
  TPDFMatrix patternToCell{sx, 0, 0, -sy, -bbox[0] * sx, height + bbox[1] * sy};
  TPDFMatrix deviceToPattern, deviceToCell;
  if (!InvertMatrix(toDevice, deviceToPattern)) return nullptr;
  MatrixMultiply(deviceToCell, deviceToPattern, patternToCell);
  bool repeatAround = bbox[2] - bbox[0] > xStep || bbox[3] - bbox[1] > yStep;
  bool smooth = true;
  // When cell pixels and device pixels have one size and direction, the cell is drawn at the device's
  // pixel phase, so that its edges are smoothed as the device would smooth them; the content then
  // wraps around the cell's sides.
  constexpr double kSame = 1e-9;
  if (std::fabs(deviceToCell.a - 1) < kSame && std::fabs(deviceToCell.d - 1) < kSame &&
      std::fabs(deviceToCell.b) < kSame && std::fabs(deviceToCell.c) < kSame) {
    const double dx = std::nearbyint(deviceToCell.e) - deviceToCell.e;
    const double dy = std::nearbyint(deviceToCell.f) - deviceToCell.f;
    smooth = false;
    if (dx != 0 || dy != 0) {
      patternToCell.e += dx;
      patternToCell.f += dy;
      deviceToCell.e += dx;
      deviceToCell.f += dy;
      repeatAround = true;
    }
  }

  // Drawn on white and on black: what the content leaves uncovered shows the background, which gives
  // each pixel's coverage.
  inProgress.push_back(pattern);
  const platform::Bitmap onWhite =
      DrawCell(renderer, pattern, patternToCell, bbox, xStep, yStep, repeatAround, width, height, 0xFFFFFFFFu);
  const platform::Bitmap onBlack =
      DrawCell(renderer, pattern, patternToCell, bbox, xStep, yStep, repeatAround, width, height, 0xFF000000u);
  inProgress.pop_back();

  const bool uncoloured = dict->GetInteger("PaintType", 1) == 2;
  auto cell = std::make_shared<TTilingCell>();
  cell->width = width;
  cell->height = height;
  cell->deviceToCell = deviceToCell;
  cell->smooth = smooth;
  cell->pixels.resize(size_t(width) * size_t(height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const uint32_t w = onWhite.GetPixel(x, y), b = onBlack.GetPixel(x, y);
      int coverage = 0;
      for (int shift = 0; shift < 24; shift += 8) coverage += 255 - int((w >> shift) & 255) + int((b >> shift) & 255);
      const uint32_t alpha = uint32_t(std::clamp(coverage / 3, 0, 255));
      uint32_t pixel = 0;
      if (uncoloured) {
        for (int shift = 0; shift < 24; shift += 8) pixel |= (((uncolouredArgb >> shift) & 255) * alpha / 255) << shift;
      } else {
        // On black the colour is already premultiplied by the coverage.
        for (int shift = 0; shift < 24; shift += 8) pixel |= std::min((b >> shift) & 255, alpha) << shift;
      }
      cell->pixels[size_t(y) * size_t(width) + size_t(x)] = pixel | (alpha << 24);
    }
  auto keptPixels = [&work] {
    size_t sum = 0;
    for (const TTilingPatternWork::Entry& e : work.cells) sum += e.cell->pixels.size();
    return sum;
  };
  while (!work.cells.empty() && (work.cells.size() >= TTilingPatternWork::kMaxCells ||
                                 keptPixels() + cell->pixels.size() > TTilingPatternWork::kMaxCellPixels))
    work.cells.erase(work.cells.begin());
  work.cells.push_back({pattern, patternToDevice, uncolouredArgb, cell});
  return std::make_unique<TilingSource>(std::move(cell));
}
