#pragma once
// Rasterized glyphs kept for reuse: a glyph of one font under one transformation (size, slant, turn)
// is filled once into a coverage mask per position within the pixel (in 32nds) and then only composited. Filling an
// outline through Cairo for every glyph drawn was most of the time of a text page.
//
// Outlines of one glyph under one matrix differ only by where they stand, so the first point of the
// outline anchors the mask: its fraction of a pixel, rounded to a 32nd, picks the mask, and the mask is
// drawn at the whole pixel. The anchor stands at a fixed offset from the glyph's origin, learnt from
// the first outline of the glyph under the matrix; after that a glyph is found from its origin alone,
// and its outline is only built when a mask has to be made.
//
// Masks are made by exact area (TCoverageRasterizer) and kept as bare bytes: tens of thousands of them
// for a book's body text at 150 dpi, which as Cairo surfaces cost more in their own records than in
// pixels. A mask stands up to a 64th of a pixel from where its glyph belongs, and glyphs composited one
// by one meet a little lighter than one fill of their string's outlines, as in every renderer that
// draws text from rasterized glyphs. Display text (an em above 64 pixels) is filled through its
// string's outline, exactly where it stands: its glyphs seldom repeat.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "pdf/render/graphics/CoverageFill.h"
#include "pdf/render/graphics/TPDFGenericShape.h"
#include "pdf/render/graphics/TPDFMatrix.h"

// A glyph's coverage: 255 inside, 0 outside. `pixels` is null for a glyph that covers no pixel.
struct TGlyphMask {
  std::unique_ptr<uint8_t[]> pixels;
  int width = 0;
  int height = 0;
  int stride = 0;
  // Where the mask's top-left pixel lies, from the whole pixel under the outline's first point.
  int left = 0;
  int top = 0;

  TCoverageMask View() const { return {pixels.get(), width, height, stride}; }
};

class TGlyphMaskCache {
 public:
  // Masks of glyphs under a matrix whose em is larger than this many pixels are not made: their
  // outlines are filled. At 150 dpi that is text above about 30 points, at 300 dpi above 15 points.
  static constexpr double kMaxEmPixels = 64;
  // Nor of glyphs larger than this many pixels a side (a glyph far outside its em).
  static constexpr int kMaxGlyphSide = 256;
  // Bytes of mask pixels kept; when a new mask would pass it, every mask is dropped.
  static constexpr size_t kMaxBytes = size_t(32) << 20;
  // Glyphs (under one matrix each) known; past this many they are forgotten together with their masks.
  static constexpr size_t kMaxGlyphs = size_t(1) << 16;

  // Draws the glyph whose origin lies at `origin` in device pixels through `draw` (the mask, device x, device y
  // of its top-left pixel; it may answer false for a mask it did not draw). `outline()` gives the glyph's outline
  // in device pixels at that origin (or null for none); it is called only when a mask has to be made or the glyph
  // is new under the matrix. False, with nothing drawn, when the glyph is not kept as a mask (too large, an
  // outline that cannot be filled): the caller fills its outline. `font` identifies the font for as long as this cache
  // lives; `glyphToDevice` maps glyph space (thousandths of the em) to device pixels, and every outline of the glyph
  // under the same 2 x 2 part must be the same shape moved with its origin.
  template <typename Outline, typename Painter>
  bool Draw(const void* font, std::string_view glyph, const TPDFMatrix& glyphToDevice, TPDFPoint origin, bool antiAlias,
            Outline&& outline, Painter&& draw) {
    int x = 0, y = 0;
    TShapeOnDemand shape;
    if constexpr (std::is_same_v<std::decay_t<Outline>, TShapeOnDemand>)
      shape = outline;
    else
      shape = TShapeOnDemand::Of(outline);
    const TGlyphMask* mask = Find(font, glyph, glyphToDevice, origin, antiAlias, shape, x, y);
    if (!mask) return false;
    if (!mask->pixels) return true;
    // A painter may answer whether it drew (false: the caller fills the outline after all).
    if constexpr (std::is_same_v<decltype(draw(mask->View(), 0, 0)), bool>)
      return draw(mask->View(), x + mask->left, y + mask->top);
    draw(mask->View(), x + mask->left, y + mask->top);
    return true;
  }

  // The side in device pixels of the em under the matrix (the mean of its two axes' scales).
  static double EmPixels(const TPDFMatrix& glyphToDevice);

  size_t Bytes() const { return bytes_; }
  // Masks kept.
  size_t Count() const { return masks_.size(); }
  void Clear();

 private:
  // One glyph of one font under one matrix.
  struct Glyph {
    const void* font;
    std::string name;
    double a, b, c, d;
    bool antiAlias;
    enum Kind : uint8_t { kEmpty, kOutline, kMasked } kind;
    // The outline's first point from the glyph's origin.
    double anchorX, anchorY;
    size_t hash;
  };
  struct MaskEntry {
    uint64_t key;  // glyph index, position in the pixel
    TGlyphMask mask;
  };

  const TGlyphMask* Find(const void* font, std::string_view glyph, const TPDFMatrix& m, TPDFPoint origin,
                         bool antiAlias, const TShapeOnDemand& outline, int& x, int& y);
  // Makes the mask of the outline with its anchor at the phase; false when it cannot be filled.
  bool MakeMask(const TPDFGenericShape& outline, double phaseX, double phaseY, bool antiAlias, TGlyphMask& mask);
  template <typename HashOf>
  static void Grow(std::vector<uint32_t>& slots, size_t used, HashOf&& hashOf);

  std::vector<Glyph> glyphs_;
  // Open addressing tables of entry index + 1 (0 is free), a power of two long.
  std::vector<uint32_t> glyphSlots_;
  std::vector<MaskEntry> masks_;
  std::vector<uint32_t> maskSlots_;
  size_t bytes_ = 0;
};
