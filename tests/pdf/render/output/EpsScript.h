#pragma once
// Drives the EPS writer the way the page interpreter does for EPS output, from a small PDF content
// text (path, colour, state and "Do" operators), so that one text gives both the EPS and, as a PDF
// page, the reference that pdftoppm renders. Glyph outlines can be added as recorded canvas calls.
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "pdf/render/output/VellixEPS.h"

namespace epstest {

struct Picture {
  platform::Bitmap image;
  platform::Bitmap mask;  // empty: none; white shows the image
};

// Runs the content onto the writer. "Do" draws the named picture (its identifier is the name);
// "GLYPH" calls `glyph` with the writer as a canvas. Unknown operators fail the test.
void Drive(TPDFEPSExport& eps, std::string_view content, const std::map<std::string, Picture>& pictures,
           const std::function<void(TPDFGenericCanvas&)>& glyph = {});

// A one-page PDF with the media box and the content; pictures become image XObjects (masks as
// /SMask) named as in the map. "GLYPH" in the content is replaced by `glyphContent`.
std::string PdfOf(const double box[4], std::string_view content, const std::map<std::string, Picture>& pictures,
                  std::string_view glyphContent = {});

// gs -dEPSCrop at 72 dpi with anti-aliasing (as pdftoppm has it by default); the exit code and output of gs go to
// `log`.
platform::Bitmap RenderEps(const std::string& eps, int& exitCode, std::string& log);
// pdftoppm at 72 dpi.
platform::Bitmap RenderPdf(const std::string& pdf);

}  // namespace epstest
