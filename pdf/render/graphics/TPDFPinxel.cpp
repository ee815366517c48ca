#include "pdf/render/graphics/TPDFPinxel.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/numbers.h"

namespace {

// Cairo keeps coordinates as 24.8 fixed-point numbers; anything much farther out wraps around.
constexpr double kMaxCoord = 4.0e6;

bool Finite(std::initializer_list<double> values) {
  return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

void SetSource(cairo_t* cr, TColor color, double alpha) {
  const uint32_t argb = ColorToArgb(color, alpha);
  cairo_set_source_rgba(cr, platform::RedOf(argb) / 255.0, platform::GreenOf(argb) / 255.0,
                        platform::BlueOf(argb) / 255.0, platform::AlphaOf(argb) / 255.0);
}

}  // namespace

TPDFPinxel::TPDFPinxel() { savedClips_.reserve(100); }

TPDFPinxel::~TPDFPinxel() { Flush(); }

bool TPDFPinxel::Attach(platform::Bitmap& canvas, TPDFPinxelMode mode) {
  target_ = &canvas;
  mode_ = mode;
  cr_.reset();
  // A bitmap in Cairo's own layout is drawn on where it lies; any other is copied in and out.
  surface_ = PageSurfaceOnBitmap(canvas);
  direct_ = surface_ != nullptr;
  if (!surface_) surface_ = PageSurfaceFromBitmap(canvas);
  if (!surface_) return false;
  CairoContext cr(cairo_create(surface_.get()));
  if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) {
    surface_.reset();
    return false;
  }
  cr_ = std::move(cr);
  clipIsRegion_ = -1;
  pathOpen_ = false;
  return true;
}

void TPDFPinxel::SetCanvas(platform::Bitmap& canvas) {
  Attach(canvas, pmPlain);
  drawingModes_ = {false, TPDFInterpolation::NearestNeighbor, true};
  SetModes(drawingModes_);
}

bool TPDFPinxel::AttachCanvas(platform::Bitmap& canvas, const TGDIPlusSettings& settings) {
  settings_ = settings;
  if (!Attach(canvas, pmFull)) {
    SetCanvas(canvas);
    return false;
  }
  FindImageEncoder("image/bmp", BMPEncoder);
  FindImageEncoder("image/png", PNGEncoder);
  drawingModes_ = DrawingModes(settings);
  SetModes(drawingModes_);
  return true;
}

void TPDFPinxel::SetModes(const TPDFQualityModes& modes) {
  if (!cr_) return;
  cairo_set_antialias(cr_.get(), modes.antiAlias ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
}

void TPDFPinxel::Flush() {
  if (!surface_ || !target_) return;
  if (!direct_) return CopySurfaceToBitmap(surface_.get(), *target_);
  cairo_surface_flush(surface_.get());
  if (!keepTransparency_) SetOpaque(*target_);
}

void TPDFPinxel::SetDash(const TPDFDashArray& pattern, double phase) {
  dash_.clear();
  dashPhase_ = 0;
  bool someLength = false;
  for (float length : pattern) {
    if (!std::isfinite(length) || length < 0) return;
    someLength = someLength || length > 0;
  }
  if (!someLength || !std::isfinite(phase)) return;
  dash_.assign(pattern.begin(), pattern.end());
  dashPhase_ = phase;
}

void TPDFPinxel::SetStrokeSpace(const TPDFMatrix& space) {
  const TPDFMatrix linear{space.a, space.b, space.c, space.d, 0, 0};
  TPDFMatrix inverse;
  strokeSpaceSet_ = linear != kIdentityMatrix && InvertMatrix(linear, inverse);
  strokeSpace_ = strokeSpaceSet_ ? linear : kIdentityMatrix;
}

void TPDFPinxel::SetFillRule(int rule) {
  fillRule_ = rule;
  if (mode_ == pmFull && PathUsable())
    cairo_set_fill_rule(cr_.get(), rule == 1 ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
}

// ---- Paths ----

double TPDFPinxel::Coord(double v) const {
  v = std::clamp(v, -kMaxCoord, kMaxCoord);
  return mode_ == pmPlain ? double(platform::Round(v)) : v;
}

void TPDFPinxel::AddPoint(bool startsFigure, int points) {
  pathPoints_ += points + (startsFigure ? 1 : 0);
  figureStarted_ = true;
}

void TPDFPinxel::BeginPath() {
  if (mode_ == pmNotAttached || !cr_) return;
  cairo_new_path(cr_.get());
  cairo_set_fill_rule(cr_.get(),
                      mode_ == pmFull && fillRule_ == 1 ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
  pathOpen_ = true;
  figureStarted_ = false;
  pathPoints_ = 0;
}

void TPDFPinxel::MoveTo(double X, double Y) {
  if (mode_ == pmNotAttached || !Finite({X, Y})) return;
  current_ = {X, Y};
  if (!PathUsable()) return;
  cairo_new_sub_path(cr_.get());
  cairo_move_to(cr_.get(), Coord(X), Coord(Y));
  figureStarted_ = false;
}

void TPDFPinxel::LineTo(double X, double Y) {
  if (mode_ == pmNotAttached || !Finite({X, Y})) return;
  const TPDFPoint from = current_;
  current_ = {X, Y};
  if (!PathUsable()) return;
  // A segment always starts at the last point given, also after a closed figure.
  if (!figureStarted_) cairo_move_to(cr_.get(), Coord(from.x), Coord(from.y));
  cairo_line_to(cr_.get(), Coord(X), Coord(Y));
  AddPoint(!figureStarted_, 1);
}

void TPDFPinxel::CurveTo(double X1, double Y1, double X2, double Y2, double X3, double Y3) {
  if (mode_ == pmNotAttached || !Finite({X1, Y1, X2, Y2, X3, Y3})) return;
  const TPDFPoint from = current_;
  current_ = {X3, Y3};
  if (!PathUsable()) return;
  if (!figureStarted_) cairo_move_to(cr_.get(), Coord(from.x), Coord(from.y));
  cairo_curve_to(cr_.get(), Coord(X1), Coord(Y1), Coord(X2), Coord(Y2), Coord(X3), Coord(Y3));
  AddPoint(!figureStarted_, 3);
}

void TPDFPinxel::QuadCurveTo(double X1, double Y1, double X2, double Y2) {
  if (!Finite({X1, Y1, X2, Y2})) return;
  const TPDFPoint p0 = current_;
  const double c1x = p0.x + (X1 - p0.x) * 2 / 3;
  const double c1y = p0.y + (Y1 - p0.y) * 2 / 3;
  const double c2x = X1 + (X2 - X1) / 3;
  const double c2y = Y1 + (Y2 - Y1) / 3;
  CurveTo(c1x, c1y, c2x, c2y, X2, Y2);
}

void TPDFPinxel::ClosePath() {
  if (!PathUsable()) return;
  if (figureStarted_) cairo_close_path(cr_.get());
  figureStarted_ = false;
}

void TPDFPinxel::PadPath() {
  // The renderer treats a path of exactly two points as empty, so such a path gets a zero-length line at
  // its end to count as three; the line leaves the picture as it is.
  // After a closed figure the line would be a figure of its own, which Cairo draws as a dot, so it is
  // only counted then.
  if (pathPoints_ != 2) return;
  if (figureStarted_) cairo_line_to(cr_.get(), Coord(current_.x), Coord(current_.y));
  ++pathPoints_;
}

namespace {

// Hue, Saturation, Color and Luminosity.
bool NonSeparable(int mode) { return mode >= 12 && mode <= 15; }

}  // namespace

cairo_operator_t BlendOperator(int mode) {
  static constexpr cairo_operator_t kOperators[16] = {
      CAIRO_OPERATOR_OVER,          CAIRO_OPERATOR_MULTIPLY,       CAIRO_OPERATOR_SCREEN,
      CAIRO_OPERATOR_OVERLAY,       CAIRO_OPERATOR_DARKEN,         CAIRO_OPERATOR_LIGHTEN,
      CAIRO_OPERATOR_COLOR_DODGE,   CAIRO_OPERATOR_COLOR_BURN,     CAIRO_OPERATOR_HARD_LIGHT,
      CAIRO_OPERATOR_SOFT_LIGHT,    CAIRO_OPERATOR_DIFFERENCE,     CAIRO_OPERATOR_EXCLUSION,
      CAIRO_OPERATOR_HSL_HUE,       CAIRO_OPERATOR_HSL_SATURATION, CAIRO_OPERATOR_HSL_COLOR,
      CAIRO_OPERATOR_HSL_LUMINOSITY};
  if (mode == TPDFPinxel::kKnockoutBlend) return CAIRO_OPERATOR_SOURCE;
  return mode >= 0 && mode < 16 ? kOperators[mode] : CAIRO_OPERATOR_OVER;
}

void TPDFPinxel::BeginGroup(bool withBackdrop) {
  const bool pushed = mode_ == pmFull && cr_ && int(groups_.size()) < kMaxGroupDepth;
  if (pushed) {
    // The open path stays through the push: Cairo keeps it outside the state it saves.
    cairo_surface_t* backdrop = cairo_get_group_target(cr_.get());
    cairo_push_group(cr_.get());
    if (withBackdrop && backdrop) {
      cairo_t* cr = cr_.get();
      cairo_save(cr);
      cairo_identity_matrix(cr);
      cairo_set_source_surface(cr, backdrop, 0, 0);
      cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
      cairo_paint(cr);
      cairo_restore(cr);
    }
  }
  groups_.push_back(pushed);
}

void TPDFPinxel::EndGroup(double alpha, int blendMode) {
  if (groups_.empty()) return;
  const bool pushed = groups_.back();
  groups_.pop_back();
  if (!pushed || !cr_) return;
  cairo_t* cr = cr_.get();
  cairo_pop_group_to_source(cr);
  cairo_save(cr);
  const double a = std::isfinite(alpha) ? std::clamp(alpha, 0.0, 1.0) : 1.0;
  if (NonSeparable(blendMode)) {
    // The group's alpha and the soft mask go into its own pixels; then it blends without a mask.
    if (a < 1 || softMask_) {
      cairo_push_group(cr);
      cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
      cairo_paint_with_alpha(cr, a);
      if (softMask_) KeepOnlyWhatTheMaskShows();
      cairo_pop_group_to_source(cr);
    }
    cairo_reset_clip(cr);
    cairo_set_operator(cr, BlendOperator(blendMode));
    cairo_paint(cr);
  } else if (softMask_ && a > 0) {
    // The group's alpha scales its picture before the mask shows it.
    cairo_set_operator(cr, BlendOperator(blendMode));
    cairo_push_group(cr);
    cairo_paint_with_alpha(cr, a);
    cairo_pop_group_to_source(cr);
    cairo_mask_surface(cr, softMask_.get(), 0, 0);
  } else {
    cairo_set_operator(cr, BlendOperator(blendMode));
    cairo_paint_with_alpha(cr, a);
  }
  cairo_restore(cr);
  RecoverContext();
}

void TPDFPinxel::KeepOnlyWhatTheMaskShows() {
  cairo_t* cr = cr_.get();
  cairo_save(cr);
  cairo_identity_matrix(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_DEST_IN);
  cairo_set_source_rgba(cr, 0, 0, 0, 1);
  cairo_mask_surface(cr, softMask_.get(), 0, 0);
  cairo_restore(cr);
}

cairo_operator_t TPDFPinxel::PaintOperator() const {
  return blendInGroup_ ? CAIRO_OPERATOR_OVER : BlendOperator(blendMode_);
}

bool TPDFPinxel::BeginMasked() {
  if (mode_ != pmFull || !cr_) return false;
  // Pixman blends the non-separable modes wrongly through a mask of partial coverage (a constant alpha,
  // a soft mask, the smoothed edge of a shape or a clip): such a paint is drawn normally into a group,
  // whose pixels then hold that coverage as their own alpha, and the group is blended without a mask.
  blendInGroup_ = NonSeparable(blendMode_);
  if (!softMask_ && !blendInGroup_) return false;
  // The open path stays through the push as it is: appended again it would be there twice, and an
  // even-odd fill of a shape drawn twice covers nothing.
  cairo_push_group(cr_.get());
  return true;
}

void TPDFPinxel::EndMasked(bool begun) {
  if (!begun || !cr_) return;
  cairo_t* cr = cr_.get();
  CairoPath path(cairo_copy_path(cr));
  if (blendInGroup_ && softMask_) KeepOnlyWhatTheMaskShows();
  cairo_pop_group_to_source(cr);
  cairo_save(cr);
  cairo_set_operator(cr, BlendOperator(blendMode_));
  if (blendInGroup_) {
    // What the group holds is clipped already; the clip's smoothed edge must not become a mask again.
    cairo_reset_clip(cr);
    cairo_paint(cr);
  } else {
    cairo_mask_surface(cr, softMask_.get(), 0, 0);
  }
  cairo_restore(cr);
  blendInGroup_ = false;
  cairo_new_path(cr);
  if (path && path->status == CAIRO_STATUS_SUCCESS) cairo_append_path(cr, path.get());
}

void TPDFPinxel::BeginMask(bool luminosity, TColor backdrop) {
  const bool pushed = mode_ == pmFull && cr_ && int(masks_.size()) < kMaxGroupDepth;
  masks_.emplace_back(pushed, softMask_);
  if (!pushed) return;
  softMask_.reset();
  cairo_t* cr = cr_.get();
  cairo_push_group_with_content(cr, CAIRO_CONTENT_COLOR_ALPHA);
  if (luminosity) {
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    SetSource(cr, backdrop, 1.0);
    cairo_paint(cr);
    cairo_restore(cr);
  }
}

TPDFSoftMask TPDFPinxel::EndMask(bool luminosity, const std::vector<uint8_t>& transfer) {
  if (masks_.empty()) return nullptr;
  const auto [pushed, before] = masks_.back();
  masks_.pop_back();
  softMask_ = before;
  if (!pushed || !cr_) return nullptr;
  cairo_t* cr = cr_.get();
  CairoPattern drawn(cairo_pop_group(cr));
  const int width = cairo_image_surface_get_width(surface_.get()),
            height = cairo_image_surface_get_height(surface_.get());
  CairoSurface picture(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
  TPDFSoftMask mask(cairo_image_surface_create(CAIRO_FORMAT_A8, width, height), cairo_surface_destroy);
  if (cairo_surface_status(picture.get()) != CAIRO_STATUS_SUCCESS ||
      cairo_surface_status(mask.get()) != CAIRO_STATUS_SUCCESS)
    return nullptr;
  {
    CairoContext onto(cairo_create(picture.get()));
    cairo_set_source(onto.get(), drawn.get());
    cairo_paint(onto.get());
  }
  cairo_surface_flush(picture.get());
  cairo_surface_flush(mask.get());
  const unsigned char* from = cairo_image_surface_get_data(picture.get());
  unsigned char* to = cairo_image_surface_get_data(mask.get());
  const int fromStride = cairo_image_surface_get_stride(picture.get()),
            toStride = cairo_image_surface_get_stride(mask.get());
  for (int y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(from + size_t(y) * size_t(fromStride));
    unsigned char* out = to + size_t(y) * size_t(toStride);
    for (int x = 0; x < width; ++x) {
      const uint32_t p = row[x];
      int v = int(p >> 24);
      if (luminosity) v = (int((p >> 16) & 0xFF) * 77 + int((p >> 8) & 0xFF) * 151 + int(p & 0xFF) * 28 + 128) >> 8;
      out[x] = transfer.size() == 256 ? transfer[size_t(v)] : uint8_t(v);
    }
  }
  cairo_surface_mark_dirty(mask.get());
  RecoverContext();
  return mask;
}

void TPDFPinxel::PrepareFill() {
  if (mode_ == pmFull) {
    cairo_set_operator(cr_.get(), PaintOperator());
    SetSource(cr_.get(), fillColor_, fillAlpha_);
  } else {
    SetSource(cr_.get(), fillColor_, 1.0);
    cairo_set_fill_rule(cr_.get(), CAIRO_FILL_RULE_EVEN_ODD);
  }
}

void TPDFPinxel::PrepareStroke() {
  cairo_t* cr = cr_.get();
  double width = std::isfinite(lineWidth_) ? std::clamp(lineWidth_, 0.0, kMaxCoord) : 0.0;
  if (mode_ == pmPlain) {
    SetSource(cr, strokeColor_, 1.0);
    cairo_set_line_width(cr, std::max<double>(1, double(platform::Round(width))));
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_dash(cr, nullptr, 0, 0);
    return;
  }
  cairo_set_operator(cr, PaintOperator());
  SetSource(cr, strokeColor_, strokeAlpha_);
  // The thinnest line is one pixel wide; without smoothing a narrower one could miss every pixel centre.
  // In a stroke space that is the pixel across its most shrunk direction.
  double pixel = 1;
  if (StrokesInSpace()) {
    const TPDFMatrix& m = strokeSpace_;
    const double p = m.a * m.a + m.b * m.b, q = m.c * m.c + m.d * m.d, r = m.a * m.c + m.b * m.d;
    const double least = (p + q - std::sqrt((p - q) * (p - q) + 4 * r * r)) / 2;
    pixel = least > 0 ? 1 / std::sqrt(least) : 1;
  }
  if (width <= 0 || !drawingModes_.antiAlias) width = std::max(width, pixel);
  cairo_set_line_width(cr, width);
  switch (lineCap_) {
    case 1:
      cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
      break;
    case 2:
      cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
      break;
    default:
      cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
      break;
  }
  switch (lineJoin_) {
    case 1:
      cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
      break;
    case 2:
      cairo_set_line_join(cr, CAIRO_LINE_JOIN_BEVEL);
      break;
    default:
      cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
      break;
  }
  cairo_set_miter_limit(cr, std::isfinite(miterLimit_) ? std::clamp(miterLimit_, 1.0, 1e6) : 10.0);
  if (dash_.empty()) {
    cairo_set_dash(cr, nullptr, 0, 0);
  } else {
    std::vector<double> lengths(dash_.size());
    std::transform(dash_.begin(), dash_.end(), lengths.begin(),
                   [width](double d) { return std::min(d * width, kMaxCoord); });
    // One period of the pattern (an odd list repeats once more); the phase is taken inside it.
    double period = 0;
    for (double length : lengths) period += length;
    if (lengths.size() % 2 == 1) period *= 2;
    double offset = std::fmod(dashPhase_ * width, period);
    if (!std::isfinite(offset)) offset = 0;
    if (offset < 0) offset += period;
    cairo_set_dash(cr, lengths.data(), static_cast<int>(lengths.size()), offset);
  }
}

void TPDFPinxel::ApplyStrokeSpace() {
  if (!StrokesInSpace()) return;
  // The path stays where it was built: Cairo keeps it in device space and takes the matrix for the pen.
  const cairo_matrix_t m{strokeSpace_.a, strokeSpace_.b, strokeSpace_.c, strokeSpace_.d, 0, 0};
  cairo_set_matrix(cr_.get(), &m);
}

void TPDFPinxel::StrokeInSpace() {
  cairo_t* cr = cr_.get();
  if (!StrokesInSpace()) {
    cairo_stroke_preserve(cr);
    return;
  }
  cairo_save(cr);
  ApplyStrokeSpace();
  cairo_stroke_preserve(cr);
  cairo_restore(cr);
}

void TPDFPinxel::StrokeExtents(double& x0, double& y0, double& x1, double& y1) {
  cairo_t* cr = cr_.get();
  if (!StrokesInSpace()) {
    cairo_stroke_extents(cr, &x0, &y0, &x1, &y1);
    return;
  }
  cairo_save(cr);
  ApplyStrokeSpace();
  cairo_stroke_extents(cr, &x0, &y0, &x1, &y1);
  cairo_restore(cr);
  // The extents came in the stroke space: their corners back into device pixels.
  double xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1};
  x0 = y0 = std::numeric_limits<double>::infinity();
  x1 = y1 = -std::numeric_limits<double>::infinity();
  for (int i = 0; i < 4; ++i) {
    const TPDFPoint p = TransformPoint(strokeSpace_, xs[i], ys[i]);
    x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
  }
}

void TPDFPinxel::FinishPaint() {
  cairo_t* cr = cr_.get();
  if (mode_ == pmFull && clipPending_) ApplyPendingClip();
  cairo_new_path(cr);
  pathOpen_ = false;
  endedPathPoints_ = pathPoints_;
  RecoverContext();
}

void TPDFPinxel::FillPath() {
  if (!PathUsable()) return;
  if (mode_ == pmFull) PadPath();
  const bool masked = BeginMasked();
  PrepareFill();
  cairo_fill_preserve(cr_.get());
  EndMasked(masked);
  FinishPaint();
}

bool TPDFPinxel::ClipIsRegion() {
  if (!cr_) return false;
  if (clipIsRegion_ < 0) {
    cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(cr_.get());
    clipIsRegion_ = list->status == CAIRO_STATUS_SUCCESS ? 1 : 0;
    KeepClipRects(list);
    cairo_rectangle_list_destroy(list);
  }
  return clipIsRegion_ == 1;
}

bool TPDFPinxel::FillMask(const TCoverageMask& mask, int x, int y) {
  if (mode_ != pmFull || !cr_ || pathOpen_ || !mask.pixels) return false;
  if (ClipIsRegion() && clipRectsKept_ && FillMaskDirectly(mask, x, y, clipRects_)) return true;
  // Cairo only reads the mask's bytes.
  CairoSurface surface(cairo_image_surface_create_for_data(const_cast<uint8_t*>(mask.pixels), CAIRO_FORMAT_A8,
                                                           mask.width, mask.height, mask.stride));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return false;
  const bool masked = BeginMasked();
  PrepareFill();
  cairo_mask_surface(cr_.get(), surface.get(), x, y);
  EndMasked(masked);
  RecoverContext();
  return true;
}

void TPDFPinxel::StrokePath() {
  if (!PathUsable()) return;
  if (mode_ == pmFull) PadPath();
  const bool masked = BeginMasked();
  PrepareStroke();
  StrokeInSpace();
  EndMasked(masked);
  FinishPaint();
}

void TPDFPinxel::FillStrokePath() {
  if (!PathUsable()) return;
  if (mode_ == pmFull) PadPath();
  const bool masked = BeginMasked();
  PrepareFill();
  cairo_fill_preserve(cr_.get());
  PrepareStroke();
  StrokeInSpace();
  EndMasked(masked);
  FinishPaint();
}

// A context that Cairo has put into an error state draws nothing more; start a fresh one on the same
// surface with the same modes and clip.
void TPDFPinxel::RecoverContext() {
  if (!surface_ || (cr_ && cairo_status(cr_.get()) == CAIRO_STATUS_SUCCESS)) return;
  lastError_ =
      std::string("drawing failed: ") + cairo_status_to_string(cr_ ? cairo_status(cr_.get()) : CAIRO_STATUS_NO_MEMORY);
  cr_.reset(cairo_create(surface_.get()));
  SetModes(drawingModes_);
  clip_.ApplyTo(cr_.get());
  clipIsRegion_ = -1;
  pathOpen_ = false;
}

// ---- Clipping ----

void TPDFPinxel::Clip(int rule) {
  SetFillRule(rule);
  clipPending_ = true;
  clipChanged_ = true;
}

void TPDFPinxel::EndPath() {
  if (mode_ == pmFull && PathUsable()) {
    PadPath();
    if (clipPending_) ApplyPendingClip();
    RecoverContext();
  }
  if (cr_) cairo_new_path(cr_.get());
  if (pathOpen_) endedPathPoints_ = pathPoints_;
  pathOpen_ = false;
}

// A save taken while the clip was pending must not stand for the clip that now takes effect, so the
// clip counts as changed again.
void TPDFPinxel::ApplyPendingClip() {
  clip_.Intersect(cr_.get());
  clipIsRegion_ = -1;
  clipPending_ = false;
  clipChanged_ = true;
  currentClipRegion_ = 0;
}

TPDFClipRegion TPDFPinxel::SaveClip() {
  if (mode_ != pmFull || !cr_) return 0;
  if (!clipChanged_) return currentClipRegion_;
  clipChanged_ = false;
  savedClips_.push_back(clip_);
  currentClipRegion_ = static_cast<TPDFClipRegion>(savedClips_.size());
  return currentClipRegion_;
}

void TPDFPinxel::RestoreClip(TPDFClipRegion region) {
  if (mode_ != pmFull || !cr_ || region == currentClipRegion_) return;
  currentClipRegion_ = region;
  if (region == 0 || region > savedClips_.size()) return;
  clip_ = savedClips_[region - 1];
  // The clip may change while a path is being built; the path stays.
  CairoPath path(cairo_copy_path(cr_.get()));
  clip_.ApplyTo(cr_.get());
  clipIsRegion_ = -1;
  cairo_new_path(cr_.get());
  if (path && path->status == CAIRO_STATUS_SUCCESS) cairo_append_path(cr_.get(), path.get());
  RecoverContext();
}
