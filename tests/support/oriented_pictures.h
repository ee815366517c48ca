#pragma once
// Picture files that say which way up they are to be seen, as cameras write them, and ImageMagick's
// view of them after -auto-orient.
#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/graphics/bitmap.h"

namespace testenv {

// A TIFF structure (little- or big-endian) whose first directory holds the maker's name and the
// Orientation, one value of `type` (3, SHORT, as the standard has it).
std::string ExifOrientationTiff(int orientation, bool bigEndian, uint32_t type = 3);
// An APP1 segment holding "Exif\0\0" and the TIFF structure.
std::string ExifSegment(const std::string& tiff);
// The JPEG file with the APP1 "Exif" segment after its JFIF segment (or its start of image).
std::string JpegWithExif(const std::string& jpeg, const std::string& tiff);

// The picture as `convert FILE -auto-orient` shows it (24-bit); an empty one, with a test failure,
// when ImageMagick could not read it.
platform::Bitmap AutoOriented(const std::filesystem::path& file);
// The largest difference of a level of red, green or blue between two pictures; 255 when their sizes
// differ.
int WorstLevel(const platform::Bitmap& a, const platform::Bitmap& b);

}  // namespace testenv
