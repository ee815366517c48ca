#pragma once
// pdftoppm as the judge of our drawing: a one-page PDF that draws the same thing is rendered at 72 dpi
// and compared with our bitmap, exactly inside shapes (anti-aliasing off) or by PSNR (on).
#include <string>
#include <vector>

#include "platform/graphics/bitmap.h"

namespace reference {

// A page of `size` x `size` points whose content starts in a y-down space of those points, so it uses
// the same coordinates as our device pixels. `resources` is the inside of the page's /Resources
// dictionary; `objects` are numbered 5, 6, ... in order.
struct PdfPage {
  int size = 200;
  std::string content;
  std::string resources;
  std::vector<std::string> objects;
};

std::string BuildPdf(const PdfPage& page);

// pdftoppm -r 72 of the page, with or without anti-aliasing, as a Bgr24 bitmap; empty on failure.
platform::Bitmap RenderWithPdftoppm(const PdfPage& page, bool antiAlias);

// The same by `mutool draw -r 72` (MuPDF), the second judge for pictures: pdftoppm first resamples a
// turned picture to a whole-pixel grid, so its pixel boundaries wander by a pixel where Cairo's and
// MuPDF's agree.
platform::Bitmap RenderWithMutool(const PdfPage& page, bool antiAlias);

// An image XObject body: RGB samples of the bitmap, hex-coded; extra dictionary entries as given.
std::string ImageXObject(const platform::Bitmap& picture, const std::string& extraEntries = {});

// Pixels where the reference's 3 x 3 neighbourhood holds one colour and ours differs in a channel by
// more than `tolerance` levels; and how many such inside pixels there are.
struct InsideComparison {
  int inside = 0;
  int differing = 0;
  std::string firstDifference;
};
InsideComparison CompareInside(const platform::Bitmap& ours, const platform::Bitmap& reference, int tolerance = 0);

// Peak signal-to-noise ratio over all channels in dB (a large number for equal pictures).
double Psnr(const platform::Bitmap& ours, const platform::Bitmap& reference);

}  // namespace reference
