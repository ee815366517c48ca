#pragma once
// The metafile outputs: a page written as Windows metafile records, enhanced (EMF) or not (WMF). The
// metafile device hands over paths in output pixels (y down), with a plain colour, pen or clip rule,
// and pictures on a parallelogram; the writers keep the records in memory and give the file's bytes at
// the end.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pdf/render/graphics/TColor.h"
#include "pdf/render/graphics/TPDFGenericShape.h"
#include "pdf/render/graphics/TPDFMatrix.h"
#include "platform/graphics/bitmap.h"

struct TMetafilePen {
  TColor color = 0;
  double width = 1;  // in output pixels
  int cap = 0;       // 0 butt, 1 round, 2 projecting square
  int join = 0;      // 0 miter, 1 round, 2 bevel
  double miterLimit = 10;
};

class TMetafileWriter {
 public:
  // A metafile grows no larger than this (unless a writer is given another bound); past it, drawing
  // stops and the file ends where it was.
  static constexpr size_t kMaxBytes = size_t(256) << 20;

  explicit TMetafileWriter(size_t maxBytes = kMaxBytes) : maxBytes_(maxBytes) {}
  virtual ~TMetafileWriter() = default;
  virtual void SaveDC() = 0;
  virtual void RestoreDC() = 0;
  // rule: 1 nonzero winding, 2 even-odd.
  virtual void Fill(const TPDFGenericShape& path, int rule, TColor color) = 0;
  virtual void Stroke(const TPDFGenericShape& path, const TMetafilePen& pen) = 0;
  virtual void FillStroke(const TPDFGenericShape& path, int rule, TColor color, const TMetafilePen& pen) = 0;
  virtual void Clip(const TPDFGenericShape& path, int rule) = 0;
  // The picture (Bgr24 or Argb32) onto the upright rectangle the matrix maps the unit square to (no
  // turn or slant; the picture's first row at the square's top, which lies above its bottom).
  virtual void Picture(const platform::Bitmap& picture, const TPDFMatrix& unitSquare) = 0;
  // Ends the file and gives its bytes.
  virtual std::string Finish() = 0;
  // Whether the size bound cut the drawing short.
  bool Truncated() const { return truncated_; }

 protected:
  size_t maxBytes_;
  bool truncated_ = false;
};

// enhanced: EMF, else WMF. Width and height in pixels at `dpi`; the records take at most maxBytes.
std::unique_ptr<TMetafileWriter> NewMetafileWriter(bool enhanced, int width, int height, double dpi,
                                                   size_t maxBytes = TMetafileWriter::kMaxBytes);

// Little-endian record building shared by both writers.
namespace metafile {

void Put16(std::string& out, int v);
void Put32(std::string& out, uint32_t v);
void PutFloat(std::string& out, float v);
// A bottom-up DIB of the picture: BITMAPINFOHEADER then rows. Argb32 pictures keep their alpha
// (premultiplied, 32 bits a pixel) when `alpha`; otherwise they are laid on white (24 bits a pixel).
void AppendDib(std::string& out, const platform::Bitmap& picture, bool alpha, size_t& headerSize, size_t& bitsSize);
// The path's figures flattened to polygons (curves cut into short straight pieces).
std::vector<std::vector<TPDFPoint>> FlattenPath(const TPDFGenericShape& path, std::vector<bool>* closed = nullptr);

}  // namespace metafile
