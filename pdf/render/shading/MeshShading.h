#pragma once
// The mesh shadings (kinds 4 to 7): Gouraud-shaded triangles, free-form or as a lattice, and Coons or
// tensor-product patches, which are divided into such triangles (a tensor patch is drawn as the Coons
// patch of its boundary). Read in shading space; painted as a pixel source.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pdf/render/graphics/TPDFMatrix.h"
#include "pdf/render/graphics/TPDFPixelSource.h"

class TPDFShading;
class TPDFObject;

struct TMeshVertex {
  double x = 0, y = 0;
  double t = 0;       // the function's input, when the shading has a Function
  uint32_t argb = 0;  // the colour, when it has none
};

struct TMeshTriangle {
  TMeshVertex v[3];
};

// Triangles beyond this many (patches count as the triangles they are divided into) are left out.
inline constexpr size_t kMaxMeshTriangles = size_t(1) << 21;

// The triangles of the mesh shading `object` (loaded into `shading`), in paint order. False, with the
// reason, when its data cannot be read at all; data that ends early gives the triangles read so far.
bool ReadMeshTriangles(TPDFShading& shading, TPDFObject* object, std::vector<TMeshTriangle>& triangles,
                       std::string& problem);

// The triangles drawn onto device pixels, within the rectangle of columns x0 ... x1 - 1 and rows
// y0 ... y1 - 1 (at most kMaxMeshPixels of them); null when the matrix cannot be used or the rectangle
// is too large.
inline constexpr int64_t kMaxMeshPixels = int64_t(1) << 22;
std::unique_ptr<TPDFPixelSource> MakeMeshSource(TPDFShading& shading, const std::vector<TMeshTriangle>& triangles,
                                                const TPDFMatrix& shadingToDevice, int x0, int y0, int x1, int y1);
