#include "pdf/render/color/ColorSpaceObjects.h"

#include "pdf/core/objects/PDFObjects.h"

TPDFObject* PlainColorSpace(TPDFObject* space) {
  TPDFArray* array = PDFCast<TPDFArray>(space);
  if (!array || array->GetCount() != 1) return space;
  TPDFName* name = PDFCast<TPDFName>(array->GetItemResolved(0));
  if (!name) return space;
  const std::string& family = name->GetValue();
  if (family == "DeviceGray" || family == "DeviceRGB" || family == "DeviceCMYK" || family == "Pattern") return name;
  return space;
}
