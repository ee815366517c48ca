#pragma once
// Whether an embedded ICC profile says anything about colours. Little CMS accepts profiles that do not:
// a matrix-shaper profile (colorants and tone curves, no lookup table) whose colorants are all but
// zero maps every colour onto one, and one without a white point has no white to adapt to. Colours
// shown through such a profile are less true than the picture's own values.
#include <string_view>

// True unless the profile is a matrix-shaper profile whose colorant matrix cannot be inverted, or has
// no white point: neither a media white point tag nor, as older profiles give it, a PCS illuminant in
// its header. False for data Little CMS cannot read as a profile.
bool IccProfileDescribesColours(std::string_view profile);
