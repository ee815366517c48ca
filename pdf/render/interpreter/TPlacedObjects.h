#pragma once
// What the renderer keeps across content runs for the objects a page places: the image cache of the
// outputs other than the page bitmap, the image list of that output, and the forms and Type 3 fonts being
// drawn, so that a form, an appearance or a glyph that draws itself, directly or through others, is
// stopped, and a page whose forms or glyphs multiply, or whose glyph outlines grow past reason, is cut
// short.
#include <cstdint>
#include <vector>

#include "pdf/render/interpreter/TPDFImageCache.h"
#include "pdf/render/interpreter/TPDFImageList.h"

class TPDFObject;

struct TPlacedObjects {
  // Form and appearance runs one page may start, however they nest.
  static constexpr int32_t kMaxFormRunsPerPage = 50000;

  // Type 3 glyph procedures one page may run: a page of small bitmap-font text runs some ten thousand.
  static constexpr int32_t kMaxGlyphRunsPerPage = 1000000;

  // Path commands of glyph outlines one page may build. A glyph may hold a quarter of a million points
  // and a string may show it as often as it has bytes; a page of print-size text builds a few million.
  static constexpr int64_t kMaxGlyphOutlineCommandsPerPage = int64_t(1) << 22;

  TPDFImageCache images;
  TPDFImageList* imageList = nullptr;  // target of the image-list output, not owned
  std::vector<const TPDFObject*> formsOpen;
  int32_t formRunsLeft = kMaxFormRunsPerPage;
  int32_t glyphRunsLeft = kMaxGlyphRunsPerPage;
  int64_t glyphOutlineCommandsLeft = kMaxGlyphOutlineCommandsPerPage;

  void BeginPage() {
    formsOpen.clear();
    formRunsLeft = kMaxFormRunsPerPage;
    glyphRunsLeft = kMaxGlyphRunsPerPage;
    glyphOutlineCommandsLeft = kMaxGlyphOutlineCommandsPerPage;
  }
};
