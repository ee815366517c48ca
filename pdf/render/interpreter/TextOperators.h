#pragma once
// Helpers of the text operators that others use too.
#include <string>

#include "pdf/render/graphics/TColor.h"

// "#RRGGBB" of a canvas colour (red is its low byte), upper-case hexadecimal: the colour text of a
// collected text run.
std::string ColorToHex(TColor color);
