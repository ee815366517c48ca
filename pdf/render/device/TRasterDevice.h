#pragma once
// The raster output: the device calls drawn onto a bitmap through the Cairo canvas (TPDFPinxel).
#include <vector>

#include "pdf/render/device/TPDFDevice.h"
#include "pdf/render/graphics/TGlyphMaskCache.h"
#include "pdf/render/graphics/TPDFPinxel.h"

class TRasterDevice : public TPDFDevice {
 public:
  // Glyphs are drawn from `glyphs` when given (it must outlive the device), else filled as paths.
  explicit TRasterDevice(TPDFPinxel& canvas, TGlyphMaskCache* glyphs = nullptr) : canvas_(canvas), glyphs_(glyphs) {}

  TPDFPinxel& Canvas() { return canvas_; }

  void SaveState() override;
  void RestoreState() override;
  void FillPath(const TPDFGenericShape& path, int rule, const TDevicePaint& paint) override;
  void StrokePath(const TPDFGenericShape& path, const TDeviceStroke& stroke, const TDevicePaint& paint) override;
  void FillStrokePath(const TPDFGenericShape& path, int rule, const TDevicePaint& fill, const TDeviceStroke& stroke,
                      const TDevicePaint& strokePaint) override;
  void ClipPath(const TPDFGenericShape& path, int rule) override;
  void DrawImage(TPDFImageDecoder& image, const TDeviceImage& use) override;
  bool FillGlyph(const TDeviceGlyph& glyph, const TDevicePaint& paint) override;
  bool PaintsSources() const override { return canvas_.Mode() == pmFull; }
  void PaintSource(TPDFPixelSource& source, const std::vector<TPDFPoint>& area, const TDevicePaint& paint) override;
  // Every group is drawn isolated: a non-isolated group's backdrop only matters to its blend modes.
  void BeginGroup(const TDeviceGroup& group) override;
  void EndGroup() override;
  bool MakesSoftMasks() const override { return canvas_.Mode() == pmFull; }
  void BeginSoftMask(const TDeviceSoftMask& mask) override;
  void EndSoftMask() override;
  void ClearSoftMask() override { canvas_.SetSoftMask(nullptr); }

 private:
  void Replay(const TPDFGenericShape& path);
  void ApplyStroke(const TDeviceStroke& stroke, const TDevicePaint& paint);
  void ApplyFill(int rule, const TDevicePaint& paint);

  TPDFPinxel& canvas_;
  TGlyphMaskCache* glyphs_ = nullptr;
  std::vector<TPDFClipRegion> clips_;
  std::vector<TDeviceGroup> groups_;
  // The soft mask in force at each save, and the masks being drawn.
  std::vector<TPDFSoftMask> savedMasks_;
  std::vector<TDeviceSoftMask> masks_;
};
