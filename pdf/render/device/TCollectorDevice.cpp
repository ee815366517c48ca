#include "pdf/render/device/TCollectorDevice.h"

#include "pdf/core/facade/TPDFRenderServices.h"
#include "pdf/render/image/VellixImageDecoder.h"
#include "pdf/render/interpreter/TPDFImageList.h"

void TCollectorDevice::DrawImage(TPDFImageDecoder& image, const TDeviceImage& use) {
  // Inline images have no object to name: neither output lists them.
  if (use.inlineImage) return;
  const TPDFMatrix& m = use.ctm;
  if (funnel_) {
    TPDFTextFunnelImage placed;
    placed.name = use.name;
    placed.reference = use.identifier;
    const TPDFPoint corners[4] = {TransformPoint(m, 0, 1), TransformPoint(m, 1, 1), TransformPoint(m, 1, 0),
                                  TransformPoint(m, 0, 0)};
    for (int i = 0; i < 4; ++i) placed.corners[i] = {corners[i].x, corners[i].y};
    funnel_->AddImage(placed);
    return;
  }
  if (list_ && image.Decoded()) AppendImageListItem(*list_, ImageListItemOf(image, m));
}
