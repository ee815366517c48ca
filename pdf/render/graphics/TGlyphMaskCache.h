#pragma once
// Rasterized glyphs kept for reuse: a glyph of one font under one transformation (size, slant, turn)
// is filled once into a coverage mask per position within the pixel (in 32nds) and then only composited. Filling an
// outline through Cairo for every glyph drawn was most of the time of a text page.
//
// The outline given is the glyph in device pixels at its place on the page. Outlines of one glyph under
// one matrix differ only by where they stand, so the first point of the outline anchors the mask: its
// fraction of a pixel, rounded to a 32nd, picks the mask, and the mask is drawn at the whole pixel.
//
// Masks are kept for small glyphs only. A mask stands up to a 64th of a pixel from where its glyph
// belongs (and as Cairo samples a pixel in 15 rows, that can move a level edge by a 15th), and glyphs
// composited one by one meet a little lighter than one fill of their string's outlines. On glyphs of
// a few pixels (thumbnails, previews, fine print) neither shows, and there the masks are reused most
// and save most of the time; larger text is filled through its string's outline, exactly where it
// stands, at a cost that page rendering at print resolution bears well.
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "pdf/render/graphics/CairoImage.h"
#include "pdf/render/graphics/TPDFGenericShape.h"
#include "pdf/render/graphics/TPDFMatrix.h"

// A glyph's coverage: 255 inside, 0 outside. `surface` is null for a glyph that covers no pixel.
struct TGlyphMask {
  CairoSurface surface;
  // Where the mask's top-left pixel lies, from the whole pixel under the outline's first point.
  int left = 0;
  int top = 0;
};

class TGlyphMaskCache {
 public:
  // Masks of glyphs under a matrix whose em is larger than this many pixels are not made: their
  // outlines are filled. At 150 dpi that is text above about 7.7 points, at 18 dpi above 64 points.
  static constexpr double kMaxEmPixels = 16;
  // Nor of glyphs larger than this many pixels a side (a glyph far outside its em).
  static constexpr int kMaxGlyphSide = 256;
  // Bytes of mask pixels kept; when a new mask would pass it, the oldest masks are dropped.
  static constexpr size_t kMaxBytes = size_t(32) << 20;

  // Draws the glyph through `draw` (mask, device x, device y of its top-left pixel). False, with
  // nothing drawn, when the glyph is not kept as a mask (too large, an outline Cairo cannot take):
  // the caller fills its outline. `font` identifies the font for as long as this cache lives;
  // `glyphToDevice` maps glyph space (thousandths of the em) to device pixels.
  template <typename Painter>
  bool Draw(const void* font, std::string_view glyph, const TPDFMatrix& glyphToDevice, const TPDFGenericShape& outline,
            bool antiAlias, Painter&& draw) {
    int x = 0, y = 0;
    const TGlyphMask* mask = Find(font, glyph, glyphToDevice, outline, antiAlias, x, y);
    if (!mask) return false;
    if (mask->surface) draw(mask->surface.get(), x + mask->left, y + mask->top);
    return true;
  }

  // The side in device pixels of the em under the matrix (the mean of its two axes' scales).
  static double EmPixels(const TPDFMatrix& glyphToDevice);

  size_t Bytes() const { return bytes_; }
  size_t Count() const { return entries_.size(); }
  void Clear();

 private:
  struct Key {
    const void* font;
    std::string glyph;
    double a, b, c, d;
    uint8_t phaseX, phaseY;
    bool antiAlias;
    bool operator==(const Key& other) const;
  };
  struct KeyHash {
    size_t operator()(const Key& key) const;
  };

  const TGlyphMask* Find(const void* font, std::string_view glyph, const TPDFMatrix& m, const TPDFGenericShape& outline,
                         bool antiAlias, int& x, int& y);
  void Keep(size_t bytes);

  std::unordered_map<Key, TGlyphMask, KeyHash> entries_;
  // Keys from the oldest to the newest mask made.
  std::list<Key> ages_;
  size_t bytes_ = 0;
};
