#pragma once
// The metafile outputs (WMF and EMF): the device calls written as metafile records through a
// TMetafileWriter, in output pixels. Glyph runs arrive as paths, so text is written as its outlines.
// GDI has no transparency: paints draw opaque and normal, and groups are left out. What a soft mask
// masks is drawn as the raster output draws it, into a layer of the page's size, and written as one
// picture (with its alpha in EMF, laid on white in WMF) when the state that set the mask ends. Pictures
// keep their own masks (as alpha where the format has it) and are
// written at no more than the output's resolution. Colours computed per pixel (shadings, pattern fills) become pictures
// within the clip and the filled path; a stroke with such a colour draws the plain colour that stands for it. Dashes
// are cut into their pieces here, so that every player draws them alike.
#include <memory>
#include <vector>

#include "pdf/render/device/TPDFDevice.h"
#include "pdf/render/graphics/TGDIPlusSettings.h"
#include "pdf/render/output/TMetafileWriter.h"

class TMetafileDevice : public TPDFDevice {
 public:
  // The page's size in output pixels bounds what per-pixel colours paint; pictures drawn here follow
  // the settings' quality modes, as on the raster output.
  TMetafileDevice(TMetafileWriter& writer, int width, int height, const TGDIPlusSettings& settings = {});

  void SaveState() override;
  void RestoreState() override;
  void FillPath(const TPDFGenericShape& path, int rule, const TDevicePaint& paint) override;
  void StrokePath(const TPDFGenericShape& path, const TDeviceStroke& stroke, const TDevicePaint& paint) override;
  void FillStrokePath(const TPDFGenericShape& path, int rule, const TDevicePaint& fill, const TDeviceStroke& stroke,
                      const TDevicePaint& strokePaint) override;
  void ClipPath(const TPDFGenericShape& path, int rule) override;
  void DrawImage(TPDFImageDecoder& image, const TDeviceImage& use) override;
  bool PaintsSources() const override { return true; }
  void PaintSource(TPDFPixelSource& source, const std::vector<TPDFPoint>& area, const TDevicePaint& paint) override;
  void BeginGroup(const TDeviceGroup& group) override;
  void EndGroup() override;
  bool MakesSoftMasks() const override;
  void BeginSoftMask(const TDeviceSoftMask& mask) override;
  void EndSoftMask() override;
  void ClearSoftMask() override;
  ~TMetafileDevice() override;
  // Writes what a soft mask still in force masks; call before the writer finishes.
  void Finish();

 private:
  // Drawing that goes to the masked layer: the mask's own content, and everything the mask masks.
  TPDFDevice* Layer() const;
  // The layer's pixels written as a picture; the layer ends.
  void FlushLayer();
  struct Box {
    double left, top, right, bottom;
  };
  // The source's pixels over the box (cut to the clip's box), as a picture; only inside the shape when
  // one is given (a metafile's clip may be no more than a rectangle).
  void SourcePicture(TPDFPixelSource& source, Box box, const TPDFGenericShape* shape = nullptr, int rule = 1);

  TMetafileWriter& writer_;
  TGDIPlusSettings settings_;
  // The box of the clip, kept per saved state: per-pixel colours are computed only inside it.
  Box clip_;
  std::vector<Box> savedClips_;
  int width_, height_;
  struct MaskedLayer;
  std::unique_ptr<MaskedLayer> layer_;
};

// The pen of a stroke in output pixels: the user-space width through the stroke's matrix, at least one
// pixel (PDF's thinnest line).
TMetafilePen MetafilePen(const TDeviceStroke& stroke, TColor color);
// The path cut into the pieces its dash pattern draws (open figures); the path itself without a usable
// pattern. Lengths are in user space and go through the stroke's matrix.
TPDFGenericShape DashedPath(const TPDFGenericShape& path, const TDeviceStroke& stroke);
