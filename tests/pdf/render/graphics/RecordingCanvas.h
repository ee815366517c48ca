#pragma once
// A canvas that writes down every call it gets as one line of text, for tests of what is drawn.
#include <charconv>
#include <string>
#include <vector>

#include "pdf/render/graphics/TPDFGenericCanvas.h"

class RecordingCanvas : public TPDFGenericCanvas {
 public:
  std::vector<std::string> calls;

  void BeginPath() override { calls.push_back("BeginPath"); }
  void MoveTo(double X, double Y) override { calls.push_back("MoveTo" + Args({X, Y})); }
  void LineTo(double X, double Y) override { calls.push_back("LineTo" + Args({X, Y})); }
  void CurveTo(double X1, double Y1, double X2, double Y2, double X3, double Y3) override {
    calls.push_back("CurveTo" + Args({X1, Y1, X2, Y2, X3, Y3}));
  }
  void QuadCurveTo(double X1, double Y1, double X2, double Y2) override {
    calls.push_back("QuadCurveTo" + Args({X1, Y1, X2, Y2}));
  }
  void ClosePath() override { calls.push_back("ClosePath"); }
  void StrokePath() override { calls.push_back("StrokePath"); }
  void FillPath() override { calls.push_back("FillPath"); }
  void FillStrokePath() override { calls.push_back("FillStrokePath"); }
  bool DrawGraphic(const platform::Bitmap& graphic, double X1, double Y1, double X2, double Y2, double X3,
                   double Y3) override {
    calls.push_back("DrawGraphic" + Args({double(graphic.Width()), double(graphic.Height()), X1, Y1, X2, Y2, X3, Y3}));
    return true;
  }

 private:
  // " 1 2.5 -3": each number in its shortest form with "." whatever the locale, so expected lines
  // read naturally.
  static std::string Args(std::initializer_list<double> values) {
    std::string text;
    for (double v : values) {
      char buffer[32];
      const auto end = std::to_chars(buffer, buffer + sizeof buffer, v == 0 ? 0.0 : v).ptr;
      text += ' ';
      text.append(buffer, end);
    }
    return text;
  }
};
