#pragma once
// An image as JPEG files keep it: a luma plane (Y) at full size and two colour-difference planes (Cb,
// Cr) at the same or a reduced size, each colour sample centred on the block of luma samples it
// covers. Scaling and re-encoding such an image plane by plane skips the colour conversion and the
// colour upsampling at both ends, and works on half the samples of a 4:2:0 image.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/graphics/bitmap.h"

namespace platform {

// One plane of 8-bit samples, rows `stride` bytes apart. Each plane has room to the right and below up
// to the next multiple of 16 samples: the JPEG coder reads and writes whole blocks.
struct SamplePlane {
  int width = 0;
  int height = 0;
  size_t stride = 0;
  std::vector<uint8_t> samples;

  uint8_t* Row(int y) { return samples.data() + size_t(y) * stride; }
  const uint8_t* Row(int y) const { return samples.data() + size_t(y) * stride; }
  // The height and the room below it (Reshape makes the memory hold them).
  int PaddedHeight() const { return (height + 15) / 16 * 16; }
  // Makes this a width x height plane whose caller writes every sample: memory already held is reused
  // where it is large enough and not cleared. Raises ImageError when the size is out of bounds.
  void Reshape(int width, int height);
  // Repeats, for rows [From, To) (To at most PaddedHeight()), the last sample of each row into the room
  // to its right and the last row into the rows below it.
  void PadRows(int From, int To);
};

struct YCbCrImage {
  SamplePlane y, cb, cr;  // cb and cr are empty for a grey image
  // Luma samples per colour sample across and down: 1 or 2.
  int chromaX = 1, chromaY = 1;

  bool Grey() const { return cb.width == 0; }
  ImageSize Size() const { return {y.width, y.height}; }
  // Plane 0 (luma), 1 (Cb) or 2 (Cr).
  SamplePlane& Plane(int index) { return index == 0 ? y : index == 1 ? cb : cr; }
  // Makes this an image of `size` whose colour planes are sampled down by chromaX x chromaY (no colour
  // planes when grey), its memory reused as SamplePlane::Reshape reuses it.
  void Reshape(ImageSize size, int chromaX, int chromaY, bool grey);
};

// The size of the colour planes of a width x height image with the given luma samples per colour sample.
inline ImageSize ChromaSize(ImageSize luma, int chromaX, int chromaY) {
  return {(luma.width + chromaX - 1) / chromaX, (luma.height + chromaY - 1) / chromaY};
}

// The image as Bgr24, with the full-range equations of JPEG files (JFIF). Colour planes at a reduced
// size are interpolated between their centred samples. Raises ImageError for an empty image.
Bitmap YCbCrToBgr(const YCbCrImage& image);

}  // namespace platform
