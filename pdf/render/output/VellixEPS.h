#pragma once
// The EPS writer: a page as Encapsulated PostScript text. For EPS output the renderer works in PDF
// user space and hands this writer each path, colour, transformation, clip, save and restore as a
// PostScript command; glyph outlines arrive through the canvas operations and pictures as bitmaps.
// The lines are collected in memory and written out by SaveToStream. The body uses short procedure
// names that the prolog defines, so it reads much like the PDF content it came from.
#include <cstdint>
#include <string>
#include <string_view>

#include "pdf/core/objects/TVellixStringList.h"
#include "pdf/render/graphics/TPDFGenericCanvas.h"
#include "platform/graphics/bitmap.h"

class TVellixStream;

class TPDFEPSExport : public TPDFGenericCanvas {
 public:
  // Empties the text and writes the header with the bounding box (each corner rounded) and the prolog.
  void Start(double X1, double Y1, double X2, double Y2);
  // Adds the comments on the custom colours used and the end line.
  void Finish();
  // Every line followed by CR LF; false when the stream took fewer bytes.
  bool SaveToStream(TVellixStream& Stream) const;

  // One command line each.
  void Concat(const double Matrix[6]);
  void SaveGState();
  void RestoreGState();
  void SetLineCap(int32_t Cap);
  void SetLineJoin(int32_t Join);
  void SetLineWidth(double Width);
  void SetMiterLimit(double Limit);
  void NewPath();
  void MoveToPoint(double X, double Y);
  void LineToPoint(double X, double Y);
  void CurveToPoints(double X1, double Y1, double X2, double Y2, double X3, double Y3);
  // The first control point is the current point ("v" in PDF).
  void CurveFromCurrent(double X2, double Y2, double X3, double Y3);
  // The second control point is the end point ("y" in PDF).
  void CurveToEnd(double X1, double Y1, double X3, double Y3);
  void ClosePathCommand();
  // A fill that is followed by a stroke (with only colour commands between) keeps its path for the
  // stroke: PostScript's fill ends the current path, so that fill is wrapped in gsave and grestore.
  void FillCommand(bool EvenOdd);
  void StrokeCommand();
  void ClipCommand(bool EvenOdd);
  // A complete PostScript colour command ("1 0 0 setrgbcolor"); written only when it differs from
  // the last one written. It is taken as it stands, so its builder must escape names in it.
  void SetColor(std::string_view Command);
  // The picture (and its mask, or nullptr) into the unit square of the current user space. The data of
  // an identifier is written the first time it is seen; later calls only draw it again. A mask is
  // reduced to black and white: white shows the picture.
  void DrawImage(const platform::Bitmap& Bitmap, const platform::Bitmap* MaskBitmap, std::string_view Identifier);

  // The drawing interface (user space coordinates).
  void BeginPath() override;
  void MoveTo(double X, double Y) override;
  void LineTo(double X, double Y) override;
  void CurveTo(double X1, double Y1, double X2, double Y2, double X3, double Y3) override;
  void QuadCurveTo(double X1, double Y1, double X2, double Y2) override;
  void ClosePath() override;
  void StrokePath() override;
  void FillPath() override;
  void FillStrokePath() override;
  // Pictures reach EPS output through DrawImage only: nothing is drawn, false.
  bool DrawGraphic(const platform::Bitmap& Graphic, double X1, double Y1, double X2, double Y2, double X3,
                   double Y3) override;

  const TVellixStringList& Lines() const { return lines_; }
  std::string Text() const;

  // Number text of coordinates, matrix entries, widths and limits (at most 4 decimals, then a space).
  static std::string Number(double Value);
  // The identifier as a part of a PostScript name: letters, digits and "." stay, every other byte
  // becomes "#" and two hexadecimal digits, so no identifier can end the name or add code.
  static std::string NamePart(std::string_view Identifier);

 private:
  // Stores the line without one trailing space, and ends any wait for a stroke after a fill.
  void AddLine(std::string_view line);
  void AddColorLine(std::string_view line);
  void WriteImageData(std::string_view rows);
  void DefineImage(const platform::Bitmap& bitmap, const platform::Bitmap* mask, const std::string& name);

  TVellixStringList lines_;
  TVellixCaseSensitiveStringList imageNames_;
  TVellixCaseSensitiveStringList customColors_;
  TVellixCaseSensitiveStringList colorStack_;
  std::string lastColor_;
  double currentX_ = 0;
  double currentY_ = 0;
  // Index of the fill line that a stroke may still follow, or -1.
  int32_t pendingFill_ = -1;
};
