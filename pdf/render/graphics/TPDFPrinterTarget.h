#pragma once
// The drawing surface of the renderer's printer output. A target names its printer: a CUPS queue, an
// IPP printer's URI ("ipp://host:631/ipp/print") or a PPD file that describes one. The printer's default
// sheet, its printable area and its resolution are asked on first use and kept; the canvas is the sheet
// at the printer's resolution (TLocalCanvas).
//
// Without a printer (none named, or one that cannot be asked) the target offers no canvas, handle 0
// and a page of 0 x 0 pixels, and a renderer asked for printer output reports
// kPrinterOutputNotAvailable as its error instead of drawing.
//
// A print job collects the pages the printer output draws while it is open and hands them to the
// printer when it ends.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "pdf/render/graphics/TLocalCanvas.h"
#include "pdf/render/graphics/TPrintJobDocument.h"
#include "platform/printing/printer_sheet.h"

inline constexpr std::string_view kPrinterOutputNotAvailable = "printer output is not available";

struct TPDFPrinterTarget {
  // The printer; empty is none.
  std::string printer;
  // With useInformationContext the canvas only lays pages out (nothing is printed) and PrinterHandle
  // gives deviceHandle.
  uintptr_t deviceHandle = 0;
  bool useInformationContext = false;

  // What the printer said on first use; the reason when it could not be asked.
  bool asked = false;
  bool known = false;
  platform::PrinterSheet sheet;
  std::string error;
  std::unique_ptr<TLocalCanvas> canvas;
  // The open print job; null when none is open.
  std::unique_ptr<TPrintJobDocument> job;
  std::string jobTitle;
};

// The canvas to draw on: none without a printer; else the sheet at the printer's resolution (made on
// the first request and kept).
TLocalCanvas* PrinterCanvas(TPDFPrinterTarget& target);
// The device handle: 0 without a printer; the stored handle when the information context is used;
// otherwise a number that stands for the target's printer.
uintptr_t PrinterHandle(TPDFPrinterTarget& target);
// The printer's printable area in device pixels: 0 without a printer.
int PrinterPageWidth(TPDFPrinterTarget& target);
int PrinterPageHeight(TPDFPrinterTarget& target);

// The printer's resolution in dots per inch (across, down); 0 without a printer.
int PrinterResolutionX(TPDFPrinterTarget& target);
int PrinterResolutionY(TPDFPrinterTarget& target);
// The printable area's offset on the sheet in device pixels (left, top).
int PrinterOffsetX(TPDFPrinterTarget& target);
int PrinterOffsetY(TPDFPrinterTarget& target);

// Opens a print job: the pages drawn until EndPrintJob are printed. False (with the reason) without a
// printer, with a job already open, or on an information context.
bool BeginPrintJob(TPDFPrinterTarget& target, const std::string& title, std::string& error);
// Whether pages drawn now go into a job.
bool PrintJobOpen(const TPDFPrinterTarget& target);
// Adds the drawn sheet to the open job (the printer output calls it after each page).
bool AddPrintedSheet(TPDFPrinterTarget& target, std::string& error);
// Ends the job and sends its pages to the printer; jobId is the printer's number of the job. A job
// without pages sends nothing and succeeds.
bool EndPrintJob(TPDFPrinterTarget& target, int& jobId, std::string& error);
// Drops the open job without printing.
void AbortPrintJob(TPDFPrinterTarget& target);
