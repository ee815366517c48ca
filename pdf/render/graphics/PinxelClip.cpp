#include "pdf/render/graphics/PinxelClip.h"

#include <vector>

void PinxelClip::Release(std::shared_ptr<const Step> step) {
  while (step && step.use_count() == 1) {
    std::shared_ptr<const Step> before = std::move(step->before);
    step = std::move(before);
  }
}

PinxelClip& PinxelClip::operator=(const PinxelClip& other) {
  std::shared_ptr<const Step> old = std::move(last_);
  last_ = other.last_;
  Release(std::move(old));
  return *this;
}

PinxelClip::~PinxelClip() { Release(std::move(last_)); }

void PinxelClip::Intersect(cairo_t* cr) {
  auto step = std::make_shared<Step>();
  step->path.reset(cairo_copy_path(cr));
  step->rule = cairo_get_fill_rule(cr);
  step->antialias = cairo_get_antialias(cr);
  step->before = last_;
  last_ = std::move(step);
  cairo_clip(cr);
}

void PinxelClip::ApplyTo(cairo_t* cr) const {
  cairo_reset_clip(cr);
  cairo_new_path(cr);
  std::vector<const Step*> steps;
  for (const Step* step = last_.get(); step; step = step->before.get()) steps.push_back(step);
  const cairo_fill_rule_t rule = cairo_get_fill_rule(cr);
  const cairo_antialias_t antialias = cairo_get_antialias(cr);
  for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
    const Step& step = **it;
    if (step.path && step.path->status == CAIRO_STATUS_SUCCESS) cairo_append_path(cr, step.path.get());
    cairo_set_fill_rule(cr, step.rule);
    cairo_set_antialias(cr, step.antialias);
    cairo_clip(cr);
  }
  cairo_set_fill_rule(cr, rule);
  cairo_set_antialias(cr, antialias);
}
