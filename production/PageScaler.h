#pragma once
// Shrinking opaque 24-bit page images, fast: halving by 2 x 2 averaging while the image is at least
// twice the target in both directions, then one separable triangle filter for the rest (its reach
// widened by the remaining factor, so every source pixel still counts). Enlarging uses the plain
// triangle filter. The scratch rows are kept per thread, so a run over many pages allocates little.
#include <memory>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/jpeg_codec.h"
#include "platform/graphics/ycbcr_image.h"

// `Source` (Bgr24) scaled to Width x Height, as Bgr24. Raises platform::ImageError for an empty source
// or target.
platform::Bitmap ScalePageImage(const platform::Bitmap& Source, int Width, int Height);
// The same into `Out`, whose memory is reused (see platform::Bitmap::Reshape). `Out` must not be `Source`.
void ScalePageImageInto(const platform::Bitmap& Source, int Width, int Height, platform::Bitmap& Out);

// JPEG planes (see platform::YCbCrImage) scaled to a Width x Height image whose colour planes are at
// full size (ColourStep 1) or at half width and height (2, as JPEG files store them by default). Plane
// by plane, they become the planes of the image ScalePageImage makes of their colour image (colour
// samples repeated), with its colour planes taken at that size by means: the same pictures, without
// colour images. Grey planes stay grey. `Out`'s memory is reused; it must not be `Source`. Raises
// platform::ImageError for an empty source or target.
void ScalePagePlanesInto(const platform::YCbCrImage& Source, int Width, int Height, platform::YCbCrImage& Out,
                         int ColourStep = 2);

// ScalePagePlanesInto on JPEG planes while they are decoded (platform::DecodeJpegPlaneBands): each output
// row is made as soon as the source rows under it are decoded, and only the last few source rows are
// kept, so the source never leaves the cache and is never held whole. The same planes, sample for
// sample. An image at least twice the target in both directions (halved first) is kept whole and scaled
// at the end. One scaler serves image after image and keeps its memory.
class TPlaneBandScaler : public platform::JpegPlaneSink {
 public:
  TPlaneBandScaler();
  ~TPlaneBandScaler() override;
  // The next image goes to Width x Height in `Out` (ColourStep as ScalePagePlanesInto's), which must
  // outlive the decoding. Raises platform::ImageError for an empty target or another step.
  void Start(int Width, int Height, platform::YCbCrImage& Out, int ColourStep = 2);
  // After the decoding: completes `Out`. Raises platform::ImageError when the image did not arrive whole.
  void Finish();
  // The size of the last image begun.
  platform::ImageSize SourceSize() const;
  // The rows of `Out`'s luma and colour planes made so far (all of them only after Finish for an image
  // kept whole).
  int LumaRowsMade() const;
  int ChromaRowsMade() const;

  void Begin(platform::ImageSize Size, int ChromaX, int ChromaY, bool Grey) override;
  uint8_t* RowFor(int Plane, int Row) override;
  void Decoded(int LumaRows, int ChromaRows) override;

 private:
  struct State;
  std::unique_ptr<State> state_;
};
