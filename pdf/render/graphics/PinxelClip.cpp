#include "pdf/render/graphics/PinxelClip.h"

void PinxelClip::Intersect(cairo_t* cr) {
  std::shared_ptr<cairo_path_t> path(cairo_copy_path(cr), CairoPathDeleter{});
  auto steps = steps_ ? std::make_shared<std::vector<Step>>(*steps_) : std::make_shared<std::vector<Step>>();
  steps->push_back({std::move(path), cairo_get_fill_rule(cr), cairo_get_antialias(cr)});
  steps_ = std::move(steps);
  cairo_clip(cr);
}

void PinxelClip::ApplyTo(cairo_t* cr) const {
  cairo_reset_clip(cr);
  if (!steps_) return;
  const cairo_fill_rule_t rule = cairo_get_fill_rule(cr);
  const cairo_antialias_t antialias = cairo_get_antialias(cr);
  for (const Step& step : *steps_) {
    cairo_new_path(cr);
    if (step.path && step.path->status == CAIRO_STATUS_SUCCESS) cairo_append_path(cr, step.path.get());
    cairo_set_fill_rule(cr, step.rule);
    cairo_set_antialias(cr, step.antialias);
    cairo_clip(cr);
  }
  cairo_set_fill_rule(cr, rule);
  cairo_set_antialias(cr, antialias);
}
