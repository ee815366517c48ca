#pragma once
// The printer output: the page placed on the printer's page (fitted, shrunk or turned to the paper
// as asked) and drawn onto the printer target's canvas. A target without a printer has no canvas;
// the renderer then reports kPrinterOutputNotAvailable.
#include <cstdint>

#include "pdf/render/graphics/TPDFMatrix.h"
#include "pdf/render/graphics/TPDFPrinterTarget.h"

class TVellixRenderer;
struct TPageGeometry;

struct TPrinterOutput {
  TPDFPrinterTarget* target = nullptr;  // not owned
  uint8_t fitMode = 0;                  // 0 none, 1 fit to the page, 2 shrink only
  bool autoRotate = false;
};

// The printer's page in device pixels: the printable area and the physical sheet with the printable
// area's offset on it.
struct TPrinterPage {
  int pageWidth = 0, pageHeight = 0;
  int physicalWidth = 0, physicalHeight = 0;
  int offsetX = 0, offsetY = 0;
};

// From points of the turned page (origin at its lower left, width W, height H) to device pixels.
TPDFMatrix PrinterPlacement(const TPrinterPage& printer, double W, double H, double resolution, uint8_t fitMode,
                            bool autoRotate);

// The turn of the page and the move of its box to the origin (from user space to turned page points).
TPDFMatrix PageTurn(const TPageGeometry& g);

// Renders the renderer's page to its printer target.
void RenderPrinterPage(TVellixRenderer& renderer, const TPageGeometry& g);
