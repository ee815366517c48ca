#pragma once
// The clip of a raster canvas as a list of paths, each intersected with the ones before it. Cairo
// offers no clip objects that outlive its save/restore stack, so a saved clip is this list, and
// restoring one resets Cairo's clip and intersects the paths again.
#include <cairo.h>

#include <memory>
#include <vector>

#include "pdf/render/graphics/CairoImage.h"

class PinxelClip {
 public:
  // Intersects the context's clip with its current path (which Cairo then clears) under its current
  // fill rule and anti-aliasing, and records that step.
  void Intersect(cairo_t* cr);
  // Makes the context's clip this list's clip.
  void ApplyTo(cairo_t* cr) const;
  bool Empty() const { return !steps_ || steps_->empty(); }

 private:
  struct Step {
    std::shared_ptr<cairo_path_t> path;
    cairo_fill_rule_t rule;
    cairo_antialias_t antialias;
  };
  // Shared between copies: a saved clip and the current one hold the same steps until one changes.
  std::shared_ptr<const std::vector<Step>> steps_;
};
