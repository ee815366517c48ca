#pragma once
// Enhanced metafile (EMF) records: paths with Bezier curves, solid brushes, geometric pens, clip paths,
// saved device contexts, and pictures as device-independent bitmaps (blended by their alpha where they
// have one). Logical units are sixteenths of a pixel under a world transform.
#include "pdf/render/output/TMetafileWriter.h"

class TEMFWriter : public TMetafileWriter {
 public:
  TEMFWriter(int width, int height, double dpi, size_t maxBytes = kMaxBytes);

  void SaveDC() override;
  void RestoreDC() override;
  void Fill(const TPDFGenericShape& path, int rule, TColor color) override;
  void Stroke(const TPDFGenericShape& path, const TMetafilePen& pen) override;
  void FillStroke(const TPDFGenericShape& path, int rule, TColor color, const TMetafilePen& pen) override;
  void Clip(const TPDFGenericShape& path, int rule) override;
  void Picture(const platform::Bitmap& picture, const TPDFMatrix& unitSquare) override;
  std::string Finish() override;

 private:
  // Starts a record; Close fills in its size.
  size_t Open(uint32_t type);
  void Close(size_t at);
  bool Room(size_t more);
  void Simple(uint32_t type);
  void WithInt(uint32_t type, uint32_t value);
  void Path(const TPDFGenericShape& path);
  void SelectBrush(TColor color);
  void SelectPen(const TMetafilePen& pen);
  void FillMode(int rule);
  int32_t Logical(double v) const;
  void PutBounds();

  int width_, height_;
  double dpi_;
  std::string body_;
  uint32_t records_ = 0;
  int depth_ = 0;
  // What is selected, so that unchanged brushes and pens are not made again; a restore forgets it.
  bool haveBrush_ = false, havePen_ = false;
  bool brushMade_ = false, penMade_ = false;
  TColor brush_ = 0;
  TMetafilePen pen_;
  int fillMode_ = 0;
};
