#include "pdf/render/graphics/TLocalCanvas.h"

#include <cmath>

TLocalCanvas::TLocalCanvas(int width, int height, int xdpi, int ydpi)
    : width_(width), height_(height), xdpi_(xdpi), ydpi_(ydpi) {}

platform::Bitmap& TLocalCanvas::Sheet() {
  if (sheet_.Empty() && width_ > 0 && height_ > 0) {
    try {
      sheet_ = platform::Bitmap(width_, height_, platform::PixelFormat::Bgr24);
      sheet_.Fill(0xFFFFFFFFu);
    } catch (const std::exception&) {
      sheet_ = platform::Bitmap();
    }
  }
  return sheet_;
}

void TLocalCanvas::SetFont(const TLocalCanvasFont& font) {
  font_ = font;
  if (!std::isfinite(font_.points) || font_.points < 0) font_.points = 0;
  // The size a device pixel is worth changes with the device; the font follows on its next use.
  if (measure_) {
    cairo_select_font_face(measure_.get(), font_.family.c_str(),
                           font_.italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                           font_.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(measure_.get(), font_.points * ydpi_ / 72.0);
  }
}

int TLocalCanvas::FontHeight() const { return static_cast<int>(std::lround(font_.points * ydpi_ / 72.0)); }

cairo_t* TLocalCanvas::Measure() {
  if (!measure_) {
    measureSurface_.reset(cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1));
    measure_.reset(cairo_create(measureSurface_.get()));
    // Advances as the font file gives them, scaled: hinted ones are rounded per glyph by whatever
    // rendering defaults the process's font set-up left, so a text's width would hang on what was
    // drawn before it.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_set_font_options(measure_.get(), options);
    cairo_font_options_destroy(options);
    SetFont(font_);
  }
  return measure_.get();
}

int TLocalCanvas::TextWidth(std::string_view text) {
  const std::string s(text);
  cairo_text_extents_t e{};
  cairo_text_extents(Measure(), s.c_str(), &e);
  return static_cast<int>(std::lround(e.x_advance));
}

int TLocalCanvas::TextHeight(std::string_view) {
  cairo_font_extents_t e{};
  cairo_font_extents(Measure(), &e);
  return static_cast<int>(std::lround(e.ascent + e.descent));
}
