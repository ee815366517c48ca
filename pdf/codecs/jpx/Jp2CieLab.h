#pragma once
// JP2 files whose colour box names CIE L*a*b* (enumerated colour space 14): the box's ranges and
// offsets, and the conversion of such a picture's bytes to sRGB through Little CMS.
#include <optional>
#include <string_view>

#include "platform/graphics/bitmap.h"

namespace jpx {

// The ranges and offsets of the three components, in their own sample units (ITU-T T.800 Annex M).
struct CieLabParameters {
  double rangeL = 100, offsetL = 0;
  double rangeA = 170, offsetA = 0;
  double rangeB = 200, offsetB = 0;
  bool defaults = true;  // the box gives none: the offsets follow from the precisions
};

// The parameters of the first colour box of a JP2 file's header when it names CIE L*a*b*; none for
// any other file. Bounded walk over the boxes; damaged boxes give none.
std::optional<CieLabParameters> ReadJp2CieLab(std::string_view file);

// Turns pixels whose bytes 2, 1, 0 hold L*, a*, b* (each scaled to 0..255 from its precision) into
// sRGB pixels (blue in byte 0), D50 Lab as the file's colour, perceptual intent.
void CieLabToRgb(platform::Bitmap& bitmap, int step, const CieLabParameters& lab, const int precision[3]);

}  // namespace jpx
