#pragma once
// The image-list output: one item for every image a page draws, with its picture data and where its
// corners land on the page (in points).
#include <cstdint>
#include <string>
#include <vector>

#include "pdf/render/graphics/TPDFMatrix.h"

class TPDFImageDecoder;

struct TPDFImageListItem {
  int32_t kind = 2;  // 1 JPEG bytes, 3 the decoder's third data kind, 2 any other picture
  int32_t width = 0;
  int32_t height = 0;
  std::string data;
  TPDFPoint upperLeft, upperRight, lowerLeft, lowerRight;
};

struct TPDFImageList {
  std::vector<TPDFImageListItem> items;
};

void AppendImageListItem(TPDFImageList& list, const TPDFImageListItem& item);

// The item of a decoded image drawn onto the unit square that `matrix` maps.
TPDFImageListItem ImageListItemOf(const TPDFImageDecoder& decoder, const TPDFMatrix& matrix);
