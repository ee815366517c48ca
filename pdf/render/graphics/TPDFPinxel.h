#pragma once
// The raster canvas: draws paths in device pixels and pictures onto a bitmap through Cairo.
//
// Two ways of drawing, chosen when the canvas is given its bitmap:
//  - AttachCanvas: the full back-end (mode pmFull): float coordinates, nonzero and even-odd fills,
//    strokes with caps, joins, miter limit and dashes, clipping, alpha, pictures through any affine
//    map, anti-aliasing by the settings.
//  - SetCanvas: the plain fallback (mode pmPlain): coordinates rounded to whole pixels, no smoothing,
//    even-odd fills, round-capped solid strokes of a whole-pixel width, opaque colours, no clip, and of
//    the picture operations only DrawBitmap.
// An Argb32 bitmap is drawn on in place; any other is drawn on a Cairo surface of its own and copied
// into the bitmap. Either way the bitmap is complete (and opaque) after Flush, which the destruction of
// the canvas also does; the bitmap must outlive the canvas and keep its size.
//
// Path operations only take effect between BeginPath and the operation that ends the path (a paint or
// EndPath). Painting state is stored by the setters and used by the next paint.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/render/graphics/CairoImage.h"
#include "pdf/render/graphics/CoverageFill.h"
#include "pdf/render/graphics/ImageEncoders.h"
#include "pdf/render/graphics/PinxelClip.h"
#include "pdf/render/graphics/TColor.h"
#include "pdf/render/graphics/TGDIPlusSettings.h"
#include "pdf/render/graphics/TPDFGenericCanvas.h"
#include "pdf/render/graphics/TPDFMatrix.h"
#include "pdf/render/graphics/TPDFPixelSource.h"
#include "platform/graphics/bitmap.h"

enum TPDFPinxelMode : uint8_t { pmNotAttached = 0, pmPlain = 1, pmFull = 2 };

// A saved clip, valid until its canvas is destroyed; 0 is no clip saved.
using TPDFClipRegion = uint32_t;

// A soft mask: a coverage per device pixel (an A8 Cairo surface of the canvas's size); null is none.
using TPDFSoftMask = std::shared_ptr<cairo_surface_t>;

// Dash lengths in multiples of the line width.
using TPDFDashArray = std::vector<float>;

class TPDFPinxel : public TPDFGenericCanvas {
 public:
  TPDFPinxel();
  ~TPDFPinxel() override;
  TPDFPinxel(const TPDFPinxel&) = delete;
  TPDFPinxel& operator=(const TPDFPinxel&) = delete;

  // Plain drawing on the bitmap (mode pmPlain).
  void SetCanvas(platform::Bitmap& canvas);
  // Full drawing on the bitmap with the settings' quality modes (mode pmFull). Should the back-end
  // refuse the bitmap, the canvas falls back to plain drawing and the result is false.
  bool AttachCanvas(platform::Bitmap& canvas, const TGDIPlusSettings& settings);
  TPDFPinxelMode Mode() const { return mode_; }
  const TGDIPlusSettings& Settings() const { return settings_; }

  // Completes the bitmap with the drawing so far.
  void Flush();
  // An Argb32 bitmap keeps what nothing painted transparent: Flush leaves the alpha Cairo drew, with the
  // colours premultiplied by it (layers drawn apart and laid onto something else later). Set before
  // drawing.
  void KeepTransparency() { keepTransparency_ = true; }

  // ---- Painting state ----
  void SetFillColor(TColor color) { fillColor_ = color; }
  void SetStrokeColor(TColor color) { strokeColor_ = color; }
  void SetFillAlpha(double alpha) { fillAlpha_ = alpha; }
  void SetStrokeAlpha(double alpha) { strokeAlpha_ = alpha; }
  // Constant alpha of pictures (full mode only).
  void SetPictureAlpha(double alpha) { pictureAlpha_ = alpha; }
  // The PDF blend mode of the paints and pictures that follow, 0 Normal to 15 Luminosity in the order
  // of the PDF reference (full mode only; other values are Normal).
  // The blend modes 0 to 15 in PDF's order; kKnockoutBlend replaces what lies under the shape.
  static constexpr int kKnockoutBlend = 16;
  void SetBlendMode(int mode) { blendMode_ = mode; }
  void SetLineWidth(double width) { lineWidth_ = width; }
  // The space strokes are drawn in (full mode only): the line width and dashes are lengths in it, and
  // the pen takes its shape through the matrix's linear part, so that a space that stretches one
  // direction more than another draws its lines thicker across that direction. The identity (the
  // default) draws in device pixels; a matrix that cannot be inverted is taken as the identity.
  void SetStrokeSpace(const TPDFMatrix& space);
  // 0 butt, 1 round, 2 projecting square; other values leave butt caps.
  void SetLineCap(int cap) { lineCap_ = cap; }
  // 0 miter, 1 round, 2 bevel; other values leave miter joins.
  void SetLineJoin(int join) { lineJoin_ = join; }
  void SetMiterLimit(double limit) { miterLimit_ = limit; }
  // An empty pattern draws solid lines; a pattern with a negative, non-finite or only zero lengths too.
  void SetDash(const TPDFDashArray& pattern, double phase);
  // 1 nonzero winding, 2 even-odd; changes an open path's rule at once.
  void SetFillRule(int rule);

  // ---- Paths (device pixels) ----
  void BeginPath() override;
  void MoveTo(double X, double Y) override;
  void LineTo(double X, double Y) override;
  void CurveTo(double X1, double Y1, double X2, double Y2, double X3, double Y3) override;
  void QuadCurveTo(double X1, double Y1, double X2, double Y2) override;
  void ClosePath() override;
  void StrokePath() override;
  void FillPath() override;
  void FillStrokePath() override;
  // Paints the fill colour through a coverage mask whose top-left pixel lies at (x, y), as FillPath would
  // paint the shape the mask covers. Full mode only, and not while a path is open.
  bool FillMask(const TCoverageMask& mask, int x, int y);
  // Whether the clip is whole-pixel rectangles (or none), so that a mask painted through it comes out as
  // a fill of its shape would. Cairo paints a mask through any other clip by an image of the clip's
  // coverage, which differs from the exact intersection a fill gets at the clip's edges, and which a
  // rectangle split at a fraction of a row (a box path starting mid-edge) even gives a faint line.
  bool ClipIsRegion();
  // FillMask where the clip leaves the mask's pixels as they are: under a clip of whole pixels, or when
  // the mask lies on whole pixels inside a clip of rectangles. False, with nothing drawn, otherwise.
  bool FillMaskInsideClip(const TCoverageMask& mask, int x, int y);
  bool AntiAliased() const { return drawingModes_.antiAlias; }
  // As DrawImageStreamPoints on the picture. Draws nothing in plain mode (false).
  bool DrawGraphic(const platform::Bitmap& Graphic, double X1, double Y1, double X2, double Y2, double X3,
                   double Y3) override;

  // The last point given to a path operation.
  TPDFPoint CurrentPoint() const { return current_; }
  // Points the open path holds, counting a figure's start point with its first segment (the count
  // PadPath() goes by); -1 without an open path.
  int PathPointCount() const { return pathOpen_ ? pathPoints_ : -1; }
  // The same for the path the last paint or EndPath ended, after padding.
  int EndedPathPointCount() const { return endedPathPoints_; }

  // ---- Clipping ----
  // The path becomes a clip (intersected with the current one) under the rule when it is next ended.
  void Clip(int rule);
  // Ends the path without painting (applying a pending clip).
  void EndPath();
  // A handle of the current clip; the same handle again while the clip has not changed. 0 in plain mode.
  TPDFClipRegion SaveClip();
  // Makes a saved clip current; nothing when it is already current or in plain mode.
  void RestoreClip(TPDFClipRegion region);

  // ---- Pictures ----
  // These return false when the picture could not be decoded or drawn (LastError says why); a picture
  // onto an empty area draws nothing and counts as drawn.
  // The whole bitmap into the rectangle, with the canvas's current modes.
  bool DrawBitmap(const platform::Bitmap& bitmap, double X, double Y, double Width, double Height);
  // An encoded picture (PNG, BMP, JPEG, GIF, TIFF) into the rectangle with the current modes. Colour
  // profiles are not applied; UseICM is accepted for the callers that ask for them.
  bool DrawImageStream(std::string_view Stream, bool UseICM, double X, double Y, double Width, double Height);
  // An encoded picture onto the parallelogram with upper-left, upper-right and lower-left corners,
  // drawn with the settings' image modes.
  bool DrawImageStreamPoints(std::string_view Stream, double X1, double Y1, double X2, double Y2, double X3, double Y3);
  // As DrawImageStreamPoints, drawing the source rectangle 0, 0, SourceWidth, SourceHeight (pixels) with
  // every colour between ColorLow and ColorHigh (0xAARRGGBB) made transparent.
  bool DrawImageStreamColorKey(std::string_view Stream, int SourceWidth, double X1, double Y1, double X2, double Y2,
                               double X3, double Y3, int SourceHeight, uint32_t ColorLow, uint32_t ColorHigh);
  // A two-colour picture held as one bit a pixel (an A1 surface, bit 1 the ink) onto the parallelogram,
  // drawn with the settings' image modes: the ink pixels in `ink`, the others in `paper`, or left as
  // they were without paper (a stencil). The bits are filtered as coverage, never widened to colour.
  bool DrawOneBitOnto(cairo_surface_t* bits, const std::optional<TColor>& paper, TColor ink, double X1, double Y1,
                      double X2, double Y2, double X3, double Y3);
  // As DrawGraphic on a picture already made an ARGB32 surface (PictureSurface without a colour key),
  // which the caller keeps to draw it again without converting it again.
  bool DrawPictureSurfaceOnto(cairo_surface_t* picture, double X1, double Y1, double X2, double Y2, double X3,
                              double Y3);
  // Decodes Source and appends it to Dest in the encoder's format. False when decoding or encoding
  // failed or the canvas is not in full mode.
  bool ConvertImageStream(std::string_view Source, std::string& Dest, const TPDFImageEncoder& Encoder);
  // Why the last picture operation failed.
  const std::string& LastError() const { return lastError_; }

  // ---- Transparency groups (full mode only) ----
  // What is drawn until EndGroup is composited onto what was there before as one picture, with the
  // alpha and blend mode. Groups nest up to kMaxGroupDepth; deeper ones draw straight through.
  static constexpr int kMaxGroupDepth = 32;
  // withBackdrop: the group starts as a copy of what lies under it (a non-isolated group), so that
  // its blend modes see it; composited with alpha a it then shows a of the way from before to after.
  void BeginGroup(bool withBackdrop = false);
  void EndGroup(double alpha, int blendMode);

  // ---- Soft masks (full mode only) ----
  // What is drawn from BeginMask to EndMask makes a mask instead of showing: by its luminosity over the
  // backdrop colour, or by its coverage (alpha); each value then goes through the transfer table (256
  // entries; empty keeps it). The mask in force does not limit the drawing of a new one.
  void BeginMask(bool luminosity, TColor backdrop);
  TPDFSoftMask EndMask(bool luminosity, const std::vector<uint8_t>& transfer);
  // The mask that limits every paint and picture from now on.
  void SetSoftMask(TPDFSoftMask mask) { softMask_ = std::move(mask); }
  const TPDFSoftMask& SoftMask() const { return softMask_; }

  // ---- Paints computed per pixel (full mode only; false in the other modes) ----
  // Paints the source through the current clip, limited to the polygon `area` in device pixels (no
  // limit when empty), with the alpha; the open path stays.
  bool PaintSource(TPDFPixelSource& source, const std::vector<TPDFPoint>& area, double alpha);
  // Paints the open path as FillPath, StrokePath or FillStrokePath do, a side taking its colours from
  // its source when it has one and from its colour otherwise.
  bool PaintPathWithSources(bool fill, TPDFPixelSource* fillSource, bool stroke, TPDFPixelSource* strokeSource);

  // Encoders looked up when the canvas is attached (Unknown before).
  TPDFImageEncoder BMPEncoder;
  TPDFImageEncoder PNGEncoder;

 private:
  bool Attach(platform::Bitmap& canvas, TPDFPinxelMode mode);
  void SetModes(const TPDFQualityModes& modes);
  void AddPoint(bool startsFigure, int points);
  double Coord(double v) const;
  bool PathUsable() const { return pathOpen_ && cr_; }
  void PadPath();
  void PrepareFill();
  void PrepareStroke();
  // cairo_stroke_preserve and cairo_stroke_extents (in device pixels) in the stroke space.
  void StrokeInSpace();
  void StrokeExtents(double& x0, double& y0, double& x1, double& y1);
  // Sets the stroke space's matrix on the context (device pixels when none is set).
  void ApplyStrokeSpace();
  bool StrokesInSpace() const { return strokeSpaceSet_ && mode_ == pmFull; }
  void FinishPaint();
  // Around one paint under a soft mask or in a non-separable blend mode: the paint goes into a group
  // that is then shown through the mask or blended.
  bool BeginMasked();
  void EndMasked(bool begun);
  // The operator a paint draws with: its blend mode's, or plain over inside such a group.
  cairo_operator_t PaintOperator() const;
  // Inside a group: what the soft mask hides is taken out of the group's pixels.
  void KeepOnlyWhatTheMaskShows();
  void ApplyPendingClip();
  void RecoverContext();
  // FillMask without Cairo where the result is the same: an opaque colour, source over, no group, soft
  // mask or other blend; `clip` the whole-pixel rectangles to draw in. False, with nothing drawn, otherwise.
  bool FillMaskDirectly(const TCoverageMask& mask, int x, int y, const std::vector<TCoverageRect>& clip);
  // Keeps the clip's rectangles (device pixels) for FillMaskDirectly; none when the list is not whole
  // pixels.
  void KeepClipRects(const cairo_rectangle_list_t* list);
  bool DrawPicture(const platform::Bitmap& picture, const TPDFMatrix& imageToDevice, const TPDFQualityModes& modes,
                   const std::optional<ColorKey>& key);
  // The picture's surface (`width` x `height` pixels) through the matrix onto the canvas.
  bool DrawSurface(cairo_surface_t* source, int width, int height, const TPDFMatrix& placement,
                   const TPDFQualityModes& modes);
  bool DrawPictureOnto(const platform::Bitmap& picture, double X1, double Y1, double X2, double Y2, double X3,
                       double Y3, const std::optional<ColorKey>& key);
  bool Fail(std::string why);
  // Paints the source in bands over the device rectangle: 'p' everywhere (within the clip), 'f' or 's'
  // filling or stroking the path.
  void PaintBands(TPDFPixelSource& source, const cairo_path_t* path, char how, double alpha, int x0, int y0, int x1,
                  int y1);

  TPDFPoint current_;
  TGDIPlusSettings settings_;
  TPDFQualityModes drawingModes_;
  TColor fillColor_ = 0;
  TColor strokeColor_ = 0;
  double lineWidth_ = 1;
  TPDFMatrix strokeSpace_;  // linear part only
  bool strokeSpaceSet_ = false;
  int lineCap_ = 0;
  int lineJoin_ = 0;
  double miterLimit_ = 10;
  std::vector<double> dash_;  // in multiples of the line width, already checked
  double dashPhase_ = 0;
  TPDFPinxelMode mode_ = pmNotAttached;
  double strokeAlpha_ = 1.0;
  double fillAlpha_ = 1.0;
  double pictureAlpha_ = 1.0;
  int blendMode_ = 0;
  // The paint being drawn goes into a group for its non-separable blend mode.
  bool blendInGroup_ = false;
  // Begun groups: true for those pushed onto the Cairo context.
  std::vector<bool> groups_;
  TPDFSoftMask softMask_;
  // Masks being drawn: whether each was pushed, and the mask in force before it.
  std::vector<std::pair<bool, TPDFSoftMask>> masks_;
  int fillRule_ = 0;
  bool clipPending_ = false;
  bool clipChanged_ = true;
  TPDFClipRegion currentClipRegion_ = 0;
  PinxelClip clip_;
  std::vector<PinxelClip> savedClips_;  // handle n is entry n - 1

  platform::Bitmap* target_ = nullptr;
  CairoSurface surface_;
  // ClipIsRegion's answer for the clip in force: -1 not yet asked.
  int8_t clipIsRegion_ = -1;
  // The clip's rectangles when ClipIsRegion found it whole pixels; clipRectsKept_ false when not known.
  std::vector<TCoverageRect> clipRects_;
  bool clipRectsKept_ = false;
  // For a clip of rectangles that is not whole pixels: the whole pixels inside it (none: another clip),
  // for the clip of this id.
  std::vector<TCoverageRect> innerPixels_;
  uint64_t innerPixelsOf_ = ~uint64_t(0);
  // The surface draws on the bitmap's own memory.
  bool direct_ = false;
  bool keepTransparency_ = false;
  CairoContext cr_;
  bool pathOpen_ = false;
  bool figureStarted_ = false;
  int pathPoints_ = 0;
  int endedPathPoints_ = -1;
  std::string lastError_;
};
