#pragma once
// Windows metafile (WMF) records behind a placeable header. WMF has no paths, curves, clip paths or
// alpha: curves are cut into polygons, a clip is its bounding rectangle (exact for the rectangles most
// clips are), and pictures with transparency are laid on white. Logical units are a fixed fraction of a
// pixel chosen so that the page fits 16-bit coordinates. Nothing is drawn outside the page (the window):
// the page is the first clip, and shapes are cut to it, since some players size the picture by what is
// drawn.
#include <array>

#include "pdf/render/output/TMetafileWriter.h"

class TWMFWriter : public TMetafileWriter {
 public:
  TWMFWriter(int width, int height, double dpi, size_t maxBytes = kMaxBytes);

  void SaveDC() override;
  void RestoreDC() override;
  void Fill(const TPDFGenericShape& path, int rule, TColor color) override;
  void Stroke(const TPDFGenericShape& path, const TMetafilePen& pen) override;
  void FillStroke(const TPDFGenericShape& path, int rule, TColor color, const TMetafilePen& pen) override;
  void Clip(const TPDFGenericShape& path, int rule) override;
  void Picture(const platform::Bitmap& picture, const TPDFMatrix& unitSquare) override;
  std::string Finish() override;

 private:
  size_t Open(uint16_t function);
  void Close(size_t at);
  bool Room(size_t more);
  int16_t Logical(double v) const;
  // Object table: a new object takes the lowest free slot.
  int NewSlot();
  void Replace(int& current, int made);
  void SelectBrush(bool solid, TColor color);
  void SelectPen(bool solid, const TMetafilePen& pen);
  void FillMode(int rule);
  void Polygons(const TPDFGenericShape& path);
  void Polylines(const TPDFGenericShape& path);

  int width_, height_;
  double dpi_;
  int scale_;
  std::string body_;
  size_t maxRecordWords_ = 0;
  int depth_ = 0;
  std::array<bool, 8> slots_{};
  int slotsUsed_ = 0;
  int brushSlot_ = -1, penSlot_ = -1;
  // What is selected: brush solid/colour, pen solid/colour/width/cap/join; a restore forgets it.
  bool brushKnown_ = false, penKnown_ = false;
  bool brushSolid_ = false, penSolid_ = false;
  TColor brushColor_ = 0;
  TMetafilePen pen_;
  int fillMode_ = 0;
};
