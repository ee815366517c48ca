#pragma once
// Small anti-aliased drawing helpers for the generated pictures: every shape is a signed distance
// function (negative inside), and a pixel is covered by how far its centre lies inside the edge.
// The results are deterministic, so the generated files are the same on every build.
#include <cstdint>
#include <functional>

#include "platform/graphics/bitmap.h"

namespace assets {

using platform::Bitmap;

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
};
constexpr Rgb RgbOf(uint32_t rgb) { return {uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)}; }
uint32_t Argb(Rgb c, uint8_t alpha = 255);
Rgb Mix(Rgb a, Rgb b, double t);  // t = 0 gives a, 1 gives b

// The palette every picture draws from: a flat light-grey/white frame with one blue accent.
namespace colours {
inline constexpr Rgb kWhite = RgbOf(0xFFFFFF);
inline constexpr Rgb kForm = RgbOf(0xF2F2F4);  // the dialogs' form colour
inline constexpr Rgb kBarTop = RgbOf(0xFBFCFD);
inline constexpr Rgb kBarBottom = RgbOf(0xECEFF3);
inline constexpr Rgb kBorder = RgbOf(0xC5CBD3);
inline constexpr Rgb kLine = RgbOf(0xDDE1E6);
inline constexpr Rgb kAccent = RgbOf(0x2F6FD6);
inline constexpr Rgb kAccentDark = RgbOf(0x2358B0);
inline constexpr Rgb kAccentLight = RgbOf(0xE3EDFC);
inline constexpr Rgb kInk = RgbOf(0x3B4452);  // glyphs
inline constexpr Rgb kInkLight = RgbOf(0x8A94A3);
inline constexpr Rgb kCentre = RgbOf(0x303030);  // the dialogs' dark centre panel
}  // namespace colours

using Sdf = std::function<double(double x, double y)>;

// Shapes (pixel coordinates; a pixel's centre is at x + 0.5).
Sdf RoundBox(double x, double y, double w, double h, double radius);
Sdf Circle(double cx, double cy, double r);
Sdf Ring(double cx, double cy, double r, double thickness);
Sdf Segment(double x0, double y0, double x1, double y1, double thickness);
Sdf Polygon(std::initializer_list<std::pair<double, double>> points);  // convex, any winding
Sdf Union(Sdf a, Sdf b);
Sdf Subtract(Sdf a, Sdf b);
Sdf Intersection(Sdf a, Sdf b);

// Composites the shape in one colour over the canvas (Argb32 or Bgr24).
void Paint(Bitmap& canvas, const Sdf& shape, Rgb colour, double opacity = 1.0);
// Paints the shape with a vertical gradient from `top` (at y0) to `bottom` (at y1).
void PaintGradient(Bitmap& canvas, const Sdf& shape, Rgb top, Rgb bottom, double y0, double y1);
// Fills the whole canvas with a vertical gradient.
void FillGradient(Bitmap& canvas, Rgb top, Rgb bottom);
void FillRect(Bitmap& canvas, int x, int y, int w, int h, Rgb colour);

// An opaque Bgr24 copy whose transparent parts show `key` (for pictures that use a colour key).
Bitmap FlattenOnKey(const Bitmap& argb, Rgb key);
// An opaque Bgr24 copy composited over `background`.
Bitmap FlattenOn(const Bitmap& argb, Rgb background);

}  // namespace assets
