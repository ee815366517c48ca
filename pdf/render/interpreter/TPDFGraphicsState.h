#pragma once
// The graphics state of one content-stream run; q pushes a copy of it, Q pops it.
#include <cstdint>
#include <string>
#include <vector>

#include "pdf/render/device/TPDFDevice.h"
#include "pdf/render/graphics/TColor.h"
#include "pdf/render/graphics/TPDFMatrix.h"
#include "pdf/render/interpreter/TPatternSelection.h"

struct TPDFGraphicsState {
  double CurrentX = 110, CurrentY = 700;  // output coordinates of the last path point
  TColor FillColor = 0;
  std::string FillPSColor;
  TColor StrokeColor = 0;
  std::string StrokePSColor;
  std::string FillColorSpace = "DeviceGray";
  std::string StrokeColorSpace = "DeviceGray";
  double LineWidth = 1;  // user space
  int32_t LineCap = 0, LineJoin = 0;
  double MiterLimit = 10;
  TPDFMatrix CTMCopy;
  TPDFMatrix TextMatrix, TextLineMatrix;
  double HorizontalScaling = 100;
  double FontSize = 12;
  std::string FontName;  // "/Name", or "n g R" of a font set by an ExtGState
  double Leading = 0, CharSpacing = 0, WordSpacing = 0, Rise = 0;
  int32_t RenderMode = 0;
  double StrokeAlpha = 1, FillAlpha = 1;
  TPDFBlendMode BlendMode = TPDFBlendMode::Normal;
  double DashPhase = 0;
  std::vector<double> DashArray;
  TPatternSelection FillPattern, StrokePattern;
};
