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
// CUPS queue. Its default sheet and resolution; false with the reason when it cannot be asked. A queue
// or an IPP printer is taken at its word: its default media ("media-default", or the user's own default
// for the destination) with the margins of its default media collection ("media-col-default"), and its
// default resolution; one that states no default media gets the size CUPS picks for it.
bool QueryPrinterSheet(const std::string& destination, PrinterSheet& sheet, std::string& error);

// The defaults of a PPD file's text: the default PageSize with its PaperDimension and ImageableArea, the
// DefaultResolution. False with the reason when one of them is missing or not a number.
bool ParsePpdSheet(std::string_view ppd, PrinterSheet& sheet, std::string& error);

// How a job is to be printed; empty or 1 is the destination's default.
struct PrintJobOptions {
  int copies = 1;
  // A PWG media name ("iso_a4_210x297mm"), as MediaNameForSize gives it.
  std::string media;
};

// The PWG name of a sheet of width x height points ("iso_a4_210x297mm"); a size without a name gets a
// custom one ("custom_100x200mm" style); empty when the size is not usable.
std::string MediaNameForSize(double width, double height);

// Sends one document of the MIME type `format` to the destination as a job; jobId is the printer's
// number of the job. A PPD file names no printer and cannot print.
bool SubmitPrintJob(const std::string& destination, const std::string& title, const std::string& format,
                    std::string_view document, int& jobId, std::string& error, const PrintJobOptions& options = {});

}  // namespace platform
