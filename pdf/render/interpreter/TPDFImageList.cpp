#include "pdf/render/interpreter/TPDFImageList.h"

#include "pdf/render/image/VellixImageDecoder.h"

void AppendImageListItem(TPDFImageList& list, const TPDFImageListItem& item) { list.items.push_back(item); }

TPDFImageListItem ImageListItemOf(const TPDFImageDecoder& decoder, const TPDFMatrix& matrix) {
  TPDFImageListItem item;
  item.kind = decoder.DataKind() == 1 ? 1 : decoder.DataKind() == 3 ? 3 : 2;
  item.width = decoder.Width();
  item.height = decoder.Height();
  decoder.GetDataString(item.data);
  item.upperLeft = TransformPoint(matrix, 0, 1);
  item.upperRight = TransformPoint(matrix, 1, 1);
  item.lowerLeft = TransformPoint(matrix, 0, 0);
  item.lowerRight = TransformPoint(matrix, 1, 0);
  return item;
}
