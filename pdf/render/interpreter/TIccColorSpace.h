#pragma once
// An ICCBased colour space of a content stream: its profile's transform to sRGB, and the device space
// of the same components that stands in for it (in EPS output, and when the profile cannot be used).
#include <memory>
#include <string>

#include "pdf/render/color/TPDFIccTransform.h"

struct TIccColorSpace {
  std::string profile;    // the profile's bytes, which find it again
  std::string alternate;  // "DeviceGray", "DeviceRGB" or "DeviceCMYK"
  int components = 0;
  std::unique_ptr<TPDFIccTransform> transform;  // none: the profile cannot be used
};
