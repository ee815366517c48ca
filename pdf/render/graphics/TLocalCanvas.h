#pragma once
// The printer's canvas: the printer's sheet as a Cairo surface at the printer's resolution. Text is
// measured and laid out in the printer's pixels without a print job: a font is given in points and
// scaled to the device's vertical resolution whenever it is set, so that a 10-point font at 600 dpi is
// 83 pixels high. The sheet's pixels are made on the first drawing.
#include <string>
#include <string_view>

#include "pdf/render/graphics/CairoImage.h"
#include "platform/graphics/bitmap.h"

struct TLocalCanvasFont {
  std::string family = "Arial";
  double points = 10;
  bool bold = false;
  bool italic = false;
};

class TLocalCanvas {
 public:
  // The physical sheet in device pixels and the device's resolution.
  TLocalCanvas(int width, int height, int xdpi, int ydpi);

  int Width() const { return width_; }
  int Height() const { return height_; }
  int PixelsPerInchX() const { return xdpi_; }
  int PixelsPerInchY() const { return ydpi_; }

  // The sheet to draw on (white when first made); empty when the machine cannot hold it.
  platform::Bitmap& Sheet();

  void SetFont(const TLocalCanvasFont& font);
  const TLocalCanvasFont& Font() const { return font_; }
  // The font's size on the device (its em height), in pixels.
  int FontHeight() const;
  // The box the text takes in the current font, in device pixels: the advance and the font's
  // ascent plus descent.
  int TextWidth(std::string_view text);
  int TextHeight(std::string_view text);

 private:
  cairo_t* Measure();

  int width_, height_, xdpi_, ydpi_;
  TLocalCanvasFont font_;
  platform::Bitmap sheet_;
  CairoSurface measureSurface_;
  CairoContext measure_;
};
