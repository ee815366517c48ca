#include "tools/make_assets/glyphs.h"

#include <cmath>
#include <vector>

namespace assets {

const std::vector<std::string>& ToolbarButtonNames() {
  static const std::vector<std::string> names = {"firstpage", "lastpage",   "previous",       "next",    "play",
                                                 "stop",      "fullscreen", "exitfullscreen", "music",   "mute",
                                                 "print",     "download",   "zoomin",         "zoomout", "toc",
                                                 "thumbnail", "bookmarks",  "search",         "share"};
  return names;
}

namespace {

// Unit-square coordinates mapped into the glyph box.
struct Box {
  double x, y, s;
  double X(double u) const { return x + u * s; }
  double Y(double v) const { return y + v * s; }
  double L(double d) const { return d * s; }
  Sdf Line(double u0, double v0, double u1, double v1, double w = 0.09) const {
    return Segment(X(u0), Y(v0), X(u1), Y(v1), L(w));
  }
  Sdf Tri(double u0, double v0, double u1, double v1, double u2, double v2) const {
    return Polygon({{X(u0), Y(v0)}, {X(u1), Y(v1)}, {X(u2), Y(v2)}});
  }
  Sdf Quad(double u0, double v0, double u1, double v1, double u2, double v2, double u3, double v3) const {
    return Polygon({{X(u0), Y(v0)}, {X(u1), Y(v1)}, {X(u2), Y(v2)}, {X(u3), Y(v3)}});
  }
  Sdf Rect(double u, double v, double w, double h, double r = 0.04) const {
    return RoundBox(X(u), Y(v), L(w), L(h), L(r));
  }
  Sdf RingAt(double u, double v, double r, double w = 0.09) const { return Ring(X(u), Y(v), L(r), L(w)); }
  Sdf Dot(double u, double v, double r) const { return Circle(X(u), Y(v), L(r)); }
};

Sdf Chevron(const Box& b, double tipU, bool left) {
  const double d = left ? 0.16 : -0.16;
  return Union(b.Line(tipU + d, 0.32, tipU, 0.5), b.Line(tipU, 0.5, tipU + d, 0.68));
}

Sdf Magnifier(const Box& b) { return Union(b.RingAt(0.43, 0.43, 0.2), b.Line(0.58, 0.58, 0.76, 0.76, 0.11)); }

Sdf Corners(const Box& b, bool inward) {
  // Four L-shaped brackets in the corners, opening outwards (enter full screen) or inwards (leave it).
  Sdf all;
  for (int i = 0; i < 4; ++i) {
    const double sx = (i & 1) ? 1 : -1, sy = (i & 2) ? 1 : -1;
    const double cu = 0.5 + sx * (inward ? 0.1 : 0.27), cv = 0.5 + sy * (inward ? 0.1 : 0.27);
    const double du = inward ? sx * 0.15 : -sx * 0.15, dv = inward ? sy * 0.15 : -sy * 0.15;
    Sdf corner = Union(b.Line(cu, cv, cu + du, cv), b.Line(cu, cv, cu, cv + dv));
    all = all ? Union(all, corner) : corner;
  }
  return all;
}

Sdf Speaker(const Box& b) {
  return Union(b.Rect(0.18, 0.4, 0.14, 0.2, 0.02), b.Quad(0.28, 0.4, 0.46, 0.25, 0.46, 0.75, 0.28, 0.6));
}

}  // namespace

Sdf ToolbarGlyph(const std::string& name, double x, double y, double size) {
  const Box b{x, y, size};
  if (name == "firstpage") return Union(b.Line(0.3, 0.3, 0.3, 0.7), Chevron(b, 0.42, true));
  if (name == "lastpage") return Union(b.Line(0.7, 0.3, 0.7, 0.7), Chevron(b, 0.58, false));
  if (name == "previous") return Chevron(b, 0.42, true);
  if (name == "next") return Chevron(b, 0.58, false);
  if (name == "play") return b.Tri(0.36, 0.28, 0.36, 0.72, 0.72, 0.5);
  if (name == "stop") return b.Rect(0.3, 0.3, 0.4, 0.4, 0.05);
  if (name == "fullscreen") return Corners(b, false);
  if (name == "exitfullscreen") return Corners(b, true);
  if (name == "music")
    return Union(Union(b.Line(0.6, 0.24, 0.6, 0.66), b.Line(0.6, 0.24, 0.74, 0.32)), b.Dot(0.5, 0.68, 0.11));
  if (name == "mute")
    return Union(Speaker(b), Union(b.Line(0.58, 0.4, 0.78, 0.6, 0.08), b.Line(0.78, 0.4, 0.58, 0.6, 0.08)));
  if (name == "print") {
    Sdf body = Subtract(b.Rect(0.2, 0.4, 0.6, 0.26, 0.06), b.Rect(0.3, 0.54, 0.4, 0.3, 0.0));
    return Union(Union(body, b.Rect(0.32, 0.24, 0.36, 0.12, 0.02)), b.Rect(0.34, 0.58, 0.32, 0.18, 0.02));
  }
  if (name == "download")
    return Union(
        Union(b.Line(0.5, 0.22, 0.5, 0.58), b.Tri(0.36, 0.5, 0.64, 0.5, 0.5, 0.66)),
        Union(b.Line(0.24, 0.62, 0.24, 0.76), Union(b.Line(0.24, 0.76, 0.76, 0.76), b.Line(0.76, 0.62, 0.76, 0.76))));
  if (name == "zoomin")
    return Union(Magnifier(b), Union(b.Line(0.34, 0.43, 0.52, 0.43, 0.07), b.Line(0.43, 0.34, 0.43, 0.52, 0.07)));
  if (name == "zoomout") return Union(Magnifier(b), b.Line(0.34, 0.43, 0.52, 0.43, 0.07));
  if (name == "toc") {
    Sdf s;
    for (int i = 0; i < 3; ++i) {
      const double v = 0.32 + i * 0.18;
      Sdf row = Union(b.Dot(0.27, v, 0.05), b.Line(0.38, v, 0.74, v, 0.08));
      s = s ? Union(s, row) : row;
    }
    return s;
  }
  if (name == "thumbnail") {
    Sdf s;
    for (int i = 0; i < 4; ++i) {
      Sdf cell = b.Rect(0.24 + (i & 1) * 0.29, 0.24 + (i >> 1) * 0.29, 0.23, 0.23, 0.04);
      s = s ? Union(s, cell) : cell;
    }
    return s;
  }
  if (name == "bookmarks")
    return Subtract(b.Rect(0.32, 0.2, 0.36, 0.6, 0.03), b.Tri(0.32, 0.86, 0.68, 0.86, 0.5, 0.64));
  if (name == "search") return Magnifier(b);
  if (name == "share")
    return Union(Union(Union(b.Dot(0.3, 0.5, 0.09), b.Dot(0.7, 0.3, 0.09)), b.Dot(0.7, 0.7, 0.09)),
                 Union(b.Line(0.3, 0.5, 0.7, 0.3, 0.06), b.Line(0.3, 0.5, 0.7, 0.7, 0.06)));
  return b.Dot(0.5, 0.5, 0.1);
}

Sdf BookGlyph(double x, double y, double size) {
  const Box b{x, y, size};
  // Two slightly tilted pages and a spine line between them.
  Sdf left = b.Quad(0.1, 0.26, 0.47, 0.32, 0.47, 0.8, 0.1, 0.72);
  Sdf right = b.Quad(0.53, 0.32, 0.9, 0.26, 0.9, 0.72, 0.53, 0.8);
  return Union(left, right);
}

Sdf CrossGlyph(double x, double y, double size, double stroke) {
  return Union(Segment(x, y, x + size, y + size, stroke), Segment(x + size, y, x, y + size, stroke));
}

}  // namespace assets
