#pragma once
// The clip of a raster canvas as a chain of paths, each intersected with the ones before it. Cairo
// offers no clip objects that outlive its save/restore stack, so a saved clip is such a chain, and
// restoring one resets Cairo's clip and intersects the paths again. Chains share their beginnings, so
// saving a clip and adding a path cost the same however many paths came before.
#include <cairo.h>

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

 private:
  struct Step {
    CairoPath path;
    cairo_fill_rule_t rule;
    cairo_antialias_t antialias;
    mutable std::shared_ptr<const Step> before;
  };
  // Lets a chain go one step at a time: a hostile page can make chains long enough that releasing
  // them step within step would run out of stack.
  static void Release(std::shared_ptr<const Step> step);

  std::shared_ptr<const Step> last_;
};
