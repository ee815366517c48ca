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
  // A non-isolated group composited plainly is drawn straight onto its backdrop, so that its blend
  // modes see that backdrop; one composited normally with an alpha or a mask starts as a copy of its
  // backdrop; every other group is drawn apart, as if isolated. In a knockout group a plain colour
  // paint replaces what the group holds under its shape instead of covering it.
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
  // The canvas blend for a paint: the knockout operator for plain colours in a knockout group.
  int BlendFor(const TDevicePaint& paint) const;

  struct OpenGroup {
    TDeviceGroup group;
    bool drawnApart = true;  // false: the content went straight onto the backdrop
    TPDFSoftMask outerMask;  // the mask in force outside, applied to the group as a whole
  };

  TPDFPinxel& canvas_;
  TGlyphMaskCache* glyphs_ = nullptr;
  std::vector<TPDFClipRegion> clips_;
  std::vector<OpenGroup> groups_;
  // The soft mask in force at each save, and the masks being drawn.
  std::vector<TPDFSoftMask> savedMasks_;
  std::vector<TDeviceSoftMask> masks_;
};
