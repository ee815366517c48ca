#pragma once
// An ICCBased colour space of a content stream whose profile can be used: its transform to sRGB, and
// the device space of the same components that stands in for it in EPS output. Spaces whose profile
// cannot be used are their device space.
#include <memory>
#include <string>

#include "pdf/codecs/icc/TPDFIccTransform.h"

struct TIccColorSpace {
  std::string profile;    // the profile's bytes, which find it again
  std::string alternate;  // "DeviceGray", "DeviceRGB" or "DeviceCMYK"
  int components = 0;
  // Kept per thread across pages and documents: making a transform costs more than a small page.
  std::shared_ptr<const TPDFIccTransform> transform;
};
