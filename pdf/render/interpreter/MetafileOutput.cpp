#include "pdf/render/interpreter/MetafileOutput.h"

#include <cmath>

#include "pdf/core/objects/PDFObjects.h"
#include "pdf/render/device/TMetafileDevice.h"
#include "pdf/render/interpreter/PageGeometry.h"
#include "pdf/render/interpreter/PrinterOutput.h"
#include "pdf/render/interpreter/VellixRenderer.h"

namespace {

// WMF counts in 16 bits; EMF keeps the same bound so that both outputs of a page agree.
constexpr double kMaxMetafileSide = 32767;

}  // namespace

void RenderMetafilePage(TVellixRenderer& r, const TPageGeometry& g) {
  const double s = r.resolution / 72;
  const double width = std::nearbyint(g.width * s), height = std::nearbyint(g.height * s);
  if (!(width >= 1 && height >= 1 && width <= kMaxMetafileSide && height <= kMaxMetafileSide)) {
    r.outputWidth = r.outputHeight = 10;
    r.errorText = "page too large to render at this resolution";
    return;
  }
  r.outputWidth = static_cast<int32_t>(width);
  r.outputHeight = static_cast<int32_t>(height);
  std::unique_ptr<TMetafileWriter> writer =
      NewMetafileWriter(r.outputKind == rkEMF, r.outputWidth, r.outputHeight, r.resolution);
  // The metafile starts as a white page, as the bitmap does.
  TPDFGenericShape sheet;
  sheet.MoveTo(0, 0);
  sheet.LineTo(width, 0);
  sheet.LineTo(width, height);
  sheet.LineTo(0, height);
  sheet.ClosePath();
  writer->Fill(sheet, 1, 0xFFFFFF);
  r.CTM = PageTurn(g);
  MatrixMultiply(r.CTM, r.CTM, TPDFMatrix{s, 0, 0, -s, 0, g.height * s});
  r.BaseCTM = r.CTM;
  TMetafileDevice device(*writer, r.outputWidth, r.outputHeight, r.settings);
  r.RenderContent(device, r.page, false, {});
  device.Finish();
  r.metafile = writer->Finish();
  if (writer->Truncated()) r.NoteError("the metafile grew too large; the page was cut short");
}
