#include "pdf/render/graphics/TPDFPrinterTarget.h"

#include <cmath>

namespace {

// A sheet larger than this many pixels is not drawn (a printer that claims an absurd size or
// resolution must not exhaust memory).
constexpr double kMaxSheetPixels = double(int64_t(1) << 28);
constexpr double kMaxSheetSide = 60000;

int Pixels(double points, int dpi) { return static_cast<int>(std::lround(points * dpi / 72.0)); }

bool Ask(TPDFPrinterTarget& t) {
  if (!t.asked) {
    t.asked = true;
    t.known = false;
    if (t.printer.empty()) {
      t.error = "no printer given";
    } else if (platform::QueryPrinterSheet(t.printer, t.sheet, t.error)) {
      const double w = t.sheet.width * t.sheet.xdpi / 72.0, h = t.sheet.height * t.sheet.ydpi / 72.0;
      if (w < 1 || h < 1 || w > kMaxSheetSide || h > kMaxSheetSide || w * h > kMaxSheetPixels)
        t.error = "the printer's sheet is too large to draw at its resolution";
      else
        t.known = true;
    }
  }
  return t.known;
}

}  // namespace

TLocalCanvas* PrinterCanvas(TPDFPrinterTarget& t) {
  if (!Ask(t)) return nullptr;
  if (!t.canvas)
    t.canvas = std::make_unique<TLocalCanvas>(Pixels(t.sheet.width, t.sheet.xdpi), Pixels(t.sheet.height, t.sheet.ydpi),
                                              t.sheet.xdpi, t.sheet.ydpi);
  return t.canvas.get();
}

uintptr_t PrinterHandle(TPDFPrinterTarget& t) {
  if (!Ask(t)) return 0;
  if (t.useInformationContext) return t.deviceHandle;
  return reinterpret_cast<uintptr_t>(&t);
}

int PrinterPageWidth(TPDFPrinterTarget& t) {
  if (!Ask(t)) return 0;
  return std::max(0, Pixels(t.sheet.width - t.sheet.left - t.sheet.right, t.sheet.xdpi));
}

int PrinterPageHeight(TPDFPrinterTarget& t) {
  if (!Ask(t)) return 0;
  return std::max(0, Pixels(t.sheet.height - t.sheet.top - t.sheet.bottom, t.sheet.ydpi));
}

int PrinterResolutionX(TPDFPrinterTarget& t) { return Ask(t) ? t.sheet.xdpi : 0; }
int PrinterResolutionY(TPDFPrinterTarget& t) { return Ask(t) ? t.sheet.ydpi : 0; }
int PrinterOffsetX(TPDFPrinterTarget& t) { return Ask(t) ? Pixels(t.sheet.left, t.sheet.xdpi) : 0; }
int PrinterOffsetY(TPDFPrinterTarget& t) { return Ask(t) ? Pixels(t.sheet.top, t.sheet.ydpi) : 0; }

bool BeginPrintJob(TPDFPrinterTarget& t, const std::string& title, std::string& error) {
  if (!Ask(t)) {
    error = t.error;
    return false;
  }
  if (t.useInformationContext || t.job) {
    error = t.job ? "a print job is already open" : "the information context does not print";
    return false;
  }
  t.job = std::make_unique<TPrintJobDocument>();
  t.jobTitle = title.empty() ? std::string("Turnleaf") : title;
  return true;
}

bool PrintJobOpen(const TPDFPrinterTarget& t) { return t.job != nullptr; }

bool AddPrintedSheet(TPDFPrinterTarget& t, std::string& error) {
  if (!t.job || !t.canvas) {
    error = "no print job is open";
    return false;
  }
  if (!t.job->AddSheet(t.canvas->Sheet(), t.sheet.xdpi, t.sheet.ydpi)) {
    error = "the page could not be added to the print job";
    return false;
  }
  return true;
}

bool EndPrintJob(TPDFPrinterTarget& t, int& jobId, std::string& error) {
  jobId = 0;
  if (!t.job) {
    error = "no print job is open";
    return false;
  }
  std::unique_ptr<TPrintJobDocument> job = std::move(t.job);
  if (job->PageCount() == 0) return true;
  const std::string& document = job->Finish();
  if (document.empty()) {
    error = "the print job's document could not be made";
    return false;
  }
  return platform::SubmitPrintJob(t.printer, t.jobTitle, "application/pdf", document, jobId, error);
}

void AbortPrintJob(TPDFPrinterTarget& t) { t.job.reset(); }
