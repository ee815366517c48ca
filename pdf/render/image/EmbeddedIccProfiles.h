#pragma once
// The ICC profile a JPEG (APP2 "ICC_PROFILE" chunks) or a JP2 file (its colour box, "colr")
// carries; empty when there is none or the file is damaged where the profile should be.
#include <string>
#include <string_view>

#include "pdf/codecs/jpx/Jp2Boxes.h"

std::string JpegIccProfile(std::string_view jpeg);
using jpx::Jp2IccProfile;
