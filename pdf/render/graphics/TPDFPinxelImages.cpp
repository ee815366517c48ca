// The picture operations of the raster canvas.
#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <vector>

#include "pdf/render/graphics/TPDFPinxel.h"
#include "platform/graphics/image_file.h"
#include "platform/numbers.h"

namespace {

// Matrix entries beyond this put Cairo's fixed-point arithmetic out of range.
constexpr double kMaxMatrixEntry = 1.0e6;

bool Usable(const TPDFMatrix& m) {
  for (double v : {m.a, m.b, m.c, m.d, m.e, m.f})
    if (!std::isfinite(v) || std::fabs(v) > kMaxMatrixEntry) return false;
  TPDFMatrix inverse;
  return InvertMatrix(m, inverse);
}

// The matrix that puts a w x h picture's corners at (X1, Y1) (top left), (X2, Y2) (top right) and
// (X3, Y3) (bottom left).
TPDFMatrix PlacedAt(double w, double h, double X1, double Y1, double X2, double Y2, double X3, double Y3) {
  return {(X2 - X1) / w, (Y2 - Y1) / w, (X3 - X1) / h, (Y3 - Y1) / h, X1, Y1};
}

// Decodes an encoded picture; false with the reason when it cannot be.
bool Decode(std::string_view stream, platform::Bitmap& picture, std::string& why) {
  try {
    picture = platform::DecodeImage(stream);
    return true;
  } catch (const std::exception& e) {
    why = std::string("picture could not be decoded: ") + e.what();
    return false;
  }
}

// Cairo's smoothing filter averages at most 16 source pixels across for one device pixel: a picture
// shrunk further loses thin lines and dots between its samples. Such a picture is first reduced by a
// box filter to about this many source pixels a device pixel, which the filter then takes to the device.
constexpr double kShrinkLeftToCairo = 4;
// Reductions of one picture kept with its surface (they go when it goes).
constexpr size_t kMaxKeptReductions = 4;

struct Reduction {
  int fx = 1, fy = 1;
  CairoSurface surface;
};
struct Reductions {
  std::vector<Reduction> kept;
};
const cairo_user_data_key_t kReductionsKey{};

// The source drawn under `imageToDevice` (whose unit is one source pixel) with the smoothing filter,
// reduced first where it shrinks past what the filter covers; `sx` and `sy` are then the source pixels
// one reduced pixel stands for across and down. The source itself (and 1, 1) when no reduction is
// needed or one cannot be made.
cairo_surface_t* ReducedForDrawing(cairo_surface_t* source, int width, int height, const TPDFMatrix& imageToDevice,
                                   double& sx, double& sy) {
  sx = sy = 1;
  auto factor = [](double devicePerSource) {
    const double shrink = devicePerSource > 0 ? 1 / devicePerSource : 0;
    return shrink > 2 * kShrinkLeftToCairo ? int(std::min(shrink / kShrinkLeftToCairo, 256.0)) : 1;
  };
  const int fx = std::min(factor(std::hypot(imageToDevice.a, imageToDevice.b)), width);
  const int fy = std::min(factor(std::hypot(imageToDevice.c, imageToDevice.d)), height);
  if (fx <= 1 && fy <= 1) return source;
  auto* reductions = static_cast<Reductions*>(cairo_surface_get_user_data(source, &kReductionsKey));
  if (!reductions) {
    auto fresh = std::make_unique<Reductions>();
    if (cairo_surface_set_user_data(source, &kReductionsKey, fresh.get(),
                                    [](void* p) { delete static_cast<Reductions*>(p); }) != CAIRO_STATUS_SUCCESS)
      return source;
    reductions = fresh.release();
  }
  cairo_surface_t* reduced = nullptr;
  for (const Reduction& r : reductions->kept)
    if (r.fx == fx && r.fy == fy) reduced = r.surface.get();
  if (!reduced) {
    CairoSurface made = ShrunkSurface(source, fx, fy);
    if (!made) return source;
    if (reductions->kept.size() >= kMaxKeptReductions) reductions->kept.erase(reductions->kept.begin());
    reduced = made.get();
    reductions->kept.push_back({fx, fy, std::move(made)});
  }
  // The reduced picture covers the same square: its pixels stand for blocks (the last ones partly).
  sx = double(width) / cairo_image_surface_get_width(reduced);
  sy = double(height) / cairo_image_surface_get_height(reduced);
  return reduced;
}

}  // namespace

bool TPDFPinxel::Fail(std::string why) {
  lastError_ = std::move(why);
  return false;
}

bool TPDFPinxel::DrawPicture(const platform::Bitmap& picture, const TPDFMatrix& imageToDevice,
                             const TPDFQualityModes& modes, const std::optional<ColorKey>& key) {
  if (!cr_) return Fail("the canvas has no bitmap");
  if (picture.Empty()) return true;
  // A picture squeezed onto a line or a point covers nothing; one that far out of range cannot be drawn.
  const double det = imageToDevice.a * imageToDevice.d - imageToDevice.b * imageToDevice.c;
  if (det == 0) return true;
  if (!Usable(imageToDevice)) return Fail("picture placement out of range");
  CairoSurface source = PictureSurface(picture, key);
  if (!source) return Fail("picture too large to draw");
  return DrawSurface(source.get(), picture.Width(), picture.Height(), imageToDevice, modes);
}

bool TPDFPinxel::DrawSurface(cairo_surface_t* source, int width, int height, const TPDFMatrix& placement,
                             const TPDFQualityModes& modes) {
  cairo_t* cr = cr_.get();
  TPDFMatrix imageToDevice = placement;
  if (modes.interpolation == TPDFInterpolation::Bicubic) {
    double sx = 1, sy = 1;
    source = ReducedForDrawing(source, width, height, placement, sx, sy);
    width = cairo_image_surface_get_width(source);
    height = cairo_image_surface_get_height(source);
    imageToDevice = {placement.a * sx, placement.b * sx, placement.c * sy, placement.d * sy, placement.e, placement.f};
  }
  CairoPath path(cairo_copy_path(cr));
  const bool masked = BeginMasked();
  cairo_save(cr);
  const cairo_matrix_t m{imageToDevice.a, imageToDevice.b, imageToDevice.c,
                         imageToDevice.d, imageToDevice.e, imageToDevice.f};
  cairo_transform(cr, &m);
  cairo_set_source_surface(cr, source, 0, 0);
  cairo_pattern_t* pattern = cairo_get_source(cr);
  // Cairo's GOOD filter stands for bicubic: bilinear when enlarging, box-filtered when shrinking. Its BEST
  // filter enlarges with hardly any smoothing in the Cairo of Debian 12.
  cairo_pattern_set_filter(
      pattern, modes.interpolation == TPDFInterpolation::Bicubic ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
  // Edge pixels are repeated outwards, so a smoothed picture does not fade at its border.
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  cairo_set_antialias(cr, modes.antiAlias ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
  cairo_new_path(cr);
  cairo_rectangle(cr, 0, 0, width, height);
  cairo_set_operator(cr, PaintOperator());
  if (pictureAlpha_ < 1) {
    cairo_clip(cr);
    cairo_paint_with_alpha(cr, std::isfinite(pictureAlpha_) ? std::max(pictureAlpha_, 0.0) : 1.0);
  } else {
    cairo_fill(cr);
  }
  cairo_restore(cr);
  EndMasked(masked);
  const bool drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  if (!drawn) {
    RecoverContext();
    return Fail(lastError_);
  }
  cairo_new_path(cr);
  if (path && path->status == CAIRO_STATUS_SUCCESS) cairo_append_path(cr, path.get());
  return true;
}

bool TPDFPinxel::DrawOneBitOnto(cairo_surface_t* bits, const std::optional<TColor>& paper, TColor ink, double X1,
                                double Y1, double X2, double Y2, double X3, double Y3) {
  if (mode_ != pmFull) return Fail("pictures need the full drawing mode");
  if (!cr_) return Fail("the canvas has no bitmap");
  const int w = bits ? cairo_image_surface_get_width(bits) : 0, h = bits ? cairo_image_surface_get_height(bits) : 0;
  if (w <= 0 || h <= 0) return true;
  const TPDFMatrix m = PlacedAt(w, h, X1, Y1, X2, Y2, X3, Y3);
  if (m.a * m.d - m.b * m.c == 0) return true;
  if (!Usable(m)) return Fail("picture placement out of range");
  const TPDFQualityModes modes = ImageModes(settings_);
  const double alpha = std::isfinite(pictureAlpha_) ? std::clamp(pictureAlpha_, 0.0, 1.0) : 1.0;
  // Paper and ink are one picture: under a constant alpha or a blend mode they are put together first.
  const bool grouped = paper && (alpha < 1 || blendMode_ != 0);
  auto setColor = [](cairo_t* cr, TColor color, double a) {
    cairo_set_source_rgba(cr, ColorRed(color) / 255.0, ColorGreen(color) / 255.0, ColorBlue(color) / 255.0, a);
  };

  cairo_t* cr = cr_.get();
  CairoPath path(cairo_copy_path(cr));
  const bool masked = BeginMasked();
  cairo_save(cr);
  if (grouped)
    cairo_push_group(cr);
  else
    cairo_set_operator(cr, PaintOperator());
  const double drawAlpha = grouped ? 1.0 : alpha;
  const cairo_matrix_t cm{m.a, m.b, m.c, m.d, m.e, m.f};
  cairo_transform(cr, &cm);
  cairo_set_antialias(cr, modes.antiAlias ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
  cairo_new_path(cr);
  cairo_rectangle(cr, 0, 0, w, h);
  if (paper) {
    setColor(cr, *paper, drawAlpha);
    cairo_fill_preserve(cr);
  }
  cairo_clip(cr);
  setColor(cr, ink, drawAlpha);
  double sx = 1, sy = 1;
  if (modes.interpolation == TPDFInterpolation::Bicubic) bits = ReducedForDrawing(bits, w, h, m, sx, sy);
  CairoPattern coverage(cairo_pattern_create_for_surface(bits));
  if (sx != 1 || sy != 1) {
    // The coverage's pixels stand for blocks of the picture's: the pattern maps the picture's square onto them.
    cairo_matrix_t toPattern;
    cairo_matrix_init_scale(&toPattern, 1 / sx, 1 / sy);
    cairo_pattern_set_matrix(coverage.get(), &toPattern);
  }
  cairo_pattern_set_filter(
      coverage.get(), modes.interpolation == TPDFInterpolation::Bicubic ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
  cairo_pattern_set_extend(coverage.get(), CAIRO_EXTEND_PAD);
  cairo_mask(cr, coverage.get());
  if (grouped) {
    // Popping the group also undoes the picture's matrix and the clip to its area.
    cairo_pop_group_to_source(cr);
    cairo_set_operator(cr, PaintOperator());
    cairo_paint_with_alpha(cr, alpha);
  }
  cairo_restore(cr);
  EndMasked(masked);
  if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
    RecoverContext();
    return Fail(lastError_);
  }
  cairo_new_path(cr);
  if (path && path->status == CAIRO_STATUS_SUCCESS) cairo_append_path(cr, path.get());
  return true;
}

bool TPDFPinxel::DrawBitmap(const platform::Bitmap& bitmap, double X, double Y, double Width, double Height) {
  if (mode_ == pmNotAttached) return Fail("the canvas has no bitmap");
  if (bitmap.Empty()) return true;
  if (!std::isfinite(X) || !std::isfinite(Y) || !std::isfinite(Width) || !std::isfinite(Height))
    return Fail("picture placement out of range");
  if (mode_ == pmPlain) {
    // Whole pixels, stretched without smoothing.
    const double left = double(platform::Round(X));
    const double top = double(platform::Round(Y));
    const double right = double(platform::Round(X + Width));
    const double bottom = double(platform::Round(Y + Height));
    return DrawPicture(bitmap, {(right - left) / bitmap.Width(), 0, 0, (bottom - top) / bitmap.Height(), left, top},
                       {false, TPDFInterpolation::NearestNeighbor, true}, std::nullopt);
  }
  return DrawPicture(bitmap, {Width / bitmap.Width(), 0, 0, Height / bitmap.Height(), X, Y}, drawingModes_,
                     std::nullopt);
}

bool TPDFPinxel::DrawImageStream(std::string_view Stream, bool UseICM, double X, double Y, double Width,
                                 double Height) {
  if (mode_ != pmFull) return Fail("pictures need the full drawing mode");
  platform::Bitmap picture;
  if (!Decode(Stream, picture, lastError_)) return false;
  return DrawBitmap(picture, X, Y, Width, Height);
}

bool TPDFPinxel::DrawPictureOnto(const platform::Bitmap& picture, double X1, double Y1, double X2, double Y2, double X3,
                                 double Y3, const std::optional<ColorKey>& key) {
  return DrawPicture(picture, PlacedAt(picture.Width(), picture.Height(), X1, Y1, X2, Y2, X3, Y3),
                     ImageModes(settings_), key);
}

bool TPDFPinxel::DrawPictureSurfaceOnto(cairo_surface_t* picture, double X1, double Y1, double X2, double Y2, double X3,
                                        double Y3) {
  if (mode_ != pmFull) return Fail("pictures need the full drawing mode");
  if (!cr_) return Fail("the canvas has no bitmap");
  const int w = picture ? cairo_image_surface_get_width(picture) : 0;
  const int h = picture ? cairo_image_surface_get_height(picture) : 0;
  if (w <= 0 || h <= 0) return true;
  // The same checks as DrawPicture makes before it converts a picture.
  const TPDFMatrix m = PlacedAt(w, h, X1, Y1, X2, Y2, X3, Y3);
  if (m.a * m.d - m.b * m.c == 0) return true;
  if (!Usable(m)) return Fail("picture placement out of range");
  return DrawSurface(picture, w, h, m, ImageModes(settings_));
}

bool TPDFPinxel::DrawGraphic(const platform::Bitmap& Graphic, double X1, double Y1, double X2, double Y2, double X3,
                             double Y3) {
  if (mode_ != pmFull) return Fail("pictures need the full drawing mode");
  if (Graphic.Empty()) return true;
  return DrawPictureOnto(Graphic, X1, Y1, X2, Y2, X3, Y3, std::nullopt);
}

bool TPDFPinxel::DrawImageStreamPoints(std::string_view Stream, double X1, double Y1, double X2, double Y2, double X3,
                                       double Y3) {
  if (mode_ != pmFull) return Fail("pictures need the full drawing mode");
  platform::Bitmap picture;
  if (!Decode(Stream, picture, lastError_)) return false;
  if (picture.Empty()) return true;
  return DrawPictureOnto(picture, X1, Y1, X2, Y2, X3, Y3, std::nullopt);
}

bool TPDFPinxel::DrawImageStreamColorKey(std::string_view Stream, int SourceWidth, double X1, double Y1, double X2,
                                         double Y2, double X3, double Y3, int SourceHeight, uint32_t ColorLow,
                                         uint32_t ColorHigh) {
  if (mode_ != pmFull) return Fail("pictures need the full drawing mode");
  platform::Bitmap picture;
  if (!Decode(Stream, picture, lastError_)) return false;
  if (SourceWidth <= 0 || SourceHeight <= 0) return Fail("empty source rectangle");
  // The source rectangle maps onto the parallelogram; the part of it that the picture covers is drawn.
  if (SourceWidth < picture.Width() || SourceHeight < picture.Height()) {
    platform::Bitmap part(std::min(SourceWidth, picture.Width()), std::min(SourceHeight, picture.Height()),
                          platform::PixelFormat::Argb32);
    for (int y = 0; y < part.Height(); ++y)
      for (int x = 0; x < part.Width(); ++x) part.SetPixel(x, y, picture.GetPixel(x, y));
    picture = std::move(part);
  }
  return DrawPicture(picture, PlacedAt(SourceWidth, SourceHeight, X1, Y1, X2, Y2, X3, Y3), ImageModes(settings_),
                     ColorKey{ColorLow, ColorHigh});
}

bool TPDFPinxel::ConvertImageStream(std::string_view Source, std::string& Dest, const TPDFImageEncoder& Encoder) {
  if (mode_ != pmFull) return Fail("conversion needs the full drawing mode");
  if (!Encoder.Found()) return Fail("no encoder");
  platform::Bitmap picture;
  if (!Decode(Source, picture, lastError_)) return false;
  try {
    Dest += platform::EncodeImage(picture, Encoder.format);
    return true;
  } catch (const std::exception& e) {
    return Fail(std::string("picture could not be encoded: ") + e.what());
  }
}
