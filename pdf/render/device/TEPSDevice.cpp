#include "pdf/render/device/TEPSDevice.h"

#include <cmath>

#include "pdf/render/image/VellixImageDecoder.h"
#include "platform/graphics/image_file.h"

TEPSDevice::~TEPSDevice() {
  try {
    for (; open_ > 0; --open_) writer_.RestoreGState();
  } catch (...) {
    // Out of memory while unwinding: the EPS text is lost anyway.
  }
}

void TEPSDevice::SaveState() {
  writer_.SaveGState();
  ++open_;
}

void TEPSDevice::RestoreState() {
  if (open_ == 0) return;
  writer_.RestoreGState();
  --open_;
}

void TEPSDevice::WritePath(const TPDFGenericShape& path) {
  writer_.NewPath();
  ReplayShape(writer_, path, kIdentityMatrix);
}

void TEPSDevice::Color(const TDevicePaint& paint) {
  if (!paint.psColor.empty()) writer_.SetColor(paint.psColor);
}

// The stroke is drawn in its own user space, so that the width and the pen's shape turn and scale with
// it; the path was placed before and stays where it is.
void TEPSDevice::WriteStroke(const TDeviceStroke& stroke, const TDevicePaint& paint) {
  Color(paint);
  const TPDFMatrix& m = stroke.ctm;
  const double det = m.a * m.d - m.b * m.c;
  const bool ownSpace = std::isfinite(det) && det != 0 && std::isfinite(m.e) && std::isfinite(m.f);
  writer_.SaveGState();
  double width = stroke.width;
  if (ownSpace) {
    const double values[6] = {m.a, m.b, m.c, m.d, m.e, m.f};
    writer_.Concat(values);
  } else {
    const TPDFPoint a = TransformPoint(m, 0, 0), b = TransformPoint(m, 0, stroke.width);
    width = std::hypot(b.x - a.x, b.y - a.y);
    if (!std::isfinite(width)) width = 0;
  }
  writer_.SetLineWidth(width);
  writer_.SetLineCap(stroke.cap);
  writer_.SetLineJoin(stroke.join);
  writer_.SetMiterLimit(stroke.miterLimit);
  writer_.StrokeCommand();
  writer_.RestoreGState();
}

void TEPSDevice::FillPath(const TPDFGenericShape& path, int rule, const TDevicePaint& paint) {
  WritePath(path);
  Color(paint);
  writer_.FillCommand(rule == 2);
}

void TEPSDevice::StrokePath(const TPDFGenericShape& path, const TDeviceStroke& stroke, const TDevicePaint& paint) {
  WritePath(path);
  WriteStroke(stroke, paint);
}

void TEPSDevice::FillStrokePath(const TPDFGenericShape& path, int rule, const TDevicePaint& fill,
                                const TDeviceStroke& stroke, const TDevicePaint& strokePaint) {
  WritePath(path);
  // PostScript's fill ends the path: the fill keeps it for the stroke inside its own save.
  writer_.SaveGState();
  Color(fill);
  writer_.FillCommand(rule == 2);
  writer_.RestoreGState();
  WriteStroke(stroke, strokePaint);
}

void TEPSDevice::ClipPath(const TPDFGenericShape& path, int rule) {
  WritePath(path);
  writer_.ClipCommand(rule == 2);
  writer_.NewPath();
}

void TEPSDevice::DrawImage(TPDFImageDecoder& image, const TDeviceImage& use) {
  if (!image.Decoded()) return;
  platform::Bitmap picture = image.WorkBitmap();
  if (picture.Empty() && !image.KeptStream().empty()) picture = platform::DecodeImage(image.KeptStream());
  if (picture.Empty()) return;
  const TPDFMatrix& m = use.ctm;
  const double values[6] = {m.a, m.b, m.c, m.d, m.e, m.f};
  writer_.SaveGState();
  writer_.Concat(values);
  if (image.MaskKind() == mkStencil) {
    // A stencil paints the fill colour where it is set (its white entries) and leaves the rest alone:
    // in EPS that is a picture of the fill colour under the stencil as its mask.
    const TColor c = use.fill.color;
    platform::Bitmap colour(picture.Width(), picture.Height(), platform::PixelFormat::Bgr24);
    colour.Fill(0xFF000000u | (c & 0xFFu) << 16 | (c & 0xFF00u) | (c >> 16 & 0xFFu));
    const platform::Bitmap mask = picture.ConvertTo(platform::PixelFormat::Bgr24);
    writer_.DrawImage(colour, &mask, use.identifier + "." + std::to_string(c));
  } else {
    writer_.DrawImage(picture, image.MaskBitmap().Empty() ? nullptr : &image.MaskBitmap(), use.identifier);
  }
  writer_.RestoreGState();
}
