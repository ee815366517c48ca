#include "pdf/render/graphics/TPDFPrinterTarget.h"

platform::Bitmap* PrinterCanvas(TPDFPrinterTarget&) { return nullptr; }

uintptr_t PrinterHandle(const TPDFPrinterTarget&) { return 0; }

int PrinterPageWidth(const TPDFPrinterTarget&) { return 0; }

int PrinterPageHeight(const TPDFPrinterTarget&) { return 0; }
