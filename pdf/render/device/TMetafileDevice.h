#pragma once
// The metafile outputs (WMF and EMF): the device calls written as metafile records through a
// TMetafileWriter, in output pixels. Glyph runs arrive as paths, so text is written as its outlines.
// GDI has no transparency: paints draw opaque and normal, groups and soft masks are left out (their
// content draws unmasked), and colours computed per pixel (shadings, patterns) paint the plain colour
// that stands for them. Dashes are cut into their pieces here, so that every player draws them alike.
#include "pdf/render/device/TPDFDevice.h"
#include "pdf/render/output/TMetafileWriter.h"

class TMetafileDevice : public TPDFDevice {
 public:
  explicit TMetafileDevice(TMetafileWriter& writer) : writer_(writer) {}

  void SaveState() override { writer_.SaveDC(); }
  void RestoreState() override { writer_.RestoreDC(); }
  void FillPath(const TPDFGenericShape& path, int rule, const TDevicePaint& paint) override;
  void StrokePath(const TPDFGenericShape& path, const TDeviceStroke& stroke, const TDevicePaint& paint) override;
  void FillStrokePath(const TPDFGenericShape& path, int rule, const TDevicePaint& fill, const TDeviceStroke& stroke,
                      const TDevicePaint& strokePaint) override;
  void ClipPath(const TPDFGenericShape& path, int rule) override;
  void DrawImage(TPDFImageDecoder& image, const TDeviceImage& use) override;

 private:
  TMetafileWriter& writer_;
};

// The pen of a stroke in output pixels: the user-space width through the stroke's matrix, at least one
// pixel (PDF's thinnest line).
TMetafilePen MetafilePen(const TDeviceStroke& stroke, TColor color);
// The path cut into the pieces its dash pattern draws (open figures); the path itself without a usable
// pattern. Lengths are in user space and go through the stroke's matrix.
TPDFGenericShape DashedPath(const TPDFGenericShape& path, const TDeviceStroke& stroke);
