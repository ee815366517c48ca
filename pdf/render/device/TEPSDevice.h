#pragma once
// The EPS output: the device calls written as PostScript through the EPS writer. The writer's space
// is the page's user space (the renderer's output space for EPS), so paths are written as they come;
// strokes and images set the matrix of their user space for the length of their own command.
// PostScript has no transparency: alpha, blend modes, groups and soft masks are drawn as if opaque
// and normal, which is the stand-in a level 3 printer shows too.
#include "pdf/render/device/TPDFDevice.h"
#include "pdf/render/output/VellixEPS.h"

class TEPSDevice : public TPDFDevice {
 public:
  explicit TEPSDevice(TPDFEPSExport& writer) : writer_(writer) {}
  // Closes the saves the content left open, so that the text stays balanced.
  ~TEPSDevice() override;

  void SaveState() override;
  void RestoreState() override;
  void FillPath(const TPDFGenericShape& path, int rule, const TDevicePaint& paint) override;
  void StrokePath(const TPDFGenericShape& path, const TDeviceStroke& stroke, const TDevicePaint& paint) override;
  void FillStrokePath(const TPDFGenericShape& path, int rule, const TDevicePaint& fill, const TDeviceStroke& stroke,
                      const TDevicePaint& strokePaint) override;
  void ClipPath(const TPDFGenericShape& path, int rule) override;
  void DrawImage(TPDFImageDecoder& image, const TDeviceImage& use) override;

 private:
  void WritePath(const TPDFGenericShape& path);
  void WriteStroke(const TDeviceStroke& stroke, const TDevicePaint& paint);
  void Color(const TDevicePaint& paint);

  TPDFEPSExport& writer_;
  int open_ = 0;
};
