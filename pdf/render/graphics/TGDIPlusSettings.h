#pragma once
// What the drawing settings mean for our Cairo back-end: the quality modes a canvas draws with.
#include "pdf/core/facade/TGDIPlusSettings.h"

enum class TPDFInterpolation { NearestNeighbor, Bicubic };

struct TPDFQualityModes {
  bool antiAlias = true;
  TPDFInterpolation interpolation = TPDFInterpolation::Bicubic;
  // Pixel centres lie at half-integer coordinates (pixel i covers [i, i + 1]); always so here.
  bool pixelOffsetHalf = true;
  bool operator==(const TPDFQualityModes&) const = default;
};

// The modes a canvas sets when it is attached: anti-aliasing with bicubic image scaling, or neither.
TPDFQualityModes DrawingModes(const TGDIPlusSettings& settings);

// The modes for drawing a picture onto a parallelogram: the fast modes (no smoothing, nearest
// neighbour) unless the settings keep the image quality, then the drawing modes.
TPDFQualityModes ImageModes(const TGDIPlusSettings& settings);
