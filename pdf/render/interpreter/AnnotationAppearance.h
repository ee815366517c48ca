#pragma once
// Appearances for annotations that bring none: content drawn in page space from the annotation's own
// entries (/C, /IC, /CA, /BS or /Border, /QuadPoints, /InkList, /Vertices, /L), as PDF readers draw
// highlight, underline, strike-out, squiggly, square, circle, line, polygon, polyline, ink and the
// text-note icon.
#include <string>

#include "pdf/render/device/TPDFDevice.h"

class TPDFDictionary;

struct TGeneratedAppearance {
  std::string content;  // empty: the subtype has no appearance of its own here
  double alpha = 1;     // /CA, for fills and strokes alike
  TPDFBlendMode blend = TPDFBlendMode::Normal;
};

TGeneratedAppearance GenerateAppearance(TPDFDictionary* annotation);
