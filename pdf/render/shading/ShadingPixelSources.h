#pragma once
// Pixel sources that paint a shading onto the device: function-based, axial and radial shadings.
#include <cstdint>
#include <memory>
#include <vector>

#include "pdf/render/graphics/TPDFMatrix.h"
#include "pdf/render/graphics/TPDFPixelSource.h"

class TPDFShading;

// The source painting `shading`, whose space maps to device pixels by `shadingToDevice`; outside the
// area the shading covers it paints the shading's Background when `withBackground` is set (patterns),
// else nothing. Nothing outside the shading's BBox. Null when the shading is not of kind 1, 2 or 3,
// or the matrix cannot be inverted. The shading must outlive the source.
//
// An axial or radial shading's colours are sampled into a table along its parameter. With `keptTable`
// the table comes from there when it holds one of the right length, and is left there otherwise, so
// that a shading painted again (on another page of the document) is not sampled again.
using TShadingTable = std::vector<uint32_t>;
std::unique_ptr<TPDFPixelSource> MakeShadingSource(TPDFShading& shading, const TPDFMatrix& shadingToDevice,
                                                   bool withBackground, TShadingTable* keptTable = nullptr);
