#pragma once

#include "platform/graphics/bitmap.h"

namespace testenv {

// Peak signal-to-noise ratio of two pictures over their blue, green and red samples, in dB: 99 when they
// are equal, 0 (and a test failure) when their sizes differ.
double Psnr(const platform::Bitmap& a, const platform::Bitmap& b);

}  // namespace testenv
