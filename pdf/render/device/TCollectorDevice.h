#pragma once
// The outputs that draw nothing: text output hands the text of glyph runs and the placements of image
// XObjects to the text funnel; image-list output adds each image XObject drawn, with its corners on the
// page, to the image list.
#include "pdf/render/device/TPDFDevice.h"

struct TPDFImageList;

class TCollectorDevice : public TPDFDevice {
 public:
  // Text output when funnel is set, image-list output otherwise (list may be nullptr: nothing kept).
  TCollectorDevice(TPDFTextFunnel* funnel, TPDFImageList* list) : funnel_(funnel), list_(list) {}

  void SaveState() override {}
  void RestoreState() override {}
  void FillPath(const TPDFGenericShape&, int, const TDevicePaint&) override {}
  void StrokePath(const TPDFGenericShape&, const TDeviceStroke&, const TDevicePaint&) override {}
  void FillStrokePath(const TPDFGenericShape&, int, const TDevicePaint&, const TDeviceStroke&,
                      const TDevicePaint&) override {}
  void ClipPath(const TPDFGenericShape&, int) override {}
  void DrawImage(TPDFImageDecoder& image, const TDeviceImage& use) override;

  TPDFTextFunnel* TextFunnel() override { return funnel_; }
  bool Draws() const override { return false; }
  bool KeepsImageData() const override { return !funnel_; }

 private:
  TPDFTextFunnel* funnel_;
  TPDFImageList* list_;
};
