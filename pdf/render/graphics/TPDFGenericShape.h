#pragma once
// A recorded vector shape: the path commands of a glyph outline, kept once and replayed onto a canvas
// through a matrix for every use of the glyph.
#include <array>
#include <cstdint>
#include <vector>

#include "pdf/render/graphics/TPDFGenericCanvas.h"
#include "pdf/render/graphics/TPDFMatrix.h"

// What a recorded command does; the numbers are those of the canvas operations they replay as.
enum TPDFShapeCommandKind : uint8_t {
  sckBeginPath = 0,
  sckMoveTo = 1,
  sckLineTo = 2,
  sckCurveTo = 3,
  sckQuadCurveTo = 4,
  sckClosePath = 5,
  sckStroke = 6,
  sckFill = 7,
  sckFillStroke = 8,
};

// A kind and up to three points (x1 y1 x2 y2 x3 y3); coordinates a kind does not use stay 0.
struct TPDFShapeCommand {
  uint8_t kind = sckBeginPath;
  std::array<double, 6> coords{};
};

class TPDFGenericShape {
 public:
  // Room for this many commands at first, and the step by which the room grows.
  static constexpr int kCapacityStep = 20;

  TPDFGenericShape();

  void MoveTo(double X, double Y);
  void LineTo(double X, double Y);
  void CurveTo(double X1, double Y1, double X2, double Y2, double X3, double Y3);
  void QuadCurveTo(double X1, double Y1, double X2, double Y2);
  void ClosePath();

  // Appends a command of any kind (the recording operations above only make kinds 1 to 5).
  void Append(const TPDFShapeCommand& command);

  // Moves every recorded point through the matrix.
  void Transform(const TPDFMatrix& Matrix);

  // Empties the shape and keeps its room.
  void Clear() { count_ = 0; }
  int Count() const { return count_; }
  // Room reserved; after every append at least one entry is free.
  int Capacity() const { return static_cast<int>(commands_.size()); }
  const TPDFShapeCommand& Command(int index) const { return commands_.at(static_cast<size_t>(index)); }

 private:
  std::vector<TPDFShapeCommand> commands_;
  int count_ = 0;
};

// Calls, for each recorded command in order, the canvas operation of the same number with the
// command's points transformed by the matrix. Kinds above 8 are skipped. Replay neither begins nor
// paints a path by itself: the caller does both.
void ReplayShape(TPDFGenericCanvas& Canvas, const TPDFGenericShape& Shape, const TPDFMatrix& Matrix);

// A shape built when first asked for, through a callable that outlives every call made of it (nothing
// is allocated per shape): a glyph's outline, which a cached mask of the glyph makes unnecessary.
struct TShapeOnDemand {
  const TPDFGenericShape* (*build)(void*) = nullptr;
  void* context = nullptr;
  const TPDFGenericShape* operator()() const { return build ? build(context) : nullptr; }
  template <typename Build>
  static TShapeOnDemand Of(Build& build) {
    return {[](void* c) -> const TPDFGenericShape* { return (*static_cast<Build*>(c))(); }, &build};
  }
};
