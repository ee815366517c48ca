#include "pdf/render/interpreter/PrinterOutput.h"

#include <algorithm>

#include "pdf/core/objects/PDFObjects.h"
#include "pdf/render/device/TRasterDevice.h"
#include "pdf/render/interpreter/PageGeometry.h"
#include "pdf/render/interpreter/VellixRenderer.h"

namespace {

// CTM := M x CTM: M applies to points first.
void Prepend(TPDFMatrix& ctm, const TPDFMatrix& m) { MatrixMultiply(ctm, m, ctm); }

}  // namespace

TPDFMatrix PrinterPlacement(const TPrinterPage& p, double W, double H, double resolution, uint8_t fitMode,
                            bool autoRotate) {
  const double k = 72 / resolution;
  const double PW = p.pageWidth, PH = p.pageHeight;
  const double width = p.physicalWidth, height = p.physicalHeight;
  const double OX = p.offsetX, OY = p.offsetY;
  TPDFMatrix ctm = kIdentityMatrix;
  Prepend(ctm, TranslationMatrix(-OX, height - OY));
  Prepend(ctm, TPDFMatrix{resolution / 72, 0, 0, -resolution / 72, 0, 0});
  const bool differ = (W > H && PW < PH) || (W < H && PW > PH);
  double S = 1;
  // Where the (scaled) page is centred on the printable area, in points.
  auto centred = [&](double pw, double ph, double& ox, double& oy) {
    ox = (W - pw * k) / 2 - OX * k;
    oy = (H - ph * k) / 2 - (height - ph - OY) * k;
  };
  if (fitMode == 1 || fitMode == 2) {
    const bool across = autoRotate && differ;
    const double sx = across ? PW * k / H : PW * k / W;
    const double sy = across ? PH * k / W : PH * k / H;
    S = std::min(sx, sy);
    if (fitMode == 2) S = std::min(S, 1.0);
    W *= S;
    H *= S;
    if (!autoRotate) {
      double ox, oy;
      centred(PW, PH, ox, oy);
      Prepend(ctm, TranslationMatrix(-ox, -oy));
    }
  }
  if (autoRotate) {
    double ox, oy;
    if (differ) {
      if (S != 1) {
        // Turned, the page's width runs down the sheet: each centring takes the other axis's offset.
        ox = (W - PH * k) / 2 - (height - OY - PH) * k;
        oy = (H - PW * k) / 2 - OX * k;
      } else {
        ox = (W - height * k) / 2;
        oy = (H - width * k) / 2;
      }
      Prepend(ctm, TPDFMatrix{0, 1, -1, 0, H - oy, -ox});
    } else {
      if (S != 1) {
        centred(PW, PH, ox, oy);
      } else {
        ox = (W - width * k) / 2;
        oy = (H - height * k) / 2;
      }
      Prepend(ctm, TranslationMatrix(-ox, -oy));
    }
  }
  if (!autoRotate && fitMode == 0) Prepend(ctm, TranslationMatrix(0, height * k - H));
  if (S != 1) Prepend(ctm, TPDFMatrix{S, 0, 0, S, 0, 0});
  return ctm;
}

TPDFMatrix PageTurn(const TPageGeometry& g) {
  const double W = g.width, H = g.height;
  TPDFMatrix turn = kIdentityMatrix;
  if (g.rotation == 90) turn = {0, -1, 1, 0, 0, H};
  if (g.rotation == 180) turn = {-1, 0, 0, -1, W, H};
  if (g.rotation == 270) turn = {0, 1, -1, 0, W, 0};
  TPDFMatrix m = TranslationMatrix(-g.x1, -g.y1);
  MatrixMultiply(m, m, turn);
  return m;
}

void RenderPrinterPage(TVellixRenderer& r, const TPageGeometry& g) {
  TLocalCanvas* canvas = r.printer.target ? PrinterCanvas(*r.printer.target) : nullptr;
  platform::Bitmap* sheet = canvas ? &canvas->Sheet() : nullptr;
  if (!sheet || sheet->Empty()) {
    r.outputWidth = r.outputHeight = 10;
    r.errorText = std::string(kPrinterOutputNotAvailable);
    return;
  }
  TPDFPrinterTarget& target = *r.printer.target;
  TPrinterPage page;
  page.pageWidth = PrinterPageWidth(target);
  page.pageHeight = PrinterPageHeight(target);
  page.physicalWidth = sheet->Width();
  page.physicalHeight = sheet->Height();
  page.offsetX = PrinterOffsetX(target);
  page.offsetY = PrinterOffsetY(target);
  r.outputWidth = page.physicalWidth;
  r.outputHeight = page.physicalHeight;
  sheet->Fill(0xFFFFFFFFu);
  r.CTM = PrinterPlacement(page, g.width, g.height, r.resolution, r.printer.fitMode, r.printer.autoRotate);
  MatrixMultiply(r.CTM, PageTurn(g), r.CTM);
  // The placement is in the printer's device space, whose origin is the printable area's corner; the
  // sheet's pixels start at the paper's edge.
  MatrixMultiply(r.CTM, r.CTM, TranslationMatrix(page.offsetX, page.offsetY));
  TPDFPinxel pinxel;
  pinxel.AttachCanvas(*sheet, r.settings);
  r.BaseCTM = r.CTM;
  TRasterDevice device(pinxel);
  r.RenderContent(device, r.page, false, {});
  pinxel.Flush();
  if (PrintJobOpen(target)) {
    std::string error;
    if (!AddPrintedSheet(target, error)) r.NoteError(error);
  }
}
