#pragma once
// Where a page is drawn: its box (CropBox, else MediaBox, inherited), its rotation and the size of
// the bitmap at a resolution.
#include <cstdint>

class TPDFDictionary;
class TPDFObject;

struct TPageGeometry {
  double x1 = 0, y1 = 0, x2 = 612, y2 = 792;
  int32_t rotation = 0;  // 0, 90, 180 or 270
  // Width and height after the rotation (never 0).
  double width = 612, height = 792;
};

// The value of the key on the page or the first dictionary up its Parent chain that has it.
TPDFObject* InheritedValue(TPDFDictionary* page, const char* key);
TPageGeometry PageGeometryOf(TPDFDictionary* page);
// Points times resolution / 72, rounded up, less a thousandth of a pixel.
int32_t PixelsFor(double points, double resolution);
