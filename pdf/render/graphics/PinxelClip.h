#pragma once
// The clip of a raster canvas as a chain of paths, each intersected with the ones before it. Cairo
// offers no clip objects that outlive its save/restore stack, so a saved clip is such a chain, and
// restoring one resets Cairo's clip and intersects the paths again. Chains share their beginnings, so
// saving a clip and adding a path cost the same however many paths came before.
#include <cairo.h>

#include <cstdint>
#include <memory>

#include "pdf/render/graphics/CairoImage.h"

class PinxelClip {
 public:
  PinxelClip() = default;
  PinxelClip(const PinxelClip&) = default;
  PinxelClip& operator=(const PinxelClip& other);
  ~PinxelClip();

  // Intersects the context's clip with its current path (which Cairo then clears) under its current
  // fill rule and anti-aliasing, and records that step.
  void Intersect(cairo_t* cr);
  // Makes the context's clip this chain's clip; the context's path is left empty.
  void ApplyTo(cairo_t* cr) const;
  bool Empty() const { return !last_; }
  // Tells this clip apart from every other clip made in the process; 0 for no clip.
  uint64_t Id() const { return last_ ? last_->id : 0; }
  // When every path of the chain is one axis-parallel rectangle: the whole pixels inside all of them
  // (x0 <= x < x1, y0 <= y < y1, possibly empty), which the clip leaves untouched at any anti-aliasing.
  // False for any other clip.
  bool InnerPixels(int& x0, int& y0, int& x1, int& y1) const;

 private:
  struct Step {
    CairoPath path;
    cairo_fill_rule_t rule;
    cairo_antialias_t antialias;
    uint64_t id = 0;
    mutable std::shared_ptr<const Step> before;
  };
  // Lets a chain go one step at a time: a hostile page can make chains long enough that releasing
  // them step within step would run out of stack.
  static void Release(std::shared_ptr<const Step> step);

  std::shared_ptr<const Step> last_;
};
