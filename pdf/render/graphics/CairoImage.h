#pragma once
// Our bitmaps as Cairo surfaces and back. Cairo keeps 32 bits a pixel, native-endian words: RGB24 for
// the page (top byte unused), ARGB32 with premultiplied alpha for pictures drawn onto it.
#include <cairo.h>

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/graphics/bitmap.h"

struct CairoSurfaceDeleter {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct CairoContextDeleter {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};
struct CairoPathDeleter {
  void operator()(cairo_path_t* p) const { cairo_path_destroy(p); }
};
using CairoSurface = std::unique_ptr<cairo_surface_t, CairoSurfaceDeleter>;
using CairoContext = std::unique_ptr<cairo_t, CairoContextDeleter>;
using CairoPath = std::unique_ptr<cairo_path_t, CairoPathDeleter>;
struct CairoPatternDeleter {
  void operator()(cairo_pattern_t* p) const { cairo_pattern_destroy(p); }
};
using CairoPattern = std::unique_ptr<cairo_pattern_t, CairoPatternDeleter>;

// Colours from `low` to `high` (0xAARRGGBB; each of red, green and blue within its bounds, alpha not
// compared) become fully transparent.
struct ColorKey {
  uint32_t low = 0;
  uint32_t high = 0;
};

// An RGB24 surface holding the bitmap's pixels (any format; transparency is dropped). Null when Cairo
// could not make it.
CairoSurface PageSurfaceFromBitmap(const platform::Bitmap& bitmap);
// An RGB24 surface drawing straight into the memory of an Argb32 bitmap (Cairo's own pixel layout), so
// that no copy is made either way; the bitmap must outlive the surface and keep its size. Cairo leaves
// the alpha bytes undefined: SetOpaque afterwards. Null for other formats or when Cairo refuses it.
CairoSurface PageSurfaceOnBitmap(platform::Bitmap& bitmap);
// Every pixel of an Argb32 bitmap made fully opaque (its colour kept).
void SetOpaque(platform::Bitmap& bitmap);
// Writes an RGB24 surface of the same size back into the bitmap, keeping the bitmap's format
// (opaque alpha for Argb32; the nearest palette entry for indexed formats).
void CopySurfaceToBitmap(cairo_surface_t* surface, platform::Bitmap& bitmap);

// An ARGB32 surface of the picture, with the colour key applied. Null when Cairo could not make it.
CairoSurface PictureSurface(const platform::Bitmap& picture, const std::optional<ColorKey>& key = std::nullopt);
// An ARGB32 surface of the picture's colours with its mask's samples (the first byte of each pixel of
// a Bgr24 mask, complemented when `invertMask`) as alpha; both of one size. Null when Cairo could not
// make it.
CairoSurface MaskedPictureSurface(const platform::Bitmap& picture, const platform::Bitmap& mask, bool invertMask);

// The picture reduced by whole factors across and down, each new pixel the mean of the block it
// stands for (a box filter); ARGB32 and RGB24 keep their format, A8 and A1 coverage becomes A8. Null
// for other surfaces or when Cairo could not make it.
CairoSurface ShrunkSurface(cairo_surface_t* source, int fx, int fy);

// The Cairo operator of a PDF blend mode, 0 Normal to 15 Luminosity in the order of the PDF reference;
// Cairo's operators follow the PDF formulas. Other values are Normal.
cairo_operator_t BlendOperator(int pdfBlendMode);
