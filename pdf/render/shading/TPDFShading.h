#pragma once
// A shading dictionary (or stream) read for painting: its kind, colour space, functions and geometry.
// Function-based (1), axial (2) and radial (3) shadings are painted; the mesh kinds (4 to 7) are read
// only as far as their kind and colour space.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pdf/render/color/VellixFunctions.h"
#include "pdf/render/graphics/TPDFMatrix.h"
#include "pdf/render/shading/ShadingColorSpace.h"

class TPDFObject;

class TPDFShading {
 public:
  explicit TPDFShading(TPDFColorManager& manager) : colors(manager) {}

  // False, with Problem saying why, when the shading cannot be painted.
  bool Load(TPDFObject* shading);
  // The colour for the functions' inputs (one for kinds 2 and 3, two for kind 1); false when a
  // function fails there.
  bool ColorAt(double t0, double t1, uint32_t& argb);
  // How many function evaluations to spend, at most `wanted` and fewer for long calculator programs (at
  // least 16).
  int SampleBudget(int wanted) const;
  // One colour that stands for the shading: its colour in the middle of its domain (grey when even
  // that fails).
  uint32_t RepresentativeColor();

  int Type = 0;
  TShadingColorSpace colors;
  // One function with an output per colour component, or one function of one output per component.
  std::vector<std::unique_ptr<TPDFFunction>> Functions;
  // Kind 1: x0 x1 y0 y1; kinds 2 and 3: t0 t1.
  double Domain[4] = {0, 1, 0, 1};
  // Kind 2: x0 y0 x1 y1; kind 3: x0 y0 r0 x1 y1 r1.
  double Coords[6] = {0, 0, 0, 0, 0, 0};
  bool Extend[2] = {false, false};
  bool HasBBox = false;
  double BBox[4] = {0, 0, 0, 0};  // left, bottom, right, top in shading space
  TPDFMatrix Matrix;              // kind 1: domain space to shading space
  bool HasBackground = false;
  uint32_t Background = 0;
  std::string Problem;
  // The longest calculator program one evaluation may run, in bytes.
  size_t CalculatorBytes = 0;

 private:
  bool Fail(std::string why) {
    Problem = std::move(why);
    return false;
  }
  bool LoadFunctions(TPDFObject* entry);
};
