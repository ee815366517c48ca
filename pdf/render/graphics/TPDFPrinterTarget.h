#pragma once
// The drawing surface of the renderer's printer output: a page laid out at a printer's resolution.
// No printer is connected to the renderer yet (nothing selects the printer output), so a target never
// holds one: it offers no canvas, handle 0 and a page of 0 x 0 pixels, and a renderer asked for printer
// output reports kPrinterOutputNotAvailable as its error instead of drawing.
#include <cstdint>
#include <string_view>

#include "platform/graphics/bitmap.h"

inline constexpr std::string_view kPrinterOutputNotAvailable = "printer output is not available";

struct TPDFPrinterTarget {
  // Set by callers for the printer to come; no printer reads them yet.
  uintptr_t deviceHandle = 0;
  bool useInformationContext = false;
};

// The canvas to draw on: none without a printer.
platform::Bitmap* PrinterCanvas(TPDFPrinterTarget& target);
// The device handle: 0 without a printer.
uintptr_t PrinterHandle(const TPDFPrinterTarget& target);
// The printer's page size in device pixels: 0 without a printer.
int PrinterPageWidth(const TPDFPrinterTarget& target);
int PrinterPageHeight(const TPDFPrinterTarget& target);
