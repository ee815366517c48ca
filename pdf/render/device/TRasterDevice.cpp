#include "pdf/render/device/TRasterDevice.h"

#include <algorithm>
#include <cmath>

#include "pdf/render/image/VellixImageDecoder.h"

void TRasterDevice::SaveState() {
  clips_.push_back(canvas_.SaveClip());
  savedMasks_.push_back(canvas_.SoftMask());
}

void TRasterDevice::RestoreState() {
  if (clips_.empty()) return;
  canvas_.RestoreClip(clips_.back());
  clips_.pop_back();
  canvas_.SetSoftMask(savedMasks_.back());
  savedMasks_.pop_back();
}

void TRasterDevice::Replay(const TPDFGenericShape& path) {
  canvas_.BeginPath();
  ReplayShape(canvas_, path, kIdentityMatrix);
}

int TRasterDevice::BlendFor(const TDevicePaint& paint) const {
  // Only shapes bound the replacing operator; a mask or a source would let it clear what lies outside.
  const bool knockout = !groups_.empty() && groups_.back().group.knockout && groups_.back().drawnApart;
  if (knockout && paint.blend == TPDFBlendMode::Normal && !paint.source && !canvas_.SoftMask())
    return TPDFPinxel::kKnockoutBlend;
  return static_cast<int>(paint.blend);
}

namespace {

// Whether the matrix scales every direction by one factor (turning or mirroring aside): then a line
// of one width in user space has one width on the device.
bool ScalesAlike(const TPDFMatrix& m) {
  const double across = m.a * m.a + m.b * m.b, down = m.c * m.c + m.d * m.d;
  const double tolerance = 1e-9 * std::max(across, down);
  return std::fabs(across - down) <= tolerance && std::fabs(m.a * m.c + m.b * m.d) <= tolerance;
}

}  // namespace

void TRasterDevice::ApplyStroke(const TDeviceStroke& stroke, const TDevicePaint& paint) {
  canvas_.SetStrokeAlpha(paint.alpha);
  canvas_.SetBlendMode(BlendFor(paint));
  canvas_.SetStrokeColor(paint.color);
  // A line is as wide as the pen of its user space: under a matrix that stretches one direction more
  // than the other the canvas strokes in that space, and each edge and dash is stretched with it.
  const bool userSpace = stroke.width > 0 && std::isfinite(stroke.width) && !ScalesAlike(stroke.ctm);
  canvas_.SetStrokeSpace(userSpace ? stroke.ctm : kIdentityMatrix);
  const TPDFPoint a = TransformPoint(stroke.ctm, 0, 0), b = TransformPoint(stroke.ctm, 0, stroke.width);
  canvas_.SetLineWidth(userSpace ? stroke.width : std::hypot(b.x - a.x, b.y - a.y));
  // The canvas takes dashes in multiples of the line width; a zero-width line is one pixel wide, so its
  // dashes are their length in pixels.
  TPDFDashArray dash;
  const TPDFPoint u = TransformPoint(stroke.ctm, 0, 1);
  const double w = stroke.width > 0 ? stroke.width : 1 / std::max(std::hypot(u.x - a.x, u.y - a.y), 1e-9);
  for (double v : stroke.dash) dash.push_back(static_cast<float>(v / w));
  canvas_.SetDash(dash, stroke.dashPhase / w);
  canvas_.SetLineJoin(stroke.join);
  canvas_.SetLineCap(stroke.cap);
  canvas_.SetMiterLimit(stroke.miterLimit);
}

void TRasterDevice::ApplyFill(int rule, const TDevicePaint& paint) {
  canvas_.SetFillAlpha(paint.alpha);
  canvas_.SetBlendMode(BlendFor(paint));
  if (rule != 0) canvas_.SetFillRule(rule);
  canvas_.SetFillColor(paint.color);
}

void TRasterDevice::FillPath(const TPDFGenericShape& path, int rule, const TDevicePaint& paint) {
  Replay(path);
  ApplyFill(rule, paint);
  if (paint.source && canvas_.PaintPathWithSources(true, paint.source, false, nullptr)) return;
  canvas_.FillPath();
}

void TRasterDevice::StrokePath(const TPDFGenericShape& path, const TDeviceStroke& stroke, const TDevicePaint& paint) {
  Replay(path);
  ApplyStroke(stroke, paint);
  if (paint.source && canvas_.PaintPathWithSources(false, nullptr, true, paint.source)) return;
  canvas_.StrokePath();
}

void TRasterDevice::FillStrokePath(const TPDFGenericShape& path, int rule, const TDevicePaint& fill,
                                   const TDeviceStroke& stroke, const TDevicePaint& strokePaint) {
  Replay(path);
  ApplyStroke(stroke, strokePaint);
  ApplyFill(rule, fill);
  if ((fill.source || strokePaint.source) && canvas_.PaintPathWithSources(true, fill.source, true, strokePaint.source))
    return;
  canvas_.FillStrokePath();
}

void TRasterDevice::ClipPath(const TPDFGenericShape& path, int rule) {
  Replay(path);
  canvas_.Clip(rule);
  canvas_.EndPath();
}

void TRasterDevice::DrawImage(TPDFImageDecoder& image, const TDeviceImage& use) {
  canvas_.SetPictureAlpha(use.fill.alpha);
  canvas_.SetBlendMode(static_cast<int>(use.fill.blend));
  image.DrawToCanvas(canvas_, use.ctm, use.fill.color);
}

bool TRasterDevice::FillGlyph(const TDeviceGlyph& glyph, const TDevicePaint& paint) {
  // Masks drawn one by one would paint the overlap of two glyphs twice where one path fill paints it
  // once: only opaque plain colours go that way.
  if (!glyphs_ || !glyph.outline.build || paint.source || !(paint.alpha >= 1) || paint.blend != TPDFBlendMode::Normal ||
      canvas_.Mode() != pmFull || canvas_.PathPointCount() >= 0)
    return false;
  ApplyFill(1, paint);
  // A clip that is not whole pixels would cut the mask otherwise than the glyph's outline: such glyphs
  // are drawn from masks only where the clip leaves every pixel of the mask alone.
  return glyphs_->Draw(
      glyph.font, glyph.name, glyph.matrix, glyph.origin, canvas_.AntiAliased(), glyph.outline,
      [this](const TCoverageMask& mask, int x, int y) { return canvas_.FillMaskInsideClip(mask, x, y); });
}

void TRasterDevice::PaintSource(TPDFPixelSource& source, const std::vector<TPDFPoint>& area,
                                const TDevicePaint& paint) {
  canvas_.SetBlendMode(static_cast<int>(paint.blend));
  canvas_.PaintSource(source, area, paint.alpha);
}

void TRasterDevice::BeginGroup(const TDeviceGroup& group) {
  OpenGroup open{group, true, canvas_.SoftMask()};
  const bool plain = group.alpha >= 1 && group.blend == TPDFBlendMode::Normal && !open.outerMask;
  const bool inKnockout = !groups_.empty() && groups_.back().group.knockout;
  if (!group.isolated && !group.knockout && plain && !inKnockout) {
    open.drawnApart = false;
  } else {
    // The content of a group starts without the mask that shows the group as a whole. A non-isolated
    // one composited normally starts from its backdrop; under other blend modes it is drawn isolated.
    canvas_.SetSoftMask(nullptr);
    canvas_.BeginGroup(!group.isolated && !group.knockout && group.blend == TPDFBlendMode::Normal);
  }
  groups_.push_back(std::move(open));
}

void TRasterDevice::EndGroup() {
  if (groups_.empty()) return;
  const OpenGroup open = std::move(groups_.back());
  groups_.pop_back();
  if (!open.drawnApart) return;
  canvas_.SetSoftMask(open.outerMask);
  TDevicePaint composite;
  composite.blend = open.group.blend;
  const int blend = BlendFor(composite);
  // A knocked-out group is bounded by nothing but its picture: it composites over what is there.
  canvas_.EndGroup(open.group.alpha, blend == TPDFPinxel::kKnockoutBlend ? 0 : blend);
}

void TRasterDevice::BeginSoftMask(const TDeviceSoftMask& mask) {
  masks_.push_back(mask);
  auto level = [](double v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
  canvas_.BeginMask(mask.luminosity,
                    RGBColor(level(mask.backdrop[0]), level(mask.backdrop[1]), level(mask.backdrop[2])));
}

void TRasterDevice::EndSoftMask() {
  if (masks_.empty()) return;
  const TDeviceSoftMask mask = masks_.back();
  masks_.pop_back();
  canvas_.SetSoftMask(canvas_.EndMask(mask.luminosity, mask.transfer));
}
