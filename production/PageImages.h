#pragma once
// The pictures made from one rendered page image: the photo-view thumbnail fitted into 200 x 200, the
// two mobile images fitted into 1600 x 1600 and 800 x 800, and the page thumbnail (the image placed
// on a transparent canvas of the scaled book page). Encoders and file names are those of SaveGPImage
// (model/GDIUtils.h).
//
// The page image is decoded once, at the smallest of the decoder's cheap reduced scales that covers
// every picture; each picture is scaled from the next larger one and encoded once. A full-size page
// JPEG of plain YCbCr or grey is decoded, scaled and encoded as its planes (see ScalePagePlanesInto),
// which skips the colour conversions and colour upsampling of the colour image's road. The page
// thumbnail needs the page's place in the book, which is known only when the page is added, so the
// first part keeps a small copy of the image for it instead of the image itself.
#include <string>

#include "platform/graphics/bitmap.h"

struct TPageImageFiles {
  std::string photoViewThumb;    // always made
  std::string mobile1, mobile2;  // made when both are not empty
  // The box the page thumbnail will fit in (0 x 0: no thumbnail is made).
  platform::ImageSize thumbBox;
};

struct TPagePictures {
  platform::ImageSize size;      // of the page image
  platform::Bitmap thumbSource;  // the page image fitted into the thumbnail box (empty without one)
};

// Decodes the page JPEG (a native path) and writes the photo-view thumbnail and the mobile images.
// Raises when the file does not decode or a picture cannot be written.
TPagePictures MakePagePictures(const std::string& NativeJpeg, const TPageImageFiles& Files);
// The same from the page image already decoded.
TPagePictures MakePagePictures(const platform::Bitmap& Page, const TPageImageFiles& Files);
// The same from the page image decoded at a reduced size; PageSize is the page image's own.
TPagePictures MakePagePictures(const platform::Bitmap& Image, platform::ImageSize PageSize,
                               const TPageImageFiles& Files);

// The Width x Height pixels at the top left of a Bgr24 image (at most its size).
platform::Bitmap TopLeftPart(const platform::Bitmap& Image, int Width, int Height);
// True when every pixel of the image has the colour of the first.
bool IsSingleColour(const platform::Bitmap& Image);

// Writes the page thumbnail: a transparent canvas of CanvasWidth x CanvasHeight with the thumbnail
// source stretched into (X, Y, Width, Height). Raises when it cannot be written.
void MakePageThumbnail(const platform::Bitmap& ThumbSource, const std::string& File, int X, int Y, int Width,
                       int Height, int CanvasWidth, int CanvasHeight);

// Every page allocates and frees bitmaps of 5 to 20 MB. The C library hands blocks that large back to
// the system when they are freed, so each page would pay again for faulting fresh memory in (on some
// virtual machines that costs more than the scaling itself). This keeps such blocks in the process
// for reuse; the process then holds on to its peak use. Called by the import before its pages.
void KeepPageBuffersForReuse();
