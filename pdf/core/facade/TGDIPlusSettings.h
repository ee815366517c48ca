#pragma once
// Drawing settings handed by value from the page output to the renderer, its canvas, the image
// decoder and the TIFF writer. The file name is the name callers store for the drawing library: empty
// means the default, and "LazyInit" says the caller has already started the drawing library. Our
// drawing back-end is linked in, so the name is carried but chooses nothing.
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
