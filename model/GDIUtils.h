#pragma once
// Image helpers every producer of page images uses: fitting sizes, loading an image file, scaling it
// (fitted into a box, stretched, or placed on a larger canvas) on a transparent 32-bit canvas and
// saving it with the encoder that the target's extension names. Also the blank-page test of rendered
// page images. Paths are texts as the models keep them; they become native paths here.
//
// Interpolation modes: 0 default, 1 low quality, 2 high quality; other values the default.
#include <string>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/png_codec.h"

// True when the content w x h is relatively wider than the box W x H (W / H < w / h).
bool IsImageWiderThanBox(int w, int h, int W, int H);

// The largest size with the aspect w : h inside W x H, rounded half to even. A limit of 0 or less
// leaves that direction free (only the other limit binds); (0, 0) when w or h is not positive.
platform::ImageSize FitSize(int w, int h, int W, int H);

// Saves by the lower-cased extension of `file`: .png (with the compression given), .jpg/.jpeg (quality
// 75), .gif, .bmp, .tif. Any other extension raises.
void SaveGPImage(const platform::Bitmap& bitmap, const std::string& file,
                 platform::PngCompression png = platform::PngCompression::Default);

// Loads Source and writes it to Target fitted into MaxW x MaxH (its own size when both are 0 or less).
void ResizeImage(const std::string& source, const std::string& target, int maxW, int maxH, int interpolation);

// Loads Source and writes it stretched to exactly W x H.
void StretchImage(const std::string& source, const std::string& target, int w, int h, int interpolation);

// Writes a transparent CanvasW x CanvasH canvas with Source stretched into the rectangle (X, Y, W, H),
// clipped to the canvas. A missing Source only tells the user "File do not exist:" + path (without
// waiting for the box to be closed) and writes nothing.
void PlaceImageOnCanvas(const std::string& source, const std::string& target, int x, int y, int w, int h, int canvasW,
                        int canvasH, int interpolation);

// Pixel size of an image file; raises when the file cannot be loaded.
platform::ImageSize GetImageSize(const std::string& file);

// True when the JPEG is one plain colour along its diagonals and middle column (a blank rendered
// page), and when the file does not exist. A damaged JPEG raises.
bool IsBlankJPEG(const std::string& file);
