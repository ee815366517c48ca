#pragma once
// JPEG reading and writing through libjpeg(-turbo). Library errors come back as ImageError; a corrupt or
// cut-off file never ends the process.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/ycbcr_image.h"

namespace platform {

// Given an image's full size, the smallest size the caller will use it at. The JPEG decoder then
// decodes at the smallest scale (n/8) that still covers that size, which makes thumbnails of large
// photographs far cheaper. An empty function means full size.
using ScaleHint = std::function<ImageSize(ImageSize full)>;

// How colour planes stored at a reduced size are brought to full size. Smooth interpolates between
// the samples; Plain repeats each sample, which costs about a tenth less of the whole decode and is as
// good for an image that is only used shrunk (the shrinking averages the samples anyway).
enum class JpegUpsampling { Smooth, Plain };

// Decodes to Bgr24 (grey, colour and CMYK files alike). A file that ends before its image data does
// raises ImageError ("Premature end of JPEG file").
Bitmap DecodeJpeg(std::string_view bytes, const ScaleHint& hint = {},
                  JpegUpsampling upsampling = JpegUpsampling::Smooth);
// The same into `Out`, whose memory is reused (see Bitmap::Reshape): for a run over many pages of one
// size, which then allocates and clears no pixel memory. On an error `Out` holds no usable image.
void DecodeJpegInto(std::string_view bytes, Bitmap& Out, const ScaleHint& hint = {},
                    JpegUpsampling upsampling = JpegUpsampling::Smooth);

// The samples as the file stores them: grey files as Indexed8 over the grey ramp (index = sample),
// colour files as Bgr24, CMYK and YCCK files as Argb32 whose four bytes are the C, M, Y, K samples in
// that order (Adobe files keep their inverted values). Raises ImageError like DecodeJpeg. With a hint
// the file is decoded at a reduced scale as DecodeJpeg does, which also takes files whose full size is
// beyond the bounds of a bitmap when the reduced one is within them.
Bitmap DecodeJpegSamples(std::string_view bytes, const ScaleHint& hint = {});

// The image size from the header alone.
ImageSize ReadJpegSize(std::string_view bytes);

struct JpegHeader {
  ImageSize size;
  int components = 0;
  bool grey = false;         // the file's colour space is grey
  bool progressive = false;  // several scans
  bool adobe = false;        // an Adobe APP14 marker is present
};
// The header facts; raises ImageError for a file that is not JPEG or ends inside its header.
JpegHeader ReadJpegHeader(std::string_view bytes);

// Decodes a colour file (YCbCr, its colour planes at full size, half width, or half width and height)
// or a grey file at full size into its planes as stored: no colour conversion, no upsampling. `Out`'s
// memory is reused. Returns false, with `Out` untouched, for any other kind of file (CMYK, RGB, other
// samplings), which DecodeJpeg takes. Raises ImageError like DecodeJpeg; `Out` then holds no usable
// image.
bool DecodeJpegPlanesInto(std::string_view bytes, YCbCrImage& Out);

// Takes the planes of a file as DecodeJpegPlanesInto decodes them, one row of blocks (8 or 16 rows) at a
// time, so that a caller can use each band while it is still in the cache and hold only a few rows.
class JpegPlaneSink {
 public:
  virtual ~JpegPlaneSink() = default;
  // The planes to come: the image size and the luma samples per colour sample (Grey: no colour planes).
  virtual void Begin(ImageSize Size, int ChromaX, int ChromaY, bool Grey) = 0;
  // Where row `Row` of plane `Plane` (0 luma, 1 Cb, 2 Cr) is written: room for the plane's width rounded
  // up to 16. Rows past the plane's height, up to the next multiple of 16, are asked for too.
  virtual uint8_t* RowFor(int Plane, int Row) = 0;
  // The first `LumaRows` luma rows and `ChromaRows` rows of each colour plane are written; rows asked
  // for later may reuse the memory of rows before them.
  virtual void Decoded(int LumaRows, int ChromaRows) = 0;
};

// Decodes the files DecodeJpegPlanesInto takes into `Sink`, band after band. Returns false, having called
// nothing of `Sink`, for any other kind of file. Raises ImageError like DecodeJpeg; an exception from
// `Sink` ends the decoding and passes on.
bool DecodeJpegPlaneBands(std::string_view bytes, JpegPlaneSink& Sink);

// Baseline JPEG of planes whose colour planes are at half width and height (none for grey planes,
// which give a colour file of neutral colour, as EncodeJpeg writes a grey image) at quality 1..100: the
// file EncodeJpeg writes of the same samples. Repeats the edge samples into the planes' room first.
// Raises ImageError for other planes.
std::string EncodeJpegPlanes(YCbCrImage& image, int quality = 75);

// EncodeJpegPlanes band by band while the planes are being made, so that each band is encoded while it is
// still in the cache: the same file. One writer serves file after file.
class JpegPlanesWriter {
 public:
  JpegPlanesWriter();
  ~JpegPlanesWriter();
  // The next file, at quality 1..100; its size and kind are those of the planes first written.
  void Start(int Quality);
  // Encodes the bands (16 luma rows) not encoded yet whose rows are among the first `LumaRows` luma rows
  // and `ChromaRows` colour rows of `Image` (planes as EncodeJpegPlanes takes them), after repeating their
  // edge samples into the room beyond them. Raises ImageError for other planes or a library error.
  void Write(YCbCrImage& Image, int LumaRows, int ChromaRows);
  // Encodes the rest of the complete `Image` and returns the file.
  std::string Finish(YCbCrImage& Image);

  struct Job;  // the library's state, private to the codec

 private:
  std::unique_ptr<Job> job_;
  int quality_ = 75;
};

// Baseline JPEG at quality 1..100 (clamped); alpha is dropped, indexed images are expanded.
std::string EncodeJpeg(const Bitmap& bitmap, int quality = 75);

}  // namespace platform
