#pragma once
// Which way up a picture file is meant to be seen. A camera stores its pixels as the sensor read them
// and says in the file how to turn them: the EXIF Orientation of a JPEG file (in its APP1 "Exif"
// segment) and the Orientation tag of a TIFF file's first directory, both numbered as TIFF numbers
// them (1 as stored, 2 mirrored, 3 turned half round, 4 flipped, 5 transposed, 6 to be turned a
// quarter clockwise, 7 transversed, 8 to be turned a quarter anticlockwise).
#include <string_view>

#include "platform/graphics/bitmap.h"

namespace platform {

// The orientation a JPEG or TIFF file states; 1 for other data, and where the file states none, one
// out of range, or its metadata is damaged.
int ImageFileOrientation(std::string_view bytes);

// Orientations 5 to 8 swap width and height.
inline bool SwapsSides(int orientation) { return orientation >= 5 && orientation <= 8; }
inline ImageSize OrientedSize(ImageSize stored, int orientation) {
  return SwapsSides(orientation) ? ImageSize{stored.height, stored.width} : stored;
}

// The stored pixels turned upright; the same picture for orientation 1 (or any out of range).
Bitmap Oriented(Bitmap stored, int orientation);

}  // namespace platform
