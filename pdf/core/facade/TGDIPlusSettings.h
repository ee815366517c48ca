#pragma once
// Drawing settings handed by value from the page output to the renderer, its canvas, the image
// decoder and the TIFF writer. The file name is what callers store and read back from their settings;
// only "LazyInit" means anything to the drawing code (the caller has set the drawing back-end up
// already). The back-end is Cairo, linked in, so no library is loaded by that name.
// The four switches, in this order: anti-aliasing (smooth edges and bicubic image scaling), drawing
// page output through the full back-end, a switch nothing reads, and keeping the image quality (images
// are then drawn with the page's modes instead of the fast nearest-neighbour ones).
#include <string>

struct TGDIPlusSettings {
  std::string libraryFile = "gdiplus.dll";
  bool flags[4] = {true, true, true, false};

  bool AntiAlias() const { return flags[0]; }
  bool GDIPlusPageOutput() const { return flags[1]; }
  bool KeepImageQuality() const { return flags[3]; }
  bool LazyInit() const { return libraryFile == "LazyInit"; }
};
