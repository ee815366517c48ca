#include "pdf/render/graphics/TGDIPlusSettings.h"

TPDFQualityModes DrawingModes(const TGDIPlusSettings& settings) {
  if (settings.AntiAlias()) return {true, TPDFInterpolation::Bicubic, true};
  return {false, TPDFInterpolation::NearestNeighbor, true};
}

TPDFQualityModes ImageModes(const TGDIPlusSettings& settings) {
  if (settings.KeepImageQuality()) return DrawingModes(settings);
  return {false, TPDFInterpolation::NearestNeighbor, true};
}
