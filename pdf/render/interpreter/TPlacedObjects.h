#pragma once
// What the renderer keeps across content runs for the objects a page places: the image cache of the
// outputs other than the page bitmap, the image list of that output, and the forms being drawn, so that
// a form (or an appearance) that draws itself, directly or through others, is stopped, and a page whose
// forms multiply, or whose glyph outlines grow past reason, is cut short.
#include <cstdint>
#include <vector>

#include "pdf/render/interpreter/TPDFImageCache.h"
#include "pdf/render/interpreter/TPDFImageList.h"

class TPDFObject;

struct TPlacedObjects {
  // Form and appearance runs one page may start, however they nest.
  static constexpr int32_t kMaxFormRunsPerPage = 50000;

  // Path commands of glyph outlines one page may build. A glyph may hold a quarter of a million points
  // and a string may show it as often as it has bytes; a page of print-size text builds a few million.
  static constexpr int64_t kMaxGlyphOutlineCommandsPerPage = int64_t(1) << 22;

  TPDFImageCache images;
  TPDFImageList* imageList = nullptr;  // target of the image-list output, not owned
  std::vector<const TPDFObject*> formsOpen;
  int32_t formRunsLeft = kMaxFormRunsPerPage;
  int64_t glyphOutlineCommandsLeft = kMaxGlyphOutlineCommandsPerPage;

  void BeginPage() {
    formsOpen.clear();
    formRunsLeft = kMaxFormRunsPerPage;
    glyphOutlineCommandsLeft = kMaxGlyphOutlineCommandsPerPage;
  }
};
