#pragma once
// TrueType glyph outlines as recorded shapes: quadratic contours with implied on-curve midpoints, and
// composite glyphs built from their components.
#include "pdf/render/fonts/VellixTrueTypeParser.h"
#include "pdf/render/graphics/TPDFGenericShape.h"

// How deep composite glyphs may nest, how many component uses and how many points one glyph may draw
// in all (the last as many as FreeType's outlines hold); a glyph past any of them draws nothing, as it
// does in FreeType.
constexpr int kMaxCompositeDepth = 8;
constexpr int kMaxComponentsPerGlyph = 65535;
constexpr size_t kMaxPointsPerGlyph = 32767;

// Records the glyph's contours, each point transformed by the matrix (font units to the shape's space).
void RecordSimpleGlyph(const TPDFTTglyfTable& glyph, const TPDFMatrix& matrix, TPDFGenericShape& shape);
// Records any glyph: a simple glyph as above, a composite through its components.
void RecordGlyph(const TPDFTrueTypeParser& parser, int32_t glyphIndex, const TPDFMatrix& matrix,
                 TPDFGenericShape& shape);
// The matrix of one component in font units (its scale or 2x2 part and its offset).
TPDFMatrix ComponentMatrix(const TPDFTTComponent& component);
