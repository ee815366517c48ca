/*
 * Carries a link box from PDF page space to book page units. The boxes are put in corner order,
 * two opposite corners of the link become fractions of the page as it is shown after its turn, and
 * those fractions are clamped and scaled into the picture's rectangle. The functions share no
 * state and work only on their arguments.
 */
#include "production/PdfLinkGeometry.h"

#include <algorithm>
#include <cmath>

namespace {

TPdfBox Normalized(const TPdfBox& b) {
  return {std::min(b.left, b.right), std::min(b.bottom, b.top), std::max(b.left, b.right), std::max(b.bottom, b.top)};
}

bool Finite(const TPdfBox& b) {
  return std::isfinite(b.left) && std::isfinite(b.bottom) && std::isfinite(b.right) && std::isfinite(b.top);
}

// A point of the PDF page as a fraction of the shown page (0..1 across, 0..1 down from the top).
void ToShownPage(double x, double y, const TPdfBox& v, int quarterTurns, double& u, double& w) {
  // Both are divisors below, so the caller rules out an empty box first. With a box of 600 by 800
  // at the origin and one clockwise turn, the point (150, 80) gives u = 80/800 = 0.1 and w =
  // 150/600 = 0.25.
  const double width = v.right - v.left, height = v.top - v.bottom;
  switch (quarterTurns) {
    case 1:  // turned clockwise: the left edge is on top
      u = (y - v.bottom) / height;
      w = (x - v.left) / width;
      break;
    case 2:
      u = (v.right - x) / width;
      w = (y - v.bottom) / height;
      break;
    case 3:  // turned anticlockwise: the right edge is on top
      u = (v.top - y) / height;
      w = (v.right - x) / width;
      break;
    default:
      u = (x - v.left) / width;
      w = (v.top - y) / height;
      break;
  }
}

}  // namespace

TPdfBox VisiblePageBox(const TPdfBox& Media, const TPdfBox& Crop) {
  const TPdfBox m = Normalized(Media), c = Normalized(Crop);
  const TPdfBox cut{std::max(m.left, c.left), std::max(m.bottom, c.bottom), std::min(m.right, c.right),
                    std::min(m.top, c.top)};
  // Boxes that don't overlap, or a crop box left at its zero defaults, give an empty cut; the
  // whole media box then counts as visible.
  return cut.right > cut.left && cut.top > cut.bottom ? cut : m;
}

bool LinkRectOnBookPage(const TPdfBox& Link, const TPdfBox& Visible, int Rotation, const TPageRect& Picture,
                        TPageRect& Result) {
  if (!Finite(Link) || !Finite(Visible)) return false;
  if (!(std::isfinite(Picture.left) && std::isfinite(Picture.top) && Picture.width > 0 && Picture.height > 0 &&
        std::isfinite(Picture.width) && std::isfinite(Picture.height)))
    return false;
  const TPdfBox v = Normalized(Visible), l = Normalized(Link);
  if (!(v.right - v.left > 0 && v.top - v.bottom > 0)) return false;
  // The remainder of a negative number is negative in C++, hence the added 4: -90 gives -1, then
  // 3; 450 gives 5, then 1.
  const int quarterTurns = ((Rotation / 90) % 4 + 4) % 4;
  double u0 = 0, w0 = 0, u1 = 0, w1 = 0;
  ToShownPage(l.left, l.bottom, v, quarterTurns, u0, w0);
  ToShownPage(l.right, l.top, v, quarterTurns, u1, w1);
  // Which corner comes out smaller depends on the turn, so the order is settled again here.
  const double left = std::clamp(std::min(u0, u1), 0.0, 1.0), right = std::clamp(std::max(u0, u1), 0.0, 1.0);
  const double top = std::clamp(std::min(w0, w1), 0.0, 1.0), bottom = std::clamp(std::max(w0, w1), 0.0, 1.0);
  // A link wholly outside the page has both edges clamped to the same value and ends here, with
  // Result untouched.
  if (!(right > left && bottom > top)) return false;
  Result = {Picture.left + left * Picture.width, Picture.top + top * Picture.height, (right - left) * Picture.width,
            (bottom - top) * Picture.height};
  return true;
}
