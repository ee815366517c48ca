#include "pdf/render/graphics/PinxelClip.h"

#include <algorithm>
#include <atomic>
#include <cmath>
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
  static std::atomic<uint64_t> made{0};
  step->id = ++made;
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

namespace {

// The rectangle a path is when it is one axis-parallel rectangle (a move, three or four lines, a close
// and the move Cairo adds after it); false otherwise.
bool RectangleOf(const cairo_path_t* path, double& x0, double& y0, double& x1, double& y1) {
  if (!path || path->status != CAIRO_STATUS_SUCCESS) return false;
  double xs[5], ys[5];
  int points = 0;
  bool closed = false;
  for (int i = 0; i < path->num_data; i += path->data[i].header.length) {
    const cairo_path_data_t& d = path->data[i];
    if (d.header.length < 1 || i + d.header.length > path->num_data) return false;
    switch (d.header.type) {
      case CAIRO_PATH_MOVE_TO:
        if (closed) {
          if (i + d.header.length != path->num_data) return false;
          break;
        }
        if (points != 0) return false;
        [[fallthrough]];
      case CAIRO_PATH_LINE_TO:
        if (closed || points == 5 || d.header.length < 2) return false;
        xs[points] = path->data[i + 1].point.x, ys[points] = path->data[i + 1].point.y;
        ++points;
        break;
      case CAIRO_PATH_CLOSE_PATH:
        closed = true;
        break;
      default:
        return false;
    }
  }
  if (points == 5) {
    if (xs[4] != xs[0] || ys[4] != ys[0]) return false;
    points = 4;
  }
  if (points != 4) return false;
  x0 = std::min({xs[0], xs[1], xs[2], xs[3]}), x1 = std::max({xs[0], xs[1], xs[2], xs[3]});
  y0 = std::min({ys[0], ys[1], ys[2], ys[3]}), y1 = std::max({ys[0], ys[1], ys[2], ys[3]});
  // Four corners of the box, each side along one axis.
  for (int k = 0; k < 4; ++k) {
    const int n = (k + 1) % 4;
    if ((xs[k] != x0 && xs[k] != x1) || (ys[k] != y0 && ys[k] != y1)) return false;
    if ((xs[k] == xs[n]) == (ys[k] == ys[n])) return false;
  }
  return std::isfinite(x0) && std::isfinite(x1) && std::isfinite(y0) && std::isfinite(y1);
}

}  // namespace

bool PinxelClip::InnerPixels(int& x0, int& y0, int& x1, int& y1) const {
  double left = -1e9, top = -1e9, right = 1e9, bottom = 1e9;
  for (const Step* step = last_.get(); step; step = step->before.get()) {
    double a, b, c, d;
    if (!RectangleOf(step->path.get(), a, b, c, d)) return false;
    left = std::max(left, a), top = std::max(top, b), right = std::min(right, c), bottom = std::min(bottom, d);
  }
  x0 = static_cast<int>(std::ceil(left)), y0 = static_cast<int>(std::ceil(top));
  x1 = std::max(x0, static_cast<int>(std::floor(right))), y1 = std::max(y0, static_cast<int>(std::floor(bottom)));
  return true;
}
