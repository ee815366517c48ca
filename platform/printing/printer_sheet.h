#pragma once
// What a printer's page looks like: the default sheet of a CUPS destination (a queue, an IPP printer's
// URI) or of a PPD file, and print jobs sent to a destination.
#include <string>
#include <string_view>

namespace platform {

struct PrinterSheet {
  std::string media;  // the sheet's name as the printer gives it ("Letter", "iso_a4_210x297mm")
  // The sheet in points (1/72 inch) and the margins the printer cannot print on.
  double width = 0, height = 0;
  double left = 0, top = 0, right = 0, bottom = 0;
  // Dots per inch across and down.
  int xdpi = 0, ydpi = 0;
};

// The destination names a PPD file (a path ending ".ppd"), an IPP printer ("ipp://", "ipps://") or a
// CUPS queue. Its default sheet and resolution; false with the reason when it cannot be asked.
bool QueryPrinterSheet(const std::string& destination, PrinterSheet& sheet, std::string& error);

// The defaults of a PPD file's text: the default PageSize with its PaperDimension and ImageableArea, the
// DefaultResolution. False with the reason when one of them is missing or not a number.
bool ParsePpdSheet(std::string_view ppd, PrinterSheet& sheet, std::string& error);

// Sends one document of the MIME type `format` to the destination as a job; jobId is the printer's
// number of the job. A PPD file names no printer and cannot print.
bool SubmitPrintJob(const std::string& destination, const std::string& title, const std::string& format,
                    std::string_view document, int& jobId, std::string& error);

}  // namespace platform
