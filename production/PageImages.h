#pragma once
// The pictures made from one rendered page image: the page thumbnail (the image placed on a
// transparent canvas of the scaled book page), the photo-view thumbnail fitted into 200 x 200 and the
// two mobile images fitted into 1600 x 1600 and 800 x 800. Sizes, placement and encoders are those of
// ResizeImage and PlaceImageOnCanvas (model/GDIUtils.h); the image is decoded once and each smaller
// picture is scaled from the next larger one, which costs a fraction of decoding it for each.
#include <string>

struct TPageImageSet {
  std::string source;          // the page JPEG
  std::string photoViewThumb;  // always made
  // The page thumbnail, when not empty: the image drawn into (x, y, width, height) of a canvas of
  // canvasWidth x canvasHeight.
  std::string pageThumb;
  int x = 0, y = 0, width = 0, height = 0, canvasWidth = 0, canvasHeight = 0;
  // The mobile images, when both are not empty: fitted into 800 x 800 and 1600 x 1600.
  std::string mobile1, mobile2;
};

// Raises when the source cannot be read or a picture cannot be written.
void MakePageImages(const TPageImageSet& Set);

// Every page allocates and frees bitmaps of 5 to 20 MB. The C library hands blocks that large back to
// the system when they are freed, so each page would pay again for faulting fresh memory in (on some
// virtual machines that costs more than the scaling itself). This keeps such blocks in the process
// for reuse; the process then holds on to its peak use. Called by the import before its pages.
void KeepPageBuffersForReuse();
