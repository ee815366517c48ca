#include "pdf/render/device/TMetafileDevice.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "pdf/render/device/TRasterDevice.h"
#include "pdf/render/graphics/TPDFPinxel.h"
#include "pdf/render/image/VellixImageDecoder.h"

namespace {

// How much longer lines get through the matrix, on average over directions.
double Scale(const TPDFMatrix& m) {
  const double det = std::abs(m.a * m.d - m.b * m.c);
  return std::isfinite(det) ? std::sqrt(det) : 0;
}

// A dash pattern cutting a long path into more pieces than this is drawn solid.
constexpr int kMaxDashPieces = 100000;
// Pictures made here (those drawn at the output's resolution, per-pixel colours) have at most this
// many pixels.
constexpr double kMaxPicturePixels = 16e6;

// Straight colours from the premultiplied ones a canvas that keeps transparency leaves.
void Unpremultiply(platform::Bitmap& layer) {
  for (int y = 0; y < layer.Height(); ++y) {
    uint8_t* p = layer.Scanline(y);
    for (int x = 0; x < layer.Width(); ++x, p += 4) {
      const uint32_t a = p[3];
      if (a == 0 || a == 255) continue;
      for (int k = 0; k < 3; ++k) p[k] = uint8_t(std::min<uint32_t>(255, (p[k] * 255u + a / 2) / a));
    }
  }
}

}  // namespace

TMetafilePen MetafilePen(const TDeviceStroke& stroke, TColor color) {
  TMetafilePen pen;
  pen.color = color;
  const double width = std::abs(stroke.width) * Scale(stroke.ctm);
  pen.width = std::isfinite(width) ? std::clamp(width, 1.0, 1e5) : 1.0;
  pen.cap = stroke.cap;
  pen.join = stroke.join;
  pen.miterLimit = stroke.miterLimit;
  return pen;
}

TPDFGenericShape DashedPath(const TPDFGenericShape& path, const TDeviceStroke& stroke) {
  const double scale = Scale(stroke.ctm);
  double total = 0;
  std::vector<double> dash;
  for (double v : stroke.dash) {
    if (!(v >= 0) || !std::isfinite(v)) return path;
    dash.push_back(v * scale);
    total += v * scale;
  }
  if (dash.empty() || !(total > 0.01)) return path;
  if (dash.size() % 2) dash.insert(dash.end(), dash.begin(), dash.end());
  std::vector<bool> closed;
  std::vector<std::vector<TPDFPoint>> figures = metafile::FlattenPath(path, &closed);
  TPDFGenericShape out;
  int pieces = 0;
  for (size_t f = 0; f < figures.size(); ++f) {
    std::vector<TPDFPoint>& points = figures[f];
    if (closed[f] && points.size() > 1) points.push_back(points.front());
    // Each figure starts the pattern again at its phase.
    double phase = std::fmod(stroke.dashPhase * scale, total);
    if (phase < 0 || !std::isfinite(phase)) phase = 0;
    size_t index = 0;
    while (phase >= dash[index]) {
      phase -= dash[index];
      index = (index + 1) % dash.size();
    }
    double left = dash[index] - phase;
    bool on = index % 2 == 0, drawing = false;
    for (size_t k = 0; k + 1 < points.size(); ++k) {
      TPDFPoint a = points[k];
      const TPDFPoint b = points[k + 1];
      double length = std::hypot(b.x - a.x, b.y - a.y);
      while (length > 0) {
        const double step = std::min(left, length);
        const double t = step / length;
        const TPDFPoint c{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
        if (on) {
          if (!drawing) out.MoveTo(a.x, a.y);
          out.LineTo(c.x, c.y);
          drawing = true;
        }
        a = c;
        length -= step;
        left -= step;
        if (left <= 1e-9) {
          index = (index + 1) % dash.size();
          left = dash[index];
          on = !on;
          drawing = false;
          if (++pieces > kMaxDashPieces) return path;
        }
      }
    }
  }
  return out;
}

// The page drawn by the raster output, for what a soft mask masks.
struct TMetafileDevice::MaskedLayer {
  platform::Bitmap pixels;
  TPDFPinxel canvas;
  std::unique_ptr<TRasterDevice> device;
  // Soft masks being drawn (their content goes to the layer only).
  int building = 0;
  // The number of saved states when the first mask was set: the layer ends when fewer remain.
  size_t depth = 0;
  // The mask's own states (q inside its group) go to the layer only.
  int innerStates = 0;
};

TMetafileDevice::TMetafileDevice(TMetafileWriter& writer, int width, int height, const TGDIPlusSettings& settings)
    : writer_(writer),
      settings_(settings),
      clip_{0, 0, double(std::max(0, width)), double(std::max(0, height))},
      width_(std::max(0, width)),
      height_(std::max(0, height)) {}

TMetafileDevice::~TMetafileDevice() = default;

TPDFDevice* TMetafileDevice::Layer() const { return layer_ ? layer_->device.get() : nullptr; }

void TMetafileDevice::SaveState() {
  if (layer_ && layer_->building > 0) {
    ++layer_->innerStates;
    return layer_->device->SaveState();
  }
  if (layer_) layer_->device->SaveState();
  writer_.SaveDC();
  savedClips_.push_back(clip_);
}

void TMetafileDevice::RestoreState() {
  if (layer_ && layer_->building > 0 && layer_->innerStates > 0) {
    --layer_->innerStates;
    return layer_->device->RestoreState();
  }
  if (layer_) layer_->device->RestoreState();
  writer_.RestoreDC();
  if (savedClips_.empty()) return;
  clip_ = savedClips_.back();
  savedClips_.pop_back();
  if (layer_ && layer_->building == 0 && savedClips_.size() < layer_->depth) FlushLayer();
}

bool TMetafileDevice::MakesSoftMasks() const {
  return width_ > 0 && height_ > 0 && double(width_) * height_ <= kMaxPicturePixels;
}

void TMetafileDevice::BeginSoftMask(const TDeviceSoftMask& mask) {
  if (!MakesSoftMasks()) return;
  if (!layer_) {
    auto layer = std::make_unique<MaskedLayer>();
    layer->pixels = platform::Bitmap(width_, height_, platform::PixelFormat::Argb32);
    layer->pixels.Fill(0);
    layer->canvas.KeepTransparency();
    if (!layer->canvas.AttachCanvas(layer->pixels, settings_)) return;
    layer->device = std::make_unique<TRasterDevice>(layer->canvas);
    layer->depth = savedClips_.size();
    // The layer draws within the clip in force (its box: the clips a metafile keeps).
    TPDFGenericShape box;
    box.MoveTo(clip_.left, clip_.top);
    box.LineTo(clip_.right, clip_.top);
    box.LineTo(clip_.right, clip_.bottom);
    box.LineTo(clip_.left, clip_.bottom);
    box.ClosePath();
    layer->device->ClipPath(box, 1);
    layer_ = std::move(layer);
  }
  ++layer_->building;
  layer_->device->BeginSoftMask(mask);
}

void TMetafileDevice::EndSoftMask() {
  if (!layer_ || layer_->building == 0) return;
  layer_->device->EndSoftMask();
  --layer_->building;
}

void TMetafileDevice::Finish() {
  if (layer_ && layer_->building == 0) FlushLayer();
}

void TMetafileDevice::ClearSoftMask() {
  if (layer_ && layer_->building == 0) FlushLayer();
}

void TMetafileDevice::BeginGroup(const TDeviceGroup& group) {
  if (TPDFDevice* layer = Layer()) layer->BeginGroup(group);
}

void TMetafileDevice::EndGroup() {
  if (TPDFDevice* layer = Layer()) layer->EndGroup();
}

void TMetafileDevice::FlushLayer() {
  std::unique_ptr<MaskedLayer> layer = std::move(layer_);
  layer->canvas.Flush();
  // The picture covers what the layer drew, no more.
  platform::Bitmap& pixels = layer->pixels;
  int left = width_, top = height_, right = -1, bottom = -1;
  for (int y = 0; y < height_; ++y) {
    const uint8_t* p = pixels.Scanline(y);
    for (int x = 0; x < width_; ++x)
      if (p[4 * x + 3]) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  }
  if (right < left) return;
  const int w = right - left + 1, h = bottom - top + 1;
  platform::Bitmap drawn(w, h, platform::PixelFormat::Argb32);
  for (int y = 0; y < h; ++y)
    std::memcpy(drawn.Scanline(y), pixels.Scanline(top + y) + 4 * size_t(left), 4 * size_t(w));
  Unpremultiply(drawn);
  writer_.Picture(drawn, TPDFMatrix{double(w), 0, 0, -double(h), double(left), double(top + h)});
}

namespace {

TPDFPoint Clamped(TPDFPoint p) {
  auto c = [](double v) { return std::isfinite(v) ? std::clamp(v, -1e6, 1e6) : 0.0; };
  return {c(p.x), c(p.y)};
}

}  // namespace

void TMetafileDevice::SourcePicture(TPDFPixelSource& source, Box box, const TPDFGenericShape* shape, int rule) {
  const int left = int(std::floor(std::max(box.left, clip_.left))), top = int(std::floor(std::max(box.top, clip_.top)));
  const int right = int(std::ceil(std::min(box.right, clip_.right)));
  const int bottom = int(std::ceil(std::min(box.bottom, clip_.bottom)));
  const int w = right - left, h = bottom - top;
  if (w < 1 || h < 1 || double(w) * h > kMaxPicturePixels) return;
  // The shape's coverage of each pixel, drawn as the raster output draws a fill.
  CairoSurface coverage;
  if (shape) {
    coverage.reset(cairo_image_surface_create(CAIRO_FORMAT_A8, w, h));
    if (cairo_surface_status(coverage.get()) != CAIRO_STATUS_SUCCESS) return;
    CairoContext cr(cairo_create(coverage.get()));
    cairo_translate(cr.get(), -left, -top);
    for (const auto& figure : metafile::FlattenPath(*shape)) {
      for (size_t i = 0; i < figure.size(); ++i) {
        const TPDFPoint p = Clamped(figure[i]);
        i == 0 ? cairo_move_to(cr.get(), p.x, p.y) : cairo_line_to(cr.get(), p.x, p.y);
      }
      cairo_close_path(cr.get());
    }
    cairo_set_fill_rule(cr.get(), rule == 2 ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    cairo_fill(cr.get());
    cairo_surface_flush(coverage.get());
  }
  platform::Bitmap picture(w, h, platform::PixelFormat::Argb32);
  std::vector<uint32_t> row(size_t(w), 0);
  for (int y = 0; y < h; ++y) {
    source.Row(top + y, left, w, row.data());
    uint8_t* q = picture.Scanline(y);
    const uint8_t* covered = coverage ? cairo_image_surface_get_data(coverage.get()) +
                                            size_t(y) * cairo_image_surface_get_stride(coverage.get())
                                      : nullptr;
    for (int x = 0; x < w; ++x) {
      const uint32_t v = row[size_t(x)];
      uint32_t a = v >> 24;
      auto straight = [a](uint32_t c) { return a ? uint8_t(std::min<uint32_t>(255, (c * 255 + a / 2) / a)) : 0; };
      q[4 * x] = straight(v & 0xFF);
      q[4 * x + 1] = straight((v >> 8) & 0xFF);
      q[4 * x + 2] = straight((v >> 16) & 0xFF);
      if (covered) a = a * covered[x] / 255;
      q[4 * x + 3] = uint8_t(a);
    }
  }
  writer_.Picture(picture, TPDFMatrix{double(w), 0, 0, -double(h), double(left), double(bottom)});
}

void TMetafileDevice::PaintSource(TPDFPixelSource& source, const std::vector<TPDFPoint>& area,
                                  const TDevicePaint& paint) {
  if (TPDFDevice* layer = Layer()) return layer->PaintSource(source, area, paint);
  if (area.empty()) return SourcePicture(source, clip_);
  TPDFGenericShape shape;
  Box box{1e300, 1e300, -1e300, -1e300};
  for (size_t i = 0; i < area.size(); ++i) {
    const TPDFPoint p = Clamped(area[i]);
    i == 0 ? shape.MoveTo(p.x, p.y) : shape.LineTo(p.x, p.y);
    box = {std::min(box.left, p.x), std::min(box.top, p.y), std::max(box.right, p.x), std::max(box.bottom, p.y)};
  }
  shape.ClosePath();
  SaveState();
  ClipPath(shape, 1);
  SourcePicture(source, box, &shape);
  RestoreState();
}

void TMetafileDevice::FillPath(const TPDFGenericShape& path, int rule, const TDevicePaint& paint) {
  if (TPDFDevice* layer = Layer()) return layer->FillPath(path, rule, paint);
  if (paint.source) {
    SaveState();
    ClipPath(path, rule);
    SourcePicture(*paint.source, clip_, &path, rule);
    RestoreState();
    return;
  }
  writer_.Fill(path, rule == 2 ? 2 : 1, paint.color);
}

void TMetafileDevice::StrokePath(const TPDFGenericShape& path, const TDeviceStroke& stroke, const TDevicePaint& paint) {
  if (TPDFDevice* layer = Layer()) return layer->StrokePath(path, stroke, paint);
  writer_.Stroke(stroke.dash.empty() ? path : DashedPath(path, stroke), MetafilePen(stroke, paint.color));
}

void TMetafileDevice::FillStrokePath(const TPDFGenericShape& path, int rule, const TDevicePaint& fill,
                                     const TDeviceStroke& stroke, const TDevicePaint& strokePaint) {
  if (TPDFDevice* layer = Layer()) return layer->FillStrokePath(path, rule, fill, stroke, strokePaint);
  if (!stroke.dash.empty() || fill.source) {
    FillPath(path, rule, fill);
    StrokePath(path, stroke, strokePaint);
    return;
  }
  writer_.FillStroke(path, rule == 2 ? 2 : 1, fill.color, MetafilePen(stroke, strokePaint.color));
}

void TMetafileDevice::ClipPath(const TPDFGenericShape& path, int rule) {
  if (TPDFDevice* layer = Layer()) {
    layer->ClipPath(path, rule);
    if (layer_->building > 0) return;
  }
  writer_.Clip(path, rule == 2 ? 2 : 1);
  Box box{1e300, 1e300, -1e300, -1e300};
  for (const auto& figure : metafile::FlattenPath(path))
    for (TPDFPoint p : figure) {
      p = Clamped(p);
      box = {std::min(box.left, p.x), std::min(box.top, p.y), std::max(box.right, p.x), std::max(box.bottom, p.y)};
    }
  clip_ = {std::max(clip_.left, box.left), std::max(clip_.top, box.top), std::min(clip_.right, box.right),
           std::min(clip_.bottom, box.bottom)};
}

void TMetafileDevice::DrawImage(TPDFImageDecoder& image, const TDeviceImage& use) {
  if (!image.Decoded()) return;
  if (TPDFDevice* layer = Layer()) return layer->DrawImage(image, use);
  // Where the picture lands on the page, in whole output pixels, and the part of it the clip shows.
  Box full{1e300, 1e300, -1e300, -1e300};
  for (const TPDFPoint& p : {TransformPoint(use.ctm, 0, 0), TransformPoint(use.ctm, 1, 0),
                             TransformPoint(use.ctm, 0, 1), TransformPoint(use.ctm, 1, 1)}) {
    const TPDFPoint c = Clamped(p);
    full = {std::min(full.left, c.x), std::min(full.top, c.y), std::max(full.right, c.x), std::max(full.bottom, c.y)};
  }
  const double left = std::floor(std::max(full.left, clip_.left)), top = std::floor(std::max(full.top, clip_.top));
  const double right = std::ceil(std::min(full.right, clip_.right));
  const double bottom = std::ceil(std::min(full.bottom, clip_.bottom));
  if (!(right > left && bottom > top)) return;
  // The picture as the raster output draws it (masks, stencil colour, smoothing), at the output's
  // resolution over the part the clip shows: it looks as on our bitmap and never costs more than its
  // place on the page, whatever its own size.
  const double w = right - left, h = bottom - top;
  // A place larger than a picture may be is filled by a coarser one the player stretches.
  const double reduce = std::min(1.0, std::sqrt(kMaxPicturePixels / (w * h)));
  const int cw = std::max(1, int(std::ceil(w * reduce))), ch = std::max(1, int(std::ceil(h * reduce)));
  platform::Bitmap layer(cw, ch, platform::PixelFormat::Argb32);
  {
    TPDFPinxel canvas;
    canvas.KeepTransparency();
    if (!canvas.AttachCanvas(layer, settings_)) return;
    TPDFMatrix m = use.ctm;
    MatrixMultiply(m, m, TPDFMatrix{cw / w, 0, 0, ch / h, -left * cw / w, -top * ch / h});
    canvas.SetPictureAlpha(1);
    if (!image.DrawToCanvas(canvas, m, use.fill.color)) return;
    canvas.Flush();
  }
  Unpremultiply(layer);
  writer_.Picture(layer, TPDFMatrix{w, 0, 0, -h, left, bottom});
}
